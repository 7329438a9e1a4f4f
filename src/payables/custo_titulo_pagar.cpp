/*
 * Maintains how a payable's value is spread over cost rows: adding, changing and deleting rows,
 * applying an apportionment table, and having the server generate the rows of an invoice's
 * payable. The payable on screen may differ from the stored one, while the totals and server
 * procedures work from stored data, so several operations save it through Gravar first and reload
 * with Abre afterwards. ReabreTotais feeds the same figures to the tab and to the row editor.
 * Rights are checked before a row operation starts, and Verifica_Rateio compares the stored rows
 * with the payable's value.
 */
#include "payables/custo_titulo_pagar.h"

#include "payables/consulta_pagar.h"
#include "payables/regras_custo_titulo.h"
#include "payables/titulo_pagar.h"
#include "payables/titulo_pagar_detalhe.h"
#include "payables/titulo_pagar_detalhe_custo.h"

#include "core/u_vorna_db.h"
#include "forms/form_building.h"
#include "forms/pesquisa_global.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"
#include <QScopeGuard>

namespace ne::payables {
namespace {

using forms::Atualizacao;
using forms::FonteDe;
using forms::LigaF3;
using forms::NovaConsulta;

// A row whose commitment is gone stays listed (outer join): it counts in
// what is distributed, and hiding it would leave the totals unexplained.
const QString kSelectCusto = QStringLiteral(R"(SELECT C.ID_CUSTO_TITULO_PAGAR, C.SEQUENCIAL_TITULO_PAGAR,
  C.CODIGO_EMPENHO, C.CODIGO_OBJETO_CUSTO, C.VALOR, C.ORIGEM, C.OBSERVACAO, C.ID_HISTORICO,
  CASE WHEN C.CODIGO_OBJETO_CUSTO IS NULL THEN NULL
       ELSE '(' || C.CODIGO_OBJETO_CUSTO || ') ' || TRIM(O.DESCRICAO) END DESCRICAO_OBJETO_CUSTO,
  CASE WHEN E.CODIGO_EMPENHO IS NULL THEN NULL
       ELSE '(' || E.CODIGO_EMPENHO || ') ' || TRIM(E.DESCRICAO) END DESCRICAO_EMPENHO,
  H.CODIGO_HISTORICO, H.DESCRICAO DESCRICAO_HISTORICO
  FROM VORNA_FIN.CUSTO_TITULO_PAGAR C
  LEFT JOIN VORNA_GER.EMPENHO E ON E.CODIGO_EMPENHO = C.CODIGO_EMPENHO
  LEFT JOIN VORNA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = C.CODIGO_OBJETO_CUSTO
  LEFT JOIN VORNA_FIS.HISTORICO H ON H.ID_HISTORICO = C.ID_HISTORICO
 WHERE C.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
 ORDER BY C.CODIGO_OBJETO_CUSTO, C.ID_CUSTO_TITULO_PAGAR)");

// No row at all while the payable has no cost row.
const QString kSelectTotal = QStringLiteral(R"(SELECT SUM(C.VALOR) VALOR_DISTRIBUIDO, T.VALOR - SUM(C.VALOR) A_DISTRIBUIR
  FROM VORNA_FIN.TITULO_PAGAR T
  JOIN VORNA_FIN.CUSTO_TITULO_PAGAR C ON C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR
 WHERE T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
 GROUP BY T.VALOR)");

// Indexed by the operation number given to VerificaPermissaoDistribuicao: 0 add, 1 change, 2
// delete. The word goes into the refusal message.
const char* const kOperacoes[] = {"adicionar", "alterar", "excluir"};

// Shows the reason and then aborts the operation under way. It does not return, so code after a
// call runs only when nothing was refused, and the switch cases that end with it need no break.
[[noreturn]] void Recusa(const QString& mensagem, ui::MsgDlgType tipo)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    Abort();
}

// The payable's current due date, as a day, for the server's cost generation.
QVariant Vencimento(data::Query& titulo)
{
    // The time is dropped and midnight put in its place; a missing or invalid date is passed on as
    // null.
    const QDate dia = titulo.FieldByName(u"DATA_VENCIMENTO").AsDateTime().date();
    return dia.isValid() ? QVariant(QDateTime(dia, QTime(0, 0))) : QVariant();
}

QString Moeda(const Decimal& valor)
{
    return FormatFloat(u"##,###,##0.00", valor.ToDouble());
}

} // namespace

// Creates the queries, the controls and the row editor for the tab, but opens nothing; Abre does
// that. The handlers on the cost query use the editor, which is created further down, so the query
// must not be opened before the constructor has got that far.
DistribuicaoCustoTitulo::DistribuicaoCustoTitulo(TF_Titulo_Pagar_Detalhe& form, QWidget* aba) : form_(form)
{
    Q_Custo_Titulo_Pagar = NovaConsulta(&form, QStringLiteral("Q_Custo_Titulo_Pagar"), kSelectCusto);
    // With cached updates a posted row stays in memory until the updates are applied; posting
    // alone does not write to the table.
    Q_Custo_Titulo_Pagar->SetCachedUpdates(true);
    // The SELECT joins descriptions for display, so it needs its own statements to write just the
    // cost table. Changes and deletions find the row by the OLD_ value of its key, as it was read.
    // A new row without a value is stored as 0. ORIGEM is read but not written by either
    // statement.
    Atualizacao(*Q_Custo_Titulo_Pagar,
                QStringLiteral("INSERT INTO VORNA_FIN.CUSTO_TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO, "
                               "CODIGO_EMPENHO, VALOR, ID_CUSTO_TITULO_PAGAR, OBSERVACAO, ID_HISTORICO) VALUES "
                               "(:SEQUENCIAL_TITULO_PAGAR, :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, NVL(:VALOR, 0), "
                               ":ID_CUSTO_TITULO_PAGAR, :OBSERVACAO, :ID_HISTORICO)"),
                QStringLiteral("UPDATE VORNA_FIN.CUSTO_TITULO_PAGAR SET SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR, "
                               "CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO = :CODIGO_EMPENHO, VALOR = :VALOR, "
                               "OBSERVACAO = :OBSERVACAO, ID_HISTORICO = :ID_HISTORICO "
                               "WHERE ID_CUSTO_TITULO_PAGAR = :OLD_ID_CUSTO_TITULO_PAGAR"),
                QStringLiteral("DELETE FROM VORNA_FIN.CUSTO_TITULO_PAGAR WHERE ID_CUSTO_TITULO_PAGAR = "
                               ":OLD_ID_CUSTO_TITULO_PAGAR"));
    DS_Custo_Titulo_Pagar = FonteDe(&form, Q_Custo_Titulo_Pagar);
    Q_Total_Custo = NovaConsulta(&form, QStringLiteral("Q_Total_Custo"), kSelectTotal);
    DS_Total_Custo = FonteDe(&form, Q_Total_Custo);
    Q_Custo_Titulo_Pagar->AfterOpen = [](data::DataSet& q) {
        q.FieldByName(u"VALOR").SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    };
    // Moving between rows rereads the totals from the database and passes them to the editor too.
    Q_Custo_Titulo_Pagar->AfterScroll = [this](data::DataSet&) { ReabreTotais(); };
    Q_Custo_Titulo_Pagar->AfterInsert = [this](data::DataSet& q) {
        // The key is drawn from the sequence at insertion, so the row has its identity before it
        // is posted.
        q.FieldByName(u"ID_CUSTO_TITULO_PAGAR")
            .SetValue(core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_CUSTO_TITULO_PAGAR")));
        q.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").SetValue(Chave());
        // Must come before the proposal below, which reads the totals query. For a payable of 1000
        // with stored rows of 300 and 250, the new row starts at 450.
        ReabreTotais();
        // A new row proposes exactly what is still undistributed.
        q.FieldByName(u"VALOR").SetValue(ParaBanco(ADistribuir()));
    };
    // The editor checks the row before it is posted, whichever control started the post.
    Q_Custo_Titulo_Pagar->BeforePost = [this](data::DataSet&) { F_Titulo_Pagar_Detalhe_Custo->VerificaLinha(); };
    // Placed on the query rather than on the button, so the invoice's rule applies to any deletion
    // made through this dataset. Recusa aborts before the row is removed.
    Q_Custo_Titulo_Pagar->BeforeDelete = [this](data::DataSet&) {
        if (BloqueadoPelaNota())
            Recusa(QStringLiteral("Operação não permitida ! Para ajustar a Distribuição Financeira de Títulos originados "
                                  "de Notas de Entrada, é necessário ajustar a Distribuição Financeira da Nota!"),
                   ui::mtError);
    };

    auto* topo = new ui::Panel(aba, QStringLiteral("pnlCustoTopo"));
    topo->SetBounds(0, 0, 620, 56);
    // Places a caption with a bold figure under it and returns the figure. The caption's object
    // name is the figure's with "lb" in front, which keeps the two apart.
    const auto total = [topo](const char* nome, const char* rotulo, int x) {
        (new ui::Label(topo, QStringLiteral("lb") + QString::fromLatin1(nome), QString::fromUtf8(rotulo)))
            ->SetBounds(x, 4, 110, 16);
        auto* l = new ui::Label(topo, QString::fromLatin1(nome));
        l->SetBounds(x, 22, 110, 20);
        l->SetFontBold(true);
        return l;
    };
    lblValorTitulo = total("lblValorTitulo", "Valor Título", 8);
    lblDistribuido = total("lblDistribuido", "Distribuído", 128);
    lblADistribuir = total("lblADistribuir", "A Distribuir", 248);
    lblADistribuir->SetFontColor(QColor(Qt::red));
    b_adiciona = new ui::Button(topo, QStringLiteral("b_adiciona"), QStringLiteral("A&diciona"));
    b_adiciona->SetBounds(372, 18, 76, 26);
    b_modifica = new ui::Button(topo, QStringLiteral("b_modifica"), QStringLiteral("M&odifica"));
    b_modifica->SetBounds(452, 18, 76, 26);
    b_exclui = new ui::Button(topo, QStringLiteral("b_exclui"), QStringLiteral("E&xclui"));
    b_exclui->SetBounds(532, 18, 76, 26);

    Panel12 = new ui::Panel(aba, QStringLiteral("Panel12"));
    ui::Panel* tabela = Panel12;
    tabela->SetBounds(0, 56, 620, 30);
    (new ui::Label(tabela, QStringLiteral("lbTabela"), QStringLiteral("Tabela")))->SetBounds(8, 6, 44, 16);
    Edit2 = new ui::Edit(tabela, QStringLiteral("Edit2"));
    Edit2->SetBounds(56, 4, 70, 22);
    SpeedButton4 = new ui::SpeedButton(tabela, QStringLiteral("SpeedButton4"), QStringLiteral("..."));
    SpeedButton4->SetBounds(128, 4, 24, 22);
    SpeedButton5 = new ui::SpeedButton(tabela, QStringLiteral("SpeedButton5"), QStringLiteral("Aplicar"),
                                       QStringLiteral("Inclui a Distribuição Financeira da tabela"));
    SpeedButton5->SetBounds(156, 4, 60, 22);
    lblTabela = new ui::Label(tabela, QStringLiteral("lblTabela"));
    lblTabela->SetBounds(222, 6, 390, 16);
    LigaF3(Edit2, SpeedButton4);

    grdCusto = new ui::DBGrid(aba, QStringLiteral("grdCusto"), DS_Custo_Titulo_Pagar);
    grdCusto->SetBounds(0, 88, 620, 180);
    grdCusto->SetReadOnly(true);
    grdCusto->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 90).SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    grdCusto->AddColumn(QStringLiteral("DESCRICAO_OBJETO_CUSTO"), QStringLiteral("Objeto Custo"), 240);
    grdCusto->AddColumn(QStringLiteral("DESCRICAO_EMPENHO"), QStringLiteral("Empenho"), 270);

    F_Titulo_Pagar_Detalhe_Custo = new TF_Titulo_Pagar_Detalhe_Custo(form, *this);
    b_adiciona->OnClick = [this] { b_adicionaClick(); };
    b_modifica->OnClick = [this] { b_modificaClick(); };
    b_exclui->OnClick = [this] { b_excluiClick(); };
    grdCusto->OnDblClick = [this] { b_modificaClick(); };
    forms::MenuDaGrade(*grdCusto, "PopupMenuCusto",
                       {{"Adiciona1", "Adiciona", "", [this] { b_adicionaClick(); }},
                        {"Modifica1", "Modifica", "", [this] { b_modificaClick(); }},
                        {"Exclui1", "Exclui", "", [this] { b_excluiClick(); }}});
    SpeedButton4->OnClick = [this] { SpeedButton4Click(); };
    SpeedButton5->OnClick = [this] { SpeedButton5Click(); };
    // Looks up the description of the typed table. Text that is not a number becomes 0 in the
    // conversion, so the lookup is then made for table 0. The label matters beyond display: the
    // confirmation in SpeedButton5Click quotes it.
    Edit2->OnExit = [this] {
        lblTabela->SetCaption(Escalar(QStringLiteral("SELECT DESCRICAO FROM VORNA_GER.TABELA_RATEIO "
                                                     "WHERE ID_TABELA_RATEIO = :T"),
                                      {{"T", Edit2->Text().trimmed().toLongLong()}})
                                  .toString());
    };
}

// Taken from the payable's current record at each call, so the tab keeps no key of its own that
// could fall behind.
double DistribuicaoCustoTitulo::Chave() const
{
    return form_.Titulo.Q_TituloPagar->FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat();
}

// Adapts the tab to the chart of accounts setting and rereads rows and totals. It is also the way
// back to stored data after an operation, and reopening loses the current row.
void DistribuicaoCustoTitulo::Abre()
{
    const bool unificado = core::LeConfiguracao(QStringLiteral("PLANO_CONTAS_UNIFICADO")).toInt() == 1;
    grdCusto->Column(QStringLiteral("DESCRICAO_EMPENHO"))
        ->SetCaption(unificado ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
    // The apportionment table can be applied only under the unified chart of accounts; otherwise
    // its whole panel is hidden.
    Panel12->SetVisible(unificado);
    Q_Custo_Titulo_Pagar->Close();
    Q_Custo_Titulo_Pagar->ParamByName(u"SEQUENCIAL_TITULO_PAGAR").SetValue(Chave());
    Q_Custo_Titulo_Pagar->Open();
    // Called directly, so the totals are also refreshed when the list has no rows to scroll to.
    ReabreTotais();
}

// Rereads the stored sums and shows them here and in the editor. The title's value comes from the
// screen, while the two sums come from the database, so they can disagree until the payable is
// saved.
void DistribuicaoCustoTitulo::ReabreTotais()
{
    Q_Total_Custo->Close();
    Q_Total_Custo->ParamByName(u"SEQUENCIAL_TITULO_PAGAR").SetValue(Chave());
    Q_Total_Custo->Open();
    const Decimal valor = form_.Titulo.Q_TituloPagar->FieldByName(u"VALOR").AsDecimal();
    lblValorTitulo->SetCaption(Moeda(valor));
    lblDistribuido->SetCaption(Moeda(Distribuido()));
    lblADistribuir->SetCaption(Moeda(ADistribuir()));
    F_Titulo_Pagar_Detalhe_Custo->MostraTotais(Distribuido(), ADistribuir());
}

// The totals query joins the cost rows and so gives no row when there are none; then the whole
// value on screen is still to be distributed. A payable of 1000 with rows adding to 550 gives 450,
// and without rows 1000.
Decimal DistribuicaoCustoTitulo::ADistribuir() const
{
    if (Q_Total_Custo->Active() && !Q_Total_Custo->IsEmpty())
        return Q_Total_Custo->FieldByName(u"A_DISTRIBUIR").AsDecimal();
    return form_.Titulo.Q_TituloPagar->FieldByName(u"VALOR").AsDecimal();
}

// The counterpart for the same missing row: nothing is distributed, so a zero Decimal.
Decimal DistribuicaoCustoTitulo::Distribuido() const
{
    if (Q_Total_Custo->Active() && !Q_Total_Custo->IsEmpty())
        return Q_Total_Custo->FieldByName(u"VALOR_DISTRIBUIDO").AsDecimal();
    return Decimal();
}

// Tells whether the value on screen differs from the stored one. Callers use it to decide whether
// to save before working with figures that the database computes from the stored value.
bool DistribuicaoCustoTitulo::ValorMudou() const
{
    const QVariant gravado = Escalar(QStringLiteral("SELECT VALOR FROM VORNA_FIN.TITULO_PAGAR WHERE "
                                                    "SEQUENCIAL_TITULO_PAGAR = :T"),
                                     {{"T", Chave()}});
    return data::DecimalOfValue(gravado) != form_.Titulo.Q_TituloPagar->FieldByName(u"VALOR").AsDecimal();
}

// Saves the payable through the form and puts it back in edit mode, so that the user can go on
// typing after an operation that needed the stored record.
void DistribuicaoCustoTitulo::Gravar()
{
    data::Query& titulo = *form_.Titulo.Q_TituloPagar;
    form_.Grava();
    titulo.Edit();
}

// Gathers the user's rights and the payable's state, and lets VerificaPermissao decide. It returns
// only when the operation is allowed; any refusal ends in Recusa. The operation must be 0, 1 or 2,
// because it indexes the words of the message.
void DistribuicaoCustoTitulo::VerificaPermissaoDistribuicao(int operacao)
{
    data::Query& titulo = *form_.Titulo.Q_TituloPagar;
    const std::vector<QVariant> funcionario = PrimeiraLinha(
        QStringLiteral("SELECT PERMITE_EXCLUIR_DISTRIB_FIN, ALTERAR_DISTRIBUICAO FROM VORNA_RH.FUNCIONARIO "
                       "WHERE USERNAME = :USUARIO"),
        {{"USUARIO", core::UsuarioAtual().trimmed().toUpper()}});
    DireitosDistribuicao direitos;
    // A user without an employee row keeps the defaults of DireitosDistribuicao. With a row, a
    // null first column counts as 0, while a null second column leaves its default in place.
    if (!funcionario.empty()) {
        direitos.permiteAlterar = funcionario[0].isNull() ? 0 : funcionario[0].toInt();
        if (!funcionario[1].isNull())
            direitos.alteraAprovados = funcionario[1].toInt();
    }
    direitos.aprovacaoEmUso = core::LeConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO")).toInt() == 1;
    direitos.situacaoAprovacao = titulo.FieldByName(u"SITUACAO_APROVACAO").AsString();
    direitos.origem = titulo.FieldByName(u"ORIGEM").AsString();
    const QString palavra = QString::fromLatin1(kOperacoes[operacao]);
    switch (VerificaPermissao(direitos)) {
    case PermissaoDistribuicao::Permitida:
        return;
    case PermissaoDistribuicao::SemPermissao:
        Recusa(QStringLiteral("Usuário não possui permissão para %1 a Distribuição Financeira !").arg(palavra),
               ui::mtInformation);
    case PermissaoDistribuicao::SemPermissaoAprovados:
        Recusa(QStringLiteral("Usuário não possui permissão para %1 a Distribuição Financeira de Títulos Aprovados ou "
                              "Vistados !")
                   .arg(palavra),
               ui::mtInformation);
    }
}

// Tells whether the rows must be changed on the invoice instead of here. It collects the origins
// of payable and invoice, the invoice's entry date and the configured start date, and
// CustoBloqueadoPelaNota decides from them. A payable without an invoice is not blocked.
bool DistribuicaoCustoTitulo::BloqueadoPelaNota() const
{
    data::Query& titulo = *form_.Titulo.Q_TituloPagar;
    CustoDaNota custo;
    custo.daNota = !titulo.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").IsNull();
    if (!custo.daNota)
        return false;
    custo.origemTitulo = titulo.FieldByName(u"ORIGEM").AsString();
    const std::vector<QVariant> nota =
        PrimeiraLinha(QStringLiteral("SELECT ORIGEM, DATA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA "
                                     "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                      {{"NOTA", titulo.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").Value()}});
    // A link to an invoice that is not found does not block either.
    if (nota.empty())
        return false;
    custo.origemNota = nota[0].toString();
    custo.entradaNota = nota[1].toDate();
    custo.inicioCustoNota = core::LeConfiguracao(QStringLiteral("DATA_SISTEMA_CUSTO_NE")).toDate();
    return CustoBloqueadoPelaNota(custo);
}

// Has the server produce the cost rows of a payable that comes from an invoice. It works only when
// there are no rows yet or the value has changed, so calling it again without a change leaves the
// existing rows alone.
void DistribuicaoCustoTitulo::GeraCustoTituloPagar()
{
    // The value's own exit runs first, so that the rows follow what was typed.
    if (form_.DBEdit7->Focused() && form_.dbMultaPerc->CanFocus())
        form_.dbMultaPerc->SetFocus();
    data::Query& titulo = *form_.Titulo.Q_TituloPagar;
    // The flag turns away a call that arrives while a generation is running, for instance from an
    // event raised by the save or by the reload below.
    if (gerando_ || !titulo.Active() || titulo.IsEmpty() || titulo.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").IsNull())
        return;
    // Kept apart from the value test so that a list never generated is filled even when the value
    // on screen equals the stored one.
    const bool semLinhas = !Q_Custo_Titulo_Pagar->Active() || Q_Custo_Titulo_Pagar->IsEmpty();
    if (!semLinhas && !ValorMudou())
        return;
    const QDate inicio = core::LeConfiguracao(QStringLiteral("DATA_SISTEMA_CUSTO_NE")).toDate();
    const QDate emissao = titulo.FieldByName(u"DATA_EMISSAO").AsDateTime().date();
    // Generation covers issue dates from the configured start onward, that day included: with a
    // start of 1 March, a payable issued on 28 February is left alone and one issued on 1 March
    // goes on. If either date is missing, nothing is generated.
    if (!inicio.isValid() || !emissao.isValid() || inicio > emissao)
        return;
    gerando_ = true;
    // Clears the flag on every way out, exceptions included; otherwise one failure would block
    // later generations for as long as this object lives.
    const auto gerando = qScopeGuard([this] { gerando_ = false; });
    // The server reads the stored payable: what is on screen is saved first.
    if (titulo.State() == data::dsEdit || titulo.State() == data::dsInsert)
        Gravar();
    try {
        Banco().InOneTransaction([&] {
            Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:SEQUENCIAL_NOTA_ENTRADA, "
                                   ":SEQUENCIAL_TITULO_PAGAR, :DATA_VENCIMENTO); END;"),
                    {{"SEQUENCIAL_NOTA_ENTRADA", titulo.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat()},
                     {"SEQUENCIAL_TITULO_PAGAR", Chave()},
                     {"DATA_VENCIMENTO", Vencimento(titulo)}});
        });
    } catch (const EAbort&) {
        // Passed on before the general handler, so that an abort still stops the caller and is not
        // reported as an error in the generation.
        throw;
    } catch (const std::exception& erro) {
        ui::MessageDlg(QStringLiteral("Erro ao atualizar a Distribuição Financeira. (%1)").arg(QString::fromUtf8(erro.what())),
                       ui::mtError, ui::mbOK);
    }
    // Also reached after a reported error, so the grid shows the rows the database holds in either
    // case.
    Abre();
}

// Refuses when the payable's document type requires an apportionment and the stored rows do not
// match the value. A zero value, a type without the requirement or the form's switch being off
// ends the check quietly. Rows still waiting in the cache are not part of the sum.
void DistribuicaoCustoTitulo::Verifica_Rateio()
{
    if (!form_.AtivaOuDesativa)
        return;
    data::Query& titulo = *form_.Titulo.Q_TituloPagar;
    const Decimal valor = titulo.FieldByName(u"VALOR").AsDecimal();
    if (valor.IsZero())
        return;
    if (Escalar(QStringLiteral("SELECT OBRIGATORIO_RATEIO_CUSTO_PAGAR FROM VORNA_FIN.ESPECIE_TITULO "
                               "WHERE SEQUENCIAL_ESPECIE_TITULO = :E"),
                {{"E", titulo.FieldByName(u"SEQUENCIAL_ESPECIE_TITULO").Value()}})
            .toInt() != 1)
        return;
    // Only stored rows count.
    const Decimal soma = data::DecimalOfValue(Escalar(QStringLiteral("SELECT NVL(SUM(VALOR), 0) FROM VORNA_FIN.CUSTO_TITULO_PAGAR "
                                                      "WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                                       {{"T", Chave()}}));
    if (RateioConfere(soma, valor))
        return;
    // Done before the refusal, which does not return: the user gets the payable back in edit mode
    // to correct it.
    if (titulo.State() != data::dsEdit && titulo.State() != data::dsInsert)
        titulo.Edit();
    Recusa(QStringLiteral("O total do rateio custo ( %1 ) não confere com o \nvalor do título ( %2 ) !")
               .arg(FormatFloat(u"##,###,###,##0.00", soma.ToDouble()), FormatFloat(u"##,###,###,##0.00", valor.ToDouble())),
           ui::mtError);
}

// Checks the right first, so a refused user causes no save. For a payable in edit or insert mode,
// the save comes before the new row, which refers to the stored payable and takes its proposed
// value from it. The second Abre replaces what the editor left in the dataset with the stored
// rows.
void DistribuicaoCustoTitulo::b_adicionaClick()
{
    VerificaPermissaoDistribuicao(0);
    data::Query& titulo = *form_.Titulo.Q_TituloPagar;
    if (titulo.State() == data::dsEdit || titulo.State() == data::dsInsert) {
        Gravar();
        Abre();
        F_Titulo_Pagar_Detalhe_Custo->NovoRegistro(*Q_Custo_Titulo_Pagar);
        Abre();
    }
    if (titulo.State() != data::dsEdit && titulo.State() != data::dsInsert)
        titulo.Edit();
    form_.desabilita_origem_avulso();
}

void DistribuicaoCustoTitulo::b_modificaClick()
{
    VerificaPermissaoDistribuicao(1);
    // The grid's double click and the menu come here as well, so the button's state has to be
    // checked in the code.
    if (!b_modifica->Enabled())
        return;
    data::Query& titulo = *form_.Titulo.Q_TituloPagar;
    // Remembered before the save, because Abre reopens the query and loses the current row; Locate
    // then returns to it, so the editor opens the row the user chose.
    const QVariant atual = Q_Custo_Titulo_Pagar->Active() && !Q_Custo_Titulo_Pagar->IsEmpty()
                               ? Q_Custo_Titulo_Pagar->FieldByName(u"ID_CUSTO_TITULO_PAGAR").Value()
                               : QVariant();
    // A new payable or a changed value is saved first, so that the remaining amount offered in the
    // editor is worked out from the value on screen.
    if (titulo.State() == data::dsInsert || ValorMudou()) {
        Gravar();
        Abre();
        if (!atual.isNull())
            Q_Custo_Titulo_Pagar->Locate(QStringLiteral("ID_CUSTO_TITULO_PAGAR"), atual);
    }
    // Changing an empty list starts its first row.
    if (Q_Custo_Titulo_Pagar->IsEmpty())
        F_Titulo_Pagar_Detalhe_Custo->NovoRegistro(*Q_Custo_Titulo_Pagar);
    else
        F_Titulo_Pagar_Detalhe_Custo->AlteraRegistro(*Q_Custo_Titulo_Pagar);
    Abre();
}

// Warns when part of the value is left without cost rows. It relies on totals already reread: if a
// row of 450 was deleted from a fully distributed payable, it reports 450. A complete or exceeded
// distribution gives no message.
void DistribuicaoCustoTitulo::AvisaFaltaDistribuir()
{
    const Decimal falta = Q_Total_Custo->IsEmpty() ? form_.Titulo.Q_TituloPagar->FieldByName(u"VALOR").AsDecimal()
                                                   : ADistribuir();
    if (falta.Sign() > 0)
        ui::MessageDlg(QStringLiteral("Atenção! Faltam %1 a serem distribuídos na apuração dos custos!!!")
                           .arg(FormatFloat(u"0.##", falta.ToDouble())),
                       ui::mtWarning, ui::mbOK);
}

// The rights are checked here, while the invoice's rule is checked by the query's BeforeDelete.
// The list is reloaded before the warning so that the warning counts without the deleted row.
void DistribuicaoCustoTitulo::b_excluiClick()
{
    VerificaPermissaoDistribuicao(2);
    if (!Q_Custo_Titulo_Pagar->Active() || Q_Custo_Titulo_Pagar->IsEmpty())
        return;
    F_Titulo_Pagar_Detalhe_Custo->ExcluiRegistro(*Q_Custo_Titulo_Pagar);
    Abre();
    AvisaFaltaDistribuir();
}

void DistribuicaoCustoTitulo::SpeedButton4Click()
{
    if (Edit2->CanFocus())
        Edit2->SetFocus();
    const QVariant tabela = forms::F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT ID_TABELA_RATEIO \"Tabela\", DESCRICAO \"Descrição\" FROM VORNA_GER.TABELA_RATEIO"), 1, 2,
        1, forms::pgWordSearch, QString());
    // A null result means nothing was chosen, and the table already typed is kept.
    if (tabela.isNull())
        return;
    Edit2->SetText(QString::number(tabela.toLongLong()));
    // Called by hand so that the description is looked up for the number just filled in, without
    // waiting for the user to leave the field.
    Edit2->OnExit();
}

// Adds the rows of an apportionment table to the payable after a confirmation. The server
// procedure receives just the two keys, so the payable is saved first and the list reloaded at the
// end.
void DistribuicaoCustoTitulo::SpeedButton5Click()
{
    data::Query& titulo = *form_.Titulo.Q_TituloPagar;
    // Saves a new payable, a changed value, or any edit in progress on a payable that has no
    // settlement date. A settled payable being edited is therefore saved only if its value
    // changed.
    if (titulo.State() == data::dsInsert || ValorMudou() ||
        (titulo.State() == data::dsEdit && titulo.FieldByName(u"DATA_BAIXA").IsNull()))
        Gravar();
    bool numero = false;
    const qlonglong tabela = Edit2->Text().trimmed().toLongLong(&numero);
    // Tested before the number check, because empty text also fails the conversion; an empty field
    // ends quietly, while other text that is not a number gets a message.
    if (Edit2->Text().trimmed().isEmpty())
        return;
    if (!numero)
        Recusa(QStringLiteral("Informe o número da Tabela de Rateio!"), ui::mtWarning);
    if (ui::MessageDlgCaption(QStringLiteral(".:: Confirmação ::."),
                              QStringLiteral("Deseja incluir a Distribuição Financeira com base na Tabela %1?")
                                  .arg(lblTabela->Caption()),
                              ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    // An exception from the procedure is not caught here: it goes to the caller and the reload is
    // skipped.
    Banco().InOneTransaction([&] {
        Executa(QStringLiteral("BEGIN VORNA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR(:p_id_tabela_rateio, "
                               ":p_sequencial_titulo_pagar); END;"),
                {{"p_id_tabela_rateio", tabela}, {"p_sequencial_titulo_pagar", Chave()}});
    });
    Abre();
}

} // namespace ne::payables
