/*
 * Builds the payables list window and turns its search boxes into one filter that opens a single
 * query. That query is shared: the grid shows its rows, the edit window changes the row it stands
 * on, and the listing and the audit text read from it. User searches go through Filtro and then
 * AbreLista, while AbreTitulo skips the boxes and asks for one key. Changes and deletions put
 * their description in Log_Vorna before the edit window acts, and the audit entry is written from
 * it afterwards. Reports meet in Mostra, which picks the PDF file or the preview.
 */
#include "payables/titulos_pagar.h"

#include "payables/consulta_pagar.h"
#include "payables/figuras_pagfor.h"
#include "payables/listagem_titulos.h"
#include "payables/ocorrencias_titulo.h"
#include "payables/recibos_layouts.h"
#include "payables/solicitacao_cheque.h"
#include "payables/titulo_pagar.h"
#include "payables/titulo_pagar_detalhe.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_log.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/report/exports.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>
#include <QScopeGuard>

namespace ne::payables {
namespace {

// Companies the user has no permission for are left out; the extra row with code 0 stands for all
// of them. The '09' mask yields a sign blank before two digits, which TRIM removes: company 3
// becomes "(03) " plus its name. Sorting by column 2 therefore follows the two-digit code among
// the companies.
const QString kSelectEmpresa = QStringLiteral(
    "/*PRG #4043*/ SELECT E.CODIGO_EMPRESA, '(' || TRIM(TO_CHAR(E.CODIGO_EMPRESA, '09')) || ') ' || E.RAZAO_SOCIAL "
    "RAZAO_SOCIAL FROM VORNA_FIS.EMPRESA E WHERE VORNA.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1 "
    "UNION ALL SELECT 0, '<Todas>' FROM DUAL ORDER BY 2");

// Text colours of unsettled rows, chosen in the grid's OnDrawColumnCell.
const QColor kVencido(Qt::red);
const QColor kAVencer(Qt::blue);

// Shows the report in the preview window, or writes it to the PDF file.
void Mostra(report::Report& relatorio, const QString& arquivoPdf, QWidget* dono)
{
    // A file path means no window is opened at all, so callers without a user at the screen must
    // set it beforehand.
    if (!arquivoPdf.isEmpty()) {
        report::ExportPdf(relatorio, arquivoPdf);
        return;
    }
    // The preview has a parent and a unique_ptr: the pointer destroys it at the end of this
    // function and Qt then drops it from the parent's children, so it is not deleted twice. The
    // report is only borrowed and stays with the caller, which must keep it alive during Execute.
    auto previa = std::make_unique<report::TF_Preview>(dono);
    previa->Execute(relatorio);
}

} // namespace

TF_Titulo_Pagar::TF_Titulo_Pagar(QWidget* owner) : TF_EntryGrid2(owner, QStringLiteral("F_Titulo_Pagar"))
{
    // The order of these calls matters, because the member pointers hold nothing until their step
    // has run: the edit window takes *Titulo, the company box takes DS_Empresa and the grid takes
    // the payable's data source, all made by CriaDados.
    SetCaption(QStringLiteral("Títulos a Pagar"));
    resize(1180, 600);
    CriaDados();
    CriaJanelaDetalhe();
    CriaBotoes();
    CriaPesquisa();
    CriaGrade();
}

// The payables and the companies the list is searched by.
void TF_Titulo_Pagar::CriaDados()
{
    Titulo = new TituloPagar(this);
    // An alias of the query inside Titulo, so the list and the edit window work on the same
    // current row. Closing or reopening it here moves the ground under both.
    Q_TituloPagar = Titulo->Q_TituloPagar;
    MainTable = Q_TituloPagar;
    // Read before the first search hands the query to PreparaListaTitulos, so it holds the
    // statement as the record was created with it.
    sql_titulo_pagar = Q_TituloPagar->SQL().Text();
    // Runs after each opening, so the formats also hold for the fields of a statement prepared by
    // a later search. Fields fetched with FieldByName are expected in every such statement.
    Q_TituloPagar->AfterOpen = [](data::DataSet& dados) {
        for (const char16_t* campo : {u"VALOR", u"VALOR_TITULO", u"VALOR_PAGO", u"VALOR_LIQUIDO", u"DESPESAS",
                                      u"ABATIMENTO", u"DESCONTO", u"MULTA", u"MORA_DIARIA", u"JUROS_MULTA",
                                      u"JUROS_MORA", u"DESCONTO_DIARIO", u"VALOR_JUROS", u"TAXA_BOLETO",
                                      u"VALOR_ATUALIZADO", u"VALOR_TOTAL", u"VALOR_ABERTO"})
            dados.FieldByName(campo).SetDisplayFormat(QStringLiteral(",0.00"));
        // FindField with a null test lets a statement come without these columns; the same goes
        // for the exchange rates below.
        for (const char16_t* campo : {u"VALOR_CARTEIRA", u"VALOR_ATUALIZADO_DOLAR", u"VALOR_LIQUIDO_DOLAR"})
            if (data::Field* f = dados.FindField(campo))
                f->SetDisplayFormat(QStringLiteral(",0.00"));
        // Exchange rates show four decimals.
        for (const char16_t* campo : {u"VALOR_FECHAMENTO_CAMBIO", u"VALOR_CAMBIO", u"COTACAO_HOJE"})
            if (data::Field* f = dados.FindField(campo))
                f->SetDisplayFormat(QStringLiteral(",0.0000"));
    };
    Q_Empresa = new data::Query(this);
    Q_Empresa->setObjectName(QStringLiteral("Q_Empresa"));
    Q_Empresa->SetDatabaseName(core::AliasBanco());
    Q_Empresa->SQL().SetText(kSelectEmpresa);
    DS_Empresa = new data::DataSource(this);
    DS_Empresa->SetDataSet(Q_Empresa);
}

// The edit window, on the list's payable.
void TF_Titulo_Pagar::CriaJanelaDetalhe()
{
    // Created without an owner, so the unique_ptr alone deletes it. As a member it goes before the
    // base class releases the children of this window, so Titulo, which it refers to, is still
    // there at that moment.
    F_Titulo_Pagar_Detalhe = std::make_unique<TF_Titulo_Pagar_Detalhe>(nullptr, *Titulo);
    F_Titulo_Pagar_Detalhe->MainTable = Q_TituloPagar;
    // Lets the edit window ask whether the list is really on screen, since the invoice's buttons
    // use this form while it is hidden.
    F_Titulo_Pagar_Detalhe->ListaNaTela = [this] { return isVisible(); };
    // The change's audit line tells the payable as it stood at its last occurrence.
    F_Titulo_Pagar_Detalhe->Ocorrencias->AposGravarOcorrencia = [this] {
        // Replaces the text B_AlteraClick stored before opening the window. B_AlteraClick reads
        // Log_Vorna only after the window returns, so the audit entry gets whichever text was set
        // last.
        Log_Vorna = DescricaoTitulo(QStringLiteral("Chave: ")) + QStringLiteral("; Local de cobrança: ") +
                    Q_TituloPagar->FieldByName(u"CODIGO_EMPRESA_LOCAL").DisplayText();
    };
    // After instalments the list shows the open payables of every company.
    F_Titulo_Pagar_Detalhe->PesquisaAposParcelas = [this] {
        // A hidden list belongs to an operation working on its own record; searching again here
        // would take that record away from it.
        if (!isVisible())
            return;
        Q_TituloPagar->Close();
        // The box and the query row are set separately: the key value is what the user sees, the
        // row found by Locate is what Filtro reads. Setting only one would show one company and
        // search another.
        Combo_Empresa->SetKeyValue(0);
        Q_Empresa->Locate(QStringLiteral("CODIGO_EMPRESA"), 0.0);
        CheckBox1->SetChecked(true);
        CheckBox2->SetChecked(false);
        CheckBox3->SetChecked(false);
        ComboBox1->SetItemIndex(0);
        // Called by hand so the operator list surely matches field 0 before the search reads it.
        ComboBox1Change();
        Word_Search->SetText({});
        B_PesquisaClick();
    };
}

void TF_Titulo_Pagar::CriaBotoes()
{
    B_Recibo = Botao(QStringLiteral("B_Recibo"), QStringLiteral("&Recibo"), QStringLiteral("Imprime o recibo de pagamento"));
    B_Recibo->OnClick = [this] { B_ReciboClick(); };
    b_solicitacao = Botao(QStringLiteral("b_solicitacao"), QStringLiteral("Solicitação de C&heque"),
                          QStringLiteral("Imprime a solicitação de cheque dos títulos selecionados"));
    b_solicitacao->OnClick = [this] { b_solicitacaoClick(); };
    b_solicitacao->SetVisible(false);
    B_Novo->OnClick = [this] { B_NovoClick(); };
}

// The search bar: company, field, operator, case, text and the status boxes.
void TF_Titulo_Pagar::CriaPesquisa()
{
    // The widgets made here are the whole input of Filtro; nothing else remembers what the user
    // chose, so a search takes their state at that moment.
    auto* topo = new ui::Panel(this, QStringLiteral("Panel_Pesquisa"));
    topo->SetAlign(ui::Align::Top);
    topo->SetHeight(64);
    (new ui::Label(topo, QStringLiteral("Label_Empresa"), QStringLiteral("Empresa")))->SetBounds(8, 4, 200, 16);
    Combo_Empresa = new ui::DBLookupComboBox(topo, QStringLiteral("Combo_Empresa"));
    Combo_Empresa->SetBounds(8, 22, 300, 24);
    Combo_Empresa->SetListSource(DS_Empresa, QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("RAZAO_SOCIAL"));
    Combo_Empresa->OnCloseUp = [this] { Combo_EmpresaCloseUp(); };
    (new ui::Label(topo, QStringLiteral("Label_Campo"), QStringLiteral("Campo")))->SetBounds(318, 4, 160, 16);
    ComboBox1 = new ui::ComboBox(topo, QStringLiteral("ComboBox1"));
    // Filtro passes on the position in this list, not the caption, so the order of the items has
    // to agree with what the search understands by each index.
    ComboBox1->SetItems(CamposPesquisaTitulo());
    ComboBox1->SetBounds(318, 22, 170, 24);
    ComboBox1->OnChange = [this] { ComboBox1Change(); };
    (new ui::Label(topo, QStringLiteral("Label_Operador"), QStringLiteral("Operador")))->SetBounds(494, 4, 90, 16);
    ComboBox2 = new ui::ComboBox(topo, QStringLiteral("ComboBox2"));
    ComboBox2->SetBounds(494, 22, 90, 24);
    RadioMaiuscula = new ui::RadioButton(topo, QStringLiteral("RadioMaiuscula"), QStringLiteral("&Maiúsculas"));
    RadioMaiuscula->SetBounds(590, 2, 110, 20);
    // Upper case is the starting choice and also what Filtro falls back on when neither of the
    // other two buttons is checked.
    RadioMaiuscula->SetChecked(true);
    RadioMinuscula = new ui::RadioButton(topo, QStringLiteral("RadioMinuscula"), QStringLiteral("Mi&núsculas"));
    RadioMinuscula->SetBounds(590, 22, 110, 20);
    RadioIdentico = new ui::RadioButton(topo, QStringLiteral("RadioIdentico"), QStringLiteral("&Idêntico"));
    RadioIdentico->SetBounds(590, 42, 110, 20);
    (new ui::Label(topo, QStringLiteral("Label_Texto"), QStringLiteral("Pesquisa")))->SetBounds(704, 4, 160, 16);
    Word_Search = new ui::Edit(topo, QStringLiteral("Word_Search"));
    Word_Search->SetBounds(704, 22, 200, 24);
    Word_Search->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Zeroing the key marks it as handled, so Enter starts the search and does nothing
            // further.
            key = 0;
            B_PesquisaClick();
        }
    };
    B_Pesquisa = new ui::Button(topo, QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisa"),
                                QStringLiteral("Pesquisa os títulos (F9)"));
    B_Pesquisa->SetBounds(910, 20, 90, 28);
    B_Pesquisa->OnClick = [this] { B_PesquisaClick(); };
    CheckBox1 = new ui::CheckBox(topo, QStringLiteral("CheckBox1"), QStringLiteral("Abertos"));
    CheckBox1->SetChecked(true);
    CheckBox2 = new ui::CheckBox(topo, QStringLiteral("CheckBox2"), QStringLiteral("Liquidados"));
    CheckBox3 = new ui::CheckBox(topo, QStringLiteral("CheckBox3"), QStringLiteral("Vencidos"));
    CheckBox4 = new ui::CheckBox(topo, QStringLiteral("CheckBox4"), QStringLiteral("PagFor"));
    CheckBox1->SetBounds(1006, 4, 90, 20);
    CheckBox2->SetBounds(1006, 24, 90, 20);
    CheckBox3->SetBounds(1096, 4, 80, 20);
    CheckBox4->SetBounds(1096, 24, 80, 20);
    // Sent to the bank and still unanswered: open, whether due or not.
    CheckBox4->OnClick = [this] {
        // This handler and the one of CheckBox2 act only when their own box has just been checked.
        // Clearing the other box therefore cannot bounce back: checking CheckBox2 clears
        // CheckBox4, and a click event from that would end here.
        if (!CheckBox4->Checked())
            return;
        CheckBox1->SetChecked(true);
        CheckBox3->SetChecked(true);
        CheckBox2->SetChecked(false);
    };
    CheckBox2->OnClick = [this] {
        if (CheckBox2->Checked())
            CheckBox4->SetChecked(false);
    };
}

void TF_Titulo_Pagar::CriaGrade()
{
    DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"), Titulo->DS_TituloPagar);
    DBGrid1->SetAlign(ui::Align::Client);
    // Payables are edited only through the edit window, which applies the approval rules in
    // B_AlteraClick; the grid itself takes no typing.
    DBGrid1->SetReadOnly(true);
    // Whole rows, several at a time: Selecionados asks for selected rows, and the receipts and the
    // cheque request are printed for all of them.
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    // Captions carry accents and so are converted from UTF-8 below; the field names are plain
    // ASCII. The field name is also the key by which Column and CellValue find a column, so
    // removing RETORNO, DATA_BAIXA, DATA_VENCIMENTO or the payable's key from this table breaks
    // code that reads them.
    static const Coluna colunas[] = {
        {"CODIGO_EMPRESA", "Empresa", 68},
        {"SEQUENCIAL_TITULO_PAGAR", "Chave", 70},
        {"CODIGO_ESPECIE", "Espécie", 66},
        {"NUMERO_TITULO", "Número", 90},
        {"CODIGO_FORNECEDOR", "Fornecedor", 88},
        {"RAZAO_SOCIAL_FORNECEDOR", "Favorecido", 220},
        {"DATA_VENCIMENTO", "Vencimento", 92},
        {"CIFRA", "Moeda", 56},
        {"VALOR", "Valor", 90},
        {"SITUACAO", "Situação", 105},
        {"RETORNO", "PagFor", 58},
        {"VALOR_ATUALIZADO", "Valor Atualizado", 125},
        {"VALOR_PAGO", "Valor Pago", 90},
        {"NUMERO_TITULO_BANCO", "Nº Título Banco", 120},
        {"DATA_VENCIMENTO_ORIGINAL", "Vencto Original", 112},
        {"DATA_BAIXA", "Liquidação", 90},
        {"CODIGO_TIPO_BAIXA", "Tipo Baixa", 82},
        {"DESCRICAO_MODALIDADE_PAGAMENTO", "Modalidade Pagamento", 165},
        {"CODIGO_BANCO_PAGAMENTO", "Banco Pagamento", 122},
        {"CODIGO_AGENCIA_PAGAMENTO", "Agência Pagamento", 125},
        {"NUMERO_CONTA_PAGAMENTO", "Conta Corrente Pagamento", 175},
        {"DOCUMENTO_PAGAMENTO", "Documento Pagamento", 155},
        {"NUMERO_ORDEM_VENDA", "No. Ordem Venda", 122},
        {"NUMERO_REFERENCIA_FRIGORIFICO", "No. Referência Frigorífico", 185},
        {"NUMERO_REFERENCIA_CLIENTE", "No. Frigorífico Cliente", 165},
    };
    for (const Coluna& c : colunas)
        DBGrid1->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura);
    for (const char* data : {"DATA_VENCIMENTO", "DATA_VENCIMENTO_ORIGINAL", "DATA_BAIXA"})
        DBGrid1->Column(QString::fromLatin1(data))->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    DBGrid1->Column(QStringLiteral("RETORNO"))->SetAlignment(ui::TextAlignment::Center);
    // The cell is drawn as a picture: a null or 0 gives the figure for false, any other number the
    // figure for true.
    DBGrid1->Column(QStringLiteral("RETORNO"))->SetPicture([this](int row) {
        return FiguraPagFor(DBGrid1->CellValue(row, QStringLiteral("RETORNO")).toInt() != 0);
    });
    DBGrid1->OnTitleClick = [this](ui::GridColumn& coluna) { OnCliqueTitulo(coluna); };
    DBGrid1->OnDblClick = [this] { B_AlteraClick(); };
    // Overdue and unsettled in red, open and not yet due in blue.
    DBGrid1->OnDrawColumnCell = [this](int row, const ui::GridColumn&, bool selected, ui::GridCellStyle& style) {
        // White is used only while the grid has the focus; a selected row in an unfocused grid
        // keeps its state colour.
        if (selected && DBGrid1->hasFocus()) {
            style.text = Qt::white;
            return;
        }
        // A settled payable keeps the default colour, however late it was paid.
        if (!DBGrid1->CellValue(row, QStringLiteral("DATA_BAIXA")).isNull())
            return;
        const QDate vencimento = DBGrid1->CellValue(row, QStringLiteral("DATA_VENCIMENTO")).toDate();
        // The comparison is strict: with today on the 10th, a due date of the 9th is red, while
        // the 10th and the 11th are blue. A missing due date also counts as not overdue.
        style.text = vencimento.isValid() && vencimento < QDate::currentDate() ? kVencido : kAVencer;
    };
    // Hands the grid to the base class, as MainTable did with the query.
    Grid = DBGrid1;
}

// Defined here because the header only forward-declares the edit window's class, and the
// unique_ptr needs the complete type to delete it.
TF_Titulo_Pagar::~TF_Titulo_Pagar() = default;

// Gathers the state of the search bar into one value. The company comes from the current row of
// Q_Empresa, not from the box, so whoever changes the box must also move that row; with the query
// closed or empty the company is 0.
FiltroTitulos TF_Titulo_Pagar::Filtro() const
{
    FiltroTitulos filtro;
    filtro.empresa = Q_Empresa->Active() && !Q_Empresa->IsEmpty()
                         ? Q_Empresa->FieldByName(u"CODIGO_EMPRESA").AsFloat()
                         : 0;
    filtro.aberto = CheckBox1->Checked();
    filtro.liquidado = CheckBox2->Checked();
    filtro.vencido = CheckBox3->Checked();
    filtro.pagFor = CheckBox4->Checked();
    filtro.campo = ComboBox1->ItemIndex();
    filtro.operador = ComboBox2->Text();
    filtro.texto = Word_Search->Text();
    filtro.caixa = RadioMinuscula->Checked()  ? CaixaPesquisa::Minusculas
                   : RadioIdentico->Checked() ? CaixaPesquisa::Identico
                                              : CaixaPesquisa::Maiusculas;
    return filtro;
}

// The single way to open the list. A refused filter is shown to the user and ends the whole
// operation through Abort, so callers need no result to test and the query is not opened with it.
void TF_Titulo_Pagar::AbreLista(const FiltroTitulos& filtro)
{
    Titulo->empresaLista = filtro.empresa;
    try {
        PreparaListaTitulos(*Q_TituloPagar, filtro);
    } catch (const ERecusaTitulo& recusa) {
        ui::MessageDlg(recusa.Mensagem(), ui::mtInformation, ui::mbOK);
        // The form may be working hidden for the invoice's buttons, and then there is no visible
        // field to focus.
        if (Word_Search->isVisible())
            Word_Search->SetFocus();
        Abort();
    }
    Q_TituloPagar->Open();
}

void TF_Titulo_Pagar::AbreTitulo(double sequencialTituloPagar)
{
    // Starts from a fresh filter instead of Filtro, so company, field and text left on the screen
    // do not narrow the search for the key.
    FiltroTitulos filtro;
    filtro.chave = sequencialTituloPagar;
    filtro.liquidado = filtro.vencido = true;
    AbreLista(filtro);
}

void TF_Titulo_Pagar::FormShow()
{
    Q_Empresa->Close();
    // Reopened at each showing, so companies and permissions changed since the last one are picked
    // up; the box is reloaded from the result before a key is set in it.
    Q_Empresa->Open();
    Combo_Empresa->ReloadList();
    Combo_Empresa->SetKeyValue(0);
    // Puts the query on the row with code 0, matching the box, so the first search below covers
    // all companies.
    Q_Empresa->Locate(QStringLiteral("CODIGO_EMPRESA"), 0.0);
    ComboBox1->SetItemIndex(0);
    ComboBox1Change();
    // The receipt button appears only where the configuration value is exactly 1; a missing value
    // converts to 0 and hides it.
    B_Recibo->SetVisible(core::LeConfiguracao(QStringLiteral("RECIBO_TITULO_PAGAR")).toInt() == 1);
    B_PesquisaClick();
    TF_EntryGrid2::FormShow();
}

void TF_Titulo_Pagar::FormKeyDown(int& key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_F9) {
        // The key is consumed and the base class not called, so F9 cannot trigger a second action
        // there.
        key = 0;
        B_PesquisaClick();
        return;
    }
    TF_EntryGrid2::FormKeyDown(key, modifiers);
}

void TF_Titulo_Pagar::ComboBox1Change()
{
    ComboBox2->SetItems(OperadoresPesquisaTitulo(ComboBox1->ItemIndex()));
    // The operators depend on the chosen field, so the old choice is dropped and the first one of
    // the new list taken; Filtro sends the operator's text, which must belong to the current
    // field.
    ComboBox2->SetItemIndex(0);
}

void TF_Titulo_Pagar::B_PesquisaClick()
{
    ui::WaitCursor espera;
    AbreLista(Filtro());
}

void TF_Titulo_Pagar::Combo_EmpresaCloseUp()
{
    // Filtro reads the company from this query, so the row has to follow the box before the list
    // is opened.
    Q_Empresa->Locate(QStringLiteral("CODIGO_EMPRESA"), Combo_Empresa->KeyValue());
    AbreLista(Filtro());
}

// The label also selects the identifier: one starting with "Chave" is followed by the payable's
// key, any other by its number. "Chave: " on payable 1234 gives "Chave: 1234; Emissao: ...". It
// reads the current row, so the query must be open and standing on the payable.
QString TF_Titulo_Pagar::DescricaoTitulo(const QString& rotuloChave) const
{
    data::Query& t = *Q_TituloPagar;
    const auto texto = [&t](const char16_t* campo) { return t.FieldByName(campo).DisplayText(); };
    const auto valor = [&t](const char16_t* campo) {
        return FormatFloat(u"###,###,##0.00", t.FieldByName(campo).AsFloat());
    };
    return rotuloChave + texto(rotuloChave.startsWith(u"Chave") ? u"SEQUENCIAL_TITULO_PAGAR" : u"NUMERO_TITULO") +
           QStringLiteral("; Emissao: ") + texto(u"DATA_EMISSAO") + QStringLiteral("; Vencimento: ") +
           texto(u"DATA_VENCIMENTO") + QStringLiteral("; Valor: ") + valor(u"VALOR") + QStringLiteral("; Baixa: ") +
           texto(u"DATA_BAIXA") + QStringLiteral("; Valor Pago: ") + valor(u"VALOR_PAGO");
}

void TF_Titulo_Pagar::B_NovoClick()
{
    // One window serves new, changed and viewed payables and keeps its flags between uses, so both
    // are set again before it opens. Cutting into instalments is allowed here, unlike in
    // B_AlteraClick.
    F_Titulo_Pagar_Detalhe->AtivaOuDesativa = true;
    F_Titulo_Pagar_Detalhe->v_bloqueia_parcela = false;
    F_Titulo_Pagar_Detalhe->NovoRegistro(*Q_TituloPagar);
}

void TF_Titulo_Pagar::B_AlteraClick()
{
    TF_EntryGrid2::B_AlteraClick();
    data::Query& t = *Q_TituloPagar;
    if (!t.Active() || t.IsEmpty())
        return;
    TF_Titulo_Pagar_Detalhe& janela = *F_Titulo_Pagar_Detalhe;
    // An approved or endorsed payable changes only where the company allows it.
    bool podeAlterar = t.FieldByName(u"EXISTE_APROVACAO").AsInteger() == 0 &&
                       t.FieldByName(u"EXISTE_VISTO").AsInteger() == 0;
    // The parameter is looked up only for an approved or endorsed payable, by the payable's own
    // company and not the one chosen in the search. A null setting counts as 0 and leaves the
    // payable read-only.
    if (!podeAlterar)
        podeAlterar = Escalar(QStringLiteral("SELECT NVL(ALTERA_TITULO_PAGAR, 0) FROM VORNA_FIN.PARAMETROS "
                                             "WHERE CODIGO_EMPRESA = :EMPRESA"),
                              {{"EMPRESA", t.FieldByName(u"CODIGO_EMPRESA").Value()}})
                          .toInt() != 0;
    if (podeAlterar) {
        janela.AtivaOuDesativa = true;
        // Taken before the window opens, so the text tells the values before the change.
        Log_Vorna = DescricaoTitulo(QStringLiteral("Chave: ")) + QStringLiteral("; Local de cobrança: ") +
                    t.FieldByName(u"CODIGO_EMPRESA_LOCAL").DisplayText();
        // A stored payable is not cut into instalments from its change.
        janela.v_bloqueia_parcela = true;
        janela.AlteraRegistro(t);
        core::GravaLogAuditoria(Log_Vorna, QStringLiteral("Alterar"), objectName());
    } else {
        // The payable can still be looked at: the window is shown with editing switched off, and
        // no audit entry is written.
        janela.AtivaOuDesativa = false;
        janela.ShowModal();
    }
}

void TF_Titulo_Pagar::B_ExcluiClick()
{
    TF_EntryGrid2::B_ExcluiClick();
    if (!Q_TituloPagar->Active() || Q_TituloPagar->IsEmpty())
        return;
    F_Titulo_Pagar_Detalhe->AtivaOuDesativa = true;
    // Must come before the deletion, after which the query no longer stands on this payable and
    // its values could not be read.
    Log_Vorna = DescricaoTitulo(QStringLiteral("Número: "));
    F_Titulo_Pagar_Detalhe->ExcluiRegistro(*Q_TituloPagar);
    core::GravaLogAuditoria(Log_Vorna, QStringLiteral("Excluir"), objectName());
}

void TF_Titulo_Pagar::B_PrintClick()
{
    if (!Q_TituloPagar->Active())
        return;
    SituacoesListagem situacoes{CheckBox1->Checked(), CheckBox2->Checked(), CheckBox3->Checked(),
                                CheckBox4->Checked()};
    const QString empresa = Q_Empresa->Active() && !Q_Empresa->IsEmpty()
                                ? Q_Empresa->FieldByName(u"RAZAO_SOCIAL").AsString()
                                : QString();
    ListagemTitulos listagem = MontaListagemTitulos(*Q_TituloPagar, situacoes, empresa);
    setEnabled(false);
    // Enables the window again on every way out, an exception from the report included; without it
    // a failed print would leave the list locked.
    const auto reabilita = qScopeGuard([this] { setEnabled(true); });
    Mostra(*listagem.relatorio, ArquivoPdf, this);
}

std::vector<double> TF_Titulo_Pagar::Selecionados() const
{
    std::vector<int> linhas;
    for (const QModelIndex& indice : DBGrid1->selectionModel()->selectedRows())
        linhas.push_back(indice.row());
    // The selection model gives rows in no promised order, so they are sorted to follow the list:
    // rows clicked as 7, 2, 5 come out as 2, 5, 7.
    std::sort(linhas.begin(), linhas.end());
    std::vector<double> chaves;
    for (const int linha : linhas)
        chaves.push_back(DBGrid1->CellValue(linha, QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).toDouble());
    return chaves;
}

// The current row and the selection are separate things in a grid with extended selection:
// Ctrl+click can deselect the row the query stands on.
bool TF_Titulo_Pagar::AtualSelecionado() const
{
    const std::vector<double> chaves = Selecionados();
    const double atual = Q_TituloPagar->FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat();
    return std::find(chaves.begin(), chaves.end(), atual) != chaves.end();
}

void TF_Titulo_Pagar::B_ReciboClick()
{
    if (!Q_TituloPagar->Active() || Q_TituloPagar->IsEmpty())
        return;
    if (!AtualSelecionado()) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO: É necessário selecionar o(s) Título(s) !"), ui::mtInformation, ui::mbOK);
        DBGrid1->SetFocus();
        return;
    }
    try {
        const LayoutRecibo layout = LayoutReciboConfigurado();
        QDate pagamento;
        // Layouts C and D need a payment date. It is looked up for the current payable but goes to
        // MontaRecibos for all the selected ones, which is why the current payable has to be among
        // them. Other layouts pass on an invalid date.
        if (layout == LayoutRecibo::C || layout == LayoutRecibo::D) {
            pagamento = UltimoPagamento(Q_TituloPagar->FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat());
            if (!pagamento.isValid()) {
                ui::MessageDlg(QStringLiteral("Não existe Pagamento nesta data!"), ui::mtWarning, ui::mbOK);
                return;
            }
            // A refused question ends the click quietly, with nothing printed.
            if (!PerguntaDataPagamento(pagamento, this))
                return;
        }
        RelatorioRecibos recibos = MontaRecibos(layout, Selecionados(), pagamento);
        Mostra(*recibos.relatorio, ArquivoPdf, this);
    } catch (const ERecusaTitulo& recusa) {
        // The refusal itself says whether it is a warning or an error; other exceptions pass
        // through to the caller.
        ui::MessageDlg(recusa.Mensagem(), recusa.Aviso() ? ui::mtWarning : ui::mtError, ui::mbOK);
    }
}

void TF_Titulo_Pagar::b_solicitacaoClick()
{
    if (!Q_TituloPagar->Active() || Q_TituloPagar->IsEmpty())
        return;
    // Read once, so the payables printed and the payables marked are the same even if the
    // selection changes during the preview.
    const std::vector<double> chaves = Selecionados();
    if (chaves.empty())
        return;
    setEnabled(false);
    const auto reabilita = qScopeGuard([this] { setEnabled(true); });
    // The payables are marked even when the print fails: the cheque was asked for.
    try {
        SolicitacaoCheque solicitacao = MontaSolicitacaoCheque(chaves);
        Mostra(*solicitacao.relatorio, ArquivoPdf, this);
    } catch (...) {
        MarcaPedidoCheque(chaves);
        // Rethrown so the print failure still reaches the user; leaving here also keeps the
        // marking below from running a second time.
        throw;
    }
    MarcaPedidoCheque(chaves);
}

} // namespace ne::payables
