/*
 * Keeps the register of banks: a browse list, a window for one bank, and below it the bank's
 * bar-code types with the field rules of each type. The browse hands its query to the bank window,
 * the bank window hands its list of types to the type window, and that one hands its list of rules
 * to the rule dialog. A parent being entered is stored before a child dialog opens, because the
 * child row carries the parent's key. The free functions delete, copy and check types with SQL of
 * their own, outside the open queries, so a list shows their changes once it is reopened. The
 * BeforePost handlers refuse a bad row by showing a message and calling Abort.
 */
#include "payables/payment_methods/banco.h"

#include "payables/payment_methods/campos_rotulados.h"
#include "payables/payment_methods/config_boleto.h"
#include "payables/payment_methods/titulo_pagar_modalidade.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"

#include "platform/data/database.h"
#include "platform/data/types.h"
#include "platform/data/updatesql.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"

#include <tuple>

namespace ne::payments {
namespace {

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("Banco"));
}

// Starts a parameter list with one float value. Callers with more to bind add to the returned
// list, as ExisteTipoCodBarPadrao does with TIPO.
data::Params Parametro(const QString& nome, double valor)
{
    data::Params params;
    params.CreateParam(data::ftFloat, nome).SetAsFloat(valor);
    return params;
}

void Aviso(const QString& titulo, const QString& texto)
{
    ui::MessageDlgCaption(titulo, texto, ui::mtWarning, ui::mbOK);
}

// One list serves both the SELECT of Q_Banco and the column argument of TabelaEditavel, so a
// column added here reaches both. The handlers and edits of the bank window look fields up by
// these names, so a name removed here must go there too.
const QStringList kColunasBanco = {
    QStringLiteral("CODIGO_BANCO"), QStringLiteral("NOME"), QStringLiteral("HOME_PAGE"),
    QStringLiteral("BANCO_CORRESPONDENTE"), QStringLiteral("REMESSA_PAGAMENTO_ELETRONICO"),
    QStringLiteral("RETORNO_PAGAMENTO_ELETRONICO"), QStringLiteral("LEIAUTE_PAGFOR"), QStringLiteral("CODIGO_ISPB"),
    QStringLiteral("NUMERO_INICIAL_REMESSA_PAGFOR"), QStringLiteral("TIPO_NUMERACAO_BOLETO"),
    QStringLiteral("NUMERO_DOCUMENTO_BOLETO"), QStringLiteral("DESCRICAO_VENCIMENTO"),
    QStringLiteral("ANO_QUANTIDADE_CASAS"), QStringLiteral("VERSAO_LEIAUTE_ARQUIVO_PAGFOR"),
    QStringLiteral("VERSAO_LEIAUTE_LOTE_PAGFOR"), QStringLiteral("DENSIDADE_GRAVACAO_PAGFOR"),
    QStringLiteral("DIGITO_IMPRESSORA_CHEQUE"), QStringLiteral("QUANTIDADE_CHEQUES"), QStringLiteral("QUANTIDADE_LINHAS"),
    QStringLiteral("LARGURA"), QStringLiteral("IMPRESSAO_OITAVOS"), QStringLiteral("LINHA_VALOR"), QStringLiteral("COLUNA_VALOR"),
    QStringLiteral("LINHA_EXTENSO1"), QStringLiteral("COLUNA_EXTENSO1"), QStringLiteral("LINHA_EXTENSO2"),
    QStringLiteral("COLUNA_EXTENSO2"), QStringLiteral("LINHA_NOMINAL"), QStringLiteral("COLUNA_NOMINAL"),
    QStringLiteral("LINHA_DATA"), QStringLiteral("COLUNA_DATA"), QStringLiteral("LINHA_ANO"), QStringLiteral("COLUNA_ANO"),
    QStringLiteral("LINHA_VENCIMENTO"), QStringLiteral("COLUNA_VENCIMENTO"),
};
// A new bank prints nothing until its cheque is laid out; the due date has
// no place at all.
const char16_t* const kPosicoesChequeZeradas[] = {
    u"QUANTIDADE_CHEQUES", u"QUANTIDADE_LINHAS", u"LARGURA", u"IMPRESSAO_OITAVOS", u"LINHA_VALOR", u"COLUNA_VALOR",
    u"LINHA_EXTENSO1", u"COLUNA_EXTENSO1", u"LINHA_EXTENSO2", u"COLUNA_EXTENSO2", u"LINHA_NOMINAL", u"COLUNA_NOMINAL",
    u"LINHA_DATA", u"COLUNA_DATA", u"LINHA_ANO", u"COLUNA_ANO",
};
// The SELECT of Q_TipoCodBar spells out the same four columns by hand; change both together.
const QStringList kColunasTipo = {QStringLiteral("ID_TIPO_CODBAR"), QStringLiteral("CODIGO_BANCO"),
                                  QStringLiteral("DESCRICAO"), QStringLiteral("CODIGO_BARRA_PADRAO")};
// Columns of the CONFIG_BOLETO table itself. DESCRICAO_TIPO comes from the view the rules are read
// through, so it is added in that SELECT and stays out of this list.
const QStringList kColunasConfig = {
    QStringLiteral("SEQUENCIAL_CONFIG_BOLETO"), QStringLiteral("ID_TIPO_CODBAR"), QStringLiteral("CODIGO_BANCO"),
    QStringLiteral("TIPO"), QStringLiteral("ORDEM"), QStringLiteral("DESCRICAO"), QStringLiteral("NOME_CAMPO"),
    QStringLiteral("POSICAO"), QStringLiteral("TAMANHO"),
};

// Reopens `q` and goes back to the row that was current, when it still exists.
void Reabre(data::Query& q, const QString& chave, const std::function<void()>& abre)
{
    // The key is read before the callback runs, because the callback closes the query and the
    // cursor is lost. A closed or empty query leaves it null, and then no row is looked for. After
    // an add, the cursor goes back to the earlier row, not to the new one.
    const QVariant atual = q.Active() && !q.IsEmpty() ? q.FieldByName(chave).Value() : QVariant();
    abre();
    if (!atual.isNull())
        q.Locate(chave, atual);
}

} // namespace

// Removes a type together with its rules. The rules go first because they point to the type
// through ID_TIPO_CODBAR, and both deletes share one transaction so that a failure in the second
// does not leave a type stripped of its rules.
void ExcluiTipoCodBar(double idTipoCodBar)
{
    data::Database& db = Banco();
    db.InOneTransaction([&db, idTipoCodBar] {
        data::Params params = Parametro(QStringLiteral("ID"), idTipoCodBar);
        db.ExecSQL(QStringLiteral("DELETE FROM VORNA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :ID"), params);
        db.ExecSQL(QStringLiteral("DELETE FROM VORNA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :ID"), params);
    });
}

// Copies a type and its rules to a bank, which may be the same one, and returns the number of the
// new type, or 0 when the source does not exist. For example, type 7 with rules 31 and 32 copied
// to bank 5 could become type 12 with rules 60 and 61, all three rows carrying bank 5.
double CopiaTipoCodBar(double idTipoCodBarOrigem, double codigoBancoDestino)
{
    double novo = 0;
    data::Database& db = Banco();
    db.InOneTransaction([&] {
        data::Params params = Parametro(QStringLiteral("ORIGEM"), idTipoCodBarOrigem);
        // The source is checked before a number is drawn. The return leaves the lambda, not the
        // function, so the caller gets the 0 that novo started with.
        if (db.SelectRow(QStringLiteral("SELECT ID_TIPO_CODBAR FROM VORNA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :ORIGEM"),
                         params)
                .empty())
            return;
        novo = core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_TIPO_CODBAR"));
        params.CreateParam(data::ftFloat, QStringLiteral("NOVO")).SetAsFloat(novo);
        params.CreateParam(data::ftFloat, QStringLiteral("DESTINO")).SetAsFloat(codigoBancoDestino);
        // The copy takes the description but gets a literal 0 as CODIGO_BARRA_PADRAO. Copying the
        // source's 1 could give the target bank a second default type, which the type window
        // refuses.
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO) "
                                  "SELECT :NOVO, :DESTINO, DESCRICAO, 0 FROM VORNA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :ORIGEM"),
                   params);
        // The rules are walked one at a time because each copy needs its own sequence number. The
        // filter is on the source type, so rows inserted under the new type do not belong to this
        // list, even when the copy stays in the same bank.
        data::Query regras;
        regras.SetDatabaseName(core::AliasBanco());
        regras.SQL().SetText(QStringLiteral("SELECT SEQUENCIAL_CONFIG_BOLETO FROM VORNA_FIN.CONFIG_BOLETO "
                                            "WHERE ID_TIPO_CODBAR = :ORIGEM ORDER BY SEQUENCIAL_CONFIG_BOLETO"));
        regras.ParamByName(u"ORIGEM").SetAsFloat(idTipoCodBarOrigem);
        regras.Open();
        for (; !regras.Eof(); regras.Next()) {
            // Each pass starts again from the shared parameters, so REGRA and SEQUENCIAL are
            // created once per statement instead of piling up in params.
            data::Params regra = params;
            regra.CreateParam(data::ftFloat, QStringLiteral("REGRA")).SetAsFloat(regras.FieldByName(u"SEQUENCIAL_CONFIG_BOLETO").AsFloat());
            regra.CreateParam(data::ftFloat, QStringLiteral("SEQUENCIAL"))
                .SetAsFloat(core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_CONFIG_BOLETO")));
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, CODIGO_BANCO, ID_TIPO_CODBAR, "
                                      "TIPO, ORDEM, DESCRICAO, NOME_CAMPO, POSICAO, TAMANHO) "
                                      "SELECT :SEQUENCIAL, :DESTINO, :NOVO, TIPO, ORDEM, DESCRICAO, NOME_CAMPO, POSICAO, TAMANHO "
                                      "FROM VORNA_FIN.CONFIG_BOLETO WHERE SEQUENCIAL_CONFIG_BOLETO = :REGRA"),
                       regra);
        }
    });
    return novo;
}

// Tells whether another type of the bank is already the default. The type asked about is left out,
// so a default type can be stored again without clashing with itself: if type 7 is the default of
// bank 5, asking for type 7 gives false and asking for type 8 gives true.
bool ExisteTipoCodBarPadrao(double codigoBanco, double idTipoCodBar)
{
    data::Params params = Parametro(QStringLiteral("BANCO"), codigoBanco);
    params.CreateParam(data::ftFloat, QStringLiteral("TIPO")).SetAsFloat(idTipoCodBar);
    return !Banco()
                .SelectRow(QStringLiteral("SELECT ID_TIPO_CODBAR FROM VORNA_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = :BANCO "
                                          "AND ID_TIPO_CODBAR <> :TIPO AND CODIGO_BARRA_PADRAO = 1"),
                           params)
                .empty();
}

// Returns nothing when the name is accepted and the message to show when it is not. The name is
// compared trimmed and in upper case, so a caller that stores it has to store that same form, as
// the BeforePost of the rules does.
std::optional<QString> VerificaNomeCampo(const QString& nomeCampo)
{
    if (ColunasModalidade().contains(nomeCampo.trimmed().toUpper()))
        return std::nullopt;
    return QStringLiteral("Nome de Campo Inválido!");
}

// ------------------------------------------------------------------ browse

TF_Banco::TF_Banco(QWidget* owner) : Form(owner, QStringLiteral("F_Banco"))
{
    SetCaption(QStringLiteral("Banco"));
    resize(640, 420);
    Q_Banco = TabelaEditavel(this, QStringLiteral("Q_Banco"),
                     QStringLiteral("SELECT %1 FROM VORNA_FIN.BANCO ORDER BY CODIGO_BANCO").arg(kColunasBanco.join(u", ")),
                     QStringLiteral("VORNA_FIN.BANCO"), QStringLiteral("CODIGO_BANCO"), kColunasBanco, true);
    DS_Banco = new data::DataSource(this);
    DS_Banco->SetDataSet(Q_Banco);
    DBGrid1 = CriaGradeLista(this, "DBGrid1", DS_Banco, {10, 44, 620, 366}, {
        {"CODIGO_BANCO", "Código", 60},
        {"NOME", "Nome", 300},
        {"HOME_PAGE", "Home Page", 200},
    });
    B_Novo = new ui::Button(this, QStringLiteral("B_Novo"), QStringLiteral("&Novo"));
    B_Altera = new ui::Button(this, QStringLiteral("B_Altera"), QStringLiteral("&Altera"));
    B_Exclui = new ui::Button(this, QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"));
    B_Novo->SetBounds(10, 10, 80, 26);
    B_Altera->SetBounds(94, 10, 80, 26);
    B_Exclui->SetBounds(178, 10, 80, 26);
    // The detail window is created once and used again for each bank, so whatever it locks or
    // fills for one bank has to be set anew for the next.
    F_Banco_Detalhe = Form::Create<TF_Banco_Detalhe>(this);
    B_Novo->OnClick = [this] { F_Banco_Detalhe->NovoRegistro(*Q_Banco); };
    B_Altera->OnClick = [this] {
        if (!Q_Banco->IsEmpty())
            F_Banco_Detalhe->AlteraRegistro(*Q_Banco);
    };
    // Goes through the button's click, so a double click on an empty list meets the same IsEmpty
    // check.
    DBGrid1->OnDblClick = [this] { B_Altera->Click(); };
    B_Exclui->OnClick = [this] {
        if (!Q_Banco->IsEmpty())
            F_Banco_Detalhe->ExcluiRegistro(*Q_Banco);
    };
}

void TF_Banco::FormShow()
{
    // Closing first makes the Open run the SELECT again, so the list is read afresh each time the
    // form is shown.
    Q_Banco->Close();
    Q_Banco->Open();
}

// ------------------------------------------------------------------ bank

TF_Banco_Detalhe::TF_Banco_Detalhe(QWidget* owner) : TF_Detalhe_Cadastro(owner, QStringLiteral("F_Banco_Detalhe"))
{
    SetCaption(QStringLiteral("Detalhes do Banco"));
    resize(700, 580);
    CriaCamposRotulados(this, DS_MainTable, {
        {&DBEdit1, "DBEdit1", "CODIGO_BANCO", "Código", 10, 48, 60},
        {&DBEditNome, "DBEditNome", "NOME", "Nome", 80, 48, 300},
        {&DBEditHomePage, "DBEditHomePage", "HOME_PAGE", "Home Page", 390, 48, 300},
    });
    chkCorrespondente = new ui::DBCheckBox(this, QStringLiteral("chkCorrespondente"), QStringLiteral("Banco Correspondente"),
                                           DS_MainTable, QStringLiteral("BANCO_CORRESPONDENTE"));
    chkCorrespondente->SetBounds(10, 96, 200, 24);
    pgBanco = new ui::PageControl(this, QStringLiteral("pgBanco"));
    pgBanco->SetBounds(4, 124, 692, 450);
    auto* pagamento = new ui::TabSheet(pgBanco, QStringLiteral("tabPagamentoEletronico"), QStringLiteral("Pagamento Eletrônico"));
    auto* cheque = new ui::TabSheet(pgBanco, QStringLiteral("tabCheque"), QStringLiteral("Cheque"));
    auto* tipos = new ui::TabSheet(pgBanco, QStringLiteral("tabTiposCodBar"), QStringLiteral("Tipos de Códigos de Barra"));
    auto* extrato = new ui::TabSheet(pgBanco, QStringLiteral("tabExtrato"), QStringLiteral("Extrato Bancário"));
    auto* produtos = new ui::TabSheet(pgBanco, QStringLiteral("tabProdutos"), QStringLiteral("Produtos Financeiros"));

    // This call fills the member pointers, so the character case, length limits and key filter set
    // on these edits have to come after it.
    CriaCamposRotulados(pagamento, DS_MainTable, {
        {&edtRemessa, "edtRemessa", "REMESSA_PAGAMENTO_ELETRONICO", "Remessa", 10, 10, 320},
        {&edtRetorno, "edtRetorno", "RETORNO_PAGAMENTO_ELETRONICO", "Retorno", 340, 10, 330},
        {&edtCodigoISPB, "edtCodigoISPB", "CODIGO_ISPB", "Código ISPB", 150, 60, 100},
        {&edtNumeroInicial, "edtNumeroInicial", "NUMERO_INICIAL_REMESSA_PAGFOR", "Nº Inicial Remessa", 260, 60, 110},
        {&edtVersaoArquivo, "edtVersaoArquivo", "VERSAO_LEIAUTE_ARQUIVO_PAGFOR", "Versão Arquivo", 380, 60, 90},
        {&edtVersaoLote, "edtVersaoLote", "VERSAO_LEIAUTE_LOTE_PAGFOR", "Versão Lote", 480, 60, 90},
        {&edtDensidade, "edtDensidade", "DENSIDADE_GRAVACAO_PAGFOR", "Densidade", 580, 60, 90},
    });
    (new ui::Label(pagamento, QStringLiteral("lb_cbLeiaute"), QStringLiteral("Lay-Out")))->SetBounds(10, 60, 120, 18);
    // LEIAUTE_PAGFOR holds the text of the chosen item, not an index. The value given to a new
    // bank in AfterInsert must therefore stay spelled like one of these.
    cbLeiaute = new ui::DBComboBox(pagamento, QStringLiteral("cbLeiaute"), DS_MainTable, QStringLiteral("LEIAUTE_PAGFOR"),
                                   {QStringLiteral("CNAB 240"), QStringLiteral("CNAB 320"), QStringLiteral("CNAB 400"),
                                    QStringLiteral("CNAB 500"), QStringLiteral("CNAB 600")});
    cbLeiaute->SetBounds(10, 78, 130, 24);
    // Folder names are kept as typed by the file services: lower case.
    for (ui::DBEdit* pasta : {edtRemessa, edtRetorno})
        pasta->SetCharCase(ui::CharCase::Lower);
    edtCodigoISPB->SetMaxLength(8);
    // A refused key is replaced by a null character. Backspace arrives here as a key too and has
    // to be let through, or typed digits could not be erased.
    edtCodigoISPB->OnKeyPress = [](QChar& key) {
        if (!key.isDigit() && key != u'\b')
            key = QChar();
    };
    edtVersaoArquivo->SetMaxLength(3);
    edtVersaoLote->SetMaxLength(3);
    edtDensidade->SetMaxLength(5);
    edtNumeroInicial->SetMaxLength(5);
    CriaAbaCheque(cheque);
    CriaAbaExtrato(extrato);
    CriaAbaProdutos(produtos);

    // The list depends on the CODIGO_BANCO parameter, which AbreTipos fills; opening it any other
    // way would show the types of whichever bank was set last.
    Q_TipoCodBar = TabelaEditavel(this, QStringLiteral("Q_TipoCodBar"),
                          QStringLiteral("SELECT ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO "
                                         "FROM VORNA_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = :CODIGO_BANCO ORDER BY ID_TIPO_CODBAR"),
                          QStringLiteral("VORNA_FIN.TIPO_CODBAR"), QStringLiteral("ID_TIPO_CODBAR"), kColunasTipo, false);
    DS_TipoCodBar = new data::DataSource(this);
    DS_TipoCodBar->SetDataSet(Q_TipoCodBar);
    DBGrid1 = CriaGradeLista(tipos, "DBGrid1", DS_TipoCodBar, {10, 10, 560, 360}, {
        {"ID_TIPO_CODBAR", "Código", 60},
        {"DESCRICAO", "Descrição", 300},
    });
    // The bank's default type is written in blue. A selected row keeps its own text colour, so the
    // selection stays readable. CODIGO_BARRA_PADRAO is not a column of the grid, yet it must stay
    // in the SELECT because it is read here by name.
    DBGrid1->OnDrawColumnCell = [this](int row, const ui::GridColumn&, bool selected, ui::GridCellStyle& style) {
        if (!selected && DBGrid1->CellValue(row, QStringLiteral("CODIGO_BARRA_PADRAO")).toInt() == 1)
            style.text = ui::RGB(0, 0, 255);
    };
    (new ui::Label(tipos, QStringLiteral("lbPadrao"), QStringLiteral("Código de Barra Padrão")))->SetBounds(10, 376, 200, 18);
    bt_AdicionaTpCodBar = new ui::Button(tipos, QStringLiteral("bt_AdicionaTpCodBar"), QStringLiteral("Adiciona"));
    bt_ModificaTpCodBar = new ui::Button(tipos, QStringLiteral("bt_ModificaTpCodBar"), QStringLiteral("Modifica"));
    bt_ExcluirTpCodBar = new ui::Button(tipos, QStringLiteral("bt_ExcluirTpCodBar"), QStringLiteral("Exclui"));
    b_copiaTpCodBar = new ui::Button(tipos, QStringLiteral("b_copiaTpCodBar"), QStringLiteral("&Copia"));
    EmpilhaBotoes({bt_AdicionaTpCodBar, bt_ModificaTpCodBar, bt_ExcluirTpCodBar, b_copiaTpCodBar}, 580, 10);
    b_copiaTpCodBar->OnClick = [this] { CopiaTipo(); };
    F_TipoCodBar = Form::Create<TF_TipoCodBar>(this);
    // GravaBancoAntes comes first: it stores a bank still being entered and gives the type window
    // the bank code that its AfterInsert writes into the new row. Without it, the type would carry
    // the code left from an earlier bank.
    bt_AdicionaTpCodBar->OnClick = [this] {
        GravaBancoAntes();
        F_TipoCodBar->NovoRegistro(*Q_TipoCodBar);
        AbreTipos();
    };
    bt_ModificaTpCodBar->OnClick = [this] {
        if (Q_TipoCodBar->IsEmpty())
            return;
        GravaBancoAntes();
        F_TipoCodBar->AlteraRegistro(*Q_TipoCodBar);
        AbreTipos();
    };
    DBGrid1->OnDblClick = [this] { bt_ModificaTpCodBar->Click(); };
    bt_ExcluirTpCodBar->OnClick = [this] { ExcluiTipo(); };
    // The list's menu does what its buttons do, while they may.
    auto* menu = new ui::PopupMenu(DBGrid1, QStringLiteral("PopupMenuTipoCodBar"));
    // Titles are decoded as UTF-8 because one of them has an accent; names and shortcuts are plain
    // ASCII. The button is copied into the lambda with an initialiser, since a structured binding
    // cannot be captured directly before C++20.
    for (auto [nome, titulo, atalho, botao] :
         {std::tuple{"AdicionaTpCodBar1", "Adiciona", "Ins", bt_AdicionaTpCodBar},
          std::tuple{"ModificaTpCodBar1", "Modifica", "Alt+Enter", bt_ModificaTpCodBar},
          std::tuple{"ExcluiTpCodBar1", "Exclui", "Ctrl+Del", bt_ExcluirTpCodBar},
          std::tuple{"CopiaTpCodBar1", "Cópia", "", b_copiaTpCodBar}})
        menu->AddItem(QString::fromLatin1(nome), QString::fromUtf8(titulo), QString::fromLatin1(atalho), [botao = botao] {
            // The button is tested at the moment of the click, so a menu item does nothing while
            // its button is disabled or hidden, and nobody has to keep the two in step.
            if (botao->Enabled() && botao->Visible())
                botao->Click();
        });
    DBGrid1->SetPopupMenu(menu);
}

void TF_Banco_Detalhe::FormCreate()
{
    TF_Detalhe_Cadastro::FormCreate();
    FirstTabField = DBEdit1;
}

void TF_Banco_Detalhe::LigaEventos()
{
    // Starting values of a new bank. The first remittance number begins at 1, the same floor that
    // BeforePost keeps, and the text in DESCRICAO_VENCIMENTO ends in a space on purpose of what
    // follows it. The columns of kPosicoesChequeZeradas start at 0, while LINHA_VENCIMENTO and
    // COLUNA_VENCIMENTO are not among them and stay unset.
    MainTable->AfterInsert = [](data::DataSet& row) {
        row.FieldByName(u"BANCO_CORRESPONDENTE").SetAsInteger(0);
        row.FieldByName(u"TIPO_NUMERACAO_BOLETO").SetAsString(QStringLiteral("B"));
        row.FieldByName(u"NUMERO_DOCUMENTO_BOLETO").SetAsString(QStringLiteral("T"));
        row.FieldByName(u"ANO_QUANTIDADE_CASAS").SetAsInteger(4);
        row.FieldByName(u"DESCRICAO_VENCIMENTO").SetAsString(QStringLiteral("BOM PARA "));
        row.FieldByName(u"LEIAUTE_PAGFOR").SetAsString(QStringLiteral("CNAB 240"));
        row.FieldByName(u"NUMERO_INICIAL_REMESSA_PAGFOR").SetAsInteger(1);
        for (const char16_t* coluna : kPosicoesChequeZeradas)
            row.FieldByName(coluna).SetAsInteger(0);
    };
    MainTable->BeforePost = [this](data::DataSet& row) {
        data::Field& codigo = row.FieldByName(u"CODIGO_BANCO");
        // Shows the reason, puts the cursor back on the code and calls Abort to stop the post. The
        // checks below rely on this: they are written as if nothing runs after a refusal.
        auto recusa = [this](const QString& texto) {
            ui::MessageDlg(texto, ui::mtWarning, ui::mbOK);
            DBEdit1->SetFocus();
            Abort();
        };
        // Comes before the search for an existing bank, which needs a code to search with.
        if (codigo.IsNull())
            recusa(QStringLiteral("Informe o código do banco!"));
        // A new number must be a new bank: typing an existing one would
        // otherwise overwrite it.
        if (row.State() == data::dsInsert
            && !core::BuscaCampo(QStringLiteral("VORNA_FIN.BANCO"), QStringLiteral("NOME"), QStringLiteral("CODIGO_BANCO"),
                                 {}, codigo.AsFloat())
                    .isNull())
            recusa(QStringLiteral("Banco %1 já cadastrado!").arg(codigo.AsString()));
        // A number below 1 is corrected without a message: 0 or -3 becomes 1, while 250 is kept.
        if (row.FieldByName(u"NUMERO_INICIAL_REMESSA_PAGFOR").AsFloat() < 1)
            row.FieldByName(u"NUMERO_INICIAL_REMESSA_PAGFOR").SetAsInteger(1);
    };
}

// Counts the bank's accounts that have a homologation of their own or are the correspondent of an
// account that has one. For example, account 20 of bank 5 has none, but account 31 of another bank
// names 20 in SEQ_CONTA_CORRESPONDENTE and has one: account 20 is counted and bank 5 gives true.
bool BancoPossuiHomologacao(double codigoBanco)
{
    data::Query q;
    q.SetDatabaseName(core::AliasBanco());
    q.SQL().SetText(QStringLiteral(
        "SELECT /*PRG #6020*/ COUNT(*) QUANTIDADE FROM VORNA_FIN.CONTA_CORRENTE C "
        "JOIN VORNA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA "
        "WHERE A.CODIGO_BANCO = :CODIGO_BANCO AND (EXISTS (SELECT 1 FROM VORNA_FIN.HOMOLOGACAO_BOLETO H "
        "WHERE H.SEQUENCIAL_CONTA_CORRENTE = C.SEQUENCIAL_CONTA_CORRENTE) "
        "OR EXISTS (SELECT 1 FROM VORNA_FIN.CONTA_CORRENTE O JOIN VORNA_FIN.HOMOLOGACAO_BOLETO H "
        "ON H.SEQUENCIAL_CONTA_CORRENTE = O.SEQUENCIAL_CONTA_CORRENTE "
        "WHERE O.SEQ_CONTA_CORRESPONDENTE = C.SEQUENCIAL_CONTA_CORRENTE))"));
    q.ParamByName(u"CODIGO_BANCO").SetAsFloat(codigoBanco);
    q.Open();
    // A COUNT without GROUP BY returns one row even when nothing matches, so the field can be read
    // without testing for an empty result.
    return q.FieldByName(u"QUANTIDADE").AsInteger() > 0;
}

void TF_Banco_Detalhe::MostraRegistro()
{
    // The code is the key of the bank and is what its types refer to, so it can be typed only
    // while the bank is new.
    DBEdit1->SetReadOnly(MainTable->State() != data::dsInsert);
    // The insert state is tested first, so a new bank is left open for typing without running the
    // homologation query on a code it does not have yet.
    HabilitaDadosBanco(MainTable->State() == data::dsInsert
                       || !BancoPossuiHomologacao(MainTable->FieldByName(u"CODIGO_BANCO").AsFloat()));
    AbreTipos();
    AbreExtratoEProdutos();
}

// Works in both directions because the window is reused: after a bank that had to be locked, the
// next one has to be released again.
void TF_Banco_Detalhe::HabilitaDadosBanco(bool habilitado)
{
    // A bank whose slips were homologated keeps the name it was homologated under.
    DBEditNome->SetReadOnly(!habilitado);
    // The background follows the lock so that the user can see that the name does not take typing.
    DBEditNome->SetColor(ui::ColorFromName(habilitado ? QStringLiteral("clWindow") : QStringLiteral("clMenu")));
    chkCorrespondente->SetEnabled(habilitado);
}

// Reads the types of the bank in the window. The parameter is set while the query is closed, and
// the new value counts from the next Open. The cursor does not keep its place, so a caller that
// needs the same row wraps this in Reabre.
void TF_Banco_Detalhe::AbreTipos()
{
    Q_TipoCodBar->Close();
    Q_TipoCodBar->ParamByName(u"CODIGO_BANCO").SetAsFloat(MainTable->FieldByName(u"CODIGO_BANCO").AsFloat());
    Q_TipoCodBar->Open();
}

// Prepares the bank for work on its types. A bank being entered or changed is stored, the window
// returns to edit state, and the type window is told the bank's code. The code is read after the
// store, so a new bank passes on the code it was stored with.
void TF_Banco_Detalhe::GravaBancoAntes()
{
    if (MainTable->Editing()) {
        Grava();
        // The bank now exists under this code, so the code is locked just as MostraRegistro does
        // for a stored bank.
        DBEdit1->SetReadOnly(true);
    }
    // Storing can leave the table in browse state; Edit reopens the row so the user can go on
    // changing the bank after the type dialog closes.
    if (MainTable->State() == data::dsBrowse)
        MainTable->Edit();
    F_TipoCodBar->CodigoBanco = MainTable->FieldByName(u"CODIGO_BANCO").AsFloat();
    AbreTipos();
    AbreExtratoEProdutos();
}

void TF_Banco_Detalhe::ExcluiTipo()
{
    const QString titulo = QStringLiteral(".:: Advertência ::.");
    if (!Q_TipoCodBar->Active() || Q_TipoCodBar->IsEmpty()) {
        Aviso(titulo, QStringLiteral("Não foi encontrado nenhum \"Tipo de CodBar\" para ser excluído!"));
        return;
    }
    // The number is kept in a variable so that the count, the question and the delete all concern
    // the same type.
    const double tipo = Q_TipoCodBar->FieldByName(u"ID_TIPO_CODBAR").AsFloat();
    data::Params params = Parametro(QStringLiteral("ID"), tipo);
    // The count only chooses the wording of the question. It returns one row with 0 when there are
    // no fields, so front() has a value to read.
    const int campos = Banco()
                           .SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :ID"),
                                      params)
                           .front()
                           .toInt();
    // One answer, then one transaction: the fields never go without their type.
    const QString pergunta = campos > 0 ? QStringLiteral("Existem registros de campos para esse tipo de CodBar.\n"
                                                         "Deseja excluir o tipo e os seus campos?")
                                        : QStringLiteral("Deseja excluir registro?");
    // Anything but Yes leaves without deleting, including a dialog closed with no answer.
    if (ui::MessageDlgCaption(QStringLiteral(".:: Confirmação ::."), pergunta, ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    ExcluiTipoCodBar(tipo);
    // The delete ran as plain SQL, so the open list still holds the row until it is read again.
    AbreTipos();
}

void TF_Banco_Detalhe::CopiaTipo()
{
    if (!Q_TipoCodBar->Active() || Q_TipoCodBar->IsEmpty()) {
        Aviso(QStringLiteral(".:: Advertência ::."), QStringLiteral("Não foi encontrado nenhum \"Tipo de CodBar\" para ser copiado!"));
        return;
    }
    // The list is read again whatever the user did in the dialog, and Reabre then returns to the
    // type that was the source of the copy.
    Reabre(*Q_TipoCodBar, QStringLiteral("ID_TIPO_CODBAR"), [this] {
        auto copia = ui::MakeForm<TF_Copia_Config_Boleto>(this);
        // The source bank and type are handed over before ShowModal, because the dialog is made
        // new for each click and starts with neither. The two captions show the same source as
        // "code - name", for example "5 - Banco X".
        copia->codigoBancoOrigem = MainTable->FieldByName(u"CODIGO_BANCO").AsFloat();
        copia->idTipoCodBarOrigem = Q_TipoCodBar->FieldByName(u"ID_TIPO_CODBAR").AsFloat();
        copia->L_BancoOrigem->SetCaption(MainTable->FieldByName(u"CODIGO_BANCO").AsString() + QStringLiteral(" - ")
                                         + MainTable->FieldByName(u"NOME").AsString());
        copia->L_TipoCodBarOrigem->SetCaption(Q_TipoCodBar->FieldByName(u"ID_TIPO_CODBAR").AsString() + QStringLiteral(" - ")
                                              + Q_TipoCodBar->FieldByName(u"DESCRICAO").AsString());
        copia->ShowModal();
        AbreTipos();
    });
}

// ------------------------------------------------------------------ type

TF_TipoCodBar::TF_TipoCodBar(QWidget* owner) : TF_Detalhe_Cadastro(owner, QStringLiteral("F_TipoCodBar"))
{
    SetCaption(QStringLiteral("Tipo de CodBar"));
    resize(600, 400);
    (new ui::Label(this, QStringLiteral("lbCodigo"), QStringLiteral("Código")))->SetBounds(10, 50, 60, 18);
    dbCodigo = new ui::DBText(this, QStringLiteral("dbCodigo"), DS_MainTable, QStringLiteral("ID_TIPO_CODBAR"));
    dbCodigo->SetBounds(10, 70, 60, 20);
    (new ui::Label(this, QStringLiteral("lbDescricao"), QStringLiteral("Descrição")))->SetBounds(80, 50, 100, 18);
    dbDescricaoTipo = new ui::DBEdit(this, QStringLiteral("dbDescricaoTipo"), DS_MainTable, QStringLiteral("DESCRICAO"));
    dbDescricaoTipo->SetBounds(80, 70, 380, 24);
    Chk_Padrao = new ui::DBCheckBox(this, QStringLiteral("Chk_Padrao"), QStringLiteral("Padrão"), DS_MainTable,
                                    QStringLiteral("CODIGO_BARRA_PADRAO"));
    Chk_Padrao->SetBounds(470, 70, 100, 24);
    // Rules are read through the view, which supplies DESCRICAO_TIPO for the grid, while the table
    // and key given for writing are those of CONFIG_BOLETO. AbreCampos fills the ID_TIPO_CODBAR
    // parameter.
    Q_Config_Boleto = TabelaEditavel(this, QStringLiteral("Q_Config_Boleto"),
                             QStringLiteral("SELECT %1, DESCRICAO_TIPO FROM VORNA_FIN.V_CONFIG_BOLETO "
                                            "WHERE ID_TIPO_CODBAR = :ID_TIPO_CODBAR ORDER BY TIPO, ORDEM")
                                 .arg(kColunasConfig.join(u", ")),
                             QStringLiteral("VORNA_FIN.CONFIG_BOLETO"), QStringLiteral("SEQUENCIAL_CONFIG_BOLETO"),
                             kColunasConfig, false);
    // A new rule gets its own number, the type shown in this window and the bar-code layout as a
    // starting choice. The type's number comes from MainTable, which is why
    // ChamaCadastroConfigBoleto stores a type being entered before a rule is added.
    Q_Config_Boleto->AfterInsert = [this](data::DataSet& regra) {
        regra.FieldByName(u"SEQUENCIAL_CONFIG_BOLETO").SetAsFloat(core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_CONFIG_BOLETO")));
        const double tipo = MainTable->FieldByName(u"ID_TIPO_CODBAR").AsFloat();
        regra.FieldByName(u"ID_TIPO_CODBAR").SetAsFloat(tipo);
        regra.FieldByName(u"TIPO").SetAsInteger(int(TipoLeiaute::CodigoBarra));
        // Next after the bar-code rules already stored; a rule switched to
        // the typeable line keeps it.
        data::Params params = Parametro(QStringLiteral("ID"), tipo);
        const QVariant ultima = Banco()
                                    .SelectRow(QStringLiteral("SELECT MAX(ORDEM) FROM VORNA_FIN.CONFIG_BOLETO "
                                                              "WHERE ID_TIPO_CODBAR = :ID AND TIPO = 0"),
                                               params)
                                    .front();
        // MAX gives one row, holding null when the type has no bar-code rules, and then the order
        // starts at 1. Otherwise it is one past the highest: orders 1, 2 and 5 give 6, and the gap
        // is not filled.
        regra.FieldByName(u"ORDEM").SetAsInteger(ultima.isNull() ? 1 : ultima.toInt() + 1);
    };
    Q_Config_Boleto->BeforePost = [](data::DataSet& regra) {
        if (const auto recusa = VerificaNomeCampo(regra.FieldByName(u"NOME_CAMPO").AsString())) {
            ui::MessageDlg(*recusa, ui::mtError, ui::mbOK);
            Abort();
        }
        // Stores the name in the form in which it was checked, so " nome " is kept as "NOME".
        regra.FieldByName(u"NOME_CAMPO").SetAsString(regra.FieldByName(u"NOME_CAMPO").AsString().trimmed().toUpper());
    };
    auto* dsCampos = new data::DataSource(this);
    dsCampos->SetDataSet(Q_Config_Boleto);
    DBGridCampos = CriaGradeLista(this, "DBGridCampos", dsCampos, {10, 104, 480, 286}, {
        {"DESCRICAO_TIPO", "Tipo", 110},
        {"ORDEM", "Ordem", 50},
        {"NOME_CAMPO", "Campo", 160},
        {"DESCRICAO", "Descrição Campo", 140},
        {"POSICAO", "Posição", 55},
        {"TAMANHO", "Tamanho", 55},
    });
    bt_Adiciona = new ui::Button(this, QStringLiteral("bt_Adiciona"), QStringLiteral("Adiciona"));
    bt_Modifica = new ui::Button(this, QStringLiteral("bt_Modifica"), QStringLiteral("Modifica"));
    bt_Excluir = new ui::Button(this, QStringLiteral("bt_Excluir"), QStringLiteral("Exclui"));
    EmpilhaBotoes({bt_Adiciona, bt_Modifica, bt_Excluir}, 500, 104);
    // One handler serves the three buttons and tells them apart by pointer, so the button is
    // captured by value, one for each lambda.
    for (ui::Button* botao : {bt_Adiciona, bt_Modifica, bt_Excluir})
        botao->OnClick = [this, botao] { ChamaCadastroConfigBoleto(botao); };
    DBGridCampos->OnDblClick = [this] { bt_Modifica->Click(); };
    F_Config_Boleto = Form::Create<TF_Config_Boleto>(this);
}

void TF_TipoCodBar::AbreCampos()
{
    Q_Config_Boleto->Close();
    Q_Config_Boleto->ParamByName(u"ID_TIPO_CODBAR").SetAsFloat(MainTable->FieldByName(u"ID_TIPO_CODBAR").AsFloat());
    Q_Config_Boleto->Open();
}

// Runs the rule dialog for the button pressed. Deleting takes a short path, since a listed rule
// already belongs to a stored type; adding and modifying first store a type in edit and put it
// back in edit state.
void TF_TipoCodBar::ChamaCadastroConfigBoleto(ui::Button* botao)
{
    if (botao == bt_Excluir) {
        if (Q_Config_Boleto->IsEmpty())
            return;
        F_Config_Boleto->ExcluiRegistro(*Q_Config_Boleto);
        if (MainTable->State() == data::dsBrowse)
            MainTable->Edit();
        return;
    }
    // A type being entered is stored first: its rules refer to it.
    if (MainTable->Editing())
        Grava();
    if (MainTable->State() == data::dsBrowse)
        MainTable->Edit();
    // Modifying needs a current row, while adding is also allowed on an empty list.
    if (botao == bt_Modifica && Q_Config_Boleto->IsEmpty())
        return;
    // The rules are read again after the dialog, so a changed order or layout shows in its sorted
    // place, and the cursor returns to the rule that was current. For the first rule of a type
    // there was no current row, and the cursor stays where the Open leaves it.
    Reabre(*Q_Config_Boleto, QStringLiteral("SEQUENCIAL_CONFIG_BOLETO"), [this, botao] {
        if (botao == bt_Adiciona)
            F_Config_Boleto->NovoRegistro(*Q_Config_Boleto);
        else
            F_Config_Boleto->AlteraRegistro(*Q_Config_Boleto);
        AbreCampos();
    });
}

void TF_TipoCodBar::FormCreate()
{
    TF_Detalhe_Cadastro::FormCreate();
    FirstTabField = dbDescricaoTipo;
}

void TF_TipoCodBar::LigaEventos()
{
    MainTable->AfterInsert = [this](data::DataSet& row) {
        // The number is drawn as soon as the row is inserted, not when it is stored, so it is
        // there for the window to show and for rules to refer to.
        row.FieldByName(u"ID_TIPO_CODBAR").SetAsFloat(core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_TIPO_CODBAR")));
        // CodigoBanco is set by GravaBancoAntes of the bank window, which has to run before a new
        // type is started.
        row.FieldByName(u"CODIGO_BANCO").SetAsFloat(CodigoBanco);
        row.FieldByName(u"CODIGO_BARRA_PADRAO").SetAsInteger(0);
    };
    MainTable->BeforePost = [](data::DataSet& row) {
        // Only a type marked as default is checked, so any number of ordinary types may be stored.
        // To change the default, the old one has to be unmarked and stored first; until then the
        // new one is refused here.
        if (row.FieldByName(u"CODIGO_BARRA_PADRAO").AsFloat() == 1
            && ExisteTipoCodBarPadrao(row.FieldByName(u"CODIGO_BANCO").AsFloat(), row.FieldByName(u"ID_TIPO_CODBAR").AsFloat())) {
            ui::MessageDlgCaption(QStringLiteral(".:: Informação ::."),
                                  QStringLiteral("Operação não permitida! Já existe um Tipo de Codigo de Barras Padrão "
                                                 "para este Banco."),
                                  ui::mtInformation, ui::mbOK);
            Abort();
        }
    };
}

// The rules are a separate query, so they have to be read again each time the window shows another
// type; otherwise the grid would keep those of the previous one.
void TF_TipoCodBar::MostraRegistro()
{
    AbreCampos();
}

} // namespace ne::payments
