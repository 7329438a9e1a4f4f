/*
 * Runs the workbench for incoming invoices: one search bar (company, field, operator, text) serves
 * three tabs, the stored invoices, the inbox of XML documents and Multi CTe. The cursor of
 * Q_Empresa is the shared state behind every search and action, so the combo and that cursor have
 * to move together. FormCreate saves the SQL texts as first written; each search goes back to its
 * saved text, splices in the typed condition, binds the parameters and opens the query. Work on a
 * single invoice is left to Nota, which needs AtualizaContextoDaNota to have run before it creates
 * or opens one. Dialogs and steps of other modules are reached through core::Road and may be
 * absent.
 */
#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/nota_entrada_sql.h"
#include "entry_invoice/workbench/impressao_nota.h"
#include "entry_invoice/workbench/importacao_xml_roads.h"
#include "entry_invoice/workbench/multi_cte_roads.h"

#include "core/data_module.h"
#include "core/global_forms.h"
#include "core/module_roads.h"
#include "core/string_utils.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_export.h"
#include "core/u_vorna_screen.h"
#include "edoc/gerenciador_edoc.h"
#include "forms/form_building.h"
#include "forms/pesquisa_multipla.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/data/storedproc.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <QHeaderView>
#include <QPointer>

namespace ne::entry_invoice {

// The current workbench instance. Workbench::Cria at the end of the file hands this pointer to
// CreateForm, and FormDestroy clears it if it still points at the form being destroyed.
TF_Nota_Entrada_Novo* F_Nota_Entrada_Novo = nullptr;

namespace {

// "<Todas>" is a choice of the invoice list only: the other tabs, a new
// invoice and the XML import work for one company.
const QString kEmpresaNaoSelecionada =
    QStringLiteral("Empresa não foi selecionada. Escolha uma empresa: \"<Todas>\" vale apenas para a lista de Notas "
                   "de Entrada.");

// Lists the companies the user has permission for, plus row 0, "<Todas>", which has no CNPJ.
// TO_CHAR leaves a blank for the sign, hence the TRIM: company 7 reads "(07) " and its name. ORDER
// BY 2 sorts by that built text, not by the number.
const QString kSelectEmpresa = QStringLiteral(
    "SELECT E.CODIGO_EMPRESA, '(' || TRIM(TO_CHAR(E.CODIGO_EMPRESA, '09')) || ') ' || E.RAZAO_SOCIAL RAZAO_SOCIAL, "
    "E.CGC CNPJ, CN.ID_CNAE CNAE FROM VORNA_FIS.EMPRESA E LEFT JOIN VORNA_VEN.CNAE CN ON CN.ID_CNAE = E.CNAE "
    "WHERE VORNA.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1 "
    "UNION ALL SELECT 0, '<Todas>', NULL, NULL FROM DUAL ORDER BY 2");

// The inbox joins the supplier whose CNPJ the document's issuer has; of two
// registers of one CNPJ, the active one with the lowest code. Each document
// carries its tick (kept in memory only), its download flags and its last
// manifestation event, from which the rows are coloured. A document an
// invoice already uses is done with: it leaves the inbox, ignored or not.
// An issuer the document does not name is the registered supplier's name,
// else shown as not identified.
const QString kSelectImportaXML = QStringLiteral(
    "SELECT 0 MARCADO, MDE.ID_MDE_CONSULTARETORNO, MDE.CHAVE, MDE.NNF, MDE.SERIE, MDE.CNPJ_EMITENTE, "
    "NVL(MDE.NOME_EMITENTE, NVL(REPLACE(F.RAZAO_SOCIAL, CHR(13), ''), '<NÃO IDENTIFICADO>')) NOME_EMITENTE, "
    "MDE.DATA_EMISSAO, MDE.VALOR_NF, MDE.SITUACAO_NFE, MDE.TIPO_CONSULTA, F.CODIGO_FORNECEDOR, "
    "MDE.NSU, MDE.ORIGEM_XML, MDE.CIENCIAOPERACAO_CONFIRMADA, "
    "CASE WHEN MDE.XML_DOWNLOAD = 'S' THEN 'Sim' ELSE 'Não' END XML, HM.EVENTO, "
    "CASE WHEN HM.EVENTO IS NULL THEN 'Não' WHEN HM.EVENTO IN ('1', 'CO') THEN 'Sim/Confirmado' ELSE 'Sim' END "
    "SITUACAO_MDE, "
    "CASE WHEN HM.EVENTO IN ('1', 'CO') THEN 'Confirmação da Operação' WHEN HM.EVENTO IN ('2', 'CC') "
    "THEN 'Ciência da Operação' WHEN HM.EVENTO IN ('3', 'DO') THEN 'Desconhecimento' WHEN HM.EVENTO IN ('4', 'OR') "
    "THEN 'Operação não Realizada' WHEN HM.EVENTO = 'X' THEN 'Desacordo' WHEN HM.EVENTO = 'CX' "
    "THEN 'Cancelamento Desacordo' END MDE_DESCRICAO "
    "FROM VORNA_FIS.MDE_CONSULTARETORNO MDE LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = "
    "(SELECT MIN(F2.CODIGO_FORNECEDOR) FROM VORNA_MAT.FORNECEDOR F2 WHERE NVL(F2.SITUACAO, 'A') = 'A' "
    "AND ") + core::DocumentoSemMascaraSql(QStringLiteral("F2.CGC")) + QStringLiteral(" = UPPER(MDE.CNPJ_EMITENTE)) "
    "LEFT JOIN VORNA_NFE.HISTORICO_MANIFESTO HM ON HM.ID_HISTORICO_MANIFESTO = "
    "(SELECT MAX(H2.ID_HISTORICO_MANIFESTO) FROM VORNA_NFE.HISTORICO_MANIFESTO H2 WHERE H2.CHAVE_ACESSO = MDE.CHAVE) "
    "WHERE ") + core::DocumentoSemMascaraSql(QStringLiteral("MDE.CNPJ_DESTINATARIO")) + QStringLiteral(" = ") +
    core::DocumentoSemMascaraSql(QStringLiteral(":CNPJ")) + QStringLiteral(" AND NVL(MDE.IGNORADO, 0) = :IGNORADO "
    "AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA NI WHERE NI.CHAVE_ACESSO_NFE = MDE.CHAVE) "
    "/*FILTRO*/ "
    "AND (TRUNC(MDE.DATA_EMISSAO) BETWEEN :DATA_INICIAL AND :DATA_FINAL OR :ELIMINAR_FILTRO_DATA = 1) "
    "ORDER BY MDE.ID_MDE_CONSULTARETORNO DESC");

using forms::FonteDe;
using forms::NovaConsulta;

// Both ends of a period are bound as midnight. The inbox SQL compares them with
// TRUNC(DATA_EMISSAO), so a document issued at 15:30 on the final day is still inside the period.
QDateTime InicioDoDia(const QDate& dia)
{
    return QDateTime(dia, QTime(0, 0));
}

} // namespace

// Builds the whole window but opens no query; reading starts in FormCreate and FormShow.
// CriaConsultas has to come before the search bar and the tabs, because the combo and the grids
// are bound to the data sources it creates.
TF_Nota_Entrada_Novo::TF_Nota_Entrada_Novo(QWidget* owner) : TF_EntryGrid2(owner, QStringLiteral("F_Nota_Entrada_Novo"))
{
    SetCaption(QStringLiteral("Notas Entrada"));
    resize(1280, 660);
    Nota = new NotaEntrada(this);
    Q_Nota_Entrada = Nota->Q_Nota_Entrada;
    // Runs at each opening of the list, so the formats are set again on the fields of that
    // opening. The number mask it uses is the one AtualizaContextoDaNota read last, which is why
    // PreparaListaDeNotas calls that method before the list opens.
    Q_Nota_Entrada->AfterOpen = [this](data::DataSet& dados) { FormataNotas(dados); };
    CriaConsultas();

    btnLocaliza = Botao(QStringLiteral("btnLocaliza"), QStringLiteral("&Localiza"),
                        QStringLiteral("Localizar os registros de Notas Fiscais"));
    btnLocaliza->OnClick = [this] { btnLocalizaClick(); };
    BtneDoc = Botao(QStringLiteral("BtneDoc"), QStringLiteral("e&Doc"), QStringLiteral("Abrir gerenciador eDoc"));
    BtneDoc->OnClick = [this] { BtneDocClick(); };
    b_imprime_nota = Botao(QStringLiteral("b_imprime_nota"), QStringLiteral("Im&prime"),
                           QStringLiteral("Imprimir a nota de entrada"));
    b_imprime_nota->OnClick = [this] { b_imprime_notaClick(); };
    for (ui::Button* botao : {btnLocaliza, BtneDoc, b_imprime_nota}) {
        botao->SetFontBold(true);
        botao->SetFontColor(QColor(0, 0, 128));
    }
    // The bar's order, laid out at every show.
    int tag = 0;
    // The tag is the position in this list: B_Novo gets 0, btnLocaliza 4 and B_Print 10. To move a
    // button, move it here; FormShow then hands the toolbar to OrganizaBotoesToolBar.
    for (ui::Control* controle : std::initializer_list<ui::Control*>{B_Novo, B_Altera, B_Exclui, ToolButton5,
                                                                     btnLocaliza, B_Filtro, BtneDoc, b_imprime_nota,
                                                                     ToolButton6,
                                                                     B_Sair, B_Print})
        controle->SetTag(tag++);
    B_Print->SetVisible(false);
    Imprime1->SetVisible(false);
    B_Novo->OnClick = [this] { B_NovoClick(); };
    // Clicks the button instead of calling the handler, so menu and button keep one path. "Imprime
    // Nota" below does the same, while "Importa XML" has no button here and calls its handler
    // directly.
    eDoc1 = PopupMenu1->AddItem(QStringLiteral("eDoc1"), QStringLiteral("eDoc"), {}, [this] { BtneDoc->Click(); });
    ImportaXML1 = PopupMenu1->AddItem(QStringLiteral("ImportaXML1"), QStringLiteral("Importa XML"), {},
                                      [this] { ImportaXML1Click(); });
    ImprimeNota1 = PopupMenu1->AddItem(QStringLiteral("ImprimeNota1"), QStringLiteral("Imprime Nota"), {},
                                       [this] { b_imprime_nota->Click(); });
    // The list is read by Localiza; F9 is kept free of any other use.
    ExecutaConsulta1 = PopupMenu1->AddItem(QStringLiteral("ExecutaConsulta1"), QStringLiteral("Executa Consulta"),
                                           QStringLiteral("F9"));

    // The bar's handlers touch date boxes, labels and check boxes of all three tabs, and those do
    // not exist until the MontaAba calls below have run. Nothing may change the search text or
    // start a search in between.
    MontaBarraDeBusca();
    pgPrincipal = new ui::PageControl(this, QStringLiteral("pgPrincipal"));
    pgPrincipal->SetAlign(ui::Align::Client);
    tsNotasEntrada = new ui::TabSheet(pgPrincipal, QStringLiteral("tsNotasEntrada"), QStringLiteral("Notas de Entrada"));
    tsImportacaoXML = new ui::TabSheet(pgPrincipal, QStringLiteral("tsImportacaoXML"), QStringLiteral("Importação XML"));
    tsMultiCte = new ui::TabSheet(pgPrincipal, QStringLiteral("tsMultiCte"), QStringLiteral("Multi CTe"));
    // Attached after the three tabs were added, so that adding them cannot start a search.
    pgPrincipal->OnChange = [this] { pgPrincipalChange(); };
    MontaAbaNotas();
    MontaAbaImportacaoXML();
    MontaAbaMultiCTe();
}

// Creates the queries and their data sources without opening them. The invoice list itself is not
// made here: it belongs to Nota and is only aliased in the constructor.
void TF_Nota_Entrada_Novo::CriaConsultas()
{
    Q_Empresa = NovaConsulta(this, QStringLiteral("Q_Empresa"), kSelectEmpresa);
    DS_Empresa = FonteDe(this, Q_Empresa);
    Q_NotaEntradaParametro = NovaConsulta(
        this, QStringLiteral("Q_NotaEntradaParametro"),
        QStringLiteral("SELECT MASCARA_NUMERO_DOCUMENTO, PERMITE_VARIAS_ORDENS_COMPRA, UTILIZA_CONSOLE_DIVERGENCIA "
                       "FROM VORNA_MAT.NOTA_ENTRADA_PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    Q_ConfigVorna = NovaConsulta(this, QStringLiteral("Q_ConfigVorna"),
                                 QStringLiteral("SELECT CODIGO_PAIS_EMPRESA, CALCULO_FATURAMENTO FROM VORNA.CONFIG_VORNA"));
    qryFluxoEntrada = NovaConsulta(
        this, QStringLiteral("qryFluxoEntrada"),
        QStringLiteral("SELECT FLUXO_ENTRADA FROM VORNA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :P_CODIGO_EMPRESA"));
    Q_ImportaXML = NovaConsulta(this, QStringLiteral("Q_ImportaXML"), kSelectImportaXML);
    // The ticks live in the list only; nothing is written back.
    Q_ImportaXML->SetCachedUpdates(true);
    // Only a tick changed at the grid is checked (the bulk ticks run with the controls off).
    Q_ImportaXML->AfterPost = [this](data::DataSet& lista) {
        // A post made while validandoEspecie_ is set skips the check, which keeps the check from
        // being started again from inside itself.
        if (!lista.ControlsDisabled() && !validandoEspecie_)
            ValidaEspecieSelecionada(lista.FieldByName(u"TIPO_CONSULTA").AsString());
    };
    DS_ImportaXML = FonteDe(this, Q_ImportaXML);
    CriaConsultasMultiCTe();
    SP_DESCRICAO_SITUACAO_TELAS = new data::StoredProc(this);
    SP_DESCRICAO_SITUACAO_TELAS->setObjectName(QStringLiteral("SP_DESCRICAO_SITUACAO_TELAS"));
    SP_DESCRICAO_SITUACAO_TELAS->SetDatabaseName(core::AliasBanco());
    SP_DESCRICAO_SITUACAO_TELAS->SetStoredProcName(QStringLiteral("VORNA_NFE.DESCRICAO_SITUACAO_TELAS"));
    // SITUACAO goes both ways: it takes a state's code in and brings its caption back. The code
    // therefore has to be set again before every execution, as AplicaSituacoesDaTela does.
    SP_DESCRICAO_SITUACAO_TELAS->GetParams().CreateParam(data::ftString, QStringLiteral("SITUACAO"),
                                                         data::ptInputOutput);
    SP_DESCRICAO_SITUACAO_TELAS->GetParams().CreateParam(data::ftString, QStringLiteral("COR_LABEL"),
                                                         data::ptOutput);
}

void TF_Nota_Entrada_Novo::MontaBarraDeBusca()
{
    pnEmpresa = new ui::Panel(this, QStringLiteral("pnEmpresa"));
    pnEmpresa->SetAlign(ui::Align::Top);
    pnEmpresa->SetHeight(58);
    lbEmpresa = new ui::Label(pnEmpresa, QStringLiteral("lbEmpresa"), QStringLiteral("Empresa"));
    lbEmpresa->SetBounds(8, 4, 300, 16);
    Combo_Empresa = new ui::DBLookupComboBox(pnEmpresa, QStringLiteral("Combo_Empresa"));
    Combo_Empresa->SetBounds(8, 22, 360, 24);
    Combo_Empresa->SetListSource(DS_Empresa, QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("RAZAO_SOCIAL"));
    // Closing the list selects the company and searches at once. A mere change of value, by arrow
    // key or typed letter, only moves Q_Empresa, so stepping through the companies does not run a
    // query for each one.
    Combo_Empresa->OnCloseUp = [this] { Combo_EmpresaCloseUp(); };
    Combo_Empresa->OnChange = [this] { Combo_EmpresaChange(); };
    lbCampo = new ui::Label(pnEmpresa, QStringLiteral("lbCampo"), QStringLiteral("&Campo"));
    lbCampo->SetBounds(380, 4, 140, 16);
    ComboCampo = new ui::ComboBox(pnEmpresa, QStringLiteral("ComboCampo"));
    // The position of an item is its meaning: ItemIndex is compared with the CampoPesquisa values
    // and passed on to MontaCondicaoPesquisa. The texts must stay in the order of that
    // enumeration; the operators below are also passed on by index.
    ComboCampo->SetItems(CamposPesquisa());
    ComboCampo->SetBounds(380, 22, 140, 24);
    ComboCampo->OnCloseUp = [this] { ComboCampoCloseUp(); };
    lbCampo->SetFocusControl(ComboCampo);
    lbOperador = new ui::Label(pnEmpresa, QStringLiteral("lbOperador"), QStringLiteral("&Operador"));
    lbOperador->SetBounds(528, 4, 90, 16);
    ComboOperador = new ui::ComboBox(pnEmpresa, QStringLiteral("ComboOperador"));
    ComboOperador->SetItems(OperadoresPesquisa());
    ComboOperador->SetText(QStringLiteral("="));
    ComboOperador->SetBounds(528, 22, 90, 24);
    ComboOperador->OnCloseUp = [this] { Word_Search->SetFocus(); };
    lbOperador->SetFocusControl(ComboOperador);
    lbConteudo = new ui::Label(pnEmpresa, QStringLiteral("lbConteudo"), QStringLiteral("Con&teúdo"));
    lbConteudo->SetBounds(626, 4, 200, 16);
    Word_Search = new ui::Edit(pnEmpresa, QStringLiteral("Word_Search"));
    Word_Search->SetCharCase(ui::CharCase::Upper);
    Word_Search->SetBounds(626, 22, 360, 24);
    Word_Search->OnChange = [this] { Word_SearchChange(); };
    Word_Search->OnExit = [this] { Word_SearchExit(); };
    Word_Search->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        // Enter searches as the Localiza button does, and only while that button is enabled.
        // Setting the key to 0 marks it as used, so that nothing else reacts to the same key
        // press.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && btnLocaliza->Enabled()) {
            key = 0;
            btnLocalizaClick();
        }
    };
    lbConteudo->SetFocusControl(Word_Search);
    btnPesquisaEmitente = new ui::Button(pnEmpresa, QStringLiteral("btnPesquisaEmitente"), QStringLiteral("..."),
                                         QStringLiteral("Pesquisar Emitente"));
    // Lies inside the full width of the search box, which runs from 626 to 986. It can be shown
    // only after the box is narrowed to 124, ending at 750; ComboCampoCloseUp does both together
    // and FormShow undoes both.
    btnPesquisaEmitente->SetBounds(756, 22, 28, 24);
    btnPesquisaEmitente->OnClick = [this] { btnPesquisaEmitenteClick(); };
    lbEmitente = new ui::Label(pnEmpresa, QStringLiteral("lbEmitente"));
    lbEmitente->SetBounds(790, 26, 340, 16);
    lbEmitente->SetFontBold(true);

    PopupMenu2 = new ui::PopupMenu(this, QStringLiteral("PopupMenu2"));
    Sair2 = PopupMenu2->AddItem(QStringLiteral("Sair2"), QStringLiteral("&Sair"), QStringLiteral("Esc"),
                                [this] { B_Sair->Click(); });
    // F3 is held by the menu so it reaches no other use while the search bar has the focus.
    Localizar1 = PopupMenu2->AddItem(QStringLiteral("Localizar1"), QStringLiteral("Localizar"), QStringLiteral("F3"));
    pnEmpresa->SetPopupMenu(PopupMenu2);
}

// The filter takes the top and the footer the bottom before the grid is added, and the grid,
// aligned to the client area, fills what is left.
void TF_Nota_Entrada_Novo::MontaAbaNotas()
{
    MontaFiltroNotas();
    MontaRodapeNotas();
    MontaGradeNotas();
}

void TF_Nota_Entrada_Novo::MontaFiltroNotas()
{
    pnFiltroNotas = new ui::Panel(tsNotasEntrada, QStringLiteral("pnFiltroNotas"));
    pnFiltroNotas->SetAlign(ui::Align::Top);
    pnFiltroNotas->SetHeight(62);
    lbPeriodoEntrada = new ui::Label(pnFiltroNotas, QStringLiteral("lbPeriodoEntrada"), QStringLiteral("Período Entrada"));
    lbPeriodoEntrada->SetBounds(8, 6, 200, 16);
    DataInicialEd = new ui::DateEdit(pnFiltroNotas, QStringLiteral("DataInicialEd"));
    DataInicialEd->SetBounds(8, 24, 110, 24);
    DataFinalEd = new ui::DateEdit(pnFiltroNotas, QStringLiteral("DataFinalEd"));
    DataFinalEd->SetBounds(124, 24, 110, 24);
    gbSituacao = new ui::GroupBox(pnFiltroNotas, QStringLiteral("gbSituacao"), QStringLiteral("Situação"));
    gbSituacao->SetBounds(246, 2, 1010, 54);
    // The captions are read as UTF-8 because some have accents; the object names are plain ASCII.
    // Caption, colour and tick given here are provisional, since FormShow sets all three again at
    // every show.
    const auto caixa = [this](const char* nome, const char* caption, bool marcada) {
        auto* c = new ui::CheckBox(gbSituacao, QString::fromLatin1(nome), QString::fromUtf8(caption));
        c->SetChecked(marcada);
        return c;
    };
    CkbAbertas = caixa("CkbAbertas", "* Abertas", true);
    CkbAdvertencia = caixa("CkbAdvertencia", "* Advertências", true);
    CkbDivergentes = caixa("CkbDivergentes", "* Divergentes", true);
    CkbCanceladas = caixa("CkbCanceladas", "* Canceladas", false);
    CkbDenegadas = caixa("CkbDenegadas", "* Denegadas", false);
    CkbFechadas = caixa("CkbFechadas", "* Fechadas", false);
    ChkAgAnalise = caixa("ChkAgAnalise", "* Ag. Análise", true);
    ChkAnalisado = caixa("ChkAnalisado", "* Analisado", true);
    // One row ties together a box, the query parameter it feeds, the code sent to the naming
    // procedure and the value of SITUACAO in the invoice. The last two differ: for the divergent
    // box the procedure gets "I" while the invoice holds "D", and "D" sent to the procedure means
    // the open box. Mixing up the two columns would give boxes and rows the wrong colour.
    caixas_ = {{{CkbAbertas, "ABERTA", "D", "A"},
                {CkbAdvertencia, "ADVERTENCIA", "V", "V"},
                {CkbDivergentes, "DIVERGENTE", "I", "D"},
                {CkbCanceladas, "CANCELADA", "C", "C"},
                {CkbDenegadas, "DENEGADA", "R", "R"},
                {CkbFechadas, "FECHADA", "F", "F"},
                {ChkAgAnalise, "AG_ANALISE", "O", "O"},
                {ChkAnalisado, "ANALISADO", "L", "L"}}};
    // The boxes have no position until this call lays them out. FormCreate calls it again once it
    // has read the company's setting.
    MostraCaixasDeAnalise(true);
}

void TF_Nota_Entrada_Novo::MontaRodapeNotas()
{
    auto* pnRodape = new ui::Panel(tsNotasEntrada, QStringLiteral("pnRodapeNotas"));
    pnRodape->SetAlign(ui::Align::Bottom);
    pnRodape->SetHeight(34);
    btn_ExportaExcelNotaEntrada = new ui::Button(pnRodape, QStringLiteral("btn_ExportaExcelNotaEntrada"),
                                                 QStringLiteral("Excel"), QStringLiteral("Exportar para Excel"));
    btn_ExportaExcelNotaEntrada->SetBounds(6, 4, 90, 26);
    btn_ExportaExcelNotaEntrada->OnClick = [this] {
        if (Q_Nota_Entrada->Active() && !Q_Nota_Entrada->IsEmpty())
            core::ExportaGridExcel(*grd_NotasEntrada);
        else
            ui::MessageDlg(QStringLiteral("Não há notas na lista para exportar."), ui::mtInformation, ui::mbOK);
    };
}

void TF_Nota_Entrada_Novo::MontaGradeNotas()
{
    grd_NotasEntrada = new ui::DBGrid(tsNotasEntrada, QStringLiteral("grd_NotasEntrada"), Nota->DS_Nota_Entrada);
    grd_NotasEntrada->SetAlign(ui::Align::Client);
    grd_NotasEntrada->SetReadOnly(true);
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    // Each column at least as wide as its caption in bold, as the list's
    // print (Ctrl+P) lays the captions out at the columns' widths.
    static const Coluna colunas[] = {
        {"CODIGO_EMPRESA", "Emp.", 40},          {"CODIGO_MODELO_DOCUMENTO", "Mod.", 40},
        {"ESPECIE", "Esp.", 45},                 {"SERIE", "Série", 40},
        {"NOTA_ENTRADA", "Documento", 80},       {"DESC_SITUACAO", "Situação", 110},
        {"DESC_FORMA_EMISSAO", "Modo", 80},      {"SEQUENCIAL_CATEGORIA_ENTRADA", "Categoria", 65},
        {"CODIGO_CLIENTE_FORNECEDOR", "Remetente", 80}, {"NOME_CLIENTE_FORNECEDOR", "Razão Social", 230},
        {"DATA_EMISSAO", "Emissão", 80},         {"DATA_ENTRADA", "Entrada", 80},
        {"VALOR_TOTAL", "Valor Total", 95},      {"CHAVE_ACESSO_NFE", "Chave de Acesso", 300},
        {"CRIACAO", "Criação", 130},             {"IMPORTADA_D", "Importada", 65},
        {"ULTIMO_EVENTO", "MDe", 150},           {"MultiCte", "Multi Cte", 60},
        {"SITUACAO", "", 0},                     {"SEQUENCIAL_NOTA_ENTRADA", "", 0},
        {"MDE", "", 0},
    };
    // Names and captions are converted differently on purpose: the field names are ASCII, while
    // captions such as "Série" and "Emissão" are UTF-8.
    for (const Coluna& c : colunas) {
        ui::GridColumn& coluna = grd_NotasEntrada->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo),
                                                             c.largura);
        // Width 0 marks a hidden column. SITUACAO still has to be in the grid, because the drawing
        // handler below reads each row's state from it through CellValue.
        coluna.SetVisible(c.largura > 0);
    }
    grd_NotasEntrada->Column(QStringLiteral("DATA_EMISSAO"))->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    grd_NotasEntrada->Column(QStringLiteral("DATA_ENTRADA"))->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    grd_NotasEntrada->OnTitleClick = [this](ui::GridColumn& coluna) { OnCliqueTitulo(coluna); };
    grd_NotasEntrada->OnDblClick = [this] { B_Altera->Click(); };
    // Invoices that came from a document SEFAZ delivered, or whose receipt was
    // manifested, have a manifestation history to open.
    grd_NotasEntrada->Column(QStringLiteral("ULTIMO_EVENTO"))
        ->SetEllipsisButton(
            [this](int row) {
                // The button depends on whole texts, "Sim" in one field or "Sim/Confirmado" in the
                // other. If the query's wording changes, this test has to change with it.
                return grd_NotasEntrada->Data().RecordValue(row, QStringLiteral("IMPORTADA_D")).toString() == u"Sim" ||
                       grd_NotasEntrada->Data().RecordValue(row, QStringLiteral("MDE")).toString() == u"Sim/Confirmado";
            },
            QStringLiteral("Histórico de Manifesto"));
    grd_NotasEntrada->OnCellButtonClick = [this](ui::GridColumn& coluna) {
        if (coluna.FieldName() == u"ULTIMO_EVENTO")
            cxEditRepository1ButtonItem1PropertiesButtonClick(true);
    };
    // Each row in the colour of its state's box; the user's row white on navy.
    grd_NotasEntrada->OnDrawColumnCell = [this](int row, const ui::GridColumn&, bool selected,
                                                ui::GridCellStyle& style) {
        // The three steps go from weakest to strongest: black for a state no box stands for, then
        // the colour of the matching box, then white on navy for the selected row. A row in state
        // "D" takes the colour of CkbDivergentes. The colour is read from the box at drawing time,
        // so rows follow whatever AplicaSituacoesDaTela last set.
        style.text = Qt::black;
        const QString situacao = grd_NotasEntrada->CellValue(row, QStringLiteral("SITUACAO")).toString();
        for (const CaixaSituacao& c : caixas_)
            if (situacao == QLatin1String(c.situacao))
                style.text = c.caixa->palette().color(QPalette::WindowText);
        if (selected) {
            style.text = Qt::white;
            style.background = QColor(0, 0, 128);
        }
    };
    Grid = grd_NotasEntrada;
}

// Top, bottom and right panels are created before the grid, which takes the space between them.
// MontaAcoesImportacaoXML comes last because it is handed the three finished panels.
void TF_Nota_Entrada_Novo::MontaAbaImportacaoXML()
{
    auto* pnFiltro = new ui::Panel(tsImportacaoXML, QStringLiteral("pnFiltroImportacaoXML"));
    pnFiltro->SetAlign(ui::Align::Top);
    pnFiltro->SetHeight(56);
    lbPeriodoEmissao = new ui::Label(pnFiltro, QStringLiteral("lbPeriodoEmissao"), QStringLiteral("Período Emissão"));
    lbPeriodoEmissao->SetBounds(8, 6, 200, 16);
    cxDataInicial = new ui::DateEdit(pnFiltro, QStringLiteral("cxDataInicial"));
    cxDataInicial->SetBounds(8, 24, 110, 24);
    cxDataFinal = new ui::DateEdit(pnFiltro, QStringLiteral("cxDataFinal"));
    cxDataFinal->SetBounds(124, 24, 110, 24);
    auto* pnRodape = new ui::Panel(tsImportacaoXML, QStringLiteral("pnRodapeImportacaoXML"));
    pnRodape->SetAlign(ui::Align::Bottom);
    pnRodape->SetHeight(34);
    btnExportaExcel = new ui::Button(pnRodape, QStringLiteral("btnExportaExcel"), QStringLiteral("Excel"),
                                     QStringLiteral("Exportar para Excel"));
    btnExportaExcel->SetBounds(6, 4, 90, 26);
    btnExportaExcel->OnClick = [this] {
        if (Q_ImportaXML->Active() && !Q_ImportaXML->IsEmpty())
            core::ExportaGridExcel(*grd_ImportacaoXml);
        else
            EscreveResultado(QStringLiteral("Não há documentos na lista para exportar."), CorResultado::Vermelho);
    };
    auto* pnAcoes = new ui::Panel(tsImportacaoXML, QStringLiteral("pnAcoesImportacaoXML"));
    pnAcoes->SetAlign(ui::Align::Right);
    pnAcoes->SetWidth(210);
    grd_ImportacaoXml = new ui::DBGrid(tsImportacaoXML, QStringLiteral("grd_ImportacaoXml"), DS_ImportaXML);
    grd_ImportacaoXml->SetAlign(ui::Align::Client);
    // The box writes 1 for ticked and 0 for unticked. The query selects a constant 0 for MARCADO,
    // so every reload of the inbox starts with no row ticked.
    grd_ImportacaoXml->AddColumn(QStringLiteral("MARCADO"), QStringLiteral(" "), 24).SetCheckBox(1, 0);
    grd_ImportacaoXml->AddColumn(QStringLiteral("NNF"), QStringLiteral("Documento"), 80);
    grd_ImportacaoXml->AddColumn(QStringLiteral("SERIE"), QStringLiteral("Série"), 45);
    grd_ImportacaoXml->AddColumn(QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão"), 80)
        .SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    grd_ImportacaoXml->AddColumn(QStringLiteral("CNPJ_EMITENTE"), QStringLiteral("CNPJ Emitente"), 120);
    grd_ImportacaoXml->AddColumn(QStringLiteral("NOME_EMITENTE"), QStringLiteral("Emitente"), 230);
    grd_ImportacaoXml->AddColumn(QStringLiteral("VALOR_NF"), QStringLiteral("Valor"), 90)
        .SetDisplayFormat(QStringLiteral("###,###,##0.00"));
    grd_ImportacaoXml->AddColumn(QStringLiteral("SITUACAO_NFE"), QStringLiteral("Situação"), 90);
    grd_ImportacaoXml->AddColumn(QStringLiteral("CHAVE"), QStringLiteral("Chave de Acesso"), 300);
    grd_ImportacaoXml->AddColumn(QStringLiteral("TIPO_CONSULTA"), QStringLiteral("Esp."), 45);
    grd_ImportacaoXml->AddColumn(QStringLiteral("MDE_DESCRICAO"), QStringLiteral("MDe"), 150)
        .SetCellHint(QStringLiteral("Clique aqui para visualizar os Detalhes da Manifestação"));
    grd_ImportacaoXml->AddColumn(QStringLiteral("XML"), QStringLiteral("XML"), 45);
    MontaAcoesImportacaoXML(pnFiltro, pnAcoes, pnRodape);
}

// ------------------------------------------------------------ creation and show

void TF_Nota_Entrada_Novo::FormCreate()
{
    TF_EntryGrid2::FormCreate();
    // This flag decides whether the form works at all: when it is false, FormShow does nothing and
    // FormDestroy skips the steps that would undo a show. It is set first and withdrawn below if
    // the system setting is off.
    vAtivaCadNotaEntrada = true;
    // The dialog lives as long as the workbench; without the import it is
    // missing and "Importa XML" says so when it is chosen.
    if (core::Road<IDialogoDadosXml>::Available())
        F_Dados_XML_Novo = core::Road<IDialogoDadosXml>::Get().Cria(this, AberturaDaNotaImportada());
    // A setting that is missing or is not a number converts to 0 and counts as switched off.
    if (core::LeConfiguracao(QStringLiteral("ATIVA_NOTA_ENTRADA_UNIFICADA")).toInt() == 0) {
        vAtivaCadNotaEntrada = false;
        ui::MessageDlg(QStringLiteral("É necessário configurar o sistema para ativar a utilização da tela! Ative o "
                                      "parâmetro \"Ativa Nota de Entrada Unificada\" nas Configurações do Sistema!\" "),
                       ui::mtError, ui::mbOK);
        // The close is only posted, so creation runs on to its end and a show may still arrive;
        // the test at the start of FormShow covers that case.
        PostClose();
    } else {
        // The saved texts must be taken before the first search. A search replaces the filter
        // marker with its condition, so a text saved later would have no marker left for the next
        // condition to go into.
        SQLOriginalNotaEntrada = Q_Nota_Entrada->SQL().Text();
        SQLOriginalImportaXML = Q_ImportaXML->SQL().Text();
        SQLOriginalMultiCTE = Q_MultiCTE->SQL().Text();
        MainTable = Q_Nota_Entrada;
        // The detail part is optional: if no module registered a factory, Nota simply gets none
        // from here.
        if (core::Road<IFabricaDetalheNota>::Available())
            Nota->SetDetalhe(core::Road<IFabricaDetalheNota>::Get().Cria(this, *Nota));
    }
    // Opened here just to choose the company whose settings are read, then closed again at the end
    // of the method. FormShow opens the list afresh and puts it on the current company.
    if (!Q_Empresa->Active())
        Q_Empresa->Open();
    AbreParametrosEmpresa();
    MostraCaixasDeAnalise(Q_NotaEntradaParametro->FieldByName(u"UTILIZA_CONSOLE_DIVERGENCIA").AsInteger() == 1);
    Q_NotaEntradaParametro->Close();
    Q_Empresa->Close();
}

void TF_Nota_Entrada_Novo::MostraCaixasDeAnalise(bool mostra)
{
    // The closed box comes after the analysis boxes, or takes the first one's place.
    ChkAgAnalise->SetVisible(mostra);
    // Hiding a box does not change its tick. RecarregaNotas goes through all of caixas_, so a
    // hidden analysis box still sends the value it holds.
    ChkAnalisado->SetVisible(mostra);
    int esquerda = 8;
    for (ui::CheckBox* c : {CkbAbertas, CkbAdvertencia, CkbDivergentes, CkbCanceladas, CkbDenegadas, ChkAgAnalise,
                            ChkAnalisado, CkbFechadas}) {
        // This layout also runs before the window is on screen, so the test relies on Visible()
        // giving the box's own setting, not whether it can be seen at the moment.
        if (!c->Visible())
            continue;
        // Each box is 122 wide with a gap of 2. With the analysis boxes shown, the closed box is
        // eighth and starts at 8 + 7 * 124 = 876, ending at 998 inside the group's 1010. Without
        // them it is sixth and starts at 628.
        c->SetBounds(esquerda, 22, 122, 22);
        esquerda += 124;
    }
}

// Reads the cursor of Q_Empresa, not the combo. The result 0 stands for "<Todas>" but also for a
// query that is closed or empty, so callers treat all of these as no single company chosen.
double TF_Nota_Entrada_Novo::EmpresaSelecionada() const
{
    return Q_Empresa->Active() && !Q_Empresa->IsEmpty() ? Q_Empresa->FieldByName(u"CODIGO_EMPRESA").AsFloat() : 0;
}

double TF_Nota_Entrada_Novo::EmpresaDosParametros() const
{
    const double empresa = EmpresaSelecionada();
    return empresa > 0 ? empresa : core::EmpresaAtual();
}

// Leaves the query open on the company's row. The caller reads the fields it needs and closes it;
// the Close at the start makes the newly bound company take effect even if it was left open.
void TF_Nota_Entrada_Novo::AbreParametrosEmpresa()
{
    Q_NotaEntradaParametro->Close();
    Q_NotaEntradaParametro->ParamByName(u"CODIGO_EMPRESA").SetAsFloat(EmpresaDosParametros());
    Q_NotaEntradaParametro->Open();
}

void TF_Nota_Entrada_Novo::DefinePeriodoPadrao()
{
    // Today comes from the server, so a workstation with a wrong clock still gets the right
    // period.
    const QDate hoje = core::DataHoraServidor().date();
    // The invoice list starts 60 days back, both ends included: on 1 March of a year without a
    // leap day it begins on 31 December. The other two tabs start with today alone.
    DataInicialEd->SetDate(hoje.addDays(-60));
    DataFinalEd->SetDate(hoje);
    cxDataInicial->SetDate(hoje);
    cxDataFinal->SetDate(hoje);
    cxDataInicialMultiCTE->SetDate(hoje);
    cxDataFinalMultiCTE->SetDate(hoje);
}

void TF_Nota_Entrada_Novo::AplicaSituacoesDaTela()
{
    for (const CaixaSituacao& c : caixas_) {
        // Bound again for every box, because the previous execution left a caption in this same
        // parameter.
        SP_DESCRICAO_SITUACAO_TELAS->ParamByName(u"SITUACAO").SetAsString(QString::fromLatin1(c.codigoTela));
        SP_DESCRICAO_SITUACAO_TELAS->ExecProc();
        c.caixa->SetCaption(SP_DESCRICAO_SITUACAO_TELAS->ParamByName(u"SITUACAO").AsString());
        const QColor cor = ui::ColorFromName(SP_DESCRICAO_SITUACAO_TELAS->ParamByName(u"COR_LABEL").AsString());
        // A colour name that cannot be resolved falls back to black, so the box and the rows of
        // its state stay readable.
        c.caixa->SetFontColor(cor.isValid() ? cor : QColor(Qt::black));
    }
}

void TF_Nota_Entrada_Novo::FormShow()
{
    // Lets the next search of the inbox clear the result text; RecarregaDocumentos looks at this
    // flag.
    vLimpaMemo = true;
    if (!vAtivaCadNotaEntrada)
        return;
    vAtivaModoDesenvolvedor = false;
    core::OrganizaBotoesToolBar(ToolBar1);
    pgPrincipal->SetActivePage(tsNotasEntrada);
    // The search field is put back to the document number below, so the issuer's button and label
    // go and the box regains its full width. ComboCampoCloseUp does the same when the user picks
    // the field by hand.
    lbEmitente->SetVisible(false);
    btnPesquisaEmitente->SetVisible(false);
    Word_Search->SetWidth(360);
    DefinePeriodoPadrao();
    ComboCampo->SetItemIndex(int(CampoPesquisa::Documento));

    // Closed and opened so that each show reads the configuration anew. It then stays open, as
    // AtualizaContextoDaNota takes the country code from it.
    Q_ConfigVorna->Close();
    Q_ConfigVorna->Open();
    vCalculoFaturamento = Q_ConfigVorna->FieldByName(u"CALCULO_FATURAMENTO").AsString();
    Nota->CalculoFaturamento = vCalculoFaturamento;
    AplicaSituacoesDaTela();

    Q_Empresa->Close();
    Q_Empresa->Open();
    Combo_Empresa->ReloadList();
    // The combo and the query are positioned separately. The combo is what the user sees, but
    // EmpresaSelecionada reads the query's cursor, so both have to land on the same company before
    // the list is prepared.
    Combo_Empresa->SetKeyValue(core::EmpresaAtual());
    Q_Empresa->Locate(QStringLiteral("CODIGO_EMPRESA"), double(core::EmpresaAtual()));
    data::Query& q = *Q_Nota_Entrada;
    q.Close();
    q.SQL().SetText(SQLOriginalNotaEntrada);
    q.ParamByName(u"CODIGO_EMPRESA").SetAsFloat(EmpresaSelecionada());
    // Every show lists the invoices still to be worked on: open, divergent,
    // with warnings, awaiting or past analysis; the boxes say so too.
    for (const CaixaSituacao& c : caixas_) {
        const QLatin1String parametro(c.parametro);
        const bool padrao = parametro != QLatin1String("FECHADA") && parametro != QLatin1String("CANCELADA") &&
                            parametro != QLatin1String("DENEGADA");
        c.caixa->SetChecked(padrao);
        q.ParamByName(QString(parametro)).SetAsString(padrao ? QStringLiteral("S") : QStringLiteral("N"));
    }
    // CHAVE is the internal number of one invoice, not its access key; 0 means that no single
    // invoice was asked for. PreparaListaDeNotas reads it, so it must be bound before that call.
    q.ParamByName(u"CHAVE").SetAsFloat(0);
    q.ParamByName(u"ELIMINAR_FILTRO_DATA").SetAsInteger(0);
    const auto [inicio, fim] = Periodo(DataInicialEd, DataFinalEd);
    q.ParamByName(u"DATA_INICIAL").SetAsDateTime(inicio);
    q.ParamByName(u"DATA_FINAL").SetAsDateTime(fim);
    PreparaListaDeNotas();
    // SQL text, parameters and context have to be complete before this call. No Open follows in
    // this method, yet the lines after it already read the list.
    TF_EntryGrid2::FormShow();
    AjustaColunas(grd_NotasEntrada);
    SetNotaSuprimento(1);

    qryFluxoEntrada->Close();
    Nota->vFluxoEntrada.clear();
    // The flow is that of the company of the invoice the list stands on, which under "<Todas>" may
    // be any of them. With an empty list it stays blank.
    if (!q.IsEmpty()) {
        qryFluxoEntrada->ParamByName(u"P_CODIGO_EMPRESA").SetAsFloat(q.FieldByName(u"CODIGO_EMPRESA").AsFloat());
        qryFluxoEntrada->Open();
        Nota->vFluxoEntrada = qryFluxoEntrada->FieldByName(u"FLUXO_ENTRADA").AsString();
    }
    v_AprovacaoTituloPagar = false;
    Nota->AprovacaoTituloPagar = v_AprovacaoTituloPagar;
    const std::vector<QVariant> vendas = PrimeiraLinha(
        QStringLiteral("SELECT UTILIZA_NFE, IDENTIFICACAO_AMBIENTE_NFE, TIPO_EMISSOR, "
                       "NVL(ATIVAR_INTEGRACAO_MULTI_CTE, 0) FROM VORNA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA"),
        {{"EMPRESA", double(core::EmpresaAtual())}});
    // No row for the company means an empty vector, which must be tested before each index. The
    // values then count as 0 and the Multi CTe tab stays hidden.
    Nota->utiliza_nfe = vendas.empty() ? 0 : vendas[0].toInt();
    Nota->tipo_ambiente = vendas.empty() ? 0 : vendas[1].toInt();
    tipo_emissor = vendas.empty() ? 0 : vendas[2].toInt();
    tsMultiCte->SetTabVisible(!vendas.empty() && vendas[3].toInt() == 1);
}

// Copies to Nota what it needs to know about the company, and has to run again whenever that
// company may have changed: before the list opens, before Novo and before Altera. Under "<Todas>"
// Nota gets company 0 and an empty CNPJ, while the settings still come from the current company
// through EmpresaDosParametros.
void TF_Nota_Entrada_Novo::AtualizaContextoDaNota()
{
    Nota->EmpresaLista = EmpresaSelecionada();
    Nota->CnpjEmpresaLista = Q_Empresa->Active() && !Q_Empresa->IsEmpty()
                                 ? Q_Empresa->FieldByName(u"CNPJ").AsString()
                                 : QString();
    AbreParametrosEmpresa();
    Nota->UtilizaConsoleDivergencia =
        int(Q_NotaEntradaParametro->FieldByName(u"UTILIZA_CONSOLE_DIVERGENCIA").AsInteger());
    // Kept in a member because the query is closed right after, while FormataNotas needs the mask
    // later, when the list has opened.
    mascaraNumeroDocumento_ = Q_NotaEntradaParametro->FieldByName(u"MASCARA_NUMERO_DOCUMENTO").AsString();
    Q_NotaEntradaParametro->Close();
    if (!Q_ConfigVorna->Active())
        Q_ConfigVorna->Open();
    // FormataNotas compares this code to decide whether the number mask applies, so it has to be
    // known before the list opens.
    Nota->CodigoPaisEmpresa = int(Q_ConfigVorna->FieldByName(u"CODIGO_PAIS_EMPRESA").AsInteger());
}

void TF_Nota_Entrada_Novo::FormataNotas(data::DataSet& dados)
{
    // Paraguayan invoice numbers follow the company's mask.
    if (Nota->CodigoPaisEmpresa == 5860) {
        dados.FieldByName(u"NOTA_ENTRADA").SetDisplayFormat(mascaraNumeroDocumento_);
        dados.FieldByName(u"NOTA_ENTRADA").SetEditMask(mascaraNumeroDocumento_);
    }
    for (const char16_t* campo : {u"TOTAL_PRODUTOS", u"DESCONTOS", u"FRETE", u"DESPESAS_ACESSORIAS", u"VALOR_TOTAL",
                                  u"VALOR_IPI", u"VALOR_SERVICO", u"VALOR_TITULO", u"VALOR_FCP_ST", u"VALOR_TOTAL_IBS",
                                  u"VALOR_TOTAL_CBS"})
        dados.FieldByName(campo).SetDisplayFormat(QStringLiteral("###,###,##0.00"));
    for (const char16_t* campo : {u"SUBSTITUICAO_ICMS", u"PESO_BRUTO", u"PESO_LIQUIDO", u"QUANTIDADE_VOLUMES"})
        dados.FieldByName(campo).SetDisplayFormat(QStringLiteral(",0.00"));
    // Invoices typed long ago store the species in capitals ("NFE"); the
    // list shows them all as imports and new invoices write them ("NFe").
    dados.FieldByName(u"ESPECIE").OnGetText = [](data::Field&, QString& texto, bool exibicao) {
        // Only the text for display is changed; a text asked for editing stays as stored. A stored
        // "NFE" is shown as "NFe", and any other species passes through untouched.
        if (!exibicao)
            return;
        for (const QString& grafia : {QStringLiteral("NFe"), QStringLiteral("CTe")})
            if (texto.compare(grafia, Qt::CaseInsensitive) == 0)
                texto = grafia;
    };
    // Typed separators of the access key are not stored.
    dados.FieldByName(u"CHAVE_ACESSO_NFE")
        .SetEditMask(QStringLiteral("99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_"));
}

void TF_Nota_Entrada_Novo::SetNotaSuprimento(int valor)
{
    // The block commits, and a commit in Oracle covers the whole transaction of the session, so
    // this must not be called in the middle of work that may still be rolled back. FormShow sets 1
    // and FormDestroy sets 0.
    Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA.SET_NOTA_SUPRIMENTO(:VALOR); COMMIT; END;"),
            {{"VALOR", double(valor)}});
}

void TF_Nota_Entrada_Novo::FormDestroy()
{
    // Compared first, so that destroying an older instance does not wipe the pointer to a newer
    // one.
    if (F_Nota_Entrada_Novo == this)
        F_Nota_Entrada_Novo = nullptr;
    // The dialog was created with this form as its owner, so it is released here while the form
    // still exists.
    F_Dados_XML_Novo.reset();
    // A form that was never activated did not get past the start of FormShow, so the value 1 was
    // not set and there is nothing to set back.
    if (!vAtivaCadNotaEntrada)
        return;
    TF_EntryGrid2::FormDestroy();
    SetNotaSuprimento(0);
}

// Closing the queries also drops the ticks of the inbox, which exist in memory only. The inbox and
// Multi CTe are read again when their tab is next opened.
void TF_Nota_Entrada_Novo::FormClose(ui::CloseAction&)
{
    for (data::Query* query : {Q_ConfigVorna, Q_Empresa, qryFluxoEntrada, Q_ImportaXML, Q_MultiCTE, Q_Nota_Entrada,
                               Q_NotaEntradaParametro})
        query->Close();
}

// ------------------------------------------------------------ Localiza

std::pair<QDateTime, QDateTime> TF_Nota_Entrada_Novo::Periodo(ui::DateEdit* inicial, ui::DateEdit* final) const
{
    // A date typed and not yet left counts: the search uses what the clerk
    // sees, and a text that is no date is refused here.
    for (ui::DateEdit* caixa : {inicial, final}) {
        // Both boxes have to accept their pending text before either date is read; otherwise the
        // search could run on the date from before the typing.
        if (!caixa->CanExit()) {
            // The box may be disabled by a key search or sit on a tab that is not showing, and
            // focus makes sense only where the user can type.
            if (caixa->Enabled() && caixa->isVisible())
                caixa->SetFocus();
            // Abort leaves by exception, so the calling search stops here as well. The search
            // methods call Periodo before they touch the query, which leaves the list on screen as
            // it was.
            ne::Abort();
        }
    }
    for (ui::DateEdit* caixa : {inicial, final}) {
        if (caixa->IsEmpty()) {
            ui::MessageDlg(QStringLiteral("Informe uma data válida para o período."), ui::mtInformation, ui::mbOK);
            if (caixa->Enabled() && caixa->isVisible())
                caixa->SetFocus();
            ne::Abort();
        }
    }
    // Equal dates pass and give a period of one day.
    if (final->Date() < inicial->Date()) {
        ui::MessageDlg(QStringLiteral("A data final do período não pode ser anterior à data inicial."),
                       ui::mtInformation, ui::mbOK);
        ne::Abort();
    }
    return {InicioDoDia(inicial->Date()), InicioDoDia(final->Date())};
}

// Blank text does not count as a key search, so emptying the box brings the period and state
// filters back even while the access key field stays selected.
bool TF_Nota_Entrada_Novo::PesquisaPorChave() const
{
    return ComboCampo->ItemIndex() == int(CampoPesquisa::ChaveAcesso) && !Word_Search->Text().trimmed().isEmpty();
}

// For the tabs that cannot work with "<Todas>". After the message, the query and the combo both go
// back to the current company and the search is abandoned; the user starts it again and can see
// which company it will use.
void TF_Nota_Entrada_Novo::ExigeEmpresaSelecionada()
{
    if (EmpresaSelecionada() != 0)
        return;
    ui::MessageDlgCaption(QStringLiteral("Informação"), kEmpresaNaoSelecionada, ui::mtInformation, ui::mbOK);
    Q_Empresa->Locate(QStringLiteral("CODIGO_EMPRESA"), double(core::EmpresaAtual()));
    Combo_Empresa->SetKeyValue(core::EmpresaAtual());
    Combo_Empresa->SetFocus();
    ne::Abort();
}

void TF_Nota_Entrada_Novo::btnLocalizaClick()
{
    // Any page other than the first two is taken to be Multi CTe, so a new tab needs its own
    // branch here.
    if (pgPrincipal->ActivePage() == tsNotasEntrada)
        RecarregaNotas();
    else if (pgPrincipal->ActivePage() == tsImportacaoXML)
        RecarregaDocumentos(*Q_ImportaXML, SQLOriginalImportaXML, AbaPesquisa::ImportacaoXML, cxDataInicial,
                            cxDataFinal, grd_ImportacaoXml);
    else
        RecarregaDocumentos(*Q_MultiCTE, SQLOriginalMultiCTE, AbaPesquisa::MultiCTe, cxDataInicialMultiCTE,
                            cxDataFinalMultiCTE, grd_MultiCTE);
    // Reached only when the search was not aborted. A false value therefore holds for one
    // completed search, after which the result text is cleared again as usual.
    vLimpaMemo = true;
}

namespace {

// The search condition of the bar, or the refusal the user sees.
std::optional<CondicaoPesquisa> CondicaoDaBarra(AbaPesquisa aba, ui::ComboBox* campo, ui::ComboBox* operador,
                                                ui::Edit* conteudo)
{
    // The result without a value means that the bar sets no condition, and AplicaCondicao then
    // leaves the SQL unfiltered. Text that does not suit the chosen field is refused with the
    // message the exception carries, and the search ends before the query changes.
    try {
        return MontaCondicaoPesquisa(aba, campo->ItemIndex(), operador->ItemIndex(), conteudo->Text());
    } catch (const EConteudoInvalido& invalido) {
        ui::MessageDlgCaption(QStringLiteral("Informação"), QString::fromUtf8(invalido.what()), ui::mtInformation,
                              ui::mbOK);
        conteudo->SetFocus();
        ne::Abort();
    }
}

// Starts each time from the saved text, so conditions of earlier searches do not pile up. The
// marker is an SQL comment in the inbox query, so leaving it in place does no harm when there is
// no condition. Callers bind the remaining parameters afterwards, since the text has just been
// replaced.
void AplicaCondicao(data::Query& query, const QString& sqlOriginal, const std::optional<CondicaoPesquisa>& condicao)
{
    query.Close();
    query.SQL().SetText(sqlOriginal);
    if (!condicao)
        return;
    core::SubstituiTextoSQL(query, kMarcadorFiltro, condicao->sql);
    // PESQUISA comes into the text with the condition, so it can be bound only after the
    // replacement. What the user typed travels as a bound value, not as part of the SQL.
    query.ParamByName(u"PESQUISA").SetValue(condicao->valor);
}

} // namespace

void TF_Nota_Entrada_Novo::RecarregaNotas()
{
    // Everything the user typed is checked before the list changes.
    const std::optional<CondicaoPesquisa> condicao =
        CondicaoDaBarra(AbaPesquisa::NotasEntrada, ComboCampo, ComboOperador, Word_Search);
    // The period is checked even for a key search, though the result is then ignored; the two
    // dates are still bound below.
    const auto [inicio, fim] = Periodo(DataInicialEd, DataFinalEd);
    data::Query& q = *Q_Nota_Entrada;
    AplicaCondicao(q, SQLOriginalNotaEntrada, condicao);
    q.ParamByName(u"CODIGO_EMPRESA").SetAsFloat(EmpresaSelecionada());
    // A key names one invoice whatever its date and state.
    const bool porChave = PesquisaPorChave();
    // With a key typed, the date filter is switched off and all eight states are sent as "S", even
    // the unticked closed, cancelled and denied ones. The ticks on screen stay as they are and
    // apply again to the next search without a key.
    q.ParamByName(u"ELIMINAR_FILTRO_DATA").SetAsInteger(porChave ? 1 : 0);
    for (const CaixaSituacao& c : caixas_)
        q.ParamByName(QString::fromLatin1(c.parametro))
            .SetAsString(porChave || c.caixa->Checked() ? QStringLiteral("S") : QStringLiteral("N"));
    // This is the invoice's internal number, used by AbreNotaImportada. An access key typed in the
    // bar arrives through the search condition instead, so 0 is right here even for a key search.
    q.ParamByName(u"CHAVE").SetAsFloat(0);
    q.ParamByName(u"DATA_INICIAL").SetAsDateTime(inicio);
    q.ParamByName(u"DATA_FINAL").SetAsDateTime(fim);
    AbreListaDeNotas();
}

// Works on the SQL and parameters already in the query; the caller must have set them, CHAVE above
// all.
void TF_Nota_Entrada_Novo::AbreListaDeNotas()
{
    PreparaListaDeNotas();
    Q_Nota_Entrada->Open();
    AjustaColunas(grd_NotasEntrada);
}

// Last step before the list opens. It decides from the value bound to CHAVE, so that parameter has
// to be set before the call.
void TF_Nota_Entrada_Novo::PreparaListaDeNotas()
{
    data::Query& q = *Q_Nota_Entrada;
    AtualizaContextoDaNota();
    // The period applies to a list of many invoices; a chosen key shows that
    // invoice whatever its entry date.
    const bool chave = q.ParamByName(u"CHAVE").AsFloat() != 0;
    // With CHAVE 0 the date block is active and the period limits the list; with any other number
    // the block is switched off. The key's own block stays active in both cases.
    core::AtivaBlocosSQL(q, {QStringLiteral("DATA")}, !chave);
    core::AtivaBlocosSQL(q, {QStringLiteral("CHAVE")}, true);
    // No value is bound to this parameter here, so its type is given explicitly.
    q.ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetDataType(data::ftFloat);
}

// Shared by the inbox and Multi CTe. The three checks that can refuse (company, typed text,
// period) come first, so a refusal leaves the open list and its ticks alone.
void TF_Nota_Entrada_Novo::RecarregaDocumentos(data::Query& query, const QString& sqlOriginal, AbaPesquisa aba,
                                               ui::DateEdit* inicial, ui::DateEdit* final, ui::DBGrid* grade)
{
    ExigeEmpresaSelecionada();
    const std::optional<CondicaoPesquisa> condicao = CondicaoDaBarra(aba, ComboCampo, ComboOperador, Word_Search);
    const auto [inicio, fim] = Periodo(inicial, final);
    // Lives until the method returns, by whatever way, so the cursor is restored even if opening
    // the query fails.
    ui::WaitCursor espera(ui::WaitCursor::SqlWait);
    AplicaCondicao(query, sqlOriginal, condicao);
    if (aba == AbaPesquisa::ImportacaoXML) {
        // The inbox knows its company as the recipient's CNPJ, Multi CTe by the company code.
        // "<Todas>" has no CNPJ, another reason why the check above must pass first.
        query.ParamByName(u"CNPJ").SetAsString(Q_Empresa->FieldByName(u"CNPJ").AsString());
        query.ParamByName(u"IGNORADO").SetAsInteger(cbExibiDocumentosImportacaoXmllgnorada->Checked() ? 1 : 0);
        // A cleared flag keeps the messages already written, for instance when the list is
        // reloaded after an action whose result the user should still be able to read.
        if (vLimpaMemo)
            redtResultado->Clear();
    } else
        query.ParamByName(u"CODIGO_EMPRESA").SetAsFloat(EmpresaSelecionada());
    query.ParamByName(u"ELIMINAR_FILTRO_DATA").SetAsInteger(PesquisaPorChave() ? 1 : 0);
    query.ParamByName(u"DATA_INICIAL").SetAsDateTime(inicio);
    query.ParamByName(u"DATA_FINAL").SetAsDateTime(fim);
    query.Open();
    AjustaColunas(grade);
    grade->SetFocus();
}

void TF_Nota_Entrada_Novo::AjustaColunas(ui::DBGrid* grade)
{
    QHeaderView* cabecalho = grade->View()->horizontalHeader();
    cabecalho->resizeSections(QHeaderView::ResizeToContents);
    // A text of many lines shows only its first, beside the button that
    // opens it all: its column keeps the width it was made with, neither
    // shrunk to nothing while empty nor pushing the button out of sight.
    for (int i = 0; i < grade->ColumnCount(); ++i) {
        const ui::GridColumn& coluna = grade->Columns(i);
        // The header counts its own sections, so the column's position has to be translated; a
        // negative answer means that it has none to resize.
        const int secao = grade->Model()->SectionOf(coluna);
        if (coluna.IsMemo() && secao >= 0)
            cabecalho->resizeSection(secao, coluna.Width());
    }
}

// ------------------------------------------------------------ search bar

void TF_Nota_Entrada_Novo::ComboCampoCloseUp()
{
    // The old text belonged to the previous field, so it goes before the new field takes effect,
    // along with the issuer's name found for it.
    Word_Search->SetText({});
    lbEmitente->SetCaption({});
    const bool codigoEmitente = ComboCampo->ItemIndex() == int(CampoPesquisa::CodigoEmitente);
    lbEmitente->SetVisible(codigoEmitente);
    btnPesquisaEmitente->SetVisible(codigoEmitente);
    // Narrowed to 124 the box ends at 750, which leaves room for the button at 756 and the name at
    // 790.
    Word_Search->SetWidth(codigoEmitente ? 124 : 360);
    // A name is usually known in part, so that field starts with "Contendo"; the others start with
    // an exact comparison. The user may still pick another operator.
    ComboOperador->SetText(ComboCampo->ItemIndex() == int(CampoPesquisa::NomeEmitente) ? QStringLiteral("Contendo")
                                                                                       : QStringLiteral("="));
    Word_Search->SetFocus();
}

// Runs at every change of the text. While a key is typed, the period and state filters have no
// effect on the search, so they are greyed out, on all three tabs because the bar is common to
// them.
void TF_Nota_Entrada_Novo::Word_SearchChange()
{
    const bool semFiltros = PesquisaPorChave();
    for (ui::Control* c : std::initializer_list<ui::Control*>{
             CkbAbertas, CkbDivergentes, CkbFechadas, CkbAdvertencia, CkbCanceladas, CkbDenegadas, DataInicialEd,
             DataFinalEd, cxDataInicial, cxDataFinal, cxDataInicialMultiCTE, cxDataFinalMultiCTE, lbPeriodoEmissao,
             lbPeriodoMultiCTE, gbSituacao, lbPeriodoEntrada})
        c->SetEnabled(!semFiltros);
    // The analysis boxes stay as they are (a key search includes them anyway).
    for (ui::CheckBox* c : {ChkAgAnalise, ChkAnalisado})
        c->SetEnabled(true);
}

// Shows the name behind a typed supplier code when the user leaves the box. For any other field it
// does nothing, and an empty code clears the name without a lookup.
void TF_Nota_Entrada_Novo::Word_SearchExit()
{
    if (ComboCampo->ItemIndex() != int(CampoPesquisa::CodigoEmitente))
        return;
    const QString codigo = Word_Search->Text().trimmed();
    lbEmitente->SetCaption(codigo.isEmpty() ? QString()
                                            : core::BuscaCampo(QStringLiteral("VORNA_MAT.FORNECEDOR"),
                                                               QStringLiteral("RAZAO_SOCIAL"),
                                                               QStringLiteral("CODIGO_FORNECEDOR"), {}, codigo)
                                                  .toString());
}

void TF_Nota_Entrada_Novo::btnPesquisaEmitenteClick()
{
    Word_Search->SetFocus();
    // The general search form belongs to another module and may not be there; the exception then
    // names the missing function.
    if (!forms::F_PesquisaGlobal5Report)
        throw core::EFuncaoIndisponivel(core::IGlobalForm::RoadDescription(
            core::GlobalFormKey(core::GlobalForm::F_PesquisaGlobal5Report)));
    // The search form is shared across the program, so its parameters are reset first and nothing
    // from its last use carries over.
    forms::F_PesquisaGlobal5Report->parametrosPesquisa = forms::TParametrosPesquisa{};
    forms::F_PesquisaGlobal5Report->parametrosPesquisa.Sql = QStringLiteral(
        " SELECT CODIGO_FORNECEDOR \"Código\", RAZAO_SOCIAL \"Razão Social\", CGC \"CNPJ\" FROM VORNA_MAT.FORNECEDOR ");
    // A cancelled search gives no value or an empty list, and the text already typed is then kept.
    const std::optional<QStringList> escolhidos = forms::F_PesquisaGlobal5Report->Open();
    if (!escolhidos || escolhidos->isEmpty())
        return;
    Word_Search->SetText(escolhidos->first());
    // Called directly because setting the text from code is not the same as leaving the box, and
    // the name beside it would remain that of the previous code.
    Word_SearchExit();
}

void TF_Nota_Entrada_Novo::Combo_EmpresaChange()
{
    // The company shown is the one every list and action uses, however it
    // was chosen (the list, the arrow keys, a typed letter).
    const QVariant escolhida = Combo_Empresa->KeyValue();
    // The key is looked up in the query because the searches read its cursor. A combo without a
    // value, or a query not yet open, leaves the cursor where it is.
    if (!escolhida.isNull() && Q_Empresa->Active())
        Q_Empresa->Locate(QStringLiteral("CODIGO_EMPRESA"), escolhida.toDouble());
}

void TF_Nota_Entrada_Novo::Combo_EmpresaCloseUp()
{
    // Repeated here so that the search below finds the cursor on the new company, whatever order
    // the combo raises its events in.
    Combo_EmpresaChange();
    btnLocalizaClick();
}

// ------------------------------------------------------------ tabs, record actions, eDoc

void TF_Nota_Entrada_Novo::pgPrincipalChange()
{
    ui::TabSheet* aba = pgPrincipal->ActivePage();
    const bool notas = aba == tsNotasEntrada;
    // These actions work on the invoice list, so they are off on the other tabs. NO_Insert and
    // NO_Delete keep their buttons off even on the invoice tab.
    B_Altera->SetEnabled(notas);
    B_Filtro->SetEnabled(notas);
    BtneDoc->SetEnabled(notas);
    B_Novo->SetEnabled(notas && !NO_Insert);
    B_Exclui->SetEnabled(notas && !NO_Delete);
    // Invoices and Multi CTe are searched again at every visit. The inbox is read only when it is
    // closed or empty, because a reload would lose the rows the user ticked before looking at
    // another tab.
    if (notas || aba == tsMultiCte || !Q_ImportaXML->Active() || Q_ImportaXML->IsEmpty())
        btnLocalizaClick();
}

void TF_Nota_Entrada_Novo::ImportaXML1Click()
{
    const double empresa = EmpresaSelecionada();
    if (empresa == 0) {
        ui::MessageDlgCaption(QStringLiteral("Informação"), kEmpresaNaoSelecionada, ui::mtInformation, ui::mbOK);
        return;
    }
    // Still missing if the import was not available when the form was created; it is asked for
    // again at the moment of use, and the dialog then stays for later imports.
    if (!F_Dados_XML_Novo)
        F_Dados_XML_Novo = core::Road<IDialogoDadosXml>::Get().Cria(this, AberturaDaNotaImportada());
    F_Dados_XML_Novo->ImportaXML(empresa);
}

// Handles "<Todas>" as ExigeEmpresaSelecionada does but returns instead of aborting. The current
// company is put in the combo, and the user presses the button again once it is the right one.
void TF_Nota_Entrada_Novo::B_NovoClick()
{
    if (EmpresaSelecionada() == 0) {
        ui::MessageDlgCaption(QStringLiteral("Informação"), kEmpresaNaoSelecionada, ui::mtInformation, ui::mbOK);
        Q_Empresa->Locate(QStringLiteral("CODIGO_EMPRESA"), double(core::EmpresaAtual()));
        Combo_Empresa->SetKeyValue(core::EmpresaAtual());
        Combo_Empresa->SetFocus();
        return;
    }
    // Novo works with the company, CNPJ and settings that Nota holds, so they are refreshed first.
    AtualizaContextoDaNota();
    Nota->Novo();
}

// Also reached by a double click in the list. The pending import is dealt with before the context
// is refreshed and the invoice opened, because finishing it can change the invoice. Declining the
// offer, or having no pending steps, goes straight on to editing.
void TF_Nota_Entrada_Novo::B_AlteraClick()
{
    TF_EntryGrid2::B_AlteraClick();
    if (!Q_Nota_Entrada->Active() || Q_Nota_Entrada->IsEmpty())
        return;
    OfereceConclusaoDaImportacao();
    AtualizaContextoDaNota();
    Nota->Altera();
}

// An invoice an import stored and did not finish (a crash, a failed step)
// still owes its close and its confirmation of receipt. The clerk who opens
// it is told and chooses: the close moves stock and cost and the
// confirmation is an event at SEFAZ, so neither runs on a mere opening, and
// a clerk who first wants to review it keeps the steps owed for later.
void TF_Nota_Entrada_Novo::OfereceConclusaoDaImportacao()
{
    // Kept aside because the cursor may move when the list is opened again below.
    const double sequencial = Q_Nota_Entrada->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat();
    // This lookup comes before the import module is asked for, so ordinary invoices open without
    // needing that module at all.
    if (PrimeiraLinha(QStringLiteral("SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA_ETAPA_IMPORTACAO WHERE "
                                     "SEQUENCIAL_NOTA_ENTRADA = :SEQ"),
                      {{"SEQ", sequencial}})
            .empty())
        return;
    IConclusaoImportacaoPendente& conclusao = core::Road<IConclusaoImportacaoPendente>::Get();
    const QString pendencias = conclusao.Pendencias(sequencial);
    if (pendencias.isEmpty())
        return;
    if (ui::MessageDlg(QStringLiteral("Esta nota de entrada foi gravada por uma importação que não terminou; falta "
                                      "concluir: ") +
                           pendencias + QStringLiteral(".\rDeseja concluir a importação agora?"),
                       ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    QString feito;
    // EAbort is caught first and passed on, which also stops the opening of the invoice, and the
    // broader handler cannot turn it into an error box. Any other failure is shown and the method
    // continues; feito is then still empty, so no success message follows.
    try {
        feito = conclusao.Conclui(sequencial);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        ui::MessageDlg(TextoDaFalhaMultiCte(e), ui::mtError, ui::mbOK);
    }
    if (!feito.isEmpty())
        ui::MessageDlg(feito, ui::mtInformation, ui::mbOK);
    // The list shows the invoice as the steps left it.
    AbreListaDeNotas();
    Q_Nota_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), sequencial);
}

// Shows a single invoice, whatever the screen's filters say: its own company, no date filter,
// every state, and its internal number in CHAVE. The combo, the boxes and the dates are not
// changed, so the next Localiza goes back to the list they describe. It opens the invoice through
// Nota directly, without the offer to finish an import that B_AlteraClick makes.
void TF_Nota_Entrada_Novo::AbreNotaImportada(double codigoEmpresa, double sequencialNotaEntrada)
{
    data::Query& q = *Q_Nota_Entrada;
    q.Close();
    q.SQL().SetText(SQLOriginalNotaEntrada);
    q.ParamByName(u"CODIGO_EMPRESA").SetAsFloat(codigoEmpresa);
    q.ParamByName(u"ELIMINAR_FILTRO_DATA").SetAsInteger(1);
    for (const CaixaSituacao& c : caixas_)
        q.ParamByName(QString::fromLatin1(c.parametro)).SetAsString(QStringLiteral("S"));
    q.ParamByName(u"CHAVE").SetAsFloat(sequencialNotaEntrada);
    AbreListaDeNotas();
    // If the query does not return the invoice there is nothing to edit, and the list is left
    // empty.
    if (q.IsEmpty())
        return;
    AtualizaContextoDaNota();
    Nota->Altera();
}

AberturaNotaImportada TF_Nota_Entrada_Novo::AberturaDaNotaImportada()
{
    // The callback is kept by the dialog and might be called after the workbench is gone. QPointer
    // turns null when the form is destroyed, and the call then does nothing.
    return [bancada = QPointer<TF_Nota_Entrada_Novo>(this)](double codigoEmpresa, double sequencialNotaEntrada) {
        if (bancada)
            bancada->AbreNotaImportada(codigoEmpresa, sequencialNotaEntrada);
    };
}

void TF_Nota_Entrada_Novo::B_ExcluiClick()
{
    // The inherited step comes first, so an exception raised there stops the deletion.
    TF_EntryGrid2::B_ExcluiClick();
    Nota->Exclui();
}

void TF_Nota_Entrada_Novo::b_imprime_notaClick()
{
    ImprimeNotaDaBancada(*this, RDprint);
}

void TF_Nota_Entrada_Novo::BtneDocClick()
{
    // The order of the tests matters, as the field can be read only from an open list with a row
    // in it. An invoice without ID_NOTA_FISCAL has no electronic document to manage and gets the
    // same message.
    if (!Q_Nota_Entrada->Active() || Q_Nota_Entrada->IsEmpty() ||
        Q_Nota_Entrada->FieldByName(u"ID_NOTA_FISCAL").IsNull()) {
        ui::MessageDlg(QStringLiteral("Nenhum Documento Selecionado ou Documento Não Possui Uma NFe Correspondente!"),
                       ui::mtInformation, ui::mbOK);
        return;
    }
    // The company's settings choose the manager; it goes when the user
    // closes it.
    const std::unique_ptr<edoc::IImplementsEdoc> gerenciador =
        edoc::CriaGerenciadorEdoc(0, Q_Nota_Entrada->FieldByName(u"CODIGO_EMPRESA").AsFloat());
    gerenciador->fncSetIdentificador(edoc::IdentificadorNotaEntrada());
    // Noted before the manager opens, since closing and opening the list loses the position. SQL
    // and parameters stay the same, so the same filter applies; if the invoice no longer meets it,
    // Locate finds no row to return to.
    const double sequencial = Q_Nota_Entrada->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat();
    gerenciador->gerenciarNFe(int(Q_Nota_Entrada->FieldByName(u"ID_NOTA_FISCAL").AsInteger()));
    // The list shows what the manager changed, on the invoice the clerk was on.
    Q_Nota_Entrada->Close();
    Q_Nota_Entrada->Open();
    Q_Nota_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), sequencial);
}

// ------------------------------------------------------------ the road of core's export

namespace {

// Lets core create the workbench through an interface, without including this form's header. The
// main window becomes the owner of the form.
class Workbench final : public core::IWorkbenchNotaEntrada {
public:
    ui::Form* Cria() override { return ui::Form::CreateForm(F_Nota_Entrada_Novo, ui::App().MainWindow()); }
};

// Registered when the program's static objects are set up, so no call is needed. If this code goes
// into a static library, the linker must be made to keep this object file, or the registration
// disappears with it.
const core::RoadRegistration<core::IWorkbenchNotaEntrada> kWorkbench(std::make_shared<Workbench>());

} // namespace

} // namespace ne::entry_invoice
