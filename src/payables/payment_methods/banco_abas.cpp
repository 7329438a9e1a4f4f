// The bank register's tabs beyond its electronic-payment settings and
// slip layouts: where a cheque of the bank is printed, which bank history a
// text of the bank's statement is posted with, and the bank's financial
// products.
#include "payables/payment_methods/banco.h"

#include "payables/payment_methods/campos_rotulados.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"

#include "platform/data/database.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::payments {
namespace {

// Each row pairs by index with a rectangle in kPosicoesCheque, seven in both, so a new element
// needs its rectangle at the same place or CriaAbaCheque reads past the end. The linha name also
// selects the extra controls of the dialog.
const TF_Detalhe_Banco_Cheque::Elemento kElementosCheque[] = {
    {"&R$ 1.234,78", "Detalhes do Valor...", "LINHA_VALOR", "COLUNA_VALOR"},
    {"(&Hum mil, Duzentos e trinta e quatro reais e Setenta e ", "Detalhes do Extenso 1...", "LINHA_EXTENSO1", "COLUNA_EXTENSO1"},
    {"&Oito Centavos)***************************", "Detalhes do Extenso 2...", "LINHA_EXTENSO2", "COLUNA_EXTENSO2"},
    {"No&me da Empresa", "Detalhes do Nominal...", "LINHA_NOMINAL", "COLUNA_NOMINAL"},
    {"C&idade, Dia de Mês ", "Detalhes da Cidade e Data...", "LINHA_DATA", "COLUNA_DATA"},
    {"&Ano", "Detalhes do Ano...", "LINHA_ANO", "COLUNA_ANO"},
    {"&Vencimento", "Detalhes Vencimento", "LINHA_VENCIMENTO", "COLUNA_VENCIMENTO"},
};

// Where each element sits on the sample cheque.
const QRect kPosicoesCheque[] = {{470, 14, 150, 24}, {20, 50, 420, 24}, {20, 78, 300, 24}, {20, 110, 200, 24},
                                 {330, 140, 180, 24}, {520, 140, 60, 24}, {20, 170, 120, 24}};

// The columns written back to HISTORICO_CONCILIACAO_EXTRATO. DESC_HIST_CRE and DESC_HIST_DEB stay
// out: they come from the joined history table, and naming them here would put them into the
// INSERT and UPDATE of this one.
const QStringList kColunasExtrato = {
    QStringLiteral("ID_HISTOR_CONCILIACAO_EXTRATO"), QStringLiteral("CODIGO_BANCO"), QStringLiteral("HISTORICO_CORRESPONDENTE"),
    QStringLiteral("CODIGO_HISTORICO_BANCARIO"), QStringLiteral("CODIGO_HISTORICO_BANCARIO_DEB"),
    QStringLiteral("ATUALIZA_EXTRATO"), QStringLiteral("FORMA_BUSCA_HIST_BANCARIO"),
};
const QStringList kColunasProduto = {QStringLiteral("ID_BANCO_PRODUTO_FINANCEIRO"), QStringLiteral("ID_PRODUTO_FINANCEIRO"),
                                     QStringLiteral("CODIGO_BANCO")};

// A product is linked or unlinked on its own, at once.
void GravaJa(data::Query& q)
{
    data::Database::ByAlias(core::AliasBanco(), QStringLiteral("Banco")).InOneTransaction([&q] { q.ApplyUpdates(); });
    // Reached only when the transaction went through: an exception leaves before it, so the change
    // is not marked as applied while the database lacks it.
    q.CommitUpdates();
}

} // namespace

// ------------------------------------------------------------------ cheque

TF_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque(QWidget* owner, data::DataSource* banco, const Elemento& elemento)
    : TF_Single_Form(owner, QStringLiteral("F_Detalhe_Banco_Cheque"))
{
    SetCaption(QString::fromUtf8(elemento.legenda));
    resize(320, 190);
    // Both edits are bound to the bank's own data source, so the dialog holds no record: what is
    // typed goes into the bank row and is stored or dropped with it.
    CriaCamposRotulados(this, banco, {
        {&edtLinha, "edtLinha", elemento.linha, "Linha", 10, 50, 80},
        {&edtColuna, "edtColuna", elemento.coluna, "Coluna", 110, 50, 80},
    });
    // The column name, not the caption, decides on extra controls: the year stores 4 or 2 in
    // ANO_QUANTIDADE_CASAS, the due date takes a text in DESCRICAO_VENCIMENTO, and the other five
    // elements have just the two edits.
    if (QLatin1String(elemento.linha) == u"LINHA_ANO") {
        auto* casas = new ui::DBRadioGroup(this, QStringLiteral("rgAnoQuantidadeCasas"), QStringLiteral("Qtd. Caracteres"),
                                           {QStringLiteral("4 - AAAA"), QStringLiteral("2 - AA")},
                                           {QStringLiteral("4"), QStringLiteral("2")}, banco,
                                           QStringLiteral("ANO_QUANTIDADE_CASAS"));
        casas->SetColumns(2);
        casas->SetBounds(10, 100, 280, 50);
    } else if (QLatin1String(elemento.linha) == u"LINHA_VENCIMENTO") {
        ui::DBEdit* descricao = nullptr;
        CriaCamposRotulados(this, banco, {{&descricao, "edtDescricaoVencimento", "DESCRICAO_VENCIMENTO", "Descrição", 10, 100, 200}});
    }
}

void TF_Detalhe_Banco_Cheque::FormShow()
{
    TF_Single_Form::FormShow();
    ui::FocusControl(edtLinha);
}

void TF_Detalhe_Banco_Cheque::B_SairClick()
{
    // Leaving the edits writes a value still being typed into the bank.
    ui::FocusControl(B_Sair);
    TF_Single_Form::B_SairClick();
}

void TF_Banco_Detalhe::CriaAbaCheque(ui::TabSheet* aba)
{
    auto* amostra = new ui::Panel(aba, QStringLiteral("pnlAmostraCheque"));
    amostra->SetBounds(10, 10, 660, 210);
    int i = 0;
    for (const auto& elemento : kElementosCheque) {
        auto* botao = new ui::Button(amostra, QStringLiteral("b_cheque%1").arg(i + 1), QString::fromUtf8(elemento.botao));
        botao->SetBounds(kPosicoesCheque[i].x(), kPosicoesCheque[i].y(), kPosicoesCheque[i].width(), kPosicoesCheque[i].height());
        // The reference to elemento outlives the loop because it points into the static
        // kElementosCheque; with a local list it would dangle by the time of the click. Each click
        // builds its own dialog for that element.
        botao->OnClick = [this, &elemento] {
            auto dialogo = ui::MakeForm<TF_Detalhe_Banco_Cheque>(this, DS_MainTable, elemento);
            dialogo->ShowModal();
        };
        botoesCheque.push_back(botao);
        ++i;
    }
    CriaCamposRotulados(aba, DS_MainTable, {
        {&edtQuantidadeCheques, "edtQuantidadeCheques", "QUANTIDADE_CHEQUES", "Quantidade Cheques", 10, 230, 100},
        {&edtQuantidadeLinhas, "edtQuantidadeLinhas", "QUANTIDADE_LINHAS", "Quantidade Linhas", 180, 230, 100},
        {&edtLargura, "edtLargura", "LARGURA", "Largura", 350, 230, 100},
        {&edtDigitoImpressora, "edtDigitoImpressora", "DIGITO_IMPRESSORA_CHEQUE", "Digito Impressora", 520, 230, 100},
    });
}

// ------------------------------------------------------------------ statement

void TF_Banco_Detalhe::CriaAbaExtrato(ui::TabSheet* aba)
{
    // Left joins keep a text in the list when its credit or debit history is empty; inner joins
    // would hide it. With chaveFixa false, the UPDATE sets the key column too. The query is only
    // defined here: AbreExtratoEProdutos gives it :CODIGO_BANCO and opens it.
    Q_HistConcBanco = TabelaEditavel(
        this, QStringLiteral("Q_HistConcBanco"),
        QStringLiteral("SELECT H.ID_HISTOR_CONCILIACAO_EXTRATO, H.CODIGO_BANCO, H.HISTORICO_CORRESPONDENTE, "
                       "H.CODIGO_HISTORICO_BANCARIO, H.CODIGO_HISTORICO_BANCARIO_DEB, H.ATUALIZA_EXTRATO, "
                       "H.FORMA_BUSCA_HIST_BANCARIO, C.DESCRICAO DESC_HIST_CRE, D.DESCRICAO DESC_HIST_DEB "
                       "FROM VORNA_FIN.HISTORICO_CONCILIACAO_EXTRATO H "
                       "LEFT JOIN VORNA_FIN.HISTORICO_BANCARIO C ON C.CODIGO_HISTORICO_BANCARIO = H.CODIGO_HISTORICO_BANCARIO "
                       "LEFT JOIN VORNA_FIN.HISTORICO_BANCARIO D ON D.CODIGO_HISTORICO_BANCARIO = H.CODIGO_HISTORICO_BANCARIO_DEB "
                       "WHERE H.CODIGO_BANCO = :CODIGO_BANCO ORDER BY H.HISTORICO_CORRESPONDENTE"),
        QStringLiteral("VORNA_FIN.HISTORICO_CONCILIACAO_EXTRATO"), QStringLiteral("ID_HISTOR_CONCILIACAO_EXTRATO"),
        kColunasExtrato, false);
    // A new text gets its key from the sequence and its bank from MainTable, so the bank's code
    // must already be set when the row is inserted. It starts with the statement update on (1) and
    // the search by exact text (0, as in rgFormaBusca).
    Q_HistConcBanco->AfterInsert = [this](data::DataSet& mapa) {
        mapa.FieldByName(u"ID_HISTOR_CONCILIACAO_EXTRATO")
            .SetAsFloat(core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_HISTOR_CONCILIACAO_EXTRATO")));
        mapa.FieldByName(u"CODIGO_BANCO").SetAsFloat(MainTable->FieldByName(u"CODIGO_BANCO").AsFloat());
        mapa.FieldByName(u"ATUALIZA_EXTRATO").SetAsInteger(1);
        mapa.FieldByName(u"FORMA_BUSCA_HIST_BANCARIO").SetAsInteger(0);
    };
    // Trimming makes a text of blanks count as empty. Abort stops the post, so such a row is not
    // accepted into the list.
    Q_HistConcBanco->BeforePost = [](data::DataSet& mapa) {
        if (mapa.FieldByName(u"HISTORICO_CORRESPONDENTE").AsString().trimmed().isEmpty()) {
            ui::MessageDlg(QStringLiteral("Campo descrição precisa ser preenchido."), ui::mtInformation, ui::mbOK);
            Abort();
        }
    };
    auto* fonte = new data::DataSource(this);
    fonte->SetDataSet(Q_HistConcBanco);
    DBGrid3 = CriaGradeLista(aba, "DBGrid3", fonte, {10, 10, 560, 390}, {
        {"HISTORICO_CORRESPONDENTE", "Descrição Extrato", 160},
        {"CODIGO_HISTORICO_BANCARIO", "Histórico Crédito", 70},
        {"DESC_HIST_CRE", "Descrição", 100},
        {"CODIGO_HISTORICO_BANCARIO_DEB", "Histórico Débito", 70},
        {"DESC_HIST_DEB", "Descrição", 100},
        {"FORMA_BUSCA_HIST_BANCARIO", "Forma Busca", 50},
        {"ATUALIZA_EXTRATO", "Atualiza Extrato", 50},
    });
    b_adiciona = new ui::Button(aba, QStringLiteral("b_adiciona"), QStringLiteral("Adiciona"));
    b_modifica = new ui::Button(aba, QStringLiteral("b_modifica"), QStringLiteral("Modifica"));
    b_exclui = new ui::Button(aba, QStringLiteral("b_exclui"), QStringLiteral("Exclui"));
    EmpilhaBotoes({b_adiciona, b_modifica, b_exclui}, 580, 10);
    F_Banco_Detalhe_Extrato_Bancario = Form::Create<TF_Banco_Detalhe_Extrato_Bancario>(this);
    // The bank goes first: a text stored for a bank still being inserted would refer to a bank
    // code not yet in the table.
    b_adiciona->OnClick = [this] {
        GravaBancoAntes();
        F_Banco_Detalhe_Extrato_Bancario->NovoRegistro(*Q_HistConcBanco);
    };
    b_modifica->OnClick = [this] {
        GravaBancoAntes();
        if (!Q_HistConcBanco->IsEmpty())
            F_Banco_Detalhe_Extrato_Bancario->AlteraRegistro(*Q_HistConcBanco);
    };
    // Double click goes through the button, so it gets the same storing of the bank and the same
    // empty check.
    DBGrid3->OnDblClick = [this] { b_modifica->Click(); };
    b_exclui->OnClick = [this] {
        GravaBancoAntes();
        if (!Q_HistConcBanco->IsEmpty())
            F_Banco_Detalhe_Extrato_Bancario->ExcluiRegistro(*Q_HistConcBanco);
    };
}

TF_Banco_Detalhe_Extrato_Bancario::TF_Banco_Detalhe_Extrato_Bancario(QWidget* owner)
    : TF_Detalhe_Cadastro(owner, QStringLiteral("F_Banco_Detalhe_Extrato_Bancario"))
{
    SetCaption(QStringLiteral("Banco Extrato Bancário"));
    resize(560, 300);
    // The stored values are 0 for Texto Exato and 1 for Texto Iniciado Por, matched by position in
    // the two lists; reordering one list alone would change the meaning of stored rows.
    rgFormaBusca = new ui::DBRadioGroup(this, QStringLiteral("rgFormaBusca"), QStringLiteral("Forma Busca"),
                                        {QStringLiteral("Texto Exato"), QStringLiteral("Texto Iniciado Por")},
                                        {QStringLiteral("0"), QStringLiteral("1")}, DS_MainTable,
                                        QStringLiteral("FORMA_BUSCA_HIST_BANCARIO"));
    rgFormaBusca->SetColumns(2);
    rgFormaBusca->SetBounds(10, 48, 320, 48);
    CriaCamposRotulados(this, DS_MainTable, {
        {&DBEdit1, "DBEdit1", "HISTORICO_CORRESPONDENTE", "Descrição", 10, 100, 520},
        {&DBEdit2, "DBEdit2", "CODIGO_HISTORICO_BANCARIO", "Histórico Bancário Crédito", 10, 150, 80},
        {&DBEdit3, "DBEdit3", "CODIGO_HISTORICO_BANCARIO_DEB", "Histórico Bancário Débito", 10, 200, 80},
    });
    DBEdit1->SetCharCase(ui::CharCase::Upper);
    b_banco = new ui::SpeedButton(this, QStringLiteral("b_banco"), QStringLiteral("..."), QStringLiteral("Pesquisa Histórico"));
    b_banco->SetBounds(92, 170, 24, 24);
    // The label reads a joined field of the query; HistoricoExit writes the new description there,
    // so it follows the code without the query being reopened.
    lblCredito = new ui::DBText(this, QStringLiteral("lblCredito"), DS_MainTable, QStringLiteral("DESC_HIST_CRE"));
    lblCredito->SetBounds(122, 172, 400, 20);
    b_bancoDeb = new ui::SpeedButton(this, QStringLiteral("b_bancoDeb"), QStringLiteral("..."), QStringLiteral("Pesquisa Histórico"));
    b_bancoDeb->SetBounds(92, 220, 24, 24);
    lblDebito = new ui::DBText(this, QStringLiteral("lblDebito"), DS_MainTable, QStringLiteral("DESC_HIST_DEB"));
    lblDebito->SetBounds(122, 222, 400, 20);
    chkAtualiza = new ui::DBCheckBox(this, QStringLiteral("chkAtualiza"), QStringLiteral("Atualiza Extrato"), DS_MainTable,
                                     QStringLiteral("ATUALIZA_EXTRATO"));
    chkAtualiza->SetBounds(10, 256, 200, 24);

    const QString credito = QStringLiteral("C");
    const QString debito = QStringLiteral("D");
    // The handlers copy the kind, as they run after the constructor's local strings are gone. Each
    // edit keeps its own code column, description column and kind; mixing them would check a
    // credit code as a debit.
    DBEdit2->OnExit = [this, credito] { HistoricoExit(DBEdit2, u"CODIGO_HISTORICO_BANCARIO", u"DESC_HIST_CRE", credito); };
    DBEdit3->OnExit = [this, debito] { HistoricoExit(DBEdit3, u"CODIGO_HISTORICO_BANCARIO_DEB", u"DESC_HIST_DEB", debito); };
    b_banco->OnClick = [this, credito] { PesquisaHistorico(DBEdit2, u"CODIGO_HISTORICO_BANCARIO", credito); };
    b_bancoDeb->OnClick = [this, debito] { PesquisaHistorico(DBEdit3, u"CODIGO_HISTORICO_BANCARIO_DEB", debito); };
    PesquisaNoF3(DBEdit2, b_banco);
    PesquisaNoF3(DBEdit3, b_bancoDeb);
}

void TF_Banco_Detalhe_Extrato_Bancario::FormCreate()
{
    TF_Detalhe_Cadastro::FormCreate();
    FirstTabField = DBEdit1;
}

// Looks the code up and either copies its description into the row or refuses it and puts the
// focus back on the edit. PesquisaHistorico also calls it, through OnExit, after a choice.
void TF_Banco_Detalhe_Extrato_Bancario::HistoricoExit(ui::DBEdit* edit, const char16_t* coluna, const char16_t* descricao,
                                                     const QString& tipo)
{
    if (!MainTable->Editing())
        return;
    data::Field& codigo = MainTable->FieldByName(coluna);
    // A history is optional: an empty code passes without a check, and the old description is
    // cleared so the label does not show the name of a history no longer chosen.
    if (edit->Text().trimmed().isEmpty()) {
        MainTable->FieldByName(descricao).Clear();
        return;
    }
    data::Query q;
    q.SetDatabaseName(core::AliasBanco());
    // The kind hangs on the movement species, not on the history itself. As the join is an inner
    // one, a history without a matching species gives no row and is refused as nonexistent.
    q.SQL().SetText(QStringLiteral("SELECT H.DESCRICAO, E.TIPO FROM VORNA_FIN.HISTORICO_BANCARIO H "
                                   "JOIN VORNA_FIN.ESPECIE_MOVIMENTO E ON E.CODIGO_ESPECIE_MOVIMENTO = H.CODIGO_ESPECIE_MOVIMENTO "
                                   "WHERE H.CODIGO_HISTORICO_BANCARIO = :CODIGO"));
    q.ParamByName(u"CODIGO").SetAsFloat(codigo.AsFloat());
    q.Open();
    // The focus is set before Abort, which does not return: the checks below rely on that, as they
    // have no return of their own and would otherwise go on with a refused code.
    auto recusa = [edit](const QString& texto) {
        ui::MessageDlg(texto, ui::mtInformation, ui::mbOK);
        ui::FocusControl(edit);
        Abort();
    };
    if (q.IsEmpty())
        recusa(QStringLiteral("Histórico Bancário Inexistente."));
    // For example, a code whose species has TIPO 'D' typed into the credit edit, where tipo is
    // 'C', is refused with the 'Crédito' message.
    if (q.FieldByName(u"TIPO").AsString() != tipo)
        recusa(tipo == u"C" ? QStringLiteral("Histórico Bancário não é do tipo 'Crédito'.")
                            : QStringLiteral("Histórico Bancário não é do tipo 'Débito'."));
    // For display only: the description is not in kColunasExtrato, so storing the row does not
    // write it.
    MainTable->FieldByName(descricao).SetAsString(q.FieldByName(u"DESCRICAO").AsString());
}

void TF_Banco_Detalhe_Extrato_Bancario::PesquisaHistorico(ui::DBEdit* edit, const char16_t* coluna, const QString& tipo)
{
    // The list is limited to histories of the wanted kind, so a choice from it fits the kind check
    // in HistoricoExit. The 2 takes the result from the second column, the code; AdicionaProduto
    // passes 1 because there the code comes first.
    const QVariant codigo = PesquisaSimples(
        this,
        {QStringLiteral("SELECT H.DESCRICAO \"Descrição\", H.CODIGO_HISTORICO_BANCARIO \"Código\""),
         QStringLiteral("  FROM VORNA_FIN.HISTORICO_BANCARIO H"),
         QStringLiteral("  JOIN VORNA_FIN.ESPECIE_MOVIMENTO E ON E.CODIGO_ESPECIE_MOVIMENTO = H.CODIGO_ESPECIE_MOVIMENTO"),
         QStringLiteral(" WHERE E.TIPO = :TIPO AND H.DESCRICAO LIKE :wordsearch")},
        2, true, [&tipo](data::Query& q) { q.ParamByName(u"TIPO").SetAsString(tipo); });
    // A null result means nothing was chosen, and the row is then left as it was.
    if (codigo.isNull() || !MainTable->Editing())
        return;
    MainTable->FieldByName(coluna).SetValue(codigo);
    ui::FocusControl(edit);
    // Setting the field from code is not leaving the edit, so its handler is called by hand to
    // check the code and fetch the description.
    edit->OnExit();
}

// ------------------------------------------------------------------ products

void TF_Banco_Detalhe::CriaAbaProdutos(ui::TabSheet* aba)
{
    Q_ProdutoFinanceiro = TabelaEditavel(
        this, QStringLiteral("Q_ProdutoFinanceiro"),
        QStringLiteral("SELECT B.ID_BANCO_PRODUTO_FINANCEIRO, B.ID_PRODUTO_FINANCEIRO, B.CODIGO_BANCO, P.DESCRICAO "
                       "FROM VORNA_FIN.BANCO_PRODUTO_FINANCEIRO B "
                       "JOIN VORNA_FIN.PRODUTO_FINANCEIRO P ON P.ID_PRODUTO_FINANCEIRO = B.ID_PRODUTO_FINANCEIRO "
                       "WHERE B.CODIGO_BANCO = :CODIGO_BANCO ORDER BY B.ID_PRODUTO_FINANCEIRO"),
        QStringLiteral("VORNA_FIN.BANCO_PRODUTO_FINANCEIRO"), QStringLiteral("ID_BANCO_PRODUTO_FINANCEIRO"), kColunasProduto, false);
    auto* fonte = new data::DataSource(this);
    fonte->SetDataSet(Q_ProdutoFinanceiro);
    DBGridProdutos = CriaGradeLista(aba, "DBGridProdutos", fonte, {10, 10, 560, 390}, {
        {"ID_PRODUTO_FINANCEIRO", "Código", 70},
        {"DESCRICAO", "Descrição", 400},
    });
    b_adicionaProduto = new ui::Button(aba, QStringLiteral("b_adicionaProduto"), QStringLiteral("Adiciona"));
    b_excluiProduto = new ui::Button(aba, QStringLiteral("b_excluiProduto"), QStringLiteral("Exclui"));
    EmpilhaBotoes({b_adicionaProduto, b_excluiProduto}, 580, 10);
    b_adicionaProduto->OnClick = [this] { AdicionaProduto(); };
    b_excluiProduto->OnClick = [this] { ExcluiProduto(); };
}

void TF_Banco_Detalhe::AdicionaProduto()
{
    // Comes before the code is read and the link is written: GravaJa sends the row to the database
    // right away, so the bank row must be there first.
    GravaBancoAntes();
    const double banco = MainTable->FieldByName(u"CODIGO_BANCO").AsFloat();
    // Only the products the bank does not offer yet.
    const QVariant produto = PesquisaSimples(
        this,
        {QStringLiteral("SELECT ID_PRODUTO_FINANCEIRO \"Código\", DESCRICAO \"Descrição\""),
         QStringLiteral("  FROM VORNA_FIN.PRODUTO_FINANCEIRO P"),
         QStringLiteral(" WHERE DESCRICAO LIKE :wordsearch AND NOT EXISTS (SELECT 1 FROM VORNA_FIN.BANCO_PRODUTO_FINANCEIRO B "
                        "WHERE B.ID_PRODUTO_FINANCEIRO = P.ID_PRODUTO_FINANCEIRO AND B.CODIGO_BANCO = :CODIGO_BANCO)")},
        1, true, [banco](data::Query& q) { q.ParamByName(u"CODIGO_BANCO").SetAsFloat(banco); });
    // The row is appended after the choice, so a cancelled search leaves no unfinished row behind.
    if (produto.isNull())
        return;
    Q_ProdutoFinanceiro->Append();
    Q_ProdutoFinanceiro->FieldByName(u"ID_BANCO_PRODUTO_FINANCEIRO")
        .SetAsFloat(core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_BANCO_PRODUTO_FINANCEIRO")));
    Q_ProdutoFinanceiro->FieldByName(u"CODIGO_BANCO").SetAsFloat(banco);
    Q_ProdutoFinanceiro->FieldByName(u"ID_PRODUTO_FINANCEIRO").SetValue(produto);
    // Looked up so that the grid shows the new product's name without the query being reopened;
    // kColunasProduto keeps it out of the INSERT.
    Q_ProdutoFinanceiro->FieldByName(u"DESCRICAO")
        .SetValue(core::BuscaCampo(QStringLiteral("VORNA_FIN.PRODUTO_FINANCEIRO"), QStringLiteral("DESCRICAO"),
                                   QStringLiteral("ID_PRODUTO_FINANCEIRO"), {}, produto));
    Q_ProdutoFinanceiro->Post();
    GravaJa(*Q_ProdutoFinanceiro);
}

void TF_Banco_Detalhe::ExcluiProduto()
{
    // The query is closed until AbreExtratoEProdutos has run, and an open list may have no rows;
    // either way there is nothing to delete.
    if (!Q_ProdutoFinanceiro->Active() || Q_ProdutoFinanceiro->IsEmpty())
        return;
    if (MainTable->State() == data::dsBrowse)
        MainTable->Edit();
    if (ui::MessageDlg(QStringLiteral("Deseja excluir o registro ?"), ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    // With cached updates Delete only takes the row out of the local list; GravaJa sends the
    // DELETE, so the two belong together.
    Q_ProdutoFinanceiro->Delete();
    GravaJa(*Q_ProdutoFinanceiro);
}

void TF_Banco_Detalhe::AbreExtratoEProdutos()
{
    // Each query is closed first because the parameter takes effect when it is opened. Until this
    // runs again, both tabs keep the rows of the bank they were last opened for, so it has to
    // follow a change of bank.
    for (data::Query* q : {Q_HistConcBanco, Q_ProdutoFinanceiro}) {
        q->Close();
        q->ParamByName(u"CODIGO_BANCO").SetAsFloat(MainTable->FieldByName(u"CODIGO_BANCO").AsFloat());
        q->Open();
    }
}

} // namespace ne::payments
