#include "entry_invoice/detail/documentos_relacionados_aba.h"

#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"

#include <tuple>

namespace ne::entry_invoice {

namespace {

const QString kDuasCasas = QStringLiteral("0.00");

// The lines with the entry date of the document each names: an incoming
// invoice's entry, an outgoing invoice's issue (joined columns, so that
// each keeps its date type on every backend); and the document's value as
// the document states it: a related incoming or outgoing invoice's total, a
// CT-e's service value, else what the line carries (a producer note's value).
// The freight of a supplier's incoming invoice is what the purchase orders
// it took in charge, each order once; a client's invoice carries none. An
// outgoing invoice's freight is the one its sales order pays the carrier,
// unless the user typed another on the freight invoice.
const QString kSelectLinhas = QStringLiteral(
    "SELECT D.*, R.DATA_ENTRADA, S.DATA_EMISSAO DATA_EMISSAO_SAIDA, "
    "CASE WHEN D.TIPO = 'I' THEN 0 WHEN D.TIPO = 'E' AND R.SEQUENCIAL_NOTA_ENTRADA IS NOT NULL THEN R.VALOR_TOTAL "
    "WHEN D.TIPO = 'S' AND S.SEQUENCIAL_NOTA_SAIDA IS NOT NULL THEN S.VALOR_TOTAL "
    "WHEN D.TIPO = 'C' AND CT.ID_CTE IS NOT NULL THEN CT.VALOR_TOTAL_SERVICO ELSE D.VALOR_TOTAL END VALOR_DOCUMENTO, "
    "CASE WHEN D.TIPO = 'E' AND R.SEQUENCIAL_NOTA_ENTRADA IS NOT NULL THEN "
    "CASE WHEN R.CODIGO_FORNECEDOR IS NULL THEN 0 ELSE NVL((SELECT SUM(O.FRETE) FROM VORNA_MAT.ORDEM_COMPRA O "
    "WHERE EXISTS (SELECT 1 FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE OE "
    "WHERE OE.SEQUENCIAL_NOTA_ENTRADA = R.SEQUENCIAL_NOTA_ENTRADA AND OE.ANO_ORDEM_COMPRA = O.ANO_ORDEM_COMPRA "
    "AND OE.NUMERO_ORDEM_COMPRA = O.NUMERO_ORDEM_COMPRA)), 0) END "
    "WHEN D.TIPO = 'S' AND S.SEQUENCIAL_NOTA_SAIDA IS NOT NULL THEN NVL(D.VALOR_FRETE, NVL(P.VALOR_FRETE_PAGAR, 0)) "
    "ELSE D.VALOR_FRETE END VALOR_FRETE_DOCUMENTO "
    "FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D "
    "LEFT JOIN VORNA_MAT.NOTA_ENTRADA R ON R.SEQUENCIAL_NOTA_ENTRADA = D.NOTA_ENTRADA_RELACIONADA "
    "LEFT JOIN VORNA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = D.NOTA_SAIDA_RELACIONADA "
    "LEFT JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO "
    "LEFT JOIN VORNA_FIS.CTE CT ON CT.ID_CTE = D.ID_CTE "
    "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA ORDER BY D.ID_NOTA_ENTRADA_DOCUMENTOS");

// The advance and contract payables of the supplier's group (its CNPJ, its
// head office, the head office's other branches) in the company's group,
// not settled, less what their reimbursements still have open.
const QString kSelectRessarcimento = QStringLiteral(R"(SELECT X.*, SUM(X.SALDO_COMPENSAR) OVER () TOTAL_SALDO_COMPENSAR
  FROM (SELECT T.CODIGO_EMPRESA, T.SEQUENCIAL_TITULO_PAGAR, T.CODIGO_FORNECEDOR,
               :SEQUENCIAL_NOTA_ENTRADA SEQUENCIAL_NOTA_ENTRADA, AF.SEQUENCIAL_TITULO_PAGAR ID_ADIANTAMENTO_FORNECEDOR,
               T.VALOR - NVL((SELECT SUM(V.VALOR_PAGO) FROM VORNA_MAT.VENCIMENTOS_NOTA V
                               WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), 0) VALOR_SALDO,
               T.VALOR - NVL(VORNA_FIN.PKG_TITULO_PAGAR.VALORCOMPENSACAOADIANTAMENTO(T.SEQUENCIAL_TITULO_PAGAR), 0)
                       - NVL(VORNA_FIN.PKG_ADIANTAMENTO_FORNECEDOR.VALOR_RESSARCIMENTO(T.SEQUENCIAL_TITULO_PAGAR), 0)
                 SALDO_ADIANTAMENTO,
               T.VALOR - NVL(VORNA_FIN.PKG_TITULO_PAGAR.VALORCOMPENSACAOADIANTAMENTO(T.SEQUENCIAL_TITULO_PAGAR), 0)
                       - NVL(VORNA_FIN.PKG_ADIANTAMENTO_FORNECEDOR.VALOR_RESSARCIMENTO(T.SEQUENCIAL_TITULO_PAGAR), 0)
                       - NVL((SELECT SUM(VORNA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(AR.SEQUENCIAL_TITULO_RECEBER))
                                FROM VORNA_FIN.ADIANTAMENTO_RESARCIMENTO AR
                               WHERE AR.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), 0) SALDO_COMPENSAR
          FROM VORNA_FIN.TITULO_PAGAR T
          JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR
          LEFT JOIN VORNA_FIN.ADIANTAMENTO_FORNECEDOR AF ON AF.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR
         WHERE T.ORIGEM IN ('A', 'T')
           AND (F.CGC = :CGC_FORNECEDOR OR F.CGC_MATRIZ = :CGC_FORNECEDOR
                OR F.CGC_MATRIZ = (SELECT MAX(M.CGC_MATRIZ) FROM VORNA_MAT.FORNECEDOR M WHERE M.CGC = :CGC_FORNECEDOR))
           AND (T.CODIGO_EMPRESA = :CODIGO_EMPRESA
                OR T.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL FI
                                         WHERE FI.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))
           AND ((T.DATA_BAIXA IS NULL AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.VENCIMENTOS_NOTA V
                                                       WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR))
                OR T.VALOR > NVL((SELECT SUM(V.VALOR_PAGO) FROM VORNA_MAT.VENCIMENTOS_NOTA V
                                   WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), 0))) X
 WHERE X.SALDO_COMPENSAR > 0
 ORDER BY X.SEQUENCIAL_TITULO_PAGAR)");

} // namespace

AbaDocumentosRelacionados::AbaDocumentosRelacionados(TF_Nota_Entrada_Detalhe_Novo& form) : QObject(&form), form_(form)
{
    Q_TipoDocRelacionados = forms::NovaConsulta(
        this, QStringLiteral("Q_TipoDocRelacionados"),
        QStringLiteral("SELECT 'NE' CODIGO, 'Nota Entrada' DESCRICAO, 1 ORDEM FROM DUAL UNION ALL "
                       "SELECT 'NS', 'Nota Saída', 2 FROM DUAL UNION ALL "
                       "SELECT 'RG', 'Recebimento de Gado', 3 FROM DUAL UNION ALL "
                       "SELECT 'NP', 'Nota Fiscal Produtor', 4 FROM DUAL UNION ALL "
                       "SELECT 'CT', 'CT-e', 5 FROM DUAL ORDER BY 3"));
    auto* lbTipo = new ui::Label(form.Panel22, QStringLiteral("lbTipoDocumentosRelacionados"), QStringLiteral("Tipo"));
    lbTipo->SetBounds(264, 10, 30, 16);
    dbcomboTipo = new ui::DBLookupComboBox(form.Panel22, QStringLiteral("dbcomboTipo"), form.DS_Nota,
                                           QStringLiteral("TIPO_DOCUMENTOS_RELACIONADOS"));
    dbcomboTipo->SetBounds(296, 6, 180, 22);
    dbcomboTipo->SetListSource(forms::FonteDe(this, Q_TipoDocRelacionados), QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"));
    lbTipo->SetFocusControl(dbcomboTipo);
    dbcomboTipo->OnCloseUp = [this] { dbcomboTipoCloseUp(); };
    checkRateioManual = new ui::DBCheckBox(form.Panel22, QStringLiteral("checkRateioManual"), QStringLiteral("Rateio Manual"),
                                           form.DS_Nota, QStringLiteral("RATEIO_MANUAL"));
    checkRateioManual->SetBounds(488, 8, 120, 20);
    checkRateioManual->OnClick = [this] { checkRateioManualClick(); };

    data::Query& linhas = *form.q_DocumentosRelacionados;
    linhas.SQL().SetText(kSelectLinhas);
    linhas.AfterOpen = [](data::DataSet& q) {
        for (const char16_t* coluna : {u"VALOR_TOTAL", u"VALOR_DOCUMENTO", u"VALOR_FRETE", u"VALOR_FRETE_DOCUMENTO",
                                       u"VALOR_RATEIO"})
            q.FieldByName(coluna).SetDisplayFormat(kDuasCasas);
        // The freight typed in the grid is the one the line keeps.
        q.FieldByName(u"VALOR_FRETE_DOCUMENTO").OnChange = [](data::Field& frete) {
            frete.Owner().FieldByName(u"VALOR_FRETE").SetValue(frete.Value());
        };
        q.FieldByName(u"CHAVE_ACESSO").SetEditMask(QStringLiteral("99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_"));
        q.FieldByName(u"DATA_ENTRADA").OnGetText = [](data::Field& entrada, QString& texto, bool) {
            if (entrada.IsNull())
                texto = entrada.Owner().FieldByName(u"DATA_EMISSAO_SAIDA").DisplayText();
        };
    };
    ui::DBGrid& grade = *form.grdDocumentosRelacionados;
    forms::AdicionaColunas(grade, {{"VALOR_RATEIO", "Rateio", 90},
                            {"ESPECIE", "Espécie", 60},
                            {"SERIE", "Série", 50},
                            {"NUMERO_DOCUMENTO", "Documento", 90},
                            {"DATA_ENTRADA", "Data Entrada", 96},
                            {"DATA_EMISSAO", "Data Emissão", 96},
                            {"CLIENTE_FORNECEDOR", "Cliente/Fornecedor", 300},
                            {"VALOR_DOCUMENTO", "Valor Documento", 124},
                            {"VALOR_FRETE_DOCUMENTO", "Valor Frete", 90},
                            {"SEQUENCIAL_ROMANEIO", "Romaneio", 80}});
    for (int i = 0; i < grade.ColumnCount(); ++i)
        grade.Columns(i).SetReadOnly(true);
    // The outgoing invoice's freight is the one value typed in the grid.
    grade.Column(QStringLiteral("VALOR_FRETE_DOCUMENTO"))->SetReadOnly(false);
    for (const char* coluna : {"VALOR_RATEIO", "VALOR_DOCUMENTO", "VALOR_FRETE_DOCUMENTO"})
        grade.Column(QString::fromLatin1(coluna))->SetSummary(ui::SummaryKind::Sum, kDuasCasas);
    grade.SetFooterVisible(true);

    Q_CartaFrete = forms::NovaConsulta(
        this, QStringLiteral("Q_CartaFrete"),
        QStringLiteral("SELECT C.ID_CTE CHAVE_CTE, C.NUMERO_CTE, C.VALOR_TOTAL_SERVICO VALOR_CTE, "
                       "CF.SEQUENCIAL_CARTA_FRETE CHAVE_CARTA_FRETE, "
                       "TO_NUMBER(C.SERIE || C.NUMERO_CTE) NUMERO_CARTA_FRETE, CF.VALOR VALOR_CARTA_FRETE, "
                       "C.CODIGO_EMPRESA || ' - ' || E.RAZAO_SOCIAL EMPRESA_CTE "
                       "FROM VORNA_FIS.CTE_CARTA_FRETE CF JOIN VORNA_FIS.CTE C ON C.ID_CTE = CF.ID_CTE "
                       "LEFT JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                       "WHERE CF.SEQUENCIAL_CARTA_FRETE = :SEQUENCIAL_CARTA_FRETE"));
    Q_CartaFrete->AfterOpen = [](data::DataSet& q) {
        for (const char16_t* coluna : {u"VALOR_CTE", u"VALOR_CARTA_FRETE"})
            q.FieldByName(coluna).SetDisplayFormat(QStringLiteral("##,###,##0.00"));
        // The group's texts were drawn before the values had their format.
        q.NotifyDataSetChanged();
    };
    data::DataSource* carta = forms::FonteDe(this, Q_CartaFrete);
    for (const auto& [nome, rotulo, coluna, x, y] :
         std::initializer_list<std::tuple<const char*, const char*, const char*, int, int>>{
             {"DBTextNumeroCte", "CT-e", "NUMERO_CTE", 6, 16},
             {"DBTextValorCte", "R$", "VALOR_CTE", 120, 16},
             {"DBTextNumeroCartaFrete", "Carta", "NUMERO_CARTA_FRETE", 6, 30},
             {"DBTextValorCartaFrete", "R$", "VALOR_CARTA_FRETE", 120, 30}}) {
        auto* l = new ui::Label(form.grpCartaFrete, QStringLiteral("lb") + QString::fromLatin1(nome), QString::fromUtf8(rotulo));
        l->SetBounds(x, y, 36, 14);
        auto* t = new ui::DBText(form.grpCartaFrete, QString::fromLatin1(nome), carta, QString::fromLatin1(coluna));
        t->SetBounds(x + 36, y, 72, 14);
    }

    Qr_Ressarcimento = forms::NovaConsulta(this, QStringLiteral("Qr_Ressarcimento"), kSelectRessarcimento);
    Qr_Ressarcimento->BeforeOpen = [this](data::DataSet&) {
        data::Query& nota = *form_.MainTable;
        Qr_Ressarcimento->ParamByName(u"CGC_FORNECEDOR").SetAsString(nota.FieldByName(u"CGC_FORNECEDOR").AsString());
        Qr_Ressarcimento->ParamByName(u"CODIGO_EMPRESA").SetValue(nota.FieldByName(u"CODIGO_EMPRESA").Value());
        Qr_Ressarcimento->ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetValue(nota.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").Value());
    };
}

QString AbaDocumentosRelacionados::Tipo() const
{
    return form_.MainTable->FieldByName(u"TIPO_DOCUMENTOS_RELACIONADOS").AsString();
}

void AbaDocumentosRelacionados::FormShow(bool editavel)
{
    Q_TipoDocRelacionados->Close();
    Q_TipoDocRelacionados->Open();
    dbcomboTipo->ReloadList();
    HabilitaTipo(editavel);
    checkRateioManual->SetVisible(Tipo() == u"NE");
    checkRateioManualClick();
    MostraColunasDoTipo();
    AbreCartaFrete();
    AbreRessarcimento();
}

bool AbaDocumentosRelacionados::HabilitaTipo(bool editavel)
{
    const bool livre = editavel && form_.q_DocumentosRelacionados->IsEmpty();
    dbcomboTipo->SetEnabled(livre);
    checkRateioManual->SetEnabled(livre);
    return livre;
}

void AbaDocumentosRelacionados::AjustaControles(bool editavel)
{
    if (HabilitaTipo(editavel))
        dbcomboTipoCloseUp();
}

void AbaDocumentosRelacionados::dbcomboTipoCloseUp()
{
    const bool entrada = Tipo() == u"NE";
    checkRateioManual->SetVisible(entrada);
    checkRateioManual->SetEnabled(entrada);
    data::Field& rateio = form_.MainTable->FieldByName(u"RATEIO_MANUAL");
    if (!entrada && rateio.AsInteger() != 0) {
        if (form_.MainTable->State() != data::dsEdit && form_.MainTable->State() != data::dsInsert)
            form_.MainTable->Edit();
        rateio.SetValue(0);
    }
    checkRateioManualClick();
    MostraColunasDoTipo();
}

void AbaDocumentosRelacionados::checkRateioManualClick()
{
    form_.grdDocumentosRelacionados->Column(QStringLiteral("VALOR_RATEIO"))
        ->SetVisible(form_.MainTable->FieldByName(u"RATEIO_MANUAL").AsInteger() == 1);
}

void AbaDocumentosRelacionados::MostraColunasDoTipo()
{
    const bool fechamentoPorFaturamento =
        Escalar(QStringLiteral("SELECT NVL(P.FECHAMENTO_FRETE_FATURAMENTO, 0) FROM VORNA_MAT.PARAMETRO_MATERIAIS P "
                               "WHERE P.CODIGO_EMPRESA = :EMPRESA"),
                {{"EMPRESA", form_.MainTable->FieldByName(u"CODIGO_EMPRESA").Value()}})
            .toInt() == 1;
    const QString tipo = Tipo();
    const bool cte = tipo == u"CT";
    const std::pair<const char*, bool> colunas[] = {
        {"VALOR_FRETE_DOCUMENTO",
         tipo == u"NS" && form_.MainTable->FieldByName(u"EH_FRETE").AsInteger() == 1 && fechamentoPorFaturamento},
        {"DATA_EMISSAO", cte},
        {"DATA_ENTRADA", !cte}};
    for (const auto& [coluna, visivel] : colunas)
        form_.grdDocumentosRelacionados->Column(QString::fromLatin1(coluna))->SetVisible(visivel);
}

void AbaDocumentosRelacionados::AbreCartaFrete()
{
    const QVariant carta = form_.MainTable->FieldByName(u"SEQUENCIAL_CARTA_FRETE").Value();
    Q_CartaFrete->Close();
    if (carta.isNull())
        return;
    Q_CartaFrete->ParamByName(u"SEQUENCIAL_CARTA_FRETE").SetValue(carta);
    Q_CartaFrete->Open();
    form_.grpCartaFrete->SetHint(Q_CartaFrete->FieldByName(u"EMPRESA_CTE").AsString());
}

void AbaDocumentosRelacionados::AbreRessarcimento()
{
    Qr_Ressarcimento->Close();
    if (!form_.MainTable->FieldByName(u"CGC_FORNECEDOR").IsNull())
        Qr_Ressarcimento->Open();
}

} // namespace ne::entry_invoice
