#include "entry_invoice/detail/tributacao_nota.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/tributacao_dialogos.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/nota_entrada.h"

#include "core/u_vorna_db.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <QEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ne::entry_invoice {

namespace {

// One summary line of a reform tax per rate of the invoice's items that
// carry it; every column but the base, rate, amount and taxation is empty.
QString ResumoReforma(const QString& imposto, int ordem, const QString& aliquota, const QString& valor,
                      const QString& valorNoItem, const QString& porAliquota)
{
    return QStringLiteral(R"(SELECT NULL, NULL, NULL, NULL, NULL, SUM(NVL(I.BASE_CALCULO_IBS_CBS, 0)), %3,
       SUM(%4), NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'Tributado', NULL, NULL, NULL,
       '%1', %2
  FROM VORNA_MAT.ITEM_ENTRADA I
  JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA, VORNA.CONFIG_VORNA C
 WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA AND NVL(%5, 0) > 0
   AND C.INICIO_REFORMA_TRIBUTARIA IS NOT NULL AND TRUNC(N.DATA_ENTRADA) >= C.INICIO_REFORMA_TRIBUTARIA
 GROUP BY %6)")
        .arg(imposto)
        .arg(ordem)
        .arg(aliquota, valor, valorNoItem, porAliquota);
}

const QString kGeracao = QStringLiteral("BEGIN VORNA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM(:SEQUENCIAL_NOTA); END;");

// The five main taxes per operation; ICMS reads "IVA" where the company's
// country has a value-added tax instead. Under the tax reform (from the
// configured start, by the invoice's entry day) the items' IBS and CBS
// follow, summed per rate: they are no stored lines, so they carry no key
// and "Processar" neither writes nor removes them.
const QString kSelectTributacao = QStringLiteral(R"(SELECT * FROM (
SELECT V.SEQUENCIAL_TRIBUTACAO_ENTRADA, V.SEQUENCIAL_NOTA_ENTRADA, V.CODIGO_TIPO_IMPOSTO, V.CODIGO_TIPO_TRIBUTACAO,
       V.CODIGO_NATUREZA_OPERACAO, V.BASE_CALCULO, V.ALIQUOTA, V.IMPOSTO_CREDITADO, V.OBSERVACOES, V.REDUCAO_BASE_ICMS,
       V.IMPOSTO_CALCULADO, V.ID_TRIBUTACAO_BASE, V.DESTACADO, V.ID_TIPO_RETENCAO_IRRF, V.CODIGO_RETENCAO,
       V.DESCRICAO_CODIGO_RETENCAO, V.DESCRICAO_NATUREZA_OPERACAO, V.TRIBUTACAO, V.ALIQUOTA_ICMS_CORRESP, V.ORIGEM,
       V.LIBERADO_IMPOSTO_CREDITADO,
       DECODE(V.CODIGO_TIPO_IMPOSTO, 1, CASE WHEN C.CODIGO_PAIS_EMPRESA = 5860 THEN 'IVA' ELSE 'ICMS' END,
              2, 'IPI', 3, 'PIS', 4, 'COFINS', 11, 'ISS') TIPO_IMPOSTO, 0 ORDEM
  FROM VORNA_MAT.V_TRIBUTACAO_ENTRADA V, VORNA.CONFIG_VORNA C
 WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
   AND ((:FRETE = 0 AND V.CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4, 11)) OR (:FRETE = 1 AND V.CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4)))
   AND V.CODIGO_TIPO_TRIBUTACAO BETWEEN 1 AND 5
UNION ALL
%1
UNION ALL
%2) T
 ORDER BY ORDEM, TIPO_IMPOSTO, CODIGO_NATUREZA_OPERACAO, SEQUENCIAL_TRIBUTACAO_ENTRADA, ALIQUOTA)")
    .arg(ResumoReforma(QStringLiteral("IBS"), 1, QStringLiteral("NVL(I.ALIQUOTA_IBS_UF, 0) + NVL(I.ALIQUOTA_IBS_MUN, 0)"),
                       QStringLiteral("NVL(I.VALOR_IBS_UF, 0) + NVL(I.VALOR_IBS_MUN, 0)"), QStringLiteral("I.VALOR_IBS"),
                       QStringLiteral("I.ALIQUOTA_IBS_UF, I.ALIQUOTA_IBS_MUN")),
         ResumoReforma(QStringLiteral("CBS"), 2, QStringLiteral("NVL(I.ALIQUOTA_CBS, 0)"), QStringLiteral("NVL(I.VALOR_CBS, 0)"),
                       QStringLiteral("I.VALOR_CBS"), QStringLiteral("I.ALIQUOTA_CBS")));

const QString kColunasTributacao = QStringLiteral(
    "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, "
    "OBSERVACOES, REDUCAO_BASE_ICMS, ID_TRIBUTACAO_BASE, ALIQUOTA_ICMS_CORRESP");

// Every tax but the five main ones of a Brazilian invoice (a freight
// invoice lists its ISS here too); abroad every tax of the country.
const QString kSelectOutraTributacao = QStringLiteral(R"(SELECT V.*, T.DESCRICAO NOME_IMPOSTO, T.RETENCAO_FONTE,
  T.BASE_CALCULO_CUMULATIVA, T.TIPO_ALIQUOTA_IMP_RETENCAO
  FROM VORNA_MAT.V_TRIBUTACAO_ENTRADA V
  JOIN VORNA_FIS.TIPO_IMPOSTO T ON T.CODIGO_TIPO_IMPOSTO = V.CODIGO_TIPO_IMPOSTO
 WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA AND V.CODIGO_TIPO_TRIBUTACAO = 1
   AND ((:CODIGO_PAIS IN (55, 1058) AND V.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4, 11)) OR :CODIGO_PAIS NOT IN (55, 1058)
        OR (:FRETE = 1 AND V.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4)))
 ORDER BY V.SEQUENCIAL_TRIBUTACAO_ENTRADA)");

bool Brasileira(int codigoPais)
{
    return codigoPais == 55 || codigoPais == 1058;
}

// The tab's two groups share its width half and half, and their grids fill
// them: on a screen narrower than the form was drawn for (1366x768) the
// other taxes stay in view beside ICMS/IPI instead of past the edge.
class GruposLadoALado : public QObject {
public:
    GruposLadoALado(QWidget* aba, std::function<void()> distribui) : QObject(aba), distribui_(std::move(distribui))
    {
        aba->installEventFilter(this);
    }
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Resize)
            distribui_();
        return QObject::eventFilter(objeto, evento);
    }

private:
    std::function<void()> distribui_;
};

} // namespace

TributacaoNota::TributacaoNota(TF_Nota_Entrada_Detalhe_Novo& form) : form_(form)
{
    CriaConsultas();
    MontaGrades();
    F_Nota_Entrada_Detalhe_Tributacao_Novo = new TF_Nota_Entrada_Detalhe_Tributacao_Novo(form, ds_grid_tributacao);
    F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo =
        new TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo(form, DS_Outra_Tributacao);
}

void TributacaoNota::CriaConsultas()
{
    Q_Grid_Tributacao = forms::NovaConsulta(&form_, QStringLiteral("Q_Grid_Tributacao"), kSelectTributacao);
    Q_Grid_Tributacao->SetCachedUpdates(true);
    forms::Atualizacao(*Q_Grid_Tributacao,
                QStringLiteral("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                               "SEQUENCIAL_NOTA_ENTRADA, %1, ORIGEM) VALUES (:SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                               ":SEQUENCIAL_NOTA_ENTRADA, :CODIGO_TIPO_IMPOSTO, :CODIGO_TIPO_TRIBUTACAO, "
                               ":CODIGO_NATUREZA_OPERACAO, :BASE_CALCULO, :ALIQUOTA, :IMPOSTO_CREDITADO, :OBSERVACOES, "
                               ":REDUCAO_BASE_ICMS, :ID_TRIBUTACAO_BASE, :ALIQUOTA_ICMS_CORRESP, :ORIGEM)")
                    .arg(kColunasTributacao),
                QStringLiteral("UPDATE VORNA_MAT.TRIBUTACAO_ENTRADA SET CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO, "
                               "CODIGO_TIPO_TRIBUTACAO = :CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO = "
                               ":CODIGO_NATUREZA_OPERACAO, BASE_CALCULO = :BASE_CALCULO, ALIQUOTA = :ALIQUOTA, "
                               "IMPOSTO_CREDITADO = :IMPOSTO_CREDITADO, OBSERVACOES = :OBSERVACOES, REDUCAO_BASE_ICMS = "
                               ":REDUCAO_BASE_ICMS, ID_TRIBUTACAO_BASE = :ID_TRIBUTACAO_BASE, ALIQUOTA_ICMS_CORRESP = "
                               ":ALIQUOTA_ICMS_CORRESP, IMPOSTO_CALCULADO = :IMPOSTO_CALCULADO "
                               "WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA"),
                QStringLiteral("DELETE FROM VORNA_MAT.TRIBUTACAO_ENTRADA "
                               "WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA"));
    ds_grid_tributacao = forms::FonteDe(&form_, Q_Grid_Tributacao);
    Q_Grid_Tributacao->AfterInsert = [this](data::DataSet& q) {
        q.FieldByName(u"SEQUENCIAL_TRIBUTACAO_ENTRADA")
            .SetValue(core::ProximoSequencial(QStringLiteral("VORNA_MAT.SQ_TRIBUTACAO_ENTRADA")));
        q.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").SetValue(form_.Chave());
        for (const char16_t* zero : {u"IMPOSTO_CREDITADO", u"ALIQUOTA", u"BASE_CALCULO", u"REDUCAO_BASE_ICMS",
                                     u"IMPOSTO_CALCULADO"})
            q.FieldByName(zero).SetValue(0);
        q.FieldByName(u"ORIGEM").SetValue(QStringLiteral("M"));
    };
    Q_Grid_Tributacao->BeforePost = [this](data::DataSet& q) {
        q.FieldByName(u"CODIGO_NATUREZA_OPERACAO").SetValue(form_.Edit1->Text().trimmed());
        q.FieldByName(u"DESCRICAO_NATUREZA_OPERACAO").SetValue(form_.Label32->Caption());
        static const char* const kNomes[] = {"Tributado", "Isentas", "Outras", "Diferença"};
        const int tributacao = q.FieldByName(u"CODIGO_TIPO_TRIBUTACAO").AsInteger();
        if (tributacao >= 1 && tributacao <= 4)
            q.FieldByName(u"TRIBUTACAO").SetValue(QString::fromUtf8(kNomes[tributacao - 1]));
        if (q.State() == data::dsInsert && q.FieldByName(u"OBSERVACOES").IsNull())
            q.FieldByName(u"OBSERVACOES")
                .SetValue(form_.Observacao_Imposto(form_.Edit1->Text().trimmed().toDouble(),
                                                   q.FieldByName(u"CODIGO_TIPO_IMPOSTO").AsFloat(), tributacao,
                                                   form_.MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat()));
    };

    Q_Outra_Tributacao = forms::NovaConsulta(&form_, QStringLiteral("Q_Outra_Tributacao"), kSelectOutraTributacao);
    Q_Outra_Tributacao->SetCachedUpdates(true);
    // A line typed here is the user's ('M'): "Processar" replaces only the
    // server's lines.
    forms::Atualizacao(*Q_Outra_Tributacao,
                QStringLiteral("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                               "SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, "
                               "ALIQUOTA, IMPOSTO_CREDITADO, CODIGO_NATUREZA_OPERACAO, DESTACADO, ID_TIPO_RETENCAO_IRRF, "
                               "LIBERADO_IMPOSTO_CREDITADO, ORIGEM) VALUES (:SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                               ":SEQUENCIAL_NOTA_ENTRADA, :CODIGO_TIPO_IMPOSTO, 1, NVL(:BASE_CALCULO, 0), "
                               "NVL(:ALIQUOTA, 0), NVL(:IMPOSTO_CREDITADO, 0), :CODIGO_NATUREZA_OPERACAO, :DESTACADO, "
                               ":ID_TIPO_RETENCAO_IRRF, :LIBERADO_IMPOSTO_CREDITADO, 'M')"),
                QStringLiteral("UPDATE VORNA_MAT.TRIBUTACAO_ENTRADA SET CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO, "
                               "BASE_CALCULO = NVL(:BASE_CALCULO, 0), ALIQUOTA = NVL(:ALIQUOTA, 0), IMPOSTO_CREDITADO = "
                               "NVL(:IMPOSTO_CREDITADO, 0), DESTACADO = :DESTACADO, ID_TIPO_RETENCAO_IRRF = "
                               ":ID_TIPO_RETENCAO_IRRF, LIBERADO_IMPOSTO_CREDITADO = :LIBERADO_IMPOSTO_CREDITADO "
                               "WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA"),
                QStringLiteral("DELETE FROM VORNA_MAT.TRIBUTACAO_ENTRADA "
                               "WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA"));
    DS_Outra_Tributacao = forms::FonteDe(&form_, Q_Outra_Tributacao);
    Q_Outra_Tributacao->AfterInsert = [this](data::DataSet& q) {
        q.FieldByName(u"SEQUENCIAL_TRIBUTACAO_ENTRADA")
            .SetValue(core::ProximoSequencial(QStringLiteral("VORNA_MAT.SQ_TRIBUTACAO_ENTRADA")));
        q.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").SetValue(form_.Chave());
        if (!form_.Edit1->Text().trimmed().isEmpty())
            q.FieldByName(u"CODIGO_NATUREZA_OPERACAO").SetValue(form_.Edit1->Text().trimmed());
        q.FieldByName(u"DESTACADO").SetValue(1);
        q.FieldByName(u"LIBERADO_IMPOSTO_CREDITADO").SetValue(0);
    };
    Q_Outra_Tributacao->BeforePost = [this](data::DataSet&) { ChecaOutraTributacao(); };
    // The automatic lines follow the withholdings (a base may exclude them).
    Q_Outra_Tributacao->AfterPost = [this](data::DataSet&) {
        // An entry date before the cost system started is not moved into it.
        const QDateTime inicio = core::LeConfiguracao(QStringLiteral("DATA_SISTEMA_CUSTO_NE")).toDateTime();
        const QDateTime entrada = form_.MainTable->FieldByName(u"DATA_ENTRADA").AsDateTime();
        form_.DBDateEntrada->SetEnabled(!(inicio.isValid() && entrada.isValid() && inicio > entrada));
        GeraTributacao();
    };
    Q_Outra_Tributacao->AfterScroll = [this](data::DataSet& q) {
        const bool manual = q.FieldByName(u"ORIGEM").AsString() != u"A";
        const QString situacao = form_.Situacao();
        form_.b_modifica_tributacao->SetEnabled(manual);
        form_.b_del_tributacao->SetEnabled(manual && situacao != u"C" && situacao != u"F");
    };
}

void TributacaoNota::MontaGrades()
{
    Panel13 = new ui::Panel(form_.GrIcmsIpi, QStringLiteral("Panel13"));
    Panel13->SetBounds(4, 18, 400, 28);
    b_adiciona_tributacao = new ui::SpeedButton(Panel13, QStringLiteral("b_adiciona_tributacao"),
                                                QStringLiteral("Adiciona"), QStringLiteral("Adiciona registro"));
    b_adiciona_tributacao->SetBounds(4, 2, 80, 22);
    b_exclui_tributacao = new ui::SpeedButton(Panel13, QStringLiteral("b_exclui_tributacao"), QStringLiteral("Exclui"),
                                              QStringLiteral("Exclui registro"));
    b_exclui_tributacao->SetBounds(88, 2, 80, 22);
    view_Tributacao = new ui::DBGrid(form_.GrIcmsIpi, QStringLiteral("view_Tributacao"), ds_grid_tributacao);
    view_Tributacao->SetBounds(4, 48, 570, 196);
    view_Tributacao->SetReadOnly(true);
    view_Tributacao->AddColumn(QStringLiteral("TIPO_IMPOSTO"), QStringLiteral("Tipo Imposto"), 70);
    view_Tributacao->AddColumn(QStringLiteral("CODIGO_NATUREZA_OPERACAO"), QStringLiteral("Natureza"), 56);
    view_Tributacao->AddColumn(QStringLiteral("DESCRICAO_NATUREZA_OPERACAO"), QStringLiteral("Descrição"), 120);
    view_Tributacao->AddColumn(QStringLiteral("TRIBUTACAO"), QStringLiteral("Tipo"), 70);
    view_Tributacao->AddColumn(QStringLiteral("BASE_CALCULO"), QStringLiteral("Base Cálculo"), 80)
        .SetDisplayFormat(QStringLiteral("#,###,###,##0.00"));
    view_Tributacao->AddColumn(QStringLiteral("ALIQUOTA"), QStringLiteral("Alíquota"), 60)
        .SetDisplayFormat(QStringLiteral("#,###,###,##0.0000"));
    view_Tributacao->AddColumn(QStringLiteral("IMPOSTO_CREDITADO"), QStringLiteral("Valor Imposto"), 80)
        .SetDisplayFormat(QStringLiteral("#,###,###,##0.00"));
    view_Tributacao->AddColumn(QStringLiteral("OBSERVACOES"), QStringLiteral("Observações"), 120);
    view_Tributacao->SetFitCaptions(true);
    // The tab change hides the buttons; the grid's menu keeps them at hand,
    // each item doing what its button does and only while it is enabled.
    forms::MenuDaGrade(*view_Tributacao, "PopupMenu5",
                       {{"MenuItem1", "Adiciona", "Ins", [this] { b_adiciona_tributacaoClick(); }},
                        {"MenuItem3", "Exclui", "Ctrl+Del", [this] { b_exclui_tributacaoClick(); }}});
    // A click on a line takes its operation into the selector.
    view_Tributacao->OnCellClick = [this](ui::GridColumn&) {
        const QString cfop = Q_Grid_Tributacao->FieldByName(u"CODIGO_NATUREZA_OPERACAO").AsString();
        if (Q_Grid_Tributacao->IsEmpty() || cfop.isEmpty() ||
            form_.Edit1->Text().trimmed().toDouble() == cfop.toDouble())
            return;
        form_.Edit1->SetText(cfop);
        form_.Label32->SetCaption(core::BuscaCampo(QStringLiteral("VORNA_MAT.NATUREZA_OPERACAO"), QStringLiteral("NOME"),
                                                   QStringLiteral("CODIGO_NATUREZA_OPERACAO"), {}, cfop)
                                      .toString());
    };

    b_add_tributacao = new ui::SpeedButton(form_.GrOutrosImpostos, QStringLiteral("b_add_tributacao"),
                                           QStringLiteral("Adiciona"), QStringLiteral("Adiciona registro "));
    b_add_tributacao->SetBounds(8, 20, 80, 22);
    form_.b_modifica_tributacao->SetBounds(92, 20, 80, 22);
    form_.b_modifica_tributacao->SetHint(QStringLiteral("Modifica registro "));
    form_.b_del_tributacao->SetBounds(176, 20, 80, 22);
    form_.b_del_tributacao->SetHint(QStringLiteral("Exclui registro "));
    view_OutrosImpostos = new ui::DBGrid(form_.GrOutrosImpostos, QStringLiteral("view_OutrosImpostos"), DS_Outra_Tributacao);
    view_OutrosImpostos->SetBounds(4, 48, 560, 196);
    view_OutrosImpostos->SetReadOnly(true);
    view_OutrosImpostos->AddColumn(QStringLiteral("NOME_IMPOSTO"), QStringLiteral("Imposto"), 200);
    view_OutrosImpostos->AddColumn(QStringLiteral("BASE_CALCULO"), QStringLiteral("Base Cálculo"), 100)
        .SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    view_OutrosImpostos->AddColumn(QStringLiteral("ALIQUOTA"), QStringLiteral("Alíquota"), 80)
        .SetDisplayFormat(QStringLiteral("##,###,##0.0000"));
    view_OutrosImpostos->AddColumn(QStringLiteral("IMPOSTO_CREDITADO"), QStringLiteral("Valor"), 100)
        .SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    new GruposLadoALado(form_.TabSheetImpostos, [this] {
        constexpr int margem = 4, entre = 6, topo = 40, grade = 48;
        const QRect aba = form_.TabSheetImpostos->rect();
        const int largura = std::max(280, (aba.width() - 2 * margem - entre) / 2);
        const int altura = std::max(160, std::min(aba.height() - topo - margem, 250));
        form_.GrIcmsIpi->SetBounds(margem, topo, largura, altura);
        form_.GrOutrosImpostos->SetBounds(margem + largura + entre, topo, largura, altura);
        view_Tributacao->SetBounds(4, grade, largura - 8, altura - grade - 6);
        view_OutrosImpostos->SetBounds(4, grade, largura - 8, altura - grade - 6);
    });
    view_OutrosImpostos->OnDblClick = [this] {
        if (form_.b_modifica_tributacao->Enabled())
            b_modifica_tributacaoClick();
    };
    forms::MenuDaGrade(*view_OutrosImpostos, "PopupMenu7",
                       {{"Adiciona5", "Adiciona", "Ins", [this] { b_add_tributacaoClick(); }},
                        {"Modifica5", "Modifica", "Enter", [this] { b_modifica_tributacaoClick(); }},
                        {"Exclui5", "Exclui", "Ctrl+Del", [this] { b_del_tributacaoClick(); }}});

    form_.b_gera_tributacao->OnClick = [this] { b_gera_tributacaoClick(); };
    b_adiciona_tributacao->OnClick = [this] { b_adiciona_tributacaoClick(); };
    b_exclui_tributacao->OnClick = [this] { b_exclui_tributacaoClick(); };
    b_add_tributacao->OnClick = [this] { b_add_tributacaoClick(); };
    form_.b_modifica_tributacao->OnClick = [this] { b_modifica_tributacaoClick(); };
    form_.b_del_tributacao->OnClick = [this] { b_del_tributacaoClick(); };
    ds_grid_tributacao->OnDataChange = [this](data::DataSource&, data::Field*) { AtualizaBotoes(); };
}

void TributacaoNota::Reabre()
{
    data::Query& nota = *form_.MainTable;
    const double chave = form_.Chave();
    Q_Grid_Tributacao->Close();
    Q_Grid_Tributacao->ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
    Q_Grid_Tributacao->ParamByName(u"FRETE").SetAsFloat(nota.FieldByName(u"EH_FRETE").AsFloat());
    Q_Grid_Tributacao->Open();
    Q_Outra_Tributacao->Close();
    Q_Outra_Tributacao->ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
    Q_Outra_Tributacao->ParamByName(u"CODIGO_PAIS").SetAsFloat(nota.FieldByName(u"CODIGO_PAIS").AsFloat());
    Q_Outra_Tributacao->ParamByName(u"FRETE").SetAsFloat(nota.FieldByName(u"EH_FRETE").AsFloat());
    Q_Outra_Tributacao->Open();
    AtualizaBotoes();
}

void TributacaoNota::ReabreLinhas()
{
    Q_Grid_Tributacao->Close();
    Q_Grid_Tributacao->ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(form_.Chave());
    Q_Grid_Tributacao->ParamByName(u"FRETE").SetAsFloat(form_.MainTable->FieldByName(u"EH_FRETE").AsFloat());
    Q_Grid_Tributacao->Open();
    AtualizaBotoes();
}

void TributacaoNota::AtualizaBotoes()
{
    if (!Q_Grid_Tributacao->Active())
        return;
    const bool linhas = !Q_Grid_Tributacao->IsEmpty();
    // The reform's summary lines are the items' and are not deleted here.
    const bool resumo = linhas && Q_Grid_Tributacao->FieldByName(u"SEQUENCIAL_TRIBUTACAO_ENTRADA").IsNull();
    if (form_.TabSheetItens->TabVisible()) {
        b_exclui_tributacao->SetEnabled(linhas && !resumo &&
                                        Q_Grid_Tributacao->FieldByName(u"ORIGEM").AsString() != u"A");
    } else {
        b_exclui_tributacao->SetEnabled(!resumo);
        b_adiciona_tributacao->SetEnabled(linhas ? b_adiciona_tributacao->Enabled() : true);
    }
}

void TributacaoNota::GeraTributacao()
{
    Executa(kGeracao, {{"SEQUENCIAL_NOTA", form_.Chave()}});
}

void TributacaoNota::b_gera_tributacaoClick()
{
    if (!form_.b_gera_tributacao->Enabled())
        return;
    const double chave = form_.Chave();
    form_.MainTable->GetDatabase().InOneTransaction([this, chave] {
        Executa(QStringLiteral("DELETE FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = "
                               ":SEQUENCIAL_NOTA_ENTRADA AND NVL(ORIGEM, 'A') = 'A'"),
                {{"SEQUENCIAL_NOTA_ENTRADA", chave}});
        GeraTributacao();
    });
    Reabre();
    form_.AtualizaGradesTributacao();
}

void TributacaoNota::b_adiciona_tributacaoClick()
{
    if (!b_adiciona_tributacao->Enabled())
        return;
    if (form_.Edit1->Text().trimmed().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Informe a Natureza de Operação!"), ui::mtError, ui::mbOK);
        if (form_.Edit1->CanFocus())
            form_.Edit1->SetFocus();
        ne::Abort();
    }
    GravaCabecalho(form_);
    Reabre();
    F_Nota_Entrada_Detalhe_Tributacao_Novo->rtipoimposto->SetEnabled(true);
    F_Nota_Entrada_Detalhe_Tributacao_Novo->PnlTributacao->SetVisible(true);
    F_Nota_Entrada_Detalhe_Tributacao_Novo->NovoRegistro(*Q_Grid_Tributacao);
    Reabre();
}

void TributacaoNota::b_exclui_tributacaoClick()
{
    if (!b_exclui_tributacao->Enabled())
        return;
    if (Q_Grid_Tributacao->IsEmpty()) {
        ui::MessageDlgCaption(QStringLiteral(".:: Advertência ::."),
                              QStringLiteral("Não existe Tributação gerada para ser removida!"), ui::mtWarning, ui::mbOK);
        ne::Abort();
    }
    F_Nota_Entrada_Detalhe_Tributacao_Novo->ExcluiRegistro(*Q_Grid_Tributacao);
    Reabre();
}

void TributacaoNota::b_add_tributacaoClick()
{
    if (!b_add_tributacao->Enabled())
        return;
    GravaCabecalho(form_);
    Reabre();
    F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo->NovoRegistro(*Q_Outra_Tributacao);
    Reabre();
}

void TributacaoNota::b_modifica_tributacaoClick()
{
    if (!form_.b_modifica_tributacao->Enabled() || Q_Outra_Tributacao->IsEmpty())
        return;
    form_.Importacao.importacaoXML = false;
    F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo->AlteraRegistro(*Q_Outra_Tributacao);
    Reabre();
}

void TributacaoNota::b_del_tributacaoClick()
{
    if (!form_.b_del_tributacao->Enabled() || Q_Outra_Tributacao->IsEmpty())
        return;
    F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo->ExcluiRegistro(*Q_Outra_Tributacao);
    Reabre();
}

void TributacaoNota::ChecaOutraTributacao()
{
    data::Query& linha = *Q_Outra_Tributacao;
    data::Query& nota = *form_.MainTable;
    TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo& dialogo = *F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo;
    const auto recusa = [](const QString& mensagem, ui::Control* campo, ui::MsgDlgType tipo) {
        ui::MessageDlg(mensagem, tipo, ui::mbOK);
        if (campo && campo->CanFocus())
            campo->SetFocus();
        ne::Abort();
    };
    const double pais = Q_Outra_Tributacao->ParamByName(u"CODIGO_PAIS").AsFloat();
    const double imposto = linha.FieldByName(u"CODIGO_TIPO_IMPOSTO").AsFloat();
    // The main taxes (and ICMS-ST) are never other taxes of a Brazilian
    // invoice; ISS is one on a freight invoice only.
    QString excluidos;
    if (Brasileira(int(pais)))
        excluidos = nota.FieldByName(u"EH_FRETE").AsInteger() != 0 ? QStringLiteral(" AND T.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4, 8)")
                                                                    : QStringLiteral(" AND T.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4, 8, 11)");
    const bool permitido =
        !Escalar(QStringLiteral("SELECT 1 FROM VORNA_FIS.PAIS PA, VORNA_FIS.PAIS_TIPO_IMPOSTO PT, VORNA_FIS.TIPO_IMPOSTO T "
                                "WHERE PT.ID_PAIS = PA.ID_PAIS AND PT.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO "
                                "AND T.ENTRADA = 1 AND PA.CODIGO_PAIS = :CODIGO_PAIS AND T.CODIGO_TIPO_IMPOSTO = :IMPOSTO "
                                "AND (NVL(T.PERMITIR_TODAS_CATEGORIAS, 1) = 1 OR EXISTS (SELECT 1 "
                                "FROM VORNA_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA C WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = "
                                ":CATEGORIA AND C.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO))") +
                     excluidos,
                 {{"CODIGO_PAIS", pais}, {"IMPOSTO", imposto},
                  {"CATEGORIA", nota.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat()}})
             .isNull();
    if (!permitido)
        recusa(QStringLiteral("Tipo imposto inválido !"), dialogo.DBEdit4, ui::mtError);

    const std::vector<QVariant> tipo =
        PrimeiraLinha(QStringLiteral("SELECT RETENCAO_FONTE, BASE_CALCULO_CUMULATIVA FROM VORNA_FIS.TIPO_IMPOSTO "
                                     "WHERE CODIGO_TIPO_IMPOSTO = :IMPOSTO"),
                      {{"IMPOSTO", imposto}});
    // A withholding is never shown on the document.
    if (tipo[0].toInt() == 1)
        linha.FieldByName(u"DESTACADO").SetValue(0);

    const QString codigo = linha.FieldByName(u"CODIGO_RETENCAO").AsString().trimmed();
    if (dialogo.PanelCodigoRetencao->Visible() && codigo.isEmpty())
        recusa(QStringLiteral("Atenção! É obrigatório informar o Código de Retenção. Por favor verifique."),
               dialogo.DBEdit5, ui::mtWarning);
    if (codigo.isEmpty()) {
        linha.FieldByName(u"ID_TIPO_RETENCAO_IRRF").Clear();
    } else {
        const QVariant retencao =
            Escalar(QStringLiteral("SELECT TRI.ID_TIPO_RETENCAO_IRRF FROM VORNA_FIS.TIPO_IMPOSTO_RET_PERMITIDO TIRP, "
                                   "VORNA_FIS.TIPO_RETENCAO_IRRF TRI WHERE TRI.ID_TIPO_RETENCAO_IRRF = "
                                   "TIRP.ID_TIPO_RETENCAO_IRRF AND TRI.CODIGO_RETENCAO = :CODIGO "
                                   "AND TIRP.CODIGO_TIPO_IMPOSTO = :IMPOSTO"),
                    {{"CODIGO", codigo}, {"IMPOSTO", imposto}});
        if (retencao.isNull())
            recusa(QStringLiteral("Atenção! Este tipo de retenção não é permitido para este imposto! Verifique o "
                                  "cadastro de Tipo Imposto!"),
                   dialogo.DBEdit5, ui::mtWarning);
        linha.FieldByName(u"ID_TIPO_RETENCAO_IRRF").SetValue(retencao);
    }

    if (tipo[1].toInt() == 0) {
        const double base = linha.FieldByName(u"BASE_CALCULO").AsFloat();
        const double total = nota.FieldByName(u"VALOR_TOTAL").AsFloat();
        if (TF_Nota_Entrada_Detalhe_Novo::ArredondaValor(2, total) < TF_Nota_Entrada_Detalhe_Novo::ArredondaValor(2, base))
            recusa(QStringLiteral("ATENÇÃO: a base de cálculo informada (%1) está maior que o total da nota (%2)")
                       .arg(FormatFloat(u"#.00########", base), FormatFloat(u"#.00########", total)),
                   dialogo.DBEdit1, ui::mtWarning);
    }
}

} // namespace ne::entry_invoice
