#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"

#include "core/global_forms.h"
#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_fiscal.h"
#include "core/u_vorna_screen.h"
#include "entry_invoice/item/cfop_cst_item.h"
#include "entry_invoice/item/controles_item.h"
#include "entry_invoice/item/custo_unitario_item.h"
#include "entry_invoice/item/desconto_nota_itens.h"
#include "entry_invoice/item/distribuicao_financeira.h"
#include "entry_invoice/item/exibicao_item.h"
#include "entry_invoice/item/entrada_material.h"
#include "entry_invoice/item/grupo_desoneracao.h"
#include "entry_invoice/item/grupo_difal.h"
#include "entry_invoice/item/grupo_ibs_cbs.h"
#include "entry_invoice/item/grupo_monofasico.h"
#include "entry_invoice/item/grupo_pis_cofins_ipi.h"
#include "entry_invoice/item/grupo_st_fcp.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "entry_invoice/item/liberacoes_item.h"
#include "entry_invoice/item/lote_validade.h"
#include "entry_invoice/item/material_item.h"
#include "entry_invoice/item/patrimonio_item.h"
#include "entry_invoice/item/pesquisas_item.h"
#include "entry_invoice/item/regras_imposto_dialogos.h"
#include "entry_invoice/record/nota_entrada.h"
#include "entry_invoice/tax_rules/calculo_item.h"
#include "entry_invoice/tax_rules/cfop_estado.h"
#include "entry_invoice/tax_rules/codigos_imposto.h"
#include "forms/pesquisa_global.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/decimal.h"

#include <QSet>
#include <QTimer>
#include <QScopeGuard>

namespace ne::entry_invoice {
namespace {

bool Vazio(const QVariant& v)
{
    return v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty();
}

QString SoNumeros(const QString& texto)
{
    QString digitos;
    for (QChar c : texto)
        if (c.isDigit())
            digitos += c;
    return digitos;
}

// Below the form's toolbar.
constexpr int kTopo = 44;

} // namespace

// ------------------------------------------------------------------ creation

TF_Nota_Entrada_Detalhe_Item_Novo::TF_Nota_Entrada_Detalhe_Item_Novo(QWidget* owner, NotaEntrada& nota,
                                                                     IDetalheDoItem& detalhe)
    : TF_DetailGrid2(owner, QStringLiteral("F_Nota_Entrada_Detalhe_Item_Novo")), nota_(nota), detalhe_(detalhe)
{
    SetCaption(QStringLiteral("Detalhes Item Entrada"));
    resize(1018, 560);
    DS_Item = new data::DataSource(this);
    CriaListaUnidades();
    const ControlesItem m(DS_Item);
    MontaFaixaCodigo(m);
    MontaValores(m);
    MontaEstoque(m);
    MontaTributacao(m);
    MontaAbasInferiores(m);
    CriaCategoria();
    LigaEditsDeCodigo();
    LigaEditsDeValor();
    LigaCaixas();
    CriaAbasDoItem();
    LigaPesquisas();
    impostos_ = std::make_unique<ImpostosDoItem>(*this);
    exibicao_ = std::make_unique<ExibicaoItem>(*this);
    material_ = std::make_unique<EntradaMaterialItem>(*this);
    LigaSaidasIcms();
    cfopCst_ = std::make_unique<CfopCstItem>(*this);
    RecusaValoresNegativos();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::CriaListaUnidades()
{
    // The lists go before the controls that show them, and so after them.
    Q_Unidade = new data::Query(this);
    Q_Unidade->setObjectName(QStringLiteral("Q_Unidade"));
    Q_Unidade->SetDatabaseName(QStringLiteral("Data_Base"));
    Q_Unidade->SQL().SetText(QStringLiteral(
        "SELECT U.CODIGO_UNIDADE_MEDIDA, U.CODIGO_UNIDADE_MEDIDA || ' - ' || U.DESCRICAO DESCRICAO\n"
        "  FROM VORNA_MAT.UNIDADE_MEDIDA U\n"
        "  JOIN VORNA_MAT.CONVERSAO_UNIDADE C ON C.UNIDADE_MEDIDA_CONVERSAO = U.CODIGO_UNIDADE_MEDIDA\n"
        " WHERE C.CODIGO_MATERIAL = :material ORDER BY U.CODIGO_UNIDADE_MEDIDA"));
    DS_Unidade = new data::DataSource(this);
    DS_Unidade->SetDataSet(Q_Unidade);
}

// The code strip: the material, its search and direct application.
void TF_Nota_Entrada_Detalhe_Item_Novo::MontaFaixaCodigo(const ControlesItem& m)
{
    pnlCodigo = new ui::Panel(this, QStringLiteral("pnlCodigo"));
    pnlCodigo->SetBounds(0, kTopo, 1018, 52);
    m.Rotulo(pnlCodigo, QStringLiteral("Código Produto"), 8, 4);
    DBEdit1 = m.Edit(pnlCodigo, "DBEdit1", "CODIGO_MATERIAL", 8, 22, 90);
    b_fornecedor = m.Botao(pnlCodigo, "b_fornecedor", 100, 22);
    DBText1 = m.Texto(pnlCodigo, "DBText1", "NOME_MATERIAL", 132, 24, 520);
    cbTipoAplicacao = m.Caixa(pnlCodigo, "cbTipoAplicacao", QStringLiteral("Aplicação Direta"), "APLICACAO_DIRETA",
                            880, 22, 130);
}

// The warehouse, quantities and values.
void TF_Nota_Entrada_Detalhe_Item_Novo::MontaValores(const ControlesItem& m)
{
    pnlValores = new ui::Panel(this, QStringLiteral("pnlValores"));
    pnlValores->SetBounds(0, kTopo + 52, 1018, 96);
    m.Rotulo(pnlValores, QStringLiteral("Almoxarifado"), 8, 2);
    DBEdit11 = m.Edit(pnlValores, "DBEdit11", "CODIGO_ALMOXARIFADO", 8, 20, 60);
    b_almoxarifado = m.Botao(pnlValores, "b_almoxarifado", 70, 20);
    DBTextAlmoxarifado = m.Texto(pnlValores, "DBTextAlmoxarifado", "NOME_ALMOXARIFADO", 100, 22, 200);
    m.Rotulados(pnlValores,
                {{&DBEdit19, "DBEdit19", "QUANTIDADE_CAIXA", "Quantidade Caixas / Peças", 310, 2, 90, 160},
                 {&DBEdit13, "DBEdit13", "QUANTIDADE_CONVERSAO", "Quantidade Compra", 480, 2, 90}});
    DBLookupComboBox1 =
        new ui::DBLookupComboBox(pnlValores, QStringLiteral("DBLookupComboBox1"), DS_Item,
                                 QStringLiteral("CODIGO_UNIDADE_MEDIDA"));
    DBLookupComboBox1->SetBounds(572, 20, 110, 22);
    m.Rotulo(pnlValores, QStringLiteral("Quantidade Estoque"), 700, 2, 150);
    DBTxtQdtEstoque = m.Edit(pnlValores, "DBTxtQdtEstoque", "QUANTIDADE_UND", 700, 22, 110);
    m.Rotulados(pnlValores,
                {{&DBEdit3, "DBEdit3", "VALOR_UNITARIO_ITEM", "Valor Unitário", 8, 48, 100},
                 {&DBEdit17, "DBEdit17", "VALOR_DESCONTO_ITEM", "Desconto", 116, 48, 90},
                 {&DBEdit12, "DBEdit12", "PERCENTUAL_DESCONTO_ITEM", "%", 214, 48, 60},
                 {&DBEdit14, "DBEdit14", "VALOR_MERCADORIA", "Valor Total", 284, 48, 110},
                 {&DBEdit15, "DBEdit15", "VALOR_IPI", "Valor IPI", 404, 48, 90},
                 {&DBEdit46, "DBEdit46", "VALOR_FRETE", "Frete", 504, 48, 90}});
    // The item's share of the invoice's charges and discount, as the
    // apportionment wrote it.
    m.Rotulo(pnlValores, QStringLiteral("Despesas Acessórias"), 604, 48, 130);
    m.Texto(pnlValores, "DBTextDespesasAcessorias", "DESPESAS_ACESSORIAS", 604, 68, 120);
    m.Rotulo(pnlValores, QStringLiteral("Desconto Nota"), 740, 48, 110);
    m.Texto(pnlValores, "DBTextDescontoNota", "DESCONTO_NOTA", 740, 68, 110);
}

// The credits that leave the stock cost, and the unit cost.
void TF_Nota_Entrada_Detalhe_Item_Novo::MontaEstoque(const ControlesItem& m)
{
    GroupBox2 = new ui::GroupBox(this, QStringLiteral("GroupBox2"), QStringLiteral("Estoque"));
    GroupBox2->SetBounds(610, kTopo + 96, 400, 89);
    cbIcms = m.Caixa(GroupBox2, "cbIcms", QStringLiteral("ICMS (-)"), "CREDITA_ICMS", 8, 18, 90);
    cbIpi = m.Caixa(GroupBox2, "cbIpi", QStringLiteral("IPI (-)"), "CREDITA_IPI", 100, 18, 80);
    cbPis = m.Caixa(GroupBox2, "cbPis", QStringLiteral("PIS (-)"), "CREDITA_PIS", 182, 18, 80);
    cbCofins = m.Caixa(GroupBox2, "cbCofins", QStringLiteral("COFINS (-)"), "CREDITA_COFINS", 264, 18, 100);
    CBICMSST = m.Caixa(GroupBox2, "CBICMSST", QStringLiteral("ICMS ST (+)"), "CREDITA_ICMS_ST", 8, 40, 100);
    cbxDifAliquota =
        m.Caixa(GroupBox2, "cbxDifAliquota", QStringLiteral("DIF (+)"), "CREDITA_DIFERENCIAL_ALIQUOTA", 110, 40, 80);
    m.Rotulo(GroupBox2, QStringLiteral("Custo Médio Unitário"), 8, 68, 130)->setObjectName(QStringLiteral("Label10"));
    DBEdit10 = m.Edit(GroupBox2, "DBEdit10", "VALOR_UNITARIO", 140, 64, 120);
    DBEdit10->SetReadOnly(true);
}

// The taxes: NCM, CFOP and a tab per tax.
void TF_Nota_Entrada_Detalhe_Item_Novo::MontaTributacao(const ControlesItem& m)
{
    GroupBox1 = new ui::GroupBox(this, QStringLiteral("GroupBox1"), QStringLiteral("Tributação"));
    GroupBox1->SetBounds(0, kTopo + 190, 1018, 270);
    m.Rotulo(GroupBox1, QStringLiteral("NCM"), 8, 18, 40);
    DBTextNcm = m.Texto(GroupBox1, "DBTextNcm", "CODIGO_NCM", 48, 18, 90);
    m.Rotulo(GroupBox1, QStringLiteral("CFOP"), 150, 18, 40);
    DBEdit18 = m.Edit(GroupBox1, "DBEdit18", "CODIGO_NATUREZA_OPERACAO", 190, 16, 60);
    b_cfop = m.Botao(GroupBox1, "b_cfop", 252, 16);
    DBTextCfop = m.Texto(GroupBox1, "DBTextCfop", "DESCRICAO_NATUREZA_OPERACAO", 280, 18, 380);
    cbNaoConsideraDesconto = new ui::CheckBox(GroupBox1, QStringLiteral("cbNaoConsideraDesconto"),
                                              QStringLiteral("Não Considerar Desconto nos Impostos"));
    cbNaoConsideraDesconto->SetBounds(670, 16, 260, 20);
    btnVisualizaRegrasImpostos = new ui::Button(GroupBox1, QStringLiteral("btnVisualizaRegrasImpostos"),
                                                QStringLiteral("Regras"), QStringLiteral("Visualizar Regras de Impostos"));
    btnVisualizaRegrasImpostos->SetBounds(936, 14, 74, 24);
    btnVisualizaRegrasImpostos->SetVisible(false);
    PageControl4 = new ui::PageControl(GroupBox1, QStringLiteral("PageControl4"));
    PageControl4->SetBounds(8, 44, 1002, 220);

    MontaAbaIcms(m);
    MontaAbasStIpi(m);
    MontaAbaPisCofins(m);
    TabSheetIss = m.Aba(PageControl4, "TabSheetIss", QStringLiteral("ISS"));
    m.Rotulados(TabSheetIss,
                {{&DBEdit58, "DBEdit58", "BASE_CALCULO_ISS", "Base ISS", 8, 6, 100},
                 {&DBEdit59, "DBEdit59", "ALIQUOTA_ISS", "Alíquota", 116, 6, 70},
                 {&DBEdit60, "DBEdit60", "VALOR_ISS", "Valor ISS", 196, 6, 100}});
    chkLiberadoISS = m.Caixa(TabSheetIss, "chkLiberadoISS", {}, "LIBERADO_VALOR_ISS1", 298, 26, 20);

    TabSheetIVA = m.Aba(PageControl4, "TabSheetIVA", QStringLiteral("IVA"));
    tbDifal = m.Aba(PageControl4, "tbDifal", QStringLiteral("DIFAL"));
    m.Aba(PageControl4, "tsPrevidencia", QStringLiteral("Previdência"));
    m.Aba(PageControl4, "tsFCP", QStringLiteral("FCP"));
    m.Aba(PageControl4, "tsIBSCBS", QStringLiteral(" IBS/CBS "));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::MontaAbaIcms(const ControlesItem& m)
{
    TabSheet10 = m.Aba(PageControl4, "TabSheet10", QStringLiteral("ICMS"));
    m.Rotulo(TabSheet10, QStringLiteral("CST"), 8, 6, 40);
    DBEdit20 = m.Edit(TabSheet10, "DBEdit20", "CODIGO_SITUACAO_TRIBUTARIA", 8, 24, 50);
    DBEdit20->SetMaxLength(3);
    b_STributaria = m.Botao(TabSheet10, "b_STributaria", 60, 24);
    DBTextCst = m.Texto(TabSheet10, "DBTextCst", "DESCRICAO_SITUACAO_TRIBUTARIA", 90, 26, 500);
    m.Rotulados(TabSheet10,
                {{&DBEdit4, "DBEdit4", "ICMS", "Alíquota", 8, 56, 70},
                 {&DBEdit16, "DBEdit16", "REDUCAO_ICMS", "Redução", 90, 56, 70},
                 {&DBEdit43, "DBEdit43", "BASE_CALCULO_ICMS", "Base Cálculo", 172, 56, 100}});
    chkLiberadaBaseICMS = m.Caixa(TabSheet10, "chkLiberadaBaseICMS", {}, "TRIBUTACAO_ALTERADA_MANUAL", 274, 76, 20);
    m.Rotulo(TabSheet10, QStringLiteral("Valor Imposto"), 300, 56)->setObjectName(QStringLiteral("Label57"));
    DBEdit44 = m.Edit(TabSheet10, "DBEdit44", "VALOR_ICMS_NFE", 300, 74, 100);
    chkLiberadoICMS = m.Caixa(TabSheet10, "chkLiberadoICMS", {}, "LIBERADO_VALOR_ICMS_NFE1", 402, 76, 20);
    m.Rotulados(TabSheet10,
                {{&edtIcmsDiferido, "edtIcmsDiferido", "ICMS_DIFERIDO", "% Diferimento", 430, 56, 70},
                 {&DBEdit45, "DBEdit45", "DIFERENCIAL_ALIQUOTA", "Dif. Alíquota", 8, 106, 70},
                 {&DBEdit37, "DBEdit37", "ALIQUOTA_ICMS_INTERNO", "Alíq. ICMS Interno", 110, 106, 70, 130},
                 {&Edt_AliquotaEstadoOrigem, "Edt_AliquotaEstadoOrigem", "ALIQUOTA_ESTADO_ORIGEM", "Alíq. Estado Origem", 250, 106, 70, 140}});
}

// The single-phase tab (its group fills it), ICMS ST and IPI.
void TF_Nota_Entrada_Detalhe_Item_Novo::MontaAbasStIpi(const ControlesItem& m)
{
    TbS_TributacaoMonofasica = m.Aba(PageControl4, "TbS_TributacaoMonofasica", QStringLiteral("Tributação Monofásica"));
    TabSheetST = m.Aba(PageControl4, "TabSheetST", QStringLiteral("ICMS ST"));
    m.Rotulados(TabSheetST,
                {{&DbEdtAliquotaAproveitamentoICMSST, "DbEdtAliquotaAproveitamentoICMSST", "ALIQUOTA_ICMS_ST", "MVA / Alíq. ST", 8, 6, 70},
                 {&DbEdtAliquotaRedAproveitamentoICMSST, "DbEdtAliquotaRedAproveitamentoICMSST", "ALIQUOTA_REDUCAO_ICMS_ST", "Redução ST", 90, 6, 70},
                 {&DBEditBaseICMSST, "DBEditBaseICMSST", "BASE_CALCULO_ICMS_ST", "Base ST", 172, 6, 100},
                 {&DBEditValorICMSST, "DBEditValorICMSST", "VALOR_ICMS_ST", "Valor ST", 284, 6, 100}});

    TabSheetIPI = m.Aba(PageControl4, "TabSheetIPI", QStringLiteral("IPI"));
    m.Rotulo(TabSheetIPI, QStringLiteral("CST IPI"), 8, 6);
    DBEdit38 = m.Edit(TabSheetIPI, "DBEdit38", "SITUACAO_TRIBUTARIA_IPI", 8, 24, 50);
    SpeedButton11 = m.Botao(TabSheetIPI, "SpeedButton11", 60, 24);
    DBText13 = m.Texto(TabSheetIPI, "DBText13", "DESCRICAO_SITUACAO_IPI", 90, 26, 500);
    m.Rotulados(TabSheetIPI,
                {{&DBEdit5, "DBEdit5", "IPI", "Alíquota", 8, 56, 70},
                 {&DBEdit47, "DBEdit47", "BASE_CALCULO_IPI", "Base Cálculo", 90, 56, 100},
                 {&DBEdit48, "DBEdit48", "VALOR_IPI_NFE", "Valor IPI", 200, 56, 100}});
    chkLiberadoIPI = m.Caixa(TabSheetIPI, "chkLiberadoIPI", {}, "LIBERADO_VALOR_IPI_NFE1", 302, 76, 20);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::MontaAbaPisCofins(const ControlesItem& m)
{
    TabSheetPisCofins = m.Aba(PageControl4, "TabSheetPisCofins", QStringLiteral("PIS/COFINS"));
    m.Rotulo(TabSheetPisCofins, QStringLiteral("CST PIS/COFINS"), 8, 6);
    DBEdit51 = m.Edit(TabSheetPisCofins, "DBEdit51", "SITUACAO_TRIBUTARIA_PIS", 8, 24, 50);
    b_sit_pis_cofins = m.Botao(TabSheetPisCofins, "b_sit_pis_cofins", 60, 24);
    DBTextPis = m.Texto(TabSheetPisCofins, "DBTextPis", "DESCRICAO_SITUACAO_PIS_COFINS", 90, 26, 600);
    m.Rotulo(TabSheetPisCofins, QStringLiteral("Base de Crédito"), 8, 56);
    DBEdit49 = m.Edit(TabSheetPisCofins, "DBEdit49", "CODIGO_BASE_CREDITO", 8, 74, 50);
    b_base_credito = m.Botao(TabSheetPisCofins, "b_base_credito", 60, 74);
    DBTextBaseCredito = m.Texto(TabSheetPisCofins, "DBTextBaseCredito", "DESCRICAO_BASE_CREDITO", 90, 76, 380);
    m.Rotulo(TabSheetPisCofins, QStringLiteral("Tipo de Crédito"), 480, 56);
    DBEdit50 = m.Edit(TabSheetPisCofins, "DBEdit50", "CODIGO_TIPO_CREDITO", 480, 74, 50);
    b_tipo_credito = m.Botao(TabSheetPisCofins, "b_tipo_credito", 532, 74);
    DBTextTipoCredito = m.Texto(TabSheetPisCofins, "DBTextTipoCredito", "DESCRICAO_TIPO_CREDITO", 562, 76, 420);
    m.Rotulados(TabSheetPisCofins,
                {{&DBEdit53, "DBEdit53", "ALIQUOTA_PERCENTUAL_PIS", "Alíq. PIS", 8, 106, 70},
                 {&DBEdit54, "DBEdit54", "ALIQUOTA_PERCENTUAL_COFINS", "Alíq. COFINS", 90, 106, 70},
                 {&DBEdit55, "DBEdit55", "CREDITO_PRESUMIDO_PIS_COFINS", "Créd. Presumido", 172, 106, 70},
                 {&DBEdit56, "DBEdit56", "VALOR_PIS_NFE", "Valor PIS", 254, 106, 90}});
    chkLiberadoPIS = m.Caixa(TabSheetPisCofins, "chkLiberadoPIS", {}, "LIBERADO_VALOR_PIS_NFE1", 346, 126, 20);
    m.Rotulo(TabSheetPisCofins, QStringLiteral("Valor COFINS"), 374, 106);
    DBEdit57 = m.Edit(TabSheetPisCofins, "DBEdit57", "VALOR_COFINS_NFE", 374, 124, 90);
    chkLiberadoCOFINS = m.Caixa(TabSheetPisCofins, "chkLiberadoCOFINS", {}, "LIBERADO_VALOR_COFINS_NFE1", 466, 126, 20);
}

// The lower tabs: distribution, batches, assets, import.
void TF_Nota_Entrada_Detalhe_Item_Novo::MontaAbasInferiores(const ControlesItem& m)
{
    PageControl1 = new ui::PageControl(this, QStringLiteral("PageControl1"));
    PageControl1->SetBounds(0, kTopo + 464, 1018, 220);
    tsDistribuicao = m.Aba(PageControl1, "tsDistribuicao", QStringLiteral("Distribuição Financeira"));
    tsLoteValidade = m.Aba(PageControl1, "tsLoteValidade", QStringLiteral("Lote Validade"));
    TabSheet1 = m.Aba(PageControl1, "TabSheet1", QStringLiteral("Patrimônio"));
    tsImportacao = m.Aba(PageControl1, "tsImportacao", QStringLiteral("Importação"));
    PageControl1->OnChange = [this] { PageControl1Change(); };
    PageControl1->OnChanging = [this](bool&) { abaPeloUsuario_ = true; };
}

// The units' list, the category read and the rules' and searches' dialogs.
void TF_Nota_Entrada_Detalhe_Item_Novo::CriaCategoria()
{
    DBLookupComboBox1->SetListSource(DS_Unidade, QStringLiteral("CODIGO_UNIDADE_MEDIDA"), QStringLiteral("DESCRICAO"));
    Q_Categoria = new data::Query(this);
    Q_Categoria->setObjectName(QStringLiteral("Q_Categoria"));
    Q_Categoria->SetDatabaseName(QStringLiteral("Data_Base"));
    Q_Categoria->SQL().SetText(QStringLiteral(
        "SELECT /*PRG# 1757*/ CONTROLE_PATRIMONIAL, OPERACAO_CONTROLE_PATRIMONIAL, NOTA_COMPLEMENTO, IMPORTACAO,\n"
        "  NVL(NOTA_TRANSFERENCIA_ICMS, 0) NOTA_TRANSFERENCIA_ICMS, NVL(POSSUI_REGIME_ESPECIAL, 0) POSSUI_REGIME_ESPECIAL,\n"
        "  NVL(DEVOLUCAO, 0) DEVOLUCAO, NVL(CREDITA_ICMS, 0) CREDITA_ICMS, NVL(CREDITA_IPI, 0) CREDITA_IPI,\n"
        "  NVL(OBJETO_CUSTO_ITEM_NOTA_ENTRADA, 0) OBJETO_CUSTO_ITEM_NOTA_ENTRADA,\n"
        "  NVL(SOLICITAR_BOLETIM_OCORRENCIA, 0) SOLICITAR_BOLETIM_OCORRENCIA, NVL(UTILIZA_QUANTIDADE_CAIXA, 0) UTILIZA_QUANTIDADE_CAIXA,\n"
        "  NVL(CONTRATO_DESPESA, 0) CONTRATO_DESPESA, NVL(OBRIGATORIO_ORDEM_COMPRA, 1) OBRIGATORIO_ORDEM_COMPRA\n"
        "  FROM VORNA_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :sequencial_categoria_entrada"));

    F_RegrasImposto = ui::Form::Create<TF_Nota_Entrada_Detalhe_Item_RegrasImposto>(this);
    // The CFOP and code searches use the module's shared dialog.
    if (!core::GlobalFormInstance(core::GlobalForm::F_PesquisaGlobal2))
        core::CreateGlobalForms();
}

// The code and rate edits: entry keeps the value, exit checks and recomputes.
void TF_Nota_Entrada_Detalhe_Item_Novo::LigaEditsDeCodigo()
{
    DBEdit1->OnExit = [this] { DBEdit1Exit(); };
    DBEdit11->OnExit = [this] { DBEdit11Exit(); };
    DBEdit13->OnEnter = [this] { DBEdit13Enter(); };
    DBEdit13->OnExit = [this] { DBEdit13Exit(); };
    DBLookupComboBox1->OnEnter = [this] { DBEdit13Enter(); };
    DBLookupComboBox1->OnExit = [this] { DBEdit13Exit(); };
    DBEdit18->OnEnter = [this] { DBEdit18Enter(); };
    DBEdit18->OnExit = [this] { DBEdit18Exit(); };
    DBEdit20->OnEnter = [this] { DBEdit20Enter(); };
    DBEdit20->OnExit = [this] { DBEdit20Exit(); };
    DBEdit20->OnKeyPress = [](QChar& key) {
        // Only digits make a situation code; the editing keys (Backspace,
        // Ctrl+A to type it over) still work in the field.
        if (key.isPrint() && (key < u'0' || key > u'9'))
            key = QChar();
    };
    DBEdit38->OnExit = [this] { DBEdit38Exit(); };
    DBEdit49->OnExit = [this] { DBEdit49Exit(); };
    DBEdit50->OnExit = [this] { DBEdit50Exit(); };
    DBEdit51->OnExit = [this] { DBEdit51Exit(); };
    DBEdit4->OnEnter = [this] { aliq_Old = Valor(u"ICMS"); };
    DBEdit4->OnExit = [this] { DBEdit4Exit(); };
    DBEdit5->OnEnter = [this] { aliq_IPI_Old = Valor(u"IPI"); };
    DBEdit5->OnExit = [this] { DBEdit5Exit(); };
    // A typed IPI base recomputes the IPI value unless that is typed too.
    DBEdit47->OnEnter = [this] { base_ipi_old = Valor(u"BASE_CALCULO_IPI"); };
    DBEdit47->OnExit = [this] {
        if (!Editando())
            return;
        if (Valor(u"BASE_CALCULO_IPI") != base_ipi_old)
            LimpaLiberacoes({chkLiberadoIPI});
        impostos_->Recalcula({.valorIpi = !chkLiberadoIPI->Checked()});
    };
    // A rate difference typed counts in the cost and may mark its credit.
    DBEdit45->OnExit = [this] {
        Valor_Unitario();
        impostos_->Difal().MarcaDifAliquota();
    };
}

void TF_Nota_Entrada_Detalhe_Item_Novo::LigaEditsDeValor()
{
    // The value edits: leaving one recomputes the totals its value feeds,
    // then the taxes.
    const auto totalDoItem = [this] {
        Valor_Total_Item();
        Valor_Total();
        Valor_Unitario();
    };
    const auto totalComImpostos = [this] {
        Valor_Total();
        Valor_Unitario();
    };
    // The unit price also puts the exemption typed by hand back under computation.
    LigaEditValor(DBEdit3, valor_unitario_Old, totalDoItem, VarreduraLiberacoes::AMais);
    LigaEditValor(DBEdit12, desconto_Old, totalDoItem);
    // A discount left as it was keeps the totals as they are.
    LigaEditValor(DBEdit17, valorDescontoOld, [this, totalDoItem] {
        if (Valor(u"VALOR_DESCONTO_ITEM") != valorDescontoOld) {
            // The invoice's discount becomes the items' discounts with this one.
            ConfiguraCampoDesconto(detalhe_, CampoNota(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat(),
                                   Valor(u"SEQUENCIAL_ITEM_ENTRADA"), Numero(u"VALOR_DESCONTO_ITEM"), true);
            totalDoItem();
        }
    });
    LigaEditValor(DBEdit14, valor_total_Old, [this] {
        Valor_Total();
        // With stock the typed total gives back the unit price.
        if (detalhe_.Estoque() == 1) {
            Valor_Unitario();
            Valor_Unitario_Item();
        }
    });
    // The IPI value feeds the ICMS base and the IPI only.
    LigaEditValor(DBEdit15, valor_ipi_Old, totalComImpostos, VarreduraLiberacoes::C, RecalculoSaida::I);
    for (ui::DBEdit* e : {DBEdit3, DBEdit13, DBEdit14})
        e->OnEnter = [this, antes = e->OnEnter] {
            if (antes)
                antes();
            verificaBoletimNotaEntrada();
        };
    LigaEditValor(DBEdit46, valor_frete_Old, totalComImpostos);
}

// The release boxes, the credits, the discount choice and the rules button.
void TF_Nota_Entrada_Detalhe_Item_Novo::LigaCaixas()
{
    for (ui::DBCheckBox* caixaLiberacao :
         {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoPIS, chkLiberadoCOFINS, chkLiberadoISS})
        caixaLiberacao->OnClick = [this, caixaLiberacao] { chkLiberadoClick(caixaLiberacao); };
    for (auto [credito, coluna] : {std::pair{cbIcms, "CREDITA_ICMS"}, {cbIpi, "CREDITA_IPI"}, {cbPis, "CREDITA_PIS"},
                                   {cbCofins, "CREDITA_COFINS"}, {CBICMSST, "CREDITA_ICMS_ST"}})
        credito->OnClick = [this, credito = credito, coluna = coluna] {
            if (!Editando())
                return;
            Grava(QString::fromLatin1(coluna), credito->Checked() ? 1 : 0);
            Valor_Unitario();
        };
    cbNaoConsideraDesconto->OnClick = [this] {
        if (!isVisible() || !Editando())
            return;
        LimpaLiberacoes({chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoCOFINS, chkLiberadoPIS,
                         chkLiberadoISS});
        Impostos().IbsCbs().LimpaLiberacoes();
        verifica_situacao(Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString(), Campo(u"SITUACAO_TRIBUTARIA_IPI").AsString(),
                          Campo(u"SITUACAO_TRIBUTARIA_PIS").AsString(),
                          {true, true, true, true, true, true, true, true, true, true});
    };
    btnVisualizaRegrasImpostos->OnClick = [this] { btnVisualizaRegrasImpostosClick(); };
}

// The lower tabs' own parts and direct application.
void TF_Nota_Entrada_Detalhe_Item_Novo::CriaAbasDoItem()
{
    Distribuicao = new DistribuicaoFinanceiraItem(
        tsDistribuicao, {*this, *nota_.Q_Nota_Entrada, detalhe_, [this] { GravaPelaAba(); }, [this](bool livre) {
                             const bool novo = MainTable->State() == data::dsInsert;
                             DBEdit1->SetEnabled(livre && novo);
                             b_fornecedor->SetEnabled(livre && novo && !Campo(u"CODIGO_MATERIAL").ReadOnly());
                         }});
    Lotes = new LotesValidadeItem(tsLoteValidade, *this, [this] { GravaPelaAba(); });
    Patrimonio = new PatrimonioItem(TabSheet1, *this, DS_Item, *nota_.Q_Nota_Entrada, [this] { GravaPelaAba(); });
    cbTipoAplicacao->OnClick = [this] {
        if (!isVisible() || !Q_Categoria->Active())
            return;
        // Rows that may be shared with another item of the material are not dropped by a click.
        if (!cbTipoAplicacao->Checked() && !Distribuicao->Vazia()) {
            cbTipoAplicacao->SetChecked(true);
            ui::MessageDlg(QStringLiteral("Não é possível desabilitar esta opção, pois existe uma ou mais distribuições "
                                          "financeiras relacionadas !"),
                           ui::mtError, ui::mbOK);
            Abort();
        }
        VerificaAplicacaoDireta();
        const bool distribui =
            Q_Categoria->FieldByName(u"OBJETO_CUSTO_ITEM_NOTA_ENTRADA").AsInteger() != 0 || cbTipoAplicacao->Checked();
        tsDistribuicao->SetTabVisible(distribui);
        exibicao_->AjustaForm();
        if (distribui)
            Distribuicao->Abre();
        else
            Distribuicao->ExcluiDistribuicao();
    };
}

// The warehouse, CFOP and CST searches, and F3 in their edits.
void TF_Nota_Entrada_Detalhe_Item_Novo::LigaPesquisas()
{
    b_almoxarifado->OnClick = [this] {
        if (DBEdit11->CanFocus())
            DBEdit11->SetFocus();
        const QVariant almoxarifado =
            PesquisaAlmoxarifado(CampoNota(u"CODIGO_EMPRESA").Value(), Campo(u"CODIGO_MATERIAL").Value());
        if (almoxarifado.isNull() || !Editando())
            return;
        Grava(u"CODIGO_ALMOXARIFADO", almoxarifado);
        DBEdit11Exit();
    };
    b_cfop->OnClick = [this] { b_cfopClick(); };
    b_STributaria->OnClick = [this] { b_STributariaClick(); };
    // F3 in a code edit opens its search while the search may be used.
    for (auto [edit, pesquisa] : {std::pair{DBEdit1, b_fornecedor}, {DBEdit11, b_almoxarifado}, {DBEdit18, b_cfop},
                                  {DBEdit20, b_STributaria}})
        edit->OnKeyDown = [pesquisa = pesquisa](int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3 && pesquisa->Enabled())
                pesquisa->FireClick();
        };
}

void TF_Nota_Entrada_Detalhe_Item_Novo::RecusaValoresNegativos()
{
    // An item's quantities and amounts are never negative: such a value is
    // refused on leaving its edit, before anything is computed from it, and
    // the focus stays there for it to be mended. Letters typed into one are
    // refused under the same caption.
    for (auto [edit, rotulo] :
         {std::pair{DBEdit19, "Quantidade Caixas / Peças"}, {DBEdit13, "Quantidade Compra"}, {DBEdit3, "Valor Unitário"},
          {DBEdit17, "Desconto"}, {DBEdit12, "% Desconto"}, {DBEdit14, "Valor Total"}, {DBEdit15, "Valor IPI"},
          {DBEdit46, "Frete"}}) {
        edit->OnEnter = [edit = edit, rotulo = rotulo, entrada = edit->OnEnter] {
            if (data::Field* campo = edit->Field())
                campo->SetDisplayLabel(QString::fromUtf8(rotulo));
            if (entrada)
                entrada();
        };
        edit->OnExit = [this, edit = edit, rotulo = rotulo, saida = edit->OnExit] {
            if (Editando() && edit->Field() && edit->Field()->AsFloat() < 0) {
                ui::MessageDlg(QStringLiteral("O campo \"%1\" não aceita valor negativo!").arg(QString::fromUtf8(rotulo)),
                               ui::mtError, ui::mbOK);
                if (edit->CanFocus())
                    edit->SetFocus();
                Abort();
            }
            if (saida)
                saida();
        };
    }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::moveEvent(QMoveEvent* event)
{
    TF_DetailGrid2::moveEvent(event);
    exibicao_->MantemNaTela(0);
}

TF_Nota_Entrada_Detalhe_Item_Novo::~TF_Nota_Entrada_Detalhe_Item_Novo() = default;

void TF_Nota_Entrada_Detalhe_Item_Novo::b_cfopClick()
{
    DBEdit18->SetFocus();
    // The entry CFOPs of the invoice's kind: any on freight, else in the
    // state, from another state or from abroad.
    QString filtro;
    const QString ufParceiro = CampoNota(u"UF_CLIENTE_FORNECEDOR").AsString();
    if (CampoNota(u"EH_FRETE").AsInteger() != 1)
        filtro = CampoNota(u"UF_EMPRESA").AsString() == ufParceiro ? QStringLiteral(" AND TIPO_NATUREZA = 'DE'")
                 : ufParceiro != u"EX"                               ? QStringLiteral(" AND TIPO_NATUREZA = 'FE'")
                                                                     : QStringLiteral(" AND TIPO_NATUREZA = 'EI'");
    const QVariant escolhido = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT /*PRG #1757*/ NOME \"Descrição\", CODIGO_NATUREZA_OPERACAO \"Código\"\n"
                       "  FROM VORNA_MAT.NATUREZA_OPERACAO WHERE OPERACAO = 'E'") +
            filtro + QStringLiteral("\n ORDER BY NOME"),
        2, 1, 1, forms::pgWordSearch);
    if (escolhido.isNull() || !Editando())
        return;
    Grava(u"CODIGO_NATUREZA_OPERACAO", escolhido);
    DBEdit18Exit();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::b_STributariaClick()
{
    DBEdit20->SetFocus();
    const QVariant escolhido = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT /*PRG #1757*/ DESCRICAO \"Descrição\", CODIGO_SITUACAO_TRIBUTARIA \"Código\"\n"
                       "  FROM VORNA_FIS.SITUACAO_TRIBUTARIA ORDER BY DESCRICAO"),
        2, 1, 1, forms::pgWordSearch);
    if (escolhido.isNull() || !Editando())
        return;
    Grava(u"CODIGO_SITUACAO_TRIBUTARIA", escolhido);
    DBEdit20Exit();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::NovoItem(data::Query& itens)
{
    DS_Item->SetDataSet(&itens);
    NovoRegistro(itens);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::NovoItemPreenchido(bool cfopCopiado)
{
    // A copied CFOP that is no longer valid was shown as refused; the item
    // opens anyway, and its save refuses the CFOP again until it is changed.
    if (!cfopCopiado)
        return;
    try {
        DBEdit18Exit();
    } catch (const EAbort&) {
    }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::FocaColuna(const QString& coluna)
{
    for (QWidget* filho : findChildren<QWidget*>()) {
        auto* edit = dynamic_cast<ui::DBEdit*>(filho);
        if (edit && edit->DataField().compare(coluna, Qt::CaseInsensitive) == 0 && edit->isEnabled()) {
            core::FocaControle(edit);
            return;
        }
    }
}

EditorItemNota& CriaEditorItem(QWidget* owner, NotaEntrada& nota, IDetalheDoItem& detalhe)
{
    return *ui::Form::Create<TF_Nota_Entrada_Detalhe_Item_Novo>(owner, nota, detalhe);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::AlteraItem(data::Query& itens)
{
    DS_Item->SetDataSet(&itens);
    DBEdit11->SetEnabled(true);
    b_almoxarifado->SetEnabled(true);
    itens.FieldByName(u"CODIGO_MATERIAL").SetReadOnly(true);
    b_fornecedor->SetEnabled(false);
    AlteraRegistro(itens);
    itens.FieldByName(u"CODIGO_MATERIAL").SetReadOnly(false);
}

// ------------------------------------------------------------------ helpers

data::Field& TF_Nota_Entrada_Detalhe_Item_Novo::Campo(QStringView nome) const
{
    return MainTable->FieldByName(nome);
}

data::Field& TF_Nota_Entrada_Detalhe_Item_Novo::CampoNota(QStringView nome) const
{
    return nota_.Q_Nota_Entrada->FieldByName(nome);
}

double TF_Nota_Entrada_Detalhe_Item_Novo::Valor(QStringView nome) const
{
    return Campo(nome).AsFloat();
}

Decimal TF_Nota_Entrada_Detalhe_Item_Novo::Numero(QStringView nome) const
{
    return Campo(nome).AsDecimal();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Grava(QStringView nome, const QVariant& valor)
{
    Campo(nome).SetValue(valor);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::GravaNumero(QStringView nome, const Decimal& valor)
{
    Campo(nome).SetAsDecimal(valor);
}

bool TF_Nota_Entrada_Detalhe_Item_Novo::Editando() const
{
    return MainTable && (MainTable->State() == data::dsEdit || MainTable->State() == data::dsInsert);
}

int TF_Nota_Entrada_Detalhe_Item_Novo::Categoria() const
{
    return int(CampoNota(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsInteger());
}

void TF_Nota_Entrada_Detalhe_Item_Novo::ReabreCategoria()
{
    Q_Categoria->Close();
    Q_Categoria->ParamByName(u"sequencial_categoria_entrada").SetAsInteger(Categoria());
    Q_Categoria->Open();
}

bool TF_Nota_Entrada_Detalhe_Item_Novo::CategoriaManual() const
{
    return Q_Categoria->Active() && !Q_Categoria->IsEmpty() &&
           (Q_Categoria->FieldByName(u"NOTA_TRANSFERENCIA_ICMS").AsInteger() == 1 ||
            Q_Categoria->FieldByName(u"POSSUI_REGIME_ESPECIAL").AsInteger() == 1);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::LimpaLiberacoes(std::initializer_list<ui::DBCheckBox*> caixas)
{
    for (ui::DBCheckBox* caixa : caixas) {
        if (caixa->Checked())
            caixa->SetChecked(false);  // its click handler runs
        else
            chkLiberadoClick(caixa);
    }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::LigaEditValor(ui::DBEdit* edit, double& antes,
                                                      std::function<void()> recalcula, VarreduraLiberacoes varredura,
                                                      RecalculoSaida recalculo)
{
    const QString coluna = edit->DataField();
    edit->OnEnter = [this, coluna, &antes] { antes = Valor(coluna); };
    edit->OnExit = [this, edit, coluna, &antes, recalcula = std::move(recalcula), varredura, recalculo] {
        // A value the user could not type changes nothing.
        if (!edit->Enabled() || edit->ReadOnly())
            return;
        const double agora = Valor(coluna);
        recalcula();
        SaiDeValor(antes, agora, varredura, recalculo);
    };
}

// A value edit left: a changed value puts every released tax back under
// computation; the taxes are then re-evaluated either way.
void TF_Nota_Entrada_Detalhe_Item_Novo::SaiDeValor(double antes, double agora, VarreduraLiberacoes varredura,
                                                   RecalculoSaida recalculo)
{
    if (!Editando())
        return;
    SaiDeValorEditado(*this, antes != agora, varredura, recalculo);
    // The unit cost shows what the recomputed taxes leave, as the save will.
    Valor_Unitario();
}

// ------------------------------------------------------------------ show

void TF_Nota_Entrada_Detalhe_Item_Novo::FormShow()
{
    mostrando_ = true;
    const auto fim = qScopeGuard([this] { mostrando_ = false; });
    const bool novo = MainTable->State() == data::dsInsert;
    IniciaExibicao();
    GuardaValoresIniciais();
    AbreUnidadesEAlmoxarifado(novo);
    HabilitaQuantidades(novo);
    MostraGruposDaCategoria();
    for (ui::DBCheckBox* caixaLiberacao : {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoPIS,
                                           chkLiberadoCOFINS, chkLiberadoISS,
                                           impostos_->Desoneracao().chkLiberadaValorDesoneracao})
        chkLiberadoClick(caixaLiberacao);

    exibicao_->SaiDosCodigos();
    try {
        VerificaAplicacaoDireta();
    } catch (const EAbort&) {
        // the refusal is on screen; the form opens anyway
    }
    // The PIS/COFINS follow the ICMS value before the entry-tax rules lock their fields.
    ReaplicaSituacaoTributaria();
    cfopCst_->HabilitaAbaDifal();
    ConfiguraImpostoEntradaAutomatico();
    impostos_->Mostra();
    material_->Mostra();
    AbreAbasInferiores();
    exibicao_->Conclui();
}

// The state of the previous item is dropped and the category read again.
void TF_Nota_Entrada_Detalhe_Item_Novo::IniciaExibicao()
{
    // Each item starts from the fields as a fresh form has them; the rules
    // lock them again below where they apply.
    DestravaCamposRegraImposto();
    executaVerificaSituacao = false;
    vCalculaQtdeEstoque = true;
    V_CodigoTipoTributacao = V_Diferimento = V_CodigoTipoReducao = 0;
    V_TributacaoMonofasica = V_SituacaoTributariaIcmsOrigemMonofasica = false;

    ReabreCategoria();
    cfopCst_->Inicia();
    exibicao_->Inicia();
    V_Categoria_CreditaICMS = int(Q_Categoria->FieldByName(u"CREDITA_ICMS").AsInteger());
    V_Categoria_CreditaIPI = int(Q_Categoria->FieldByName(u"CREDITA_IPI").AsInteger());
}

// What the exits compare with, and the situation checks of an item being edited.
void TF_Nota_Entrada_Detalhe_Item_Novo::GuardaValoresIniciais()
{
    quantidade_Old = Valor(u"QUANTIDADE_CONVERSAO");
    sit_trib_Old = sit_trib_New = Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString();
    sitTribIPIOld = sitTribIPINew = Campo(u"SITUACAO_TRIBUTARIA_IPI").AsString();
    sit_trib_pis_cofins_old = sit_trib_pis_cofins_new = Campo(u"SITUACAO_TRIBUTARIA_PIS").AsString();
    Cfop_Old = CFOP_new = Valor(u"CODIGO_NATUREZA_OPERACAO");
    V_CodigoTipoTributacao = sit_trib_Old.trimmed().isEmpty() ? -1 : int(Campo(u"CODIGO_TIPO_TRIBUTACAO").AsInteger());
    cfopCst_->HabilitaIcmsDestacadoNfe(V_CodigoTipoTributacao);
    executaVerificaSituacao = true;

    if (MainTable->State() == data::dsEdit)
        verifica_situacao(sit_trib_Old, sitTribIPIOld, sit_trib_pis_cofins_old, {});

    V_SituacaoTributariaIcmsOrigemMonofasica = V_TributacaoMonofasica = CstMonofasico(sit_trib_Old);
    cfopCst_->VerificaTributacaoMonofasica(cfopCst_->ProdutoMonofasico());
}

// The material's units; a new item may change its application and warehouse.
void TF_Nota_Entrada_Detalhe_Item_Novo::AbreUnidadesEAlmoxarifado(bool novo)
{
    if (!Campo(u"CODIGO_MATERIAL").IsNull()) {
        Q_Unidade->Close();
        Q_Unidade->ParamByName(u"material").SetAsFloat(Valor(u"CODIGO_MATERIAL"));
        Q_Unidade->Open();
    }
    if (novo)
        cbTipoAplicacao->SetEnabled(true);
    if (detalhe_.SolicitaBoletimOcorrencia() == 0) {
        DBEdit11->SetEnabled(novo);
        b_almoxarifado->SetEnabled(novo);
        DBEdit11->SetColor(ui::ColorFromName(novo ? "clWindow" : "clMenu"));
    }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::HabilitaQuantidades(bool novo)
{
    // Without stock, purchase orders or return bulletins the quantities and
    // prices are not typed; a new item starts them at zero, an existing one
    // keeps what it has. A category whose item save demands a quantity (one
    // that requires purchase orders, an expense contract) has it typed, or
    // no item of it could be saved; a complement or an ICMS transfer
    // demands none. A category that makes assets of its items makes one a
    // unit, and their CIAP credit must stay below the unit price: both are
    // typed there too.
    const auto categoria = [this](const char16_t* coluna) {
        return Q_Categoria->FieldByName(QStringView(coluna)).AsInteger() != 0;
    };
    const QString operacaoPatrimonial = Q_Categoria->FieldByName(u"OPERACAO_CONTROLE_PATRIMONIAL").AsString().left(1);
    const bool geraBens = Q_Categoria->FieldByName(u"CONTROLE_PATRIMONIAL").AsInteger() == 1 &&
                          (operacaoPatrimonial == u"A" || operacaoPatrimonial == u"T");
    const bool exigeQuantidade = (categoria(u"OBRIGATORIO_ORDEM_COMPRA") || categoria(u"CONTRATO_DESPESA") || geraBens) &&
                                 !categoria(u"NOTA_COMPLEMENTO") && !categoria(u"NOTA_TRANSFERENCIA_ICMS");
    const bool semQuantidades = detalhe_.Estoque() == 0 && !exigeQuantidade && !detalhe_.PossuiOrdemCompraEntregue() &&
                                !detalhe_.PossuiBoletimOcorrencia();
    for (ui::DBEdit* e : {DBEdit19, DBEdit13, DBEdit3, DBEdit12, DBEdit17}) {
        e->SetEnabled(!semQuantidades);
        e->SetColor(ui::ColorFromName(semQuantidades ? "clMenu" : "clWindow"));
    }
    if (semQuantidades && novo)
        for (const char* coluna : {"QUANTIDADE_CAIXA", "QUANTIDADE_CONVERSAO", "QUANTIDADE_UND", "VALOR_UNITARIO_ITEM",
                                   "PERCENTUAL_DESCONTO_ITEM", "VALOR_DESCONTO_ITEM"})
            Grava(QString::fromLatin1(coluna), 0);
}

// The taxes, tabs and item discount the invoice and its category allow.
void TF_Nota_Entrada_Detalhe_Item_Novo::MostraGruposDaCategoria()
{
    // Brazilian taxes belong to a Brazilian invoice (55, or 1058 in the
    // country table's numbering) or to the value-added tax of country 5860.
    const int pais = int(CampoNota(u"CODIGO_PAIS").AsInteger());
    GroupBox1->SetVisible(pais == 55 || pais == 1058 || nota_.CodigoPaisEmpresa == 5860);
    TabSheet1->SetTabVisible(Q_Categoria->FieldByName(u"CONTROLE_PATRIMONIAL").AsInteger() == 1);
    tsImportacao->SetTabVisible(Q_Categoria->FieldByName(u"IMPORTACAO").AsInteger() == 1);
    tsDistribuicao->SetTabVisible(Q_Categoria->FieldByName(u"OBJETO_CUSTO_ITEM_NOTA_ENTRADA").AsInteger() != 0 ||
                                  Campo(u"APLICACAO_DIRETA").AsInteger() == 1);

    // The item discount is typed only while the invoice carries none of its own.
    const bool descontoItem = !detalhe_.DescontoNotaHabilitado() || detalhe_.DescontoNota() == 0;
    DBEdit12->SetEnabled(DBEdit12->Enabled() && descontoItem);
    DBEdit17->SetEnabled(DBEdit17->Enabled() && descontoItem);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::B_SairClick()
{
    // On a locked invoice nothing can be saved: leaving discards the item's changes unasked.
    if (!B_Grava->Enabled())
        Cancela();
    Close();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::B_GravaClick()
{
    if (Editando()) {
        Valor_Total();
        Valor_Unitario();
        impostos_->AntesDeGravar();
    }
    TF_DetailGrid2::B_GravaClick();
}

// ------------------------------------------------------------------ material

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit1Exit()
{
    if (!Editando())
        return;
    const QVariant material = Campo(u"CODIGO_MATERIAL").Value();
    if (!Vazio(material) && core::DadosAlterados(MainTable)) {
        auto existe = core::ConsultaDataBase(
            QStringLiteral("SELECT 1 FROM VORNA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :P_CODIGO_MATERIAL"));
        existe->ParamByName(u"P_CODIGO_MATERIAL").SetAsFloat(material.toDouble());
        if (core::PrimeiroValor(*existe).isNull()) {
            ui::MessageDlg(QStringLiteral("Código Informado não é um material cadastrado!"), ui::mtError, ui::mbOK);
            VoltaAoMaterial();
            Abort();
        }
        auto dados = core::ConsultaDataBase(QStringLiteral(R"(SELECT M.DESCRICAO, M.UNIDADE, NVL(M.DESTACA_IPI_BASE_CALCULO_ICMS, 0),
  M.ID_CLASSIFICACAO_FISCAL, NVL(CF.CODIGO_NCM, M.CODIGO_NCM), NVL(M.TIPO_MATERIAL, 'M'),
  CASE WHEN NVL(M.TIPO_MATERIAL, 'M') = 'M' THEN M.CODIGO_PRODUTO_ANP
       ELSE (SELECT MIN(P.CODIGO_PRODUTO_ANP) FROM VORNA_VEN.PRODUTO P WHERE P.CODIGO_MATERIAL = M.CODIGO_MATERIAL) END,
  NVL(CASE WHEN M.TIPO_MATERIAL = 'P'
           THEN (SELECT MIN(P.INDICE_MISTURA) FROM VORNA_VEN.PRODUTO P WHERE P.CODIGO_MATERIAL = M.CODIGO_MATERIAL)
           ELSE M.INDICE_MISTURA END, 0), M.SITUACAO, NVL(M.UTILIZA_LOTE_VALIDADE, 'N'),
  NVL(M.APLICACAO_DIRETA, 0), U.DESCRICAO
  FROM VORNA_MAT.MATERIAL M
  LEFT JOIN VORNA_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = M.ID_CLASSIFICACAO_FISCAL
  LEFT JOIN VORNA_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = M.UNIDADE
 WHERE M.CODIGO_MATERIAL = :material)"));
        dados->ParamByName(u"material").SetAsFloat(material.toDouble());
        dados->Open();
        if (dados->Fields(8).AsString() == u"B")
            ui::MessageDlg(QStringLiteral("Código informado pertence a um material Bloqueado, verifique!"),
                           ui::mtInformation, ui::mbOK);
        // A kit counts its boxes in fractions; a returned product keeps the name it left under.
        const DadosVendaMaterial venda =
            LeDadosVendaMaterial(material.toDouble(), CampoNota(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat());
        Grava(u"NOME_MATERIAL", NomeDoMaterial(venda, dados->Fields(0).AsString()));
        Campo(u"QUANTIDADE_CAIXA").SetDisplayFormat(venda.possuiComposicao ? QStringLiteral(",0.00") : QStringLiteral(",0"));
        Grava(u"UNIDADE_ENTRADA", dados->Fields(1).Value());
        Grava(u"DESC_UNIDADE_ENTRADA", dados->Fields(11).Value());
        Grava(u"DESTACA_IPI_BASE_CALCULO_ICMS", dados->Fields(2).Value());
        Grava(u"ID_CLASSIFICACAO_FISCAL", dados->Fields(3).Value());
        Grava(u"CODIGO_NCM", dados->Fields(4).Value());
        Grava(u"NCM", SoNumeros(dados->Fields(4).AsString()));
        Grava(u"POSSUI_COMPOSICAO", venda.possuiComposicao ? 1 : 0);
        Grava(u"PERCENTUAL_INDICE_MISTURA", dados->Fields(7).Value());
        Grava(u"CODIGO_PRODUTO_ANP", dados->Fields(6).Value());
        material_->AplicaParametrosIva();
        AtualizaUnidadeCompra(material.toDouble());
        if (MainTable->State() == data::dsInsert && material.toDouble() != 0 &&
            !DefineAlmoxarifadoPadrao(material.toDouble()))
            Abort();
        if (MainTable->State() == data::dsInsert)
            if (const auto desconto =
                    PercentualDescontoAutomatico(CampoNota(u"CODIGO_EMPRESA").AsFloat(), material.toDouble()))
                Grava(u"PERCENTUAL_DESCONTO", *desconto);
        if (CampoNota(u"TRANSFERENCIA").AsInteger() == 0) {
            const bool lote = dados->Fields(9).AsString() == u"S";
            tsLoteValidade->SetTabVisible(lote);
            exibicao_->AjustaForm();
            Grava(u"UTILIZA_LOTE_VALIDADE", dados->Fields(9).Value());
            if (dados->Fields(5).AsString() == u"S")
                Grava(u"APLICACAO_DIRETA", 1);
            cbTipoAplicacao->SetEnabled(Campo(u"APLICACAO_DIRETA").AsInteger() != 1);
        }
    }
    if (!Vazio(Campo(u"CODIGO_MATERIAL").Value())) {
        cfopCst_->VerificaTributacaoMonofasica(cfopCst_->ProdutoMonofasico());
        if (V_TributacaoMonofasica)
            impostos_->Monofasico().BuscaAliquotasMonofasico();
        ConfiguraImpostoEntradaAutomatico();
        if (vImpostoEntradaAutomatico && !AplicaRegrasImposto())
            return;
    }
    VerificaAplicacaoDireta();
    // A new item to distribute opens on its distribution.
    if (MainTable->State() == data::dsInsert && tsDistribuicao->TabVisible())
        PageControl1->SetActivePage(tsDistribuicao);
    // Under the automatic rules the rule's rate difference and its credit stand.
    if (!vImpostoEntradaAutomatico)
        impostos_->Difal().AtualizaDiferencialAliquota();
}

bool TF_Nota_Entrada_Detalhe_Item_Novo::DefineAlmoxarifadoPadrao(double material)
{
    // The material's own warehouse of the company, else the first warehouse
    // of the company that stocks it, else the material's warehouse.
    auto query = core::ConsultaDataBase(QStringLiteral(R"(SELECT NVL(
  (SELECT M.CODIGO_ALMOXARIFADO FROM VORNA_MAT.MATERIAL M
     JOIN VORNA_MAT.V_ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = M.CODIGO_ALMOXARIFADO
    WHERE M.CODIGO_MATERIAL = :material AND A.CODIGO_EMPRESA = :empresa),
  NVL((SELECT MIN(E.CODIGO_ALMOXARIFADO) FROM VORNA_MAT.ESTOQUE E
         JOIN VORNA_MAT.V_ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO
        WHERE E.CODIGO_MATERIAL = :material AND E.ATIVO = '1' AND NVL(A.CODIGO_EMPRESA, :empresa) = :empresa),
      (SELECT M.CODIGO_ALMOXARIFADO FROM VORNA_MAT.MATERIAL M WHERE M.CODIGO_MATERIAL = :material))) ALMOXARIFADO
  FROM DUAL)"));
    query->ParamByName(u"material").SetAsFloat(material);
    query->ParamByName(u"empresa").SetAsFloat(CampoNota(u"CODIGO_EMPRESA").AsFloat());
    const QVariant almoxarifado = core::PrimeiroValor(*query);
    if (Vazio(almoxarifado)) {
        ui::MessageDlg(QStringLiteral("Este material não possui almoxarifado !"), ui::mtError, ui::mbOK);
        VoltaAoMaterial();
        return false;
    }
    Grava(u"CODIGO_ALMOXARIFADO", almoxarifado);
    DBEdit11Exit();
    return true;
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit11Exit()
{
    if (!DBEdit11->Enabled() || DBEdit11->ReadOnly() || !Editando())
        return;
    const double empresa = MainTable->State() == data::dsInsert ? CampoNota(u"CODIGO_EMPRESA").AsFloat()
                                                                 : Valor(u"CODIGO_EMPRESA");
    QString nome;
    if (Valor(u"CODIGO_ALMOXARIFADO") > 0) {
        nome = detalhe_.ValidaAlmoxarifado(Valor(u"CODIGO_ALMOXARIFADO"), empresa, Valor(u"CODIGO_MATERIAL"));
        if (nome.isEmpty())
            Abort();
    }
    Grava(u"NOME_ALMOXARIFADO", nome);
}

// ------------------------------------------------------------------ automatic entry taxes

void TF_Nota_Entrada_Detalhe_Item_Novo::ConfiguraImpostoEntradaAutomatico()
{
    const bool devolucao =
        core::BuscaCampo(QStringLiteral("VORNA_MAT.CATEGORIA_NOTA_ENTRADA"), QStringLiteral("NVL(DEVOLUCAO, 0)"),
                         QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"), {}, Categoria())
            .toInt() != 0;
    vImpostoEntradaAutomatico = !devolucao && ImpostoEntradaAutomatico();
    if (vImpostoEntradaAutomatico) {
        vDataImpostoEntradaAutomatico = InicioImpostoEntradaAuto();
        vImpostoEntradaAutomatico = AplicaImpostoEntradaAutomatico(
            false, vDataImpostoEntradaAutomatico, CampoNota(u"DATA_ENTRADA").AsDateTime().date());
    }
    btnVisualizaRegrasImpostos->SetVisible(vImpostoEntradaAutomatico);
    if (vImpostoEntradaAutomatico)
        BloqueiaCamposRegraImposto();
}

std::vector<ui::Control*> TF_Nota_Entrada_Detalhe_Item_Novo::CamposDaRegra() const
{
    return {DBEdit18, DBEdit20, DBEdit4, DBEdit16, edtIcmsDiferido, DBEdit45, DBEdit37,
            DbEdtAliquotaAproveitamentoICMSST, DbEdtAliquotaRedAproveitamentoICMSST, Edt_AliquotaEstadoOrigem,
            DBEdit38, DBEdit5, DBEdit49, DBEdit50, DBEdit51, DBEdit53, DBEdit54, DBEdit55, b_cfop, b_STributaria,
            SpeedButton11, b_base_credito, b_tipo_credito, b_sit_pis_cofins, cbIcms, cbIpi, cbPis, cbCofins,
            CBICMSST, cbxDifAliquota, impostos_->StFcp().DBLCBFormatoICMSST};
}

void TF_Nota_Entrada_Detalhe_Item_Novo::BloqueiaCamposRegraImposto()
{
    travadosPelaRegra_ = true;
    for (ui::Control* c : CamposDaRegra()) {
        c->SetEnabled(false);
        if (dynamic_cast<ui::DBEdit*>(c))
            c->SetColor(ui::ColorFromName("clBtnFace"));
    }
    // The FCP-ST values stay typeable, in the rules' colour.
    const GrupoStFcp& fcp = impostos_->StFcp();
    for (ui::Control* c : std::initializer_list<ui::Control*>{DBText13, fcp.Edt_BaseFCPST, fcp.Edt_AliquotaFCPST,
                                                              fcp.Edt_ValorFCPST, fcp.Edt_BaseFCPSTRet,
                                                              fcp.Edt_AliquotaFCPSTRet, fcp.Edt_ValorFCPSTRet})
        c->SetColor(ui::ColorFromName("clBtnFace"));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DestravaCamposRegraImposto()
{
    if (!travadosPelaRegra_)
        return;
    travadosPelaRegra_ = false;
    for (ui::Control* c : CamposDaRegra()) {
        c->SetEnabled(true);
        if (dynamic_cast<ui::DBEdit*>(c))
            c->SetColor(ui::ColorFromName("clWindow"));
    }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::LimpaCamposRegraImposto()
{
    if (Editando()) {
        for (const char* coluna :
             {"CODIGO_NATUREZA_OPERACAO", "DESCRICAO_NATUREZA_OPERACAO", "CODIGO_SITUACAO_TRIBUTARIA",
              "DESCRICAO_SITUACAO_TRIBUTARIA", "FORMATO_ICMS_ST_RETIDO", "SITUACAO_TRIBUTARIA_IPI",
              "DESCRICAO_SITUACAO_IPI", "CODIGO_BASE_CREDITO", "DESCRICAO_BASE_CREDITO", "CODIGO_TIPO_CREDITO",
              "DESCRICAO_TIPO_CREDITO", "SITUACAO_TRIBUTARIA_PIS", "DESCRICAO_SITUACAO_PIS_COFINS",
              // Without a rule the item keeps no rule keys either: the rule
              // viewer and the import would name rules that no longer apply.
              "ID_PARAMETRO_IMP_ENT_ICMS", "ID_PARAMETRO_IMP_ENT_IPI", "ID_PARAMETRO_IMP_ENT_PISCOFINS"})
            Campo(QString::fromLatin1(coluna)).Clear();
        for (const char* coluna : {"ICMS", "REDUCAO_ICMS", "ICMS_DIFERIDO", "DIFERENCIAL_ALIQUOTA",
                                   "ALIQUOTA_ICMS_INTERNO", "ALIQUOTA_REDUCAO_ICMS_ST", "ALIQUOTA_ICMS_ST",
                                   "ALIQUOTA_ESTADO_ORIGEM", "IPI", "ALIQUOTA_PERCENTUAL_PIS",
                                   "ALIQUOTA_PERCENTUAL_COFINS", "CREDITO_PRESUMIDO_PIS_COFINS", "BASE_CALCULO_FCP_ST",
                                   "ALIQUOTA_CALCULO_FCP_ST", "VALOR_FCP_ST", "BASE_CALCULO_FCP_ST_RET",
                                   "ALIQUOTA_CALCULO_FCP_ST_RET", "VALOR_FCP_ST_RET"})
            Grava(QString::fromLatin1(coluna), 0);
    }
    BloqueiaCamposRegraImposto();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::AplicaElemento(ui::DBEdit* edit, const QVariant& valor, bool texto,
                                                       ui::Control* botao, bool comSaida)
{
    const bool aplica = texto ? !Vazio(valor) : valor.toDouble() > 0;
    // A value whose edit recomputes on leaving recomputes as if typed.
    if (aplica && comSaida && edit->OnEnter)
        edit->OnEnter();
    if (aplica)
        edit->Field()->SetValue(valor);
    if (aplica && comSaida && edit->OnExit)
        edit->OnExit();
    edit->SetEnabled(!aplica);
    edit->SetColor(ui::ColorFromName(aplica ? "clBtnFace" : "clWindow"));
    if (botao)
        botao->SetEnabled(!aplica);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::TravaCredito(ui::DBCheckBox* caixa, QStringView coluna, const QVariant& valor)
{
    bool ok = false;
    const int credita = valor.toInt(&ok);
    Grava(coluna, ok ? credita : 0);
    if (ok && credita > 0)
        Valor_Unitario();
    caixa->SetEnabled(false);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::AplicaRegraIcms(const TRetornaRegra& r)
{
    using namespace pos_icms;
    // Another rule (another material, another classification) does not keep
    // the base reduction, the rate difference and the rates it comes from
    // that the previous rule gave: left in place they would reduce the ICMS
    // base (and the DIFAL's) and charge a DIFAL the new rule does not have.
    // Under the same rule what the clerk typed stays.
    const double regraAnterior = Valor(u"ID_PARAMETRO_IMP_ENT_ICMS");
    if (regraAnterior > 0 && regraAnterior != r[Id].toDouble()) {
        if (r[Reducao].toDouble() <= 0 && Valor(u"REDUCAO_ICMS") != 0) {
            // Cleared as if typed, so the base is recomputed.
            if (DBEdit16->OnEnter)
                DBEdit16->OnEnter();
            Grava(u"REDUCAO_ICMS", 0);
            if (DBEdit16->OnExit)
                DBEdit16->OnExit();
        }
        for (auto [posicao, coluna] : {std::pair{Diferencial, QStringView(u"DIFERENCIAL_ALIQUOTA")},
                                       {AliquotaOrigem, QStringView(u"ALIQUOTA_ESTADO_ORIGEM")},
                                       {AliquotaInterno, QStringView(u"ALIQUOTA_ICMS_INTERNO")}})
            if (r[posicao].toDouble() <= 0)
                Grava(coluna, QVariant());
    }
    Grava(u"ID_PARAMETRO_IMP_ENT_ICMS", r[Id]);
    if (!Vazio(r[Cfop])) {
        DBEdit18Enter();
        Grava(u"CODIGO_NATUREZA_OPERACAO", r[Cfop]);
        DBEdit18Exit();
    }
    AplicaElemento(DBEdit18, r[Cfop], true, b_cfop);
    if (!Vazio(r[Cst])) {
        DBEdit20Enter();
        Grava(u"CODIGO_SITUACAO_TRIBUTARIA", r[Cst]);
        DBEdit20Exit();
    }
    AplicaElemento(DBEdit20, r[Cst], true, b_STributaria);
    if (r[Aliquota].toDouble() > 0) {
        aliq_Old = Valor(u"ICMS");
        Grava(u"ICMS", r[Aliquota]);
        DBEdit4Exit();
    }
    AplicaElemento(DBEdit4, r[Aliquota], false);
    if (V_TributacaoMonofasica) {
        // A fuel's blend index is the one in force on the entry date.
        double adRem = 0, indiceMistura = 0;
        core::DadosCombustivelMonofasico(adRem, indiceMistura, Valor(u"CODIGO_MATERIAL"),
                                         CampoNota(u"DATA_ENTRADA").AsDateTime());
        Grava(u"PERCENTUAL_INDICE_MISTURA", indiceMistura);
    }
    AplicaElemento(DBEdit16, r[Reducao], false, nullptr, true);
    AplicaElemento(edtIcmsDiferido, r[Diferimento], false, nullptr, true);
    if (r[Diferencial].toDouble() > 0)
        AplicaElemento(DBEdit45, r[Diferencial], false, nullptr, true);
    AplicaElemento(DbEdtAliquotaRedAproveitamentoICMSST, r[StReducao], false);
    AplicaElemento(DbEdtAliquotaAproveitamentoICMSST, r[StMva], false);
    TravaCredito(cbIcms, u"CREDITA_ICMS", r[CreditaIcms]);
    TravaCredito(CBICMSST, u"CREDITA_ICMS_ST", r[CreditaIcmsSt]);
    TravaCredito(cbxDifAliquota, u"CREDITA_DIFERENCIAL_ALIQUOTA", r[CreditaDiferencial]);
    Grava(u"FORMATO_ICMS_ST_RETIDO", r[FormatoStRetido]);
    if (!Vazio(r[FormatoStRetido])) {
        ui::DBLookupComboBox* formato = impostos_->StFcp().DBLCBFormatoICMSST;
        formato->OnCloseUp();
        formato->SetEnabled(false);
    }
    for (auto [posicao, coluna] : {std::pair{AliquotaOrigem, "ALIQUOTA_ESTADO_ORIGEM"},
                                   {AliquotaInterno, "ALIQUOTA_ICMS_INTERNO"}, {MotivoReducaoAdRem, "MOTREDADREM"},
                                   {AdRemRetencao, "ADREMICMSRETEN"}, {AdRemRetido, "ADREMICMSRET"},
                                   {PercentualDestino, "PERCENTUAL_DESTINO"}})
        if (r[posicao].toDouble() > 0)
            Grava(QString::fromLatin1(coluna), r[posicao]);
    if (r[AliquotaOrigem].toDouble() > 0)
        Edt_AliquotaEstadoOrigem->SetEnabled(false);
    if (r[AliquotaInterno].toDouble() > 0)
        DBEdit37->SetEnabled(false);
    if (V_TributacaoMonofasica)
        impostos_->Monofasico().BuscaAliquotasMonofasico();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::AplicaRegraIpi(const TRetornaRegra& r)
{
    using namespace pos_ipi;
    Grava(u"ID_PARAMETRO_IMP_ENT_IPI", r[Id]);
    if (!Vazio(r[Cst])) {
        Grava(u"SITUACAO_TRIBUTARIA_IPI", r[Cst]);
        DBEdit38Exit();
    }
    AplicaElemento(DBEdit38, r[Cst], true, SpeedButton11);
    if (r[Aliquota].toDouble() > 0) {
        aliq_IPI_Old = Valor(u"IPI");
        Grava(u"IPI", r[Aliquota]);
        DBEdit5Exit();
    }
    AplicaElemento(DBEdit5, r[Aliquota], false);
    TravaCredito(cbIpi, u"CREDITA_IPI", r[CreditaIpi]);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::AplicaRegraPisCofins(const TRetornaRegra& r)
{
    using namespace pos_pis_cofins;
    Grava(u"ID_PARAMETRO_IMP_ENT_PISCOFINS", r[Id]);
    if (r[BaseCredito].toDouble() > 0) {
        Grava(u"CODIGO_BASE_CREDITO", r[BaseCredito]);
        DBEdit49Exit();
    }
    AplicaElemento(DBEdit49, r[BaseCredito], false, b_base_credito);
    if (r[TipoCredito].toDouble() > 0) {
        Grava(u"CODIGO_TIPO_CREDITO", r[TipoCredito]);
        DBEdit50Exit();
    }
    AplicaElemento(DBEdit50, r[TipoCredito], false, b_tipo_credito);
    if (!Vazio(r[Cst])) {
        Grava(u"SITUACAO_TRIBUTARIA_PIS", r[Cst]);
        DBEdit51Exit();
    }
    AplicaElemento(DBEdit51, r[Cst], true, b_sit_pis_cofins);
    AplicaElemento(DBEdit53, r[AliquotaPis], false);
    AplicaElemento(DBEdit54, r[AliquotaCofins], false);
    if (r[AliquotaPis].toDouble() > 0 || r[AliquotaCofins].toDouble() > 0)
        DBEdit51Exit();
    TravaCredito(cbPis, u"CREDITA_PIS", r[CreditaPis]);
    TravaCredito(cbCofins, u"CREDITA_COFINS", r[CreditaCofins]);
}

bool TF_Nota_Entrada_Detalhe_Item_Novo::AplicaRegrasImposto()
{
    const QDate entrada = CampoNota(u"DATA_ENTRADA").AsDateTime().date();
    const int classificacao = int(Campo(u"ID_CLASSIFICACAO_FISCAL").AsInteger());
    const double fornecedor = CampoNota(u"CODIGO_FORNECEDOR").AsFloat();
    const QVariant entidade =
        fornecedor != 0 ? core::BuscaCampo(QStringLiteral("VORNA_MAT.FORNECEDOR"), QStringLiteral("ID_ENTIDADE"),
                                           QStringLiteral("CODIGO_FORNECEDOR"), {}, fornecedor)
                        : core::BuscaCampo(QStringLiteral("VORNA_FIN.CLIENTE"), QStringLiteral("ID_ENTIDADE"),
                                           QStringLiteral("CODIGO_CLIENTE"), {}, CampoNota(u"CODIGO_CLIENTE").Value());
    const int idEntidade = entidade.toInt();
    const int enquadramento = int(CampoNota(u"ENQUADRAMENTO").AsInteger());

    // Each lookup in its own guard: a failing query is reported as such, not
    // as a missing rule.
    struct Busca {
        const char* erro;
        const char* imposto;
        bool focaMaterial;
    };
    auto guarda = [this](const Busca& busca, const std::function<bool()>& passo) -> std::optional<bool> {
        try {
            return passo();
        } catch (const EAbort&) {
            // A value of the rule that its own check refused (the check said
            // why). The rule's fields are locked, so nothing on the form can
            // mend it: the rule is dropped as a missing one is, and the clerk
            // is told the way on.
            ui::MessageDlg(QStringLiteral("A Regra de Impostos de %1 deste produto traz um valor que não é aceito "
                                          "para esta nota. Os campos das regras foram limpos: informe outro material "
                                          "ou solicite ao setor fiscal a correção da regra.")
                               .arg(QString::fromUtf8(busca.imposto)),
                           ui::mtError, ui::mbOK);
            LimpaCamposRegraImposto();
            VoltaAoMaterial();
            return std::nullopt;
        } catch (const std::exception& e) {
            ui::MessageDlg(QString::fromUtf8(busca.erro) + QStringLiteral("\r") + QString::fromUtf8(e.what()),
                           ui::mtError, ui::mbOK);
            LimpaCamposRegraImposto();
            if (busca.focaMaterial)
                VoltaAoMaterial();
            return std::nullopt;
        }
    };
    bool faltaIcms = false, faltaIpi = false, faltaPis = false;
    auto icms = guarda({"Ocorreu um erro ao buscar as Regras de Impostos de ICMS para entrada desse produto: ", "ICMS",
                        true},
                       [&] {
                           const TRetornaRegra r = RetornaRegraIcms(
                               Categoria(), CampoNota(u"UF_CLIENTE_FORNECEDOR").AsString(),
                               CampoNota(u"UF_EMPRESA").AsString(), int(CampoNota(u"NATUREZA_ESTABELECIMENTO").AsInteger()),
                               enquadramento, classificacao, entrada);
                           if (!RegraEncontrada(r))
                               return false;
                           AplicaRegraIcms(r);
                           return true;
                       });
    if (!icms)
        Abort();
    faltaIcms = !*icms;
    auto ipi = guarda({"Ocorreu um erro ao buscar as Regras de impostos de IPI para entrada desse produto: ", "IPI",
                       false},
                      [&] {
                          const TRetornaRegra r = RetornaRegraIpi(Categoria(), classificacao, idEntidade, entrada);
                          if (!RegraEncontrada(r))
                              return false;
                          AplicaRegraIpi(r);
                          return true;
                      });
    if (!ipi)
        Abort();
    faltaIpi = !*ipi;
    auto pis = guarda(
        {"Ocorreu um erro ao buscar as Regras de impostos de PIS/COFINS para entrada desse produto: ", "PIS/COFINS",
         true}, [&] {
            const TRetornaRegra r = RetornaRegraPisCofins(Categoria(), classificacao, enquadramento, idEntidade, entrada);
            if (!RegraEncontrada(r))
                return false;
            AplicaRegraPisCofins(r);
            return true;
        });
    if (!pis)
        Abort();
    faltaPis = !*pis;
    if (faltaIcms || faltaIpi || faltaPis) {
        MostraRegrasNaoLocalizadas(faltaIcms, faltaIpi, faltaPis);
        LimpaCamposRegraImposto();
        VoltaAoMaterial();
        return false;
    }
    return true;
}

void TF_Nota_Entrada_Detalhe_Item_Novo::VoltaAoMaterial()
{
    if (!DBEdit1->CanFocus())
        return;
    DBEdit1->SetFocus();
    // The code selected, once the exit that brought the focus back is over
    // (leaving an edit clears its selection): what the clerk types next
    // replaces it rather than running on from its last digit.
    QTimer::singleShot(0, DBEdit1, [edit = DBEdit1] {
        if (edit->window()->focusWidget() == edit)
            edit->selectAll();
    });
}

void TF_Nota_Entrada_Detalhe_Item_Novo::MostraRegrasNaoLocalizadas(bool icms, bool ipi, bool pisCofins)
{
    ItemSemRegra item;
    item.dataEntrada = CampoNota(u"DATA_ENTRADA").AsDateTime().date();
    item.categoria = CampoNota(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsString();
    item.nomeCategoria = CampoNota(u"NOME_CATEGORIA").AsString();
    item.material = Campo(u"CODIGO_MATERIAL").AsString();
    item.nomeMaterial = Campo(u"NOME_MATERIAL").AsString();
    item.ufOrigem = CampoNota(u"UF_CLIENTE_FORNECEDOR").AsString();
    item.ufDestino = CampoNota(u"UF_EMPRESA").AsString();
    item.ncm = Campo(u"CODIGO_NCM").AsString();
    item.fornecedor = CampoNota(u"CODIGO_FORNECEDOR").AsString();
    item.razaoSocialFornecedor = CampoNota(u"RAZAO_SOCIAL_FORNECEDOR").AsString();
    item.natureza = int(CampoNota(u"NATUREZA_ESTABELECIMENTO").AsInteger());
    item.enquadramento = int(CampoNota(u"ENQUADRAMENTO").AsInteger());
    auto* dialogo = ui::Form::Create<TF_MsgRegraNaoLocalizada>(this);
    dialogo->ChamaTela(icms, ipi, pisCofins, item);
    dialogo->Free();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::btnVisualizaRegrasImpostosClick()
{
    F_RegrasImposto->ChamaTela(Valor(u"ID_PARAMETRO_IMP_ENT_ICMS"), Valor(u"ID_PARAMETRO_IMP_ENT_IPI"),
                               Valor(u"ID_PARAMETRO_IMP_ENT_PISCOFINS"));
}

// ------------------------------------------------------------------ CFOP and CST

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit18Enter()
{
    Cfop_Old = Valor(u"CODIGO_NATUREZA_OPERACAO");
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit18Exit()
{
    if (!Editando())
        return;
    // Whatever the exit decides, the DIFAL tab follows the CFOP left.
    const auto difal = qScopeGuard([&cfopCst = *cfopCst_] { cfopCst.HabilitaAbaDifal(); });
    CFOP_new = Valor(u"CODIGO_NATUREZA_OPERACAO");
    const QString cfop = Campo(u"CODIGO_NATUREZA_OPERACAO").AsString().trimmed();
    auto volta = [this] {
        if (DBEdit18->CanFocus())
            DBEdit18->SetFocus();
        Abort();
    };
    if (cfop.isEmpty()) {
        Campo(u"CODIGO_NATUREZA_OPERACAO").Clear();
        Abort();
    }
    const bool iva = nota_.CodigoPaisEmpresa == 5860;
    if (!iva) {
        if (!ValidaCfopEntrada(CFOP_new))
            volta();
        auto credito = core::ConsultaDataBase(QStringLiteral(R"(SELECT /*PRG# 6775*/
  (SELECT MIN(B.CODIGO_BASE_CREDITO) FROM VORNA_FIS.BASE_CREDITO_CFOP B WHERE B.CODIGO_NATUREZA_OPERACAO = :cfop) BASE,
  (SELECT MIN(T.CODIGO_TIPO_CREDITO) FROM VORNA_FIS.TIPO_CREDITO_CFOP T WHERE T.CODIGO_NATUREZA_OPERACAO = :cfop) TIPO
  FROM DUAL)"));
        credito->ParamByName(u"cfop").SetAsString(cfop);
        credito->Open();
        const QVariant base = credito->Fields(0).Value(), tipo = credito->Fields(1).Value();
        if (Vazio(base) || Vazio(tipo)) {
            for (const char* coluna : {"CODIGO_BASE_CREDITO", "DESCRICAO_BASE_CREDITO", "CODIGO_TIPO_CREDITO",
                                       "DESCRICAO_TIPO_CREDITO"})
                Campo(QString::fromLatin1(coluna)).Clear();
            ui::MessageDlg(QStringLiteral("É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro "
                                          "de Natureza de Operação, para o CFOP ") +
                               cfop + QStringLiteral("! Por favor, verifique!"),
                           ui::mtError, ui::mbOK);
            volta();
        }
        // A CFOP left unchanged keeps the credit the user chose.
        if (Cfop_Old != CFOP_new || Campo(u"CODIGO_BASE_CREDITO").IsNull()) {
            Grava(u"CODIGO_BASE_CREDITO", base);
            Grava(u"DESCRICAO_BASE_CREDITO",
                  core::BuscaCampo(QStringLiteral("VORNA_FIS.BASE_CREDITO_PIS_COFINS"), QStringLiteral("DESCRICAO"),
                                   QStringLiteral("CODIGO_CREDITO"), {}, base));
        }
        if (Cfop_Old != CFOP_new || Campo(u"CODIGO_TIPO_CREDITO").IsNull()) {
            Grava(u"CODIGO_TIPO_CREDITO", tipo);
            Grava(u"DESCRICAO_TIPO_CREDITO",
                  core::BuscaCampo(QStringLiteral("VORNA_FIS.TIPO_CREDITO_PIS_COFINS"), QStringLiteral("DESCRICAO"),
                                   QStringLiteral("CODIGO_CREDITO"), {}, tipo));
        }
    }
    auto natureza = core::ConsultaDataBase(QStringLiteral(
        "SELECT TIPO_NATUREZA, NOME FROM VORNA_MAT.NATUREZA_OPERACAO WHERE CODIGO_NATUREZA_OPERACAO = :cfop"));
    natureza->ParamByName(u"cfop").SetAsString(cfop);
    natureza->Open();
    if (natureza->IsEmpty()) {
        ui::MessageDlg(QStringLiteral("CFOP inexistente !"), ui::mtError, ui::mbOK);
        volta();
    }
    if (CampoNota(u"EH_FRETE").AsInteger() == 0) {
        if (const std::optional<QString> exigido =
                TipoNaturezaRecusado(natureza->Fields(0).AsString(), CampoNota(u"UF_EMPRESA").AsString(),
                                     CampoNota(u"UF_CLIENTE_FORNECEDOR").AsString(), nota_.CodigoPaisEmpresa)) {
            // The users' texts say "esta CFOP" only for the import one.
            ui::MessageDlg(MensagemTipoNatureza(*exigido, *exigido == u"EI" ? u"esta CFOP" : u"este CFOP"),
                           ui::mtError, ui::mbOK);
            volta();
        }
        Grava(u"DESCRICAO_NATUREZA_OPERACAO", natureza->Fields(1).Value());
    }
    Valor_Unitario();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit20Enter()
{
    sit_trib_Old = Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit20Exit()
{
    if (!Editando())
        return;
    const QString cst = Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString().trimmed();
    if (cst.isEmpty()) {
        Campo(u"DESCRICAO_SITUACAO_TRIBUTARIA").Clear();
        return;
    }
    // An item saved monophasic stays monophasic, and an ordinary one ordinary.
    if (MainTable->State() == data::dsEdit && V_SituacaoTributariaIcmsOrigemMonofasica != CstMonofasico(cst)) {
        ui::MessageDlg(
            V_SituacaoTributariaIcmsOrigemMonofasica
                ? QStringLiteral("Não é possível gravar! A Situação Tributária de ICMS deste item é de Tributação "
                                 "Monofásica e não pode ser modificada para outra que não seja do mesmo tipo!")
                : QStringLiteral("Não é possível gravar! A Situação Tributária de ICMS deste item NÃO é de "
                                 "Tributação Monofásica e não pode ser modificada para uma que seja do tipo "
                                 "Monofásico. A alteração deve ser feita para uma situação tributária do mesmo tipo."),
            ui::mtInformation, ui::mbOK);
        if (DBEdit20->CanFocus())
            DBEdit20->SetFocus();
        Abort();
    }
    sit_trib_New = cst;
    V_TributacaoMonofasica = CstMonofasico(cst);
    const bool mudou = sit_trib_New != sit_trib_Old;
    if (mudou)
        LimpaLiberacoes({chkLiberadoICMS});
    if (CategoriaManual() && cst == u"090") {
        if (!vImpostoEntradaAutomatico) {
            vHabilitaCheck = true;
            for (ui::DBEdit* e : {DBEdit4, DBEdit43}) {
                e->SetEnabled(true);
                e->SetColor(ui::ColorFromName("clWindow"));
            }
        }
    } else {
        CampoEdit aliquota(*DBEdit4, Campo(u"ICMS")), valor(*DBEdit44, Campo(u"VALOR_ICMS_NFE"));
        CaixaDe caixa(*chkLiberadoICMS);
        if (!ValidaCstIcms(cst, false, aliquota, Q_Categoria->FieldByName(u"NOTA_TRANSFERENCIA_ICMS").AsFloat(),
                           valor, &caixa, QString::number(Categoria()),
                           Q_Categoria->FieldByName(u"POSSUI_REGIME_ESPECIAL").AsFloat())) {
            vHabilitaCheck = false;
            if (nota_.CodigoPaisEmpresa != 5860) {
                PageControl4->SetActivePage(TabSheet10);
                if (DBEdit20->CanFocus())
                    DBEdit20->SetFocus();
                Abort();
            }
        }
    }
    impostos_->Desoneracao().HabilitaCamposDesoneracao();
    auto descricao = core::ConsultaDataBase(QStringLiteral(
        "SELECT DESCRICAO, CODIGO_TIPO_TRIBUTACAO FROM VORNA_FIS.SITUACAO_TRIBUTARIA "
        "WHERE CODIGO_SITUACAO_TRIBUTARIA = :cst"));
    descricao->ParamByName(u"cst").SetAsString(cst);
    descricao->Open();
    Grava(u"DESCRICAO_SITUACAO_TRIBUTARIA", descricao->IsEmpty() ? QVariant() : descricao->Fields(0).Value());
    V_CodigoTipoTributacao = descricao->IsEmpty() ? 0 : int(descricao->Fields(1).AsInteger());
    cfopCst_->AjustaObsLivros(mudou);
    if (mudou)
        cfopCst_->ReiniciaPorCstAlterado();
    verifica_situacao(cst, Campo(u"SITUACAO_TRIBUTARIA_IPI").AsString(), Campo(u"SITUACAO_TRIBUTARIA_PIS").AsString(),
                      {.valorIcms = !chkLiberadoICMS->Checked()});
    Valor_Unitario();
    impostos_->Difal().CalculaDifalItem();
    cfopCst_->HabilitaIcmsDestacadoNfe(V_CodigoTipoTributacao);
    if (mudou) {
        cfopCst_->RecalculaPorLiminar();
        impostos_->Desoneracao().CalculaDesoneracaoIcms();
    }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit38Exit()
{
    if (!Editando())
        return;
    const QString cst = Campo(u"SITUACAO_TRIBUTARIA_IPI").AsString().trimmed();
    if (cst.isEmpty()) {
        Campo(u"DESCRICAO_SITUACAO_IPI").Clear();
        return;
    }
    CampoEdit aliquota(*DBEdit5, Campo(u"IPI")), valor(*DBEdit48, Campo(u"VALOR_IPI_NFE"));
    CaixaDe caixa(*chkLiberadoIPI);
    // Abroad a code the register refuses is kept and computed all the same.
    if (!ValidaCstIpi(cst, false, aliquota, valor, &caixa) && nota_.CodigoPaisEmpresa != 5860) {
        PageControl4->SetActivePage(TabSheetIPI);
        if (DBEdit38->CanFocus())
            DBEdit38->SetFocus();
        Abort();
    }
    // Another code puts a typed IPI value back under computation (once the
    // code is taken, so that a refusal is told once).
    if (cst != sitTribIPIOld)
        LimpaLiberacoes({chkLiberadoIPI});
    Grava(u"DESCRICAO_SITUACAO_IPI",
          core::BuscaCampo(QStringLiteral("VORNA_FIS.SITUACAO_TRIBUTARIA_IPI"), QStringLiteral("DESCRICAO"),
                           QStringLiteral("CODIGO_SITUACAO_IPI"), {}, cst));
    // The base is the code's: a code left as it was keeps the base it has.
    verifica_situacao(Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString(), cst, Campo(u"SITUACAO_TRIBUTARIA_PIS").AsString(),
                      {.baseIpi = cst != sitTribIPIOld, .valorIpi = !chkLiberadoIPI->Checked()});
    Valor_Unitario();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit49Exit()
{
    if (!Editando())
        return;
    if (Campo(u"CODIGO_BASE_CREDITO").IsNull()) {
        Campo(u"DESCRICAO_BASE_CREDITO").Clear();
        return;
    }
    if (!ValidaBaseCreditoCfop(&Campo(u"DESCRICAO_BASE_CREDITO"), Valor(u"CODIGO_NATUREZA_OPERACAO"),
                               Valor(u"CODIGO_BASE_CREDITO"))) {
        if (DBEdit49->CanFocus())
            DBEdit49->SetFocus();
        Abort();
    }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit50Exit()
{
    if (!Editando())
        return;
    if (Campo(u"CODIGO_TIPO_CREDITO").IsNull()) {
        Campo(u"DESCRICAO_TIPO_CREDITO").Clear();
        return;
    }
    if (!ValidaTipoCreditoCfop(&Campo(u"DESCRICAO_TIPO_CREDITO"), Valor(u"CODIGO_NATUREZA_OPERACAO"),
                               Valor(u"CODIGO_TIPO_CREDITO"))) {
        if (DBEdit50->CanFocus())
            DBEdit50->SetFocus();
        Abort();
    }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit51Exit()
{
    if (!Editando())
        return;
    const QString cst = Campo(u"SITUACAO_TRIBUTARIA_PIS").AsString().trimmed();
    if (cst.isEmpty()) {
        Campo(u"DESCRICAO_SITUACAO_PIS_COFINS").Clear();
        return;
    }
    const bool mudou = cst != sit_trib_pis_cofins_old;
    // One code on the form for both taxes.
    Grava(u"SITUACAO_TRIBUTARIA_COFINS", cst);
    CampoEdit aliqPis(*DBEdit53, Campo(u"ALIQUOTA_PERCENTUAL_PIS")), valorPis(*DBEdit56, Campo(u"VALOR_PIS_NFE"));
    CampoEdit aliqCofins(*DBEdit54, Campo(u"ALIQUOTA_PERCENTUAL_COFINS")),
        valorCofins(*DBEdit57, Campo(u"VALOR_COFINS_NFE"));
    CaixaDe caixaPis(*chkLiberadoPIS), caixaCofins(*chkLiberadoCOFINS);
    if (!ValidaCstPisCofins(cst, false, aliqPis, valorPis, aliqCofins, valorCofins, &caixaPis, &caixaCofins) &&
        nota_.CodigoPaisEmpresa != 5860) {
        PageControl4->SetActivePage(TabSheetPisCofins);
        if (DBEdit51->CanFocus())
            DBEdit51->SetFocus();
        Abort();
    }
    // Another code puts typed PIS and COFINS values back under computation.
    if (mudou)
        LimpaLiberacoes({chkLiberadoPIS, chkLiberadoCOFINS});
    Grava(u"DESCRICAO_SITUACAO_PIS_COFINS",
          core::BuscaCampo(QStringLiteral("VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS"), QStringLiteral("DESCRICAO"),
                           QStringLiteral("CODIGO_SITUACAO_PIS_COFINS"), {}, cst));
    impostos_->PisCofinsIpi().AplicaCstPisCofins(cst, mudou);
    verifica_situacao(Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString(), Campo(u"SITUACAO_TRIBUTARIA_IPI").AsString(),
                      cst,
                      {.basePisCofins = mudou, .valorPis = !chkLiberadoPIS->Checked(),
                       .valorCofins = !chkLiberadoCOFINS->Checked()});
    Valor_Unitario();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit4Exit()
{
    Valor_Unitario();
    aliq_New = Valor(u"ICMS");
    if (Editando()) {
        if (aliq_New != aliq_Old)
            LimpaLiberacoes({chkLiberadoICMS});
        verifica_situacao(Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString(),
                          Campo(u"SITUACAO_TRIBUTARIA_IPI").AsString(), Campo(u"SITUACAO_TRIBUTARIA_PIS").AsString(),
                          {.valorIcms = !chkLiberadoICMS->Checked()});
    }
    // The transfer's or special regime's code 090 keeps its rate, base and value typed.
    if (CategoriaManual() && Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString() == u"090") {
        if (!vImpostoEntradaAutomatico) {
            DBEdit4->SetEnabled(true);
            DBEdit4->SetColor(ui::ColorFromName("clWindow"));
        }
        DBEdit43->SetEnabled(true);
        DBEdit43->SetColor(ui::ColorFromName("clWindow"));
        chkLiberadoICMS->SetEnabled(true);
    }
    impostos_->Desoneracao().HabilitaCamposDesoneracao();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit5Exit()
{
    if (Editando()) {
        if (Valor(u"IPI") != aliq_IPI_Old)
            LimpaLiberacoes({chkLiberadoIPI});
        verifica_situacao(Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString(),
                          Campo(u"SITUACAO_TRIBUTARIA_IPI").AsString(), Campo(u"SITUACAO_TRIBUTARIA_PIS").AsString(),
                          {.valorIpi = !chkLiberadoIPI->Checked()});
    }
    Valor_Unitario();
}

// ------------------------------------------------------------------ release boxes

void TF_Nota_Entrada_Detalhe_Item_Novo::chkLiberadoClick(ui::DBCheckBox* caixa)
{
    if (!Editando()) {
        ConfiguraImpostoEntradaAutomatico();
        return;
    }
    // Only a box the user clicked recalculates; a caller that unticks one
    // from code recalculates itself.
    const bool peloUsuario = ActiveControl() == caixa;
    const QString coluna = caixa->DataField();
    Grava(coluna, caixa->Checked() ? 1 : 0);
    const QString cstIcms = Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString();
    const QString cstIpi = Campo(u"SITUACAO_TRIBUTARIA_IPI").AsString();
    const QString cstPis = Campo(u"SITUACAO_TRIBUTARIA_PIS").AsString();
    auto trava = [](ui::DBEdit* edit) {
        edit->SetReadOnly(true);
        edit->SetColor(ui::ColorFromName("clBtnFace"));
    };
    if (caixa == chkLiberadaBaseICMS) {
        CampoEdit base(*DBEdit43, Campo(u"BASE_CALCULO_ICMS"));
        CaixaDe c(*caixa);
        LiberaEdicaoCampo(base, &c);
        if (peloUsuario) {
            LimpaLiberacoes({chkLiberadoICMS});
            const bool recalcula = !caixa->Checked();
            verifica_situacao(cstIcms, cstIpi, cstPis,
                              {.base = recalcula, .valorIcms = true, .basePisCofins = recalcula,
                               .valorPis = recalcula, .valorCofins = recalcula});
        }
    } else if (caixa == chkLiberadoICMS) {
        if (cstIcms.isEmpty()) {
            caixa->SetChecked(false);
            trava(DBEdit44);
            return;  // a value without its code is never typed
        } else {
            CampoEdit aliquota(*DBEdit4, Campo(u"ICMS")), valor(*DBEdit44, Campo(u"VALOR_ICMS_NFE"));
            CaixaDe c(*caixa);
            ValidaCstIcms(cstIcms, false, aliquota, Q_Categoria->FieldByName(u"NOTA_TRANSFERENCIA_ICMS").AsFloat(),
                          valor, &c, QString::number(Categoria()),
                          Q_Categoria->FieldByName(u"POSSUI_REGIME_ESPECIAL").AsFloat());
            if (peloUsuario && !caixa->Checked())
                verifica_situacao(cstIcms, cstIpi, cstPis, {.valorIcms = true});
        }
    } else if (caixa == chkLiberadoIPI) {
        if (cstIpi.isEmpty()) {
            caixa->SetChecked(false);
            trava(DBEdit48);
            return;
        } else {
            CampoEdit aliquota(*DBEdit5, Campo(u"IPI")), valor(*DBEdit48, Campo(u"VALOR_IPI_NFE"));
            CaixaDe c(*caixa);
            ValidaCstIpi(cstIpi, false, aliquota, valor, &c);
            if (peloUsuario && !caixa->Checked())
                verifica_situacao(cstIcms, cstIpi, cstPis, {.valorIpi = true});
        }
    } else if (caixa == chkLiberadoISS) {
        if (Valor(u"BASE_CALCULO_ISS") <= 0 || Valor(u"ALIQUOTA_ISS") <= 0) {
            caixa->SetChecked(false);
            trava(DBEdit60);
        } else {
            CampoEdit base(*DBEdit58, Campo(u"BASE_CALCULO_ISS")), aliquota(*DBEdit59, Campo(u"ALIQUOTA_ISS")),
                valor(*DBEdit60, Campo(u"VALOR_ISS"));
            CaixaDe c(*caixa);
            LiberaEdicaoCampoComValores(base, aliquota, valor, &c);
            if (peloUsuario && !caixa->Checked())
                verifica_situacao(cstIcms, cstIpi, cstPis, {.valorIss = true});
        }
    } else if (caixa == chkLiberadoPIS || caixa == chkLiberadoCOFINS) {
        if (cstPis.isEmpty()) {
            chkLiberadoPIS->SetChecked(false);
            chkLiberadoCOFINS->SetChecked(false);
            trava(DBEdit56);
            trava(DBEdit57);
            return;
        } else {
            CampoEdit aliqPis(*DBEdit53, Campo(u"ALIQUOTA_PERCENTUAL_PIS")),
                valorPis(*DBEdit56, Campo(u"VALOR_PIS_NFE"));
            CampoEdit aliqCofins(*DBEdit54, Campo(u"ALIQUOTA_PERCENTUAL_COFINS")),
                valorCofins(*DBEdit57, Campo(u"VALOR_COFINS_NFE"));
            CaixaDe cPis(*chkLiberadoPIS), cCofins(*chkLiberadoCOFINS);
            ValidaCstPisCofins(cstPis, false, aliqPis, valorPis, aliqCofins, valorCofins, &cPis, &cCofins);
            if (peloUsuario && !caixa->Checked())
                verifica_situacao(cstIcms, cstIpi, cstPis,
                                  {.valorPis = caixa == chkLiberadoPIS, .valorCofins = caixa == chkLiberadoCOFINS});
        }
    } else if (ui::DBEdit* valor = impostos_->EditDoValorLiberado(caixa)) {
        if (!LiberaValorCalculado(*this, caixa, valor, peloUsuario))
            return;
    }
    // A value the user releases is typed at once.
    for (auto [liberacao, edit] : {std::pair{chkLiberadaBaseICMS, DBEdit43}, {chkLiberadoICMS, DBEdit44},
                                   {chkLiberadoIPI, DBEdit48}, {chkLiberadoISS, DBEdit60}, {chkLiberadoPIS, DBEdit56},
                                   {chkLiberadoCOFINS, DBEdit57}})
        if (liberacao == caixa && peloUsuario && caixa->Checked() && edit->CanFocus())
            edit->SetFocus();
    ConfiguraImpostoEntradaAutomatico();
}

// ------------------------------------------------------------------ recalculation by CST

void TF_Nota_Entrada_Detalhe_Item_Novo::verifica_situacao(const QString& situacaoIcms, const QString& situacaoIpi,
                                                          const QString& situacaoPisCofins, const AtualizaItem& a)
{
    if (!executaVerificaSituacao || CampoNota(u"SITUACAO").AsString() == u"F" || !Editando())
        return;
    ReabreCategoria();
    const bool manual = CategoriaManual() && Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString() == u"090";
    const double aliquotaManual = manual ? aliq_New : 0;
    const ClassesCst classes = LeClassesCst(situacaoIcms, situacaoIpi, situacaoPisCofins);
    V_Diferimento = classes.diferimento;
    V_CodigoTipoReducao = classes.tipoReducao;
    V_TributacaoMonofasica = CstMonofasico(situacaoIcms);

    const bool difal = DifalNaEntrada();
    HabilitaCamposDaSituacao(situacaoIcms, classes, difal, aliquotaManual);
    Decimal despesas, descontoNota;
    if (CampoNota(u"CREDITO_CIAP").AsInteger() == 0)
        RecalculaIcmsDaSituacao(classes, manual, a, despesas, descontoNota);
    impostos_->Difal().AposRecalculo(difal);
    impostos_->Monofasico().CalculaIcmsMonofasico();
    RecalculaImpostosDaClasse(classes, despesas, descontoNota, a);
    MarcaCreditosDaSituacao(classes, situacaoIpi, situacaoPisCofins);
    if (a.valorDesoneracao && Q_Categoria->FieldByName(u"POSSUI_REGIME_ESPECIAL").AsInteger() == 1)
        RecalculaRegimeEspecial();
    // A value put back under computation by its release box is computed
    // even when nothing that feeds it changed.
    impostos_->AposRecalculo(a.valorDesoneracao);
}

bool TF_Nota_Entrada_Detalhe_Item_Novo::DifalNaEntrada() const
{
    // DIFAL applies to an entry from another state.
    const QString tipoNatureza =
        core::BuscaCampo(QStringLiteral("VORNA_MAT.NATUREZA_OPERACAO"), QStringLiteral("TIPO_NATUREZA"),
                         QStringLiteral("CODIGO_NATUREZA_OPERACAO"), {}, Campo(u"CODIGO_NATUREZA_OPERACAO").AsString())
            .toString();
    return (tipoNatureza == u"FE" && !V_TributacaoMonofasica) || cfopCst_->V_CteDifal;
}

void TF_Nota_Entrada_Detalhe_Item_Novo::HabilitaCamposDaSituacao(const QString& situacaoIcms,
                                                                 const ClassesCst& classes, bool difal,
                                                                 double aliquotaManual)
{
    if (!vImpostoEntradaAutomatico) {
        DBEdit45->SetEnabled(false);
        DBEdit37->SetEnabled(difal);
        Edt_AliquotaEstadoOrigem->SetEnabled(difal);
        if (classes.tipoIcms != 1) {
            DBEdit16->SetEnabled(false);
            Grava(u"ICMS", aliquotaManual);
            Grava(u"REDUCAO_ICMS", 0);
        } else {
            DBEdit16->SetEnabled(classes.tipoReducao != 0);
            if (classes.tipoReducao == 0)
                Grava(u"REDUCAO_ICMS", 0);
        }
    }
    // ST with credit use keeps its base and value; without, its rates go.
    if (classes.substituicao != 1)
        for (const char* coluna : {"BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "ALIQUOTA_REDUCAO_ICMS_ST"})
            Grava(QString::fromLatin1(coluna), 0);
    for (ui::DBEdit* e : {DbEdtAliquotaAproveitamentoICMSST, DbEdtAliquotaRedAproveitamentoICMSST})
        if (!vImpostoEntradaAutomatico)
            e->SetEnabled(classes.substituicao == 1);
    impostos_->StFcp().AplicaSubstituicao(classes.substituicao == 1);
    core::HabilitaDiferimento(situacaoIcms, *edtIcmsDiferido, classes.diferimento == 1 ? 1 : 0);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::RecalculaIcmsDaSituacao(const ClassesCst& classes, bool manual,
                                                                const AtualizaItem& a, Decimal& despesas,
                                                                Decimal& descontoNota)
{
    core::TDadosICMSItem dados;
    dados.Aliquota = Valor(u"ICMS");
    dados.Reducao = Valor(u"REDUCAO_ICMS");
    dados.BaseICMS = Valor(u"BASE_CALCULO_ICMS");
    dados.ValorDescontoItem = Valor(u"VALOR_DESCONTO_ITEM");
    // A base fixed by the state's list price per unit.
    dados.ModalidadeBase = Valor(u"MODALIDADE_ICMS");
    if (Valor(u"VALOR_UNITARIO_PAUTA") > 0)
        dados.ValorPauta = Redonda(Numero(u"QUANTIDADE_CONVERSAO") * Numero(u"VALOR_UNITARIO_PAUTA"), 2).ToDouble();
    dados.PercentualDiferimento = Valor(u"ICMS_DIFERIDO");
    dados.ICMSBaseInformada = manual ? 1 : 0;
    dados.NaoConsideraDesconto = cbNaoConsideraDesconto->Checked() ? 1 : 0;
    dados.SequencialItem = Valor(u"SEQUENCIAL_ITEM_ENTRADA");
    dados.SequencialNota = CampoNota(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat();
    dados.CalculaValor = 1;
    dados.AtualizaBase = a.base ? 1 : 0;
    dados.AjustaRateio = 1;
    dados.TipoTributacao = classes.tipoIcms;
    dados.ValorIPIBase = Campo(u"DESTACA_IPI_BASE_CALCULO_ICMS").AsInteger() == 1 ? Valor(u"VALOR_IPI") : 0;
    dados.ValorFrete = Valor(u"VALOR_FRETE");
    dados.DespesasNota = CampoNota(u"DESPESAS_ACESSORIAS").AsFloat();
    dados.TotalNota = CampoNota(u"TOTAL_PRODUTOS").AsFloat() + CampoNota(u"VALOR_SERVICO").AsFloat();
    dados.ValorMercadoria = Valor(u"VALOR_MERCADORIA");
    dados.DescontoNota =
        detalhe_.DescontoNotaHabilitado() && detalhe_.DescontoNota() != 0 ? CampoNota(u"DESCONTOS").AsFloat() : 0;
    const core::TResultadoICMSItem icms = core::CalculaICMSItem(dados);
    if (!V_TributacaoMonofasica) {
        GravaNumero(u"ICMS", icms.Aliquota);
        GravaNumero(u"REDUCAO_ICMS", icms.Reducao);
        // An import or a complement keeps the base it came with, once it has one.
        const bool baseDoDocumento = Q_Categoria->FieldByName(u"IMPORTACAO").AsInteger() == 1 ||
                                     Q_Categoria->FieldByName(u"NOTA_COMPLEMENTO").AsInteger() == 1;
        if (!baseDoDocumento || Campo(u"BASE_CALCULO_ICMS").AsFloat() == 0)
            GravaNumero(u"BASE_CALCULO_ICMS", icms.BaseICMS);
        if (a.valorIcms && icms.ValorICMS)
            GravaNumero(u"VALOR_ICMS_NFE", *icms.ValorICMS);
    }
    GravaNumero(u"DESPESAS_ACESSORIAS", icms.DespesasItem);
    GravaNumero(u"DESCONTO_NOTA", icms.DescontoItem);
    Grava(u"CODIGO_TIPO_TRIBUTACAO", classes.tipoIcms);
    despesas = icms.DespesasItem;
    descontoNota = icms.DescontoItem;
}

void TF_Nota_Entrada_Detalhe_Item_Novo::RecalculaImpostosDaClasse(const ClassesCst& classes, const Decimal& despesas,
                                                                  const Decimal& descontoNota, const AtualizaItem& a)
{
    EntradaImpostos e;
    e.mercadoria = Numero(u"VALOR_MERCADORIA");
    e.despesas = despesas;
    e.desconto = descontoNota;
    e.frete = Numero(u"VALOR_FRETE");
    e.valorIpi = Numero(u"VALOR_IPI");
    e.naoConsideraDesconto = cbNaoConsideraDesconto->Checked();
    e.tipoIpi = classes.tipoIpi;
    e.tipoPisCofins = classes.tipoPisCofins;
    e.notaComplemento = CampoNota(u"CATEGORIA_NOTA_COMPLEMENTO").AsInteger() != 0;
    e.icmsDestacado = Valor(u"VALOR_ICMS_DESTACADO_NFE") > 0;
    e.aliquotaIpi = Numero(u"IPI");
    e.aliquotaPis = Numero(u"ALIQUOTA_PERCENTUAL_PIS");
    e.aliquotaCofins = Numero(u"ALIQUOTA_PERCENTUAL_COFINS");
    e.aliquotaIss = Numero(u"ALIQUOTA_ISS");
    e.baseIpi = Numero(u"BASE_CALCULO_IPI");
    e.basePis = Numero(u"BASE_CALCULO_PIS");
    e.baseCofins = Numero(u"BASE_CALCULO_COFINS");
    e.baseIss = Numero(u"BASE_CALCULO_ISS");
    if (e.icmsDestacado)
        e.basesSemIcms = impostos_->PisCofinsIpi().BasesSemIcms(e.mercadoria, despesas, descontoNota, e.frete);
    const ResultadoImpostos r = CalculaImpostosPorClasse(
        e, {a.baseIpi, a.valorIpi, a.basePisCofins, a.valorPis, a.valorCofins, a.baseIss, a.valorIss});
    for (auto [valor, coluna] : {std::pair{&r.aliquotaIpi, "IPI"}, {&r.baseIpi, "BASE_CALCULO_IPI"},
                                 {&r.valorIpi, "VALOR_IPI_NFE"}, {&r.basePis, "BASE_CALCULO_PIS"},
                                 {&r.baseCofins, "BASE_CALCULO_COFINS"}, {&r.aliquotaPis, "ALIQUOTA_PERCENTUAL_PIS"},
                                 {&r.aliquotaCofins, "ALIQUOTA_PERCENTUAL_COFINS"}, {&r.valorPis, "VALOR_PIS_NFE"},
                                 {&r.valorCofins, "VALOR_COFINS_NFE"}, {&r.baseIss, "BASE_CALCULO_ISS"},
                                 {&r.valorIss, "VALOR_ISS"}})
        if (*valor)
            GravaNumero(QString::fromLatin1(coluna), **valor);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::MarcaCreditosDaSituacao(const ClassesCst& classes, const QString& situacaoIpi,
                                                                const QString& situacaoPisCofins)
{
    // A changed code sets the credit boxes once.
    if (sit_trib_Old != sit_trib_New || sitTribIPIOld != situacaoIpi || sit_trib_pis_cofins_old != situacaoPisCofins) {
        if (!vImpostoEntradaAutomatico) {
            const CreditosPorSituacao c =
                MarcaCreditosPorSituacao(V_Categoria_CreditaICMS, V_Categoria_CreditaIPI, classes.tipoIcms,
                                         classes.substituicao, classes.tipoIpi, classes.tipoPisCofins,
                                         classes.incideCustoMedio);
            for (auto [caixa, marcada] : {std::pair{cbIcms, c.icms}, {CBICMSST, c.icmsSt}, {cbIpi, c.ipi},
                                          {cbPis, c.pis}, {cbCofins, c.cofins}})
                caixa->SetChecked(marcada);  // its click handler writes the column
        }
        sit_trib_Old = sit_trib_New;
        sitTribIPIOld = sitTribIPINew = situacaoIpi;
        sit_trib_pis_cofins_old = sit_trib_pis_cofins_new = situacaoPisCofins;
    }
}

// A special regime exempts part of the ICMS by its rate.
void TF_Nota_Entrada_Detalhe_Item_Novo::RecalculaRegimeEspecial()
{
    if (Valor(u"ALIQUOTA_DESONERACAO") > 0) {
        const IcmsRegimeEspecial r =
            CalculaIcmsRegimeEspecial(Numero(u"BASE_CALCULO_ICMS"), Numero(u"ICMS"), Numero(u"ALIQUOTA_DESONERACAO"));
        GravaNumero(u"VALOR_ICMS_NFE", r.valorIcms);
        GravaNumero(u"VALOR_DESONERACAO", r.valorDesonerado);
    } else if (Valor(u"VALOR_DESONERACAO") > 0) {
        Grava(u"VALOR_DESONERACAO", 0);
    }
}

// ------------------------------------------------------------------ values and unit cost

void TF_Nota_Entrada_Detalhe_Item_Novo::Valor_Total()
{
    if (!Editando())
        return;
    GravaNumero(u"VALOR_TOTAL", Numero(u"VALOR_MERCADORIA") + Numero(u"VALOR_IPI") + Numero(u"VALOR_ICMS_ST"));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Valor_Total_Item()
{
    if (!Editando())
        return;
    const TotalItem total =
        CalculaTotalItem({Numero(u"VALOR_UNITARIO_ITEM"), Numero(u"QUANTIDADE_CONVERSAO"),
                          Numero(u"PERCENTUAL_DESCONTO_ITEM"), Numero(u"VALOR_DESCONTO_ITEM")},
                         [](const Decimal& valor, int casas) { return Redonda(valor, casas); });
    if (total.descontoExcedido) {
        ui::MessageDlg(kDescontoMaiorQueTotal, ui::mtWarning, ui::mbOK);
        Grava(u"VALOR_DESCONTO_ITEM", 0);
        if (DBEdit17->CanFocus())
            DBEdit17->SetFocus();
    }
    if (total.valorMercadoria)
        GravaNumero(u"VALOR_MERCADORIA", *total.valorMercadoria);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Valor_Unitario_Item()
{
    if (!Editando())
        return;
    try {
        const auto preco = CalculaValorUnitarioItem(
            Numero(u"VALOR_MERCADORIA"), {Numero(u"VALOR_UNITARIO_ITEM"), Numero(u"QUANTIDADE_CONVERSAO"),
                                          Numero(u"PERCENTUAL_DESCONTO_ITEM"), Numero(u"VALOR_DESCONTO_ITEM")});
        if (preco)
            GravaNumero(u"VALOR_UNITARIO_ITEM", *preco);
    } catch (const ECalculoItem& e) {
        ui::MessageDlg(QString::fromStdString(e.what()), ui::mtWarning, ui::mbOK);
        if (DBEdit13->Enabled() && DBEdit13->CanFocus())
            DBEdit13->SetFocus();
        Abort();
    }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Valor_Unitario(RegraCusto regra)
{
    if (!Editando())
        return;
    const CustoUnitarioCalculado custo = CalculaCustoUnitarioItem(*MainTable, *nota_.Q_Nota_Entrada, regra);
    Custo_medio_unit_old = custo.anterior;
    Custo_medio_unit_new = custo.novo;
    // A base given by hand stays while the price, the quantity and the cost
    // it came from are as stored.
    if (Custo_medio_unit_new > 0) {
        const auto comoGravado = [this](const char16_t* coluna) {
            const data::Field& campo = Campo(coluna);
            return campo.OldValue().toDouble() == campo.AsFloat();
        };
        Patrimonio->Base_Depreciacao_Bem(comoGravado(u"VALOR_UNITARIO_ITEM") && comoGravado(u"QUANTIDADE_CONVERSAO") &&
                                         Custo_medio_unit_old == Custo_medio_unit_new);
    }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit13Enter()
{
    quantidade_Old = Valor(u"QUANTIDADE_CONVERSAO");
}

void TF_Nota_Entrada_Detalhe_Item_Novo::CalculaQuantidadeEstoque()
{
    if (!vCalculaQtdeEstoque)
        return;
    auto fator = core::ConsultaDataBase(QStringLiteral(
        "SELECT /*PRG #1757*/ vorna_mat.f_fator_conversao_compra(:cod_material,:unidade) FATOR_CONVERSAO FROM Dual"));
    fator->ParamByName(u"cod_material").SetAsInteger(Campo(u"CODIGO_MATERIAL").AsInteger());
    fator->ParamByName(u"unidade").SetAsString(Campo(u"CODIGO_UNIDADE_MEDIDA").AsString());
    const Decimal fatorConversao = data::DecimalOfValue(core::PrimeiroValor(*fator));
    GravaNumero(u"QUANTIDADE_UND", Numero(u"QUANTIDADE_CONVERSAO") * fatorConversao);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit13Exit()
{
    if (!DBEdit13->Enabled() || DBEdit13->ReadOnly() || !Editando())
        return;
    CalculaQuantidadeEstoque();
    Valor_Total_Item();
    Valor_Unitario();
    Valor_Total();
    const double nova = Valor(u"QUANTIDADE_CONVERSAO");
    SaiDeValor(quantidade_Old, nova, VarreduraLiberacoes::A, RecalculoSaida::F);
    // A single asset bought may be added to one the company has.
    Patrimonio->tsAgregado->SetTabVisible(
        nova == 1 && Q_Categoria->FieldByName(u"OPERACAO_CONTROLE_PATRIMONIAL").AsString().left(1) == u"A");
    quantidade_Old = nova;
}

} // namespace ne::entry_invoice
