#include "entry_invoice/item/grupo_previdencia.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "entry_invoice/item/controles_item.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "entry_invoice/item/processos_previdencia.h"
#include "entry_invoice/tax_rules/retencoes_item.h"
#include "forms/pesquisa_global.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/data/storedproc.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include <QScopeGuard>

namespace ne::entry_invoice {
namespace {

// The retention types an entry of the invoice's category may use.
QString SqlTiposImposto(const QString& filtro)
{
    return QStringLiteral("SELECT T.CODIGO_TIPO_IMPOSTO \"Código\", T.DESCRICAO \"Nome\", T.REINF_ALIQUOTA_PRINCIPAL, "
                          "T.REINF_ALIQUOTA_CPRB, T.REINF_ALIQUOTA_15_ANOS, T.REINF_ALIQUOTA_20_ANOS, "
                          "T.REINF_ALIQUOTA_25_ANOS, NVL(T.PERMITIR_ALIQUOTAS_DIVERSAS, 0) PERMITIR_ALIQUOTAS_DIVERSAS\n"
                          "  FROM VORNA_FIS.TIPO_IMPOSTO T\n"
                          " WHERE T.ENTRADA = 1 AND T.REINF_RETENCAO_PREVIDENCIARIA = 1\n"
                          "   AND (NVL(T.PERMITIR_TODAS_CATEGORIAS, 1) = 1 OR EXISTS (SELECT 1 FROM "
                          "VORNA_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA C WHERE C.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO "
                          "AND C.SEQUENCIAL_CATEGORIA_ENTRADA = :categoria))") +
           filtro;
}

} // namespace

GrupoPrevidencia::GrupoPrevidencia(ImpostosDoItem& item) : item_(item)
{
    auto& f = item_.form;
    const ControlesItem m(f.DS_Item);
    tbPrevidencia = f.findChild<ui::TabSheet*>(QStringLiteral("tsPrevidencia"));
    chkPossuiContribuicao = m.Caixa(tbPrevidencia, "chkPossuiContribuicao",
                                    QStringLiteral("Possui Retenção da Contribuição Previdenciária"),
                                    "PREV_POSSUI_CONTRIBUICAO", 8, 2, 320);
    pnlPrevClient = new ui::Panel(tbPrevidencia, QStringLiteral("pnlPrevClient"));
    pnlPrevClient->SetBounds(0, 24, 992, 48);
    m.Rotulados(pnlPrevClient, {{&edtTipoImposto, "edtTipoImposto", "CODIGO_TIPO_IMPOSTO", "Tipo Imposto", 8, 2, 50}});
    btnTipoImposto = m.Botao(pnlPrevClient, "btnTipoImposto", 60, 20);
    txtTipoImposto = m.Texto(pnlPrevClient, "txtTipoImposto", "DESCRICAO_TIPO_IMPOSTO", 90, 22, 250);
    m.Rotulados(pnlPrevClient, {{&edtTipoServico, "edtTipoServico", "CODIGO_TIPO_SERVICO", "Tipo Serviço", 350, 2, 80}});
    btnTipoServico = m.Botao(pnlPrevClient, "btnTipoServico", 432, 20);
    txtTipoServico = m.Texto(pnlPrevClient, "txtTipoServico", "DESCRICAO_TIPO_SERVICO", 462, 22, 300);
    m.Rotulados(pnlPrevClient,
                {{&edtPrevBaseCalculo, "edtPrevBaseCalculo", "PREV_BASE_CALCULO", "Base Retenção", 780, 2, 100}});

    pgctrlPrevidRetencoes = new ui::PageControl(tbPrevidencia, QStringLiteral("pgctrlPrevidRetencoes"));
    pgctrlPrevidRetencoes->SetBounds(0, 74, 780, 118);
    tbPrincipal = m.Aba(pgctrlPrevidRetencoes, "tbPrincipal", QStringLiteral("Retenção Principal"));
    m.Rotulados(tbPrincipal,
                {{&edtPrincipalAliq, "edtPrincipalAliq", "PREV_ALIQUOTA", "Alíquota", 8, 4, 70},
                 {&edtPrincipalRetApurada, "edtPrincipalRetApurada", "PREV_RETENCAO_PRINCIPAL", "Retenção Apurada (+)", 88, 4, 100, 130},
                 {&edtPrincipalSub, "edtPrincipalSub", "PREV_RETENCAO_SUBCONTRATADO", "Ret. Subcontratados (-)", 228, 4, 100, 150},
                 {&edtPrincipalRetido, "edtPrincipalRetido", "PREV_VALOR_PROCESSO_PRINCIPAL", "Não Retidos por Processos (-)", 388, 4, 100, 180},
                 {&edtPrincipalTotal, "edtPrincipalTotal", "PREV_TOTAL_PRINCIPAL", "TOTAL   = ", 578, 4, 100}});
    chkLiberaRetencaoPrincipal = m.Caixa(tbPrincipal, "chkLiberaRetencaoPrincipal", {}, "LIBERA_RETENCAO_PRINCIPAL",
                                         190, 24, 20);
    lblPrevProcessoPrincipal = new ui::SpeedButton(tbPrincipal, QStringLiteral("lblPrevProcessoPrincipal"),
                                                   QStringLiteral("Detalhes"));
    lblPrevProcessoPrincipal->SetBounds(490, 22, 70, 22);
    tbAdicional = m.Aba(pgctrlPrevidRetencoes, "tbAdicional", QStringLiteral("Retenção Adicional"));
    m.Rotulados(tbAdicional,
                {{&edt15Anos, "edt15Anos", "PREV_BASE_15_ANOS", "15 anos", 8, 4, 80, 80},
                 {&edtAliq15Anos, "edtAliq15Anos", "PREV_ALIQUOTA_15_ANOS", "Alíquota", 92, 4, 50, 60},
                 {&edt20anos, "edt20anos", "PREV_BASE_20_ANOS", "20 anos", 150, 4, 80, 80},
                 {&edtAliq20Anos, "edtAliq20Anos", "PREV_ALIQUOTA_20_ANOS", "Alíquota", 234, 4, 50, 60},
                 {&edt25Anos, "edt25Anos", "PREV_BASE_25_ANOS", "25 anos", 292, 4, 80, 80},
                 {&edtAliq25Anos, "edtAliq25Anos", "PREV_ALIQUOTA_25_ANOS", "Alíquota", 376, 4, 50, 60},
                 {&edtAdicionalApurada, "edtAdicionalApurada", "PREV_RETENCAO_ADICIONAL", "Retenção Apurada (+)", 8, 48, 100, 130},
                 {&edtValorProcessoAdicional, "edtValorProcessoAdicional", "PREV_VALOR_PROCESSO_ADICIONAL", "Não Retido por Processo (-)", 148, 48, 100, 170},
                 {&edtAdicionalTotal, "edtAdicionalTotal", "PREV_TOTAL_ADICIONAL", "TOTAL   = ", 400, 48, 100}});
    chkLiberaRetencaoAdicional = m.Caixa(tbAdicional, "chkLiberaRetencaoAdicional", {}, "LIBERA_RETENCAO_ADICIONAL",
                                         110, 68, 20);
    lblPrevProcessoAdicional = new ui::SpeedButton(tbAdicional, QStringLiteral("lblPrevProcessoAdicional"),
                                                   QStringLiteral("Detalhes"));
    lblPrevProcessoAdicional->SetBounds(250, 66, 70, 22);
    pnlTotalPrev = new ui::Panel(tbPrevidencia, QStringLiteral("pnlTotalPrev"));
    pnlTotalPrev->SetBounds(790, 96, 200, 60);
    m.Rotulados(pnlTotalPrev,
                {{&edtTotalGeralPrevidencia, "edtTotalGeralPrevidencia", "PREV_TOTAL_GERAL", "Total Retenção", 8, 4, 120}});
    for (ui::DBEdit* e : {edtPrincipalTotal, edtAdicionalTotal, edtTotalGeralPrevidencia, edtPrincipalRetido,
                          edtValorProcessoAdicional}) {
        e->SetReadOnly(true);
        e->SetColor(ui::ColorFromName("clBtnFace"));
    }

    chkPossuiContribuicao->OnClick = [this] { chkPossuiContribuicaoClick(); };
    LigaPesquisa(edtTipoImposto, btnTipoImposto, [this] { PesquisaTipoImposto(); });
    LigaPesquisa(edtTipoServico, btnTipoServico, [this] { PesquisaTipoServico(); });
    edtTipoImposto->OnExit = [this] { edtTipoImpostoExit(); };
    edtTipoServico->OnExit = [this] { edtTipoServicoExit(); };
    for (ui::DBEdit* e : {edtPrevBaseCalculo, edtPrincipalSub, edt15Anos, edt20anos, edt25Anos, edtPrincipalAliq,
                          edtAliq15Anos, edtAliq20Anos, edtAliq25Anos})
        e->OnExit = [this] { calculaImpostosPrevidencia(); };
    // A retention typed under its release changes only the totals.
    for (ui::DBEdit* e : {edtPrincipalRetApurada, edtAdicionalApurada})
        e->OnExit = [this] { totalizaPrevidencia(); };
    chkLiberaRetencaoPrincipal->OnClick = [this] {
        LiberaRetencao(chkLiberaRetencaoPrincipal, edtPrincipalRetApurada, true);
    };
    chkLiberaRetencaoAdicional->OnClick = [this] {
        LiberaRetencao(chkLiberaRetencaoAdicional, edtAdicionalApurada, true);
    };
    lblPrevProcessoPrincipal->OnClick = [this] { abreProcessosPrevidencia(0); };
    lblPrevProcessoAdicional->OnClick = [this] { abreProcessosPrevidencia(1); };
}

void GrupoPrevidencia::Mostra()
{
    const bool possui = chkPossuiContribuicao->Checked();
    // An item without the retention is left untouched by the show.
    if (possui)
        totalizaPrevidencia();
    pgctrlPrevidRetencoes->SetActivePage(tbPrincipal);
    const QString situacao = item_.CampoNota(u"SITUACAO").AsString();
    habilitaCamposPrevidencia(possui && situacao != u"F");
    // A closed invoice, or one awaiting analysis, keeps its legal processes as they are.
    if (situacao == u"F" || situacao == u"O")
        for (ui::SpeedButton* processos : {lblPrevProcessoPrincipal, lblPrevProcessoAdicional})
            processos->SetEnabled(false);
    for (ui::DBCheckBox* caixa : {chkLiberaRetencaoPrincipal, chkLiberaRetencaoAdicional})
        caixa->SetEnabled(possui);
    LiberaRetencao(chkLiberaRetencaoPrincipal, edtPrincipalRetApurada, false);
    LiberaRetencao(chkLiberaRetencaoAdicional, edtAdicionalApurada, false);
    AplicaAliquotasDiversas(item_.Campo(u"PERMITIR_ALIQUOTAS_DIVERSAS").AsInteger() != 0);
}

void GrupoPrevidencia::ValidaGravacao()
{
    if (!chkPossuiContribuicao->Checked())
        return;
    if (item_.Campo(u"CODIGO_TIPO_IMPOSTO").AsFloat() == 0 || item_.Campo(u"CODIGO_TIPO_SERVICO").AsFloat() == 0) {
        ui::MessageDlg(QStringLiteral("Atenção! Esta Nota exige que seja informado o Tipo Imposto e Tipo Serviço do "
                                      "item da Nota de Entrada!"),
                       ui::mtWarning, ui::mbOK);
        Abort();
    }
}

void GrupoPrevidencia::chkPossuiContribuicaoClick()
{
    if (!item_.Editando())
        return;
    if (item_.CampoNota(u"SITUACAO").AsString() == u"F")
        Abort();
    const bool possui = chkPossuiContribuicao->Checked();
    item_.Grava(u"PREV_POSSUI_CONTRIBUICAO", possui ? 1 : 0);
    habilitaCamposPrevidencia(possui);
    if (possui && item_.Numero(u"PREV_BASE_CALCULO").Sign() == 0) {
        Decimal base = item_.Numero(u"VALOR_MERCADORIA") + item_.Numero(u"DESPESAS_ACESSORIAS");
        if (!item_.form.cbNaoConsideraDesconto->Checked())
            base = base - item_.Numero(u"DESCONTO_NOTA");
        item_.GravaNumero(u"PREV_BASE_CALCULO", base);
    }
    for (ui::DBCheckBox* caixa : {chkLiberaRetencaoPrincipal, chkLiberaRetencaoAdicional})
        caixa->SetEnabled(possui);
}

void GrupoPrevidencia::habilitaCamposPrevidencia(bool habilita)
{
    const std::initializer_list<QWidget*> comTag{edtTipoImposto, edtTipoServico, edtPrevBaseCalculo, edtPrincipalSub,
                                                 edt15Anos, edt20anos, edt25Anos};
    for (QWidget* pai : std::initializer_list<QWidget*>{pnlPrevClient, pnlTotalPrev, tbPrincipal, tbAdicional})
        for (QWidget* w : pai->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (dynamic_cast<ui::DBCheckBox*>(w))
                continue;
            if (auto* c = dynamic_cast<ui::Control*>(w);
                c && (dynamic_cast<ui::Label*>(w) || dynamic_cast<ui::SpeedButton*>(w) || dynamic_cast<ui::DBEdit*>(w)))
                c->SetEnabled(habilita);
        }
    for (QWidget* w : comTag) {
        auto* e = static_cast<ui::DBEdit*>(w);
        e->SetReadOnly(!habilita);
        e->SetColor(ui::ColorFromName(habilita ? "clWindow" : "clBtnFace"));
    }
}

void GrupoPrevidencia::AplicaAliquotasDiversas(bool permite)
{
    for (ui::DBEdit* e : {edtPrincipalAliq, edtAliq15Anos, edtAliq20Anos, edtAliq25Anos}) {
        e->SetReadOnly(!permite);
        e->SetColor(ui::ColorFromName(permite ? "clWindow" : "clBtnFace"));
    }
}

void GrupoPrevidencia::PesquisaTipoImposto()
{
    edtTipoImposto->SetFocus();
    data::Params categoria;
    categoria.CreateParam(data::ftFloat, QStringLiteral("categoria"))
        .SetAsFloat(item_.CampoNota(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat());
    const QVariant codigo = forms::F_PesquisaGlobal2->Open(SqlTiposImposto({}), 1, 2, 1, forms::pgWordSearch, categoria);
    if (codigo.isNull() || !item_.Editando())
        return;
    item_.Grava(u"CODIGO_TIPO_IMPOSTO", codigo);
    edtTipoImpostoExit();
}

void GrupoPrevidencia::edtTipoImpostoExit()
{
    if (!item_.Editando())
        return;
    if (item_.Campo(u"CODIGO_TIPO_IMPOSTO").AsString().trimmed().isEmpty()) {
        item_.Campo(u"DESCRICAO_TIPO_IMPOSTO").Clear();
        return;
    }
    auto q = core::ConsultaDataBase(SqlTiposImposto(QStringLiteral(" AND T.CODIGO_TIPO_IMPOSTO = :codigo")));
    q->ParamByName(u"categoria").SetAsFloat(item_.CampoNota(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat());
    q->ParamByName(u"codigo").SetAsFloat(item_.Campo(u"CODIGO_TIPO_IMPOSTO").AsFloat());
    q->Open();
    if (q->IsEmpty()) {
        item_.Campo(u"DESCRICAO_TIPO_IMPOSTO").Clear();
        ui::MessageDlg(QStringLiteral("Código tipo imposto informado não foi encontrado.\r Verifique o cadastro de Tipo "
                                      "Imposto!"),
                       ui::mtWarning, ui::mbOK);
        if (edtTipoImposto->CanFocus())
            edtTipoImposto->SetFocus();
        return;
    }
    item_.Grava(u"DESCRICAO_TIPO_IMPOSTO", q->Fields(1).Value());
    const bool receitaBruta =
        core::BuscaCampo(QStringLiteral("VORNA_MAT.FORNECEDOR"), QStringLiteral("NVL(PREVIDENCIA_SOBRE_RECEITA_BRU, 0)"),
                         QStringLiteral("CODIGO_FORNECEDOR"), {}, item_.CampoNota(u"CODIGO_FORNECEDOR").AsFloat())
            .toInt() == 1;
    item_.Grava(u"PREV_ALIQUOTA", q->Fields(receitaBruta ? 3 : 2).Value());
    item_.Grava(u"PREV_ALIQUOTA_15_ANOS", q->Fields(4).Value());
    item_.Grava(u"PREV_ALIQUOTA_20_ANOS", q->Fields(5).Value());
    item_.Grava(u"PREV_ALIQUOTA_25_ANOS", q->Fields(6).Value());
    item_.Grava(u"PERMITIR_ALIQUOTAS_DIVERSAS", q->Fields(7).Value());
    for (const char* coluna : {"PREV_BASE_CALCULO", "PREV_RETENCAO_SUBCONTRATADO", "PREV_BASE_15_ANOS",
                               "PREV_BASE_20_ANOS", "PREV_BASE_25_ANOS", "PREV_RETENCAO_ADICIONAL"})
        if (item_.Campo(QString::fromLatin1(coluna)).IsNull())
            item_.Grava(QString::fromLatin1(coluna), 0);
    calculaImpostosPrevidencia();
    AplicaAliquotasDiversas(q->Fields(7).AsInteger() != 0);
}

void GrupoPrevidencia::PesquisaTipoServico()
{
    edtTipoServico->SetFocus();
    const QVariant codigo = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT CODIGO \"Código\", DESCRICAO \"Descrição\" FROM VORNA_FIS.V_REINF_CLASSIFICACAO_SERVICOS "
                       "ORDER BY CODIGO"),
        1, 2, 1, forms::pgWordSearch);
    if (codigo.isNull() || !item_.Editando())
        return;
    item_.Grava(u"CODIGO_TIPO_SERVICO", codigo);
    edtTipoServicoExit();
}

void GrupoPrevidencia::edtTipoServicoExit()
{
    if (!item_.Editando())
        return;
    const QString codigo = item_.Campo(u"CODIGO_TIPO_SERVICO").AsString().trimmed();
    if (codigo.isEmpty()) {
        item_.Campo(u"DESCRICAO_TIPO_SERVICO").Clear();
        return;
    }
    bool numero = false;
    const double valor = codigo.toDouble(&numero);
    const QVariant descricao =
        core::BuscaCampo(QStringLiteral("VORNA_FIS.V_REINF_CLASSIFICACAO_SERVICOS"), QStringLiteral("DESCRICAO"),
                         QStringLiteral("CODIGO"), {}, numero ? valor : -1);
    if (descricao.isNull()) {
        item_.Campo(u"DESCRICAO_TIPO_SERVICO").Clear();
        ui::MessageDlg(QStringLiteral("Código tipo serviço informado não foi encontrado."), ui::mtWarning, ui::mbOK);
        if (edtTipoServico->CanFocus())
            edtTipoServico->SetFocus();
        return;
    }
    item_.Grava(u"DESCRICAO_TIPO_SERVICO", descricao);
}

void GrupoPrevidencia::calculaImpostosPrevidencia()
{
    data::StoredProc proc;
    proc.SetDatabaseName(QStringLiteral("Data_Base"));
    proc.SetStoredProcName(QStringLiteral("VORNA_MAT.PKG_ITEM_ENTRADA.CALCULAR_IMPOSTOS_PREVIDENCIA"));
    proc.Prepare();
    for (auto [parametro, coluna] :
         {std::pair{"P_PREV_BASE_CALCULO", "PREV_BASE_CALCULO"}, {"P_PREV_ALIQUOTA", "PREV_ALIQUOTA"},
          {"P_PREV_BASE_15_ANOS", "PREV_BASE_15_ANOS"}, {"P_PREV_ALIQUOTA_15_ANOS", "PREV_ALIQUOTA_15_ANOS"},
          {"P_PREV_BASE_20_ANOS", "PREV_BASE_20_ANOS"}, {"P_PREV_ALIQUOTA_20_ANOS", "PREV_ALIQUOTA_20_ANOS"},
          {"P_PREV_BASE_25_ANOS", "PREV_BASE_25_ANOS"}, {"P_PREV_ALIQUOTA_25_ANOS", "PREV_ALIQUOTA_25_ANOS"}})
        proc.ParamByName(QString::fromLatin1(parametro)).SetAsFloat(item_.Campo(QString::fromLatin1(coluna)).AsFloat());
    proc.ParamByName(u"P_VALOR_PRINCIPAL").SetAsFloat(0);
    proc.ParamByName(u"P_VALOR_ADICIONAL").SetAsFloat(0);
    proc.ExecProc();
    if (!item_.Editando())
        return;
    if (!chkLiberaRetencaoPrincipal->Checked())
        item_.Grava(u"PREV_RETENCAO_PRINCIPAL", proc.ParamByName(u"P_VALOR_PRINCIPAL").AsFloat());
    if (!chkLiberaRetencaoAdicional->Checked())
        item_.Grava(u"PREV_RETENCAO_ADICIONAL", proc.ParamByName(u"P_VALOR_ADICIONAL").AsFloat());
    totalizaPrevidencia();
}

void GrupoPrevidencia::totalizaPrevidencia()
{
    if (!item_.Editando())
        return;
    const TotaisPrevidencia t = TotalizaPrevidencia(
        {item_.Numero(u"PREV_RETENCAO_PRINCIPAL"), item_.Numero(u"PREV_RETENCAO_SUBCONTRATADO"),
         item_.Numero(u"PREV_VALOR_PROCESSO_PRINCIPAL"), item_.Numero(u"PREV_RETENCAO_ADICIONAL"),
         item_.Numero(u"PREV_VALOR_PROCESSO_ADICIONAL")});
    item_.GravaNumero(u"PREV_TOTAL_PRINCIPAL", t.principal);
    item_.GravaNumero(u"PREV_TOTAL_ADICIONAL", t.adicional);
    item_.GravaNumero(u"PREV_TOTAL_GERAL", t.geral);
}

void GrupoPrevidencia::LiberaRetencao(ui::DBCheckBox* caixa, ui::DBEdit* edit, bool peloUsuario)
{
    const bool liberada = caixa->Checked();
    if (peloUsuario && item_.Editando())
        item_.Grava(caixa->DataField(), liberada ? 1 : 0);
    edit->SetEnabled(liberada);
    edit->SetReadOnly(!liberada);
    edit->SetColor(liberada ? ui::RGB(255, 255, 174) : ui::ColorFromName("clBtnFace"));
    edit->SetFontColor(liberada ? QColor(Qt::black) : ui::RGB(128, 128, 128));
    if (!liberada && peloUsuario)
        calculaImpostosPrevidencia();
}

void GrupoPrevidencia::abreProcessosPrevidencia(int tipo)
{
    const char* coluna = tipo == 0 ? "PREV_VALOR_PROCESSO_PRINCIPAL" : "PREV_VALOR_PROCESSO_ADICIONAL";
    // The processes are rows of the stored item: a new item is saved first.
    item_.form.GravaPelaAba();
    auto* dialogo = ui::Form::Create<TF_Nota_Entrada_Detalhe_Item_Processos>(
        nullptr, item_.Campo(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat(), TipoProcessoPrevidencia(tipo),
        item_.CampoNota(u"CODIGO_EMPRESA").AsFloat());
    const auto libera = qScopeGuard([dialogo] { dialogo->Free(); });
    dialogo->ShowModal();
    item_.Grava(QString::fromLatin1(coluna), dialogo->valorTotalDosProcessos());
    calculaImpostosPrevidencia();
}

} // namespace ne::entry_invoice
