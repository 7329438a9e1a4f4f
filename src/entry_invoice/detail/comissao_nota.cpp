/*
 * Ties an invoice to what it pays: an agent's commission closing, an entity's purchase commission
 * or freight closing, or one instalment of an expense contract. Each has a search button that
 * writes the chosen key into the invoice's row in MainTable and then calls the edit's exit
 * handler, so a picked key and a typed one go through the same lookup. Search and exit check share
 * the SQL fragments below, which keeps the list and the check in agreement. Flags in f_.Estado
 * decide which checks run, and a contract has to be filled in before its instalment.
 */
#include "entry_invoice/detail/comissao_nota.h"

#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/pesquisa_nota.h"
#include "entry_invoice/record/consulta.h"

#include "forms/form_building.h"
#include "forms/pesquisa_global.h"

#include "platform/data/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {

namespace {

// An agent's closing the invoice may pay: calculated, from the configured
// start on, and paid by no other invoice.
const QString kFechamentoAgente = QStringLiteral(
    "FROM VORNA_FIN.CONTA_CORRENTE_AGENTE C "
    "JOIN VORNA_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = C.CODIGO_REPRESENTANTE "
    "JOIN VORNA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = R.ID_ENTIDADE "
    "WHERE C.ID_HISTORICO_CALCULO_COMISSAO IS NOT NULL "
    "AND C.DATA_CRIACAO >= NVL((SELECT MAX(G.INICIO_FECHAMENTO_COMISSAO) FROM VORNA.CONFIG_VORNA G), C.DATA_CRIACAO) "
    "AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.ID_CONTA_CORRENTE_AGENTE = C.ID_CONTA_CORRENTE_AGENTE "
    "AND N.SEQUENCIAL_NOTA_ENTRADA <> :NOTA) ");

// An entity's closing of the kind asked (:TIPO), whose commission kind makes
// no payable of its own and which has none yet.
const QString kFechamentoEntidade = QStringLiteral(
    "FROM VORNA_VEN.CONTA_CORRENTE_ENTIDADE C "
    "JOIN VORNA_FIN.ESPECIE_COMISSAO E ON E.ID_ESPECIE_COMISSAO = C.ID_ESPECIE_COMISSAO "
    "JOIN VORNA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = C.ID_ENTIDADE "
    "WHERE NVL(E.GERAR_TITULO, 0) = 0 AND C.SEQUENCIAL_TITULO_PAGAR IS NULL AND C.TIPO = :TIPO "
    "AND C.DATA_CRIACAO >= NVL((SELECT MAX(G.INI_FECHAMENTO_COMISSAO_COMPRA) FROM VORNA.CONFIG_VORNA G), C.DATA_CRIACAO) "
    "AND (C.ID_HISTORICO_COMISSAO_ENTIDADE IS NOT NULL OR C.ORIGEM = 'E') "
    "AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.ID_CONTA_CORRENTE_ENTIDADE = C.ID_CONTA_CORRENTE_ENTIDADE "
    "AND N.SEQUENCIAL_NOTA_ENTRADA <> :NOTA) ");

// Whether the closing exists, and whether one of its entity's suppliers is the invoice's.
const QString kContaFornecedor = QStringLiteral(
    "SELECT COUNT(*), SUM(CASE WHEN F.CODIGO_FORNECEDOR = :FORNECEDOR THEN 1 ELSE 0 END) ");

// A contract's payables that are still open and taken by no other invoice.
const QString kParcelasAbertas = QStringLiteral(
    "FROM VORNA_FIN.TITULO_PAGAR T WHERE T.DATA_BAIXA IS NULL "
    "AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR "
    "AND N.SEQUENCIAL_NOTA_ENTRADA <> :NOTA) ");

// What a contract still has to pay through invoices: its open payables that
// no other invoice took.
const QString kPendenteContrato = QStringLiteral(
    "(SELECT NVL(SUM(NVL(T.VALOR, 0)), 0) FROM VORNA_FIN.TITULO_PAGAR T WHERE T.ID_CONTRATO = C.ID_CONTRATO "
    "AND T.DATA_BAIXA IS NULL AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA N "
    "WHERE N.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND N.SEQUENCIAL_NOTA_ENTRADA <> :NOTA))");

// Shows the warning first and moves the focus only after it is closed. A field that cannot take
// the focus is left alone, and the warning still appears. The caller goes on after this returns,
// so it must have undone the refused value itself.
void Avisa(const QString& mensagem, ui::Control* campo)
{
    ui::MessageDlg(mensagem, ui::mtWarning, ui::mbOK);
    if (campo->CanFocus())
        campo->SetFocus();
}

} // namespace

// The form is the QObject parent and so deletes this object. The handlers set below keep a bare
// `this`, some of them on the form's own controls, so this object must not go before those
// controls stop calling them. The form's panels, edits, buttons and DS_Nota must already exist
// when this runs.
ComissaoNota::ComissaoNota(TF_Nota_Entrada_Detalhe_Novo& form) : QObject(&form), f_(form)
{
    DBContaCorrente = new ui::DBEdit(f_.PnlContaCorrente, QStringLiteral("DBContaCorrente"), f_.DS_Nota,
                                     QStringLiteral("ID_CONTA_CORRENTE_AGENTE"));
    DBContaCorrente->SetBounds(4, 24, 80, 22);
    SbtContaCorrente = new ui::SpeedButton(f_.PnlContaCorrente, QStringLiteral("SbtContaCorrente"), QStringLiteral("..."));
    SbtContaCorrente->SetBounds(86, 24, 22, 22);
    DBE_ComissaoEntidade = new ui::DBEdit(f_.Pnl_FechamentoComissaEntidade, QStringLiteral("DBE_ComissaoEntidade"),
                                          f_.DS_Nota, QStringLiteral("ID_CONTA_CORRENTE_ENTIDADE"));
    DBE_ComissaoEntidade->SetBounds(4, 20, 80, 22);
    b_comissaoentidade = new ui::SpeedButton(f_.Pnl_FechamentoComissaEntidade, QStringLiteral("b_comissaoentidade"),
                                             QStringLiteral("..."));
    b_comissaoentidade->SetBounds(86, 20, 22, 22);
    // The instalment's due date is the invoice's VENCIMENTO_PARCELA.
    f_.edtDataVencimento->SetDataField(QStringLiteral("VENCIMENTO_PARCELA"));

    // F3 in any of the four edits does what its search button does, and does nothing while that
    // button is disabled. The button's pointer is copied into each handler because the loop's
    // variables are gone by the time a key is pressed.
    for (auto [campo, botao] : {std::pair{DBContaCorrente, SbtContaCorrente},
                                std::pair{DBE_ComissaoEntidade, b_comissaoentidade},
                                std::pair{f_.edtContrato, f_.btnContrato}, std::pair{f_.edtParcela, f_.btnParcela}})
        campo->OnKeyDown = [botao = botao](int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3 && botao->Enabled())
                botao->Click();
        };
    SbtContaCorrente->OnClick = [this] { SbtContaCorrenteClick(); };
    DBContaCorrente->OnExit = [this] { DBContaCorrenteExit(); };
    b_comissaoentidade->OnClick = [this] { b_comissaoentidadeClick(); };
    DBE_ComissaoEntidade->OnExit = [this] { DBE_ComissaoEntidadeExit(); };
    f_.btnContrato->OnClick = [this] { btnContratoClick(); };
    f_.edtContrato->OnExit = [this] { edtContratoExit(); };
    f_.btnParcela->OnClick = [this] { btnParcelaClick(); };
    f_.edtParcela->OnExit = [this] { edtParcelaExit(); };
    f_.edtDataVencimento->OnExit = [this] { edtDataVencimentoExit(); };
    // Another partner typed: the closings of the previous one go.
    f_.DBEdit1->OnChange = [this] {
        // Only a change made with the focus in the partner's field, during an edit, counts. A
        // change that reaches the field in another way leaves the closings as they are.
        if (!f_.DBEdit1->Focused() || !f_.Editando())
            return;
        data::Query& nota = *f_.MainTable;
        if (f_.Estado.valida_comissao && !nota.FieldByName(u"ID_CONTA_CORRENTE_AGENTE").IsNull())
            nota.FieldByName(u"ID_CONTA_CORRENTE_AGENTE").Clear();
        // Purchase commission and purchase freight share the one column
        // ID_CONTA_CORRENTE_ENTIDADE, so either flag is enough to clear it.
        if ((f_.Estado.valida_comissao_compra || f_.Estado.valida_fechamento_frete_compra) &&
            !nota.FieldByName(u"ID_CONTA_CORRENTE_ENTIDADE").IsNull())
            nota.FieldByName(u"ID_CONTA_CORRENTE_ENTIDADE").Clear();
    };
}

// Returns true when the supplier is missing, after warning and moving the focus to the partner's
// field if it can take it. The caller then only has to return. Both closing searches need the
// supplier because they filter by it.
bool ComissaoNota::SemFornecedor()
{
    if (!f_.MainTable->FieldByName(u"CODIGO_FORNECEDOR").IsNull())
        return false;
    ui::MessageDlg(QStringLiteral("Informe o Fornecedor!"), ui::mtWarning, ui::mbOK);
    if (f_.DBEdit1->Enabled() && f_.DBEdit1->CanFocus())
        f_.DBEdit1->SetFocus();
    return true;
}

// ------------------------------------------------------------ agent's sales commission

void ComissaoNota::SbtContaCorrenteClick()
{
    if (SemFornecedor() || !f_.Estado.valida_comissao)
        return;
    data::Query& nota = *f_.MainTable;
    // The list is limited to closings of the invoice's own supplier, so a closing of another
    // supplier, which DBContaCorrenteExit would refuse, is not offered.
    const QVariant fechamento = PesquisaGlobal(
        {QStringLiteral("SELECT R.CODIGO_REPRESENTANTE \"Código Representante\", R.NOME_FANTASIA \"Nome Fantasia\", "
                        "C.VALOR \"Valor\", C.ID_CONTA_CORRENTE_AGENTE \"Código Fechamento Comissão\" ") +
             kFechamentoAgente + QStringLiteral("AND F.CODIGO_FORNECEDOR = :FORNECEDOR"),
         QStringLiteral("ORDER BY C.ID_CONTA_CORRENTE_AGENTE")},
        {{u"NOTA", f_.Chave()}, {u"FORNECEDOR", nota.FieldByName(u"CODIGO_FORNECEDOR").Value()}}, 4, false);
    if (fechamento.isNull())
        return;
    // Editing starts only once something was chosen: a cancelled search leaves the invoice as it
    // was.
    f_.GaranteEdicao();
    nota.FieldByName(u"ID_CONTA_CORRENTE_AGENTE").SetValue(fechamento);
    DBContaCorrenteExit();
}

// Checks the closing in the column, typed or picked, against the same conditions as the search. An
// empty column is accepted without a query, which is also what lets the clerk leave the field
// after a refusal has cleared it.
void ComissaoNota::DBContaCorrenteExit()
{
    data::Query& nota = *f_.MainTable;
    if (!f_.Estado.valida_comissao || nota.FieldByName(u"ID_CONTA_CORRENTE_AGENTE").IsNull())
        return;
    // COUNT and SUM without GROUP BY give one row even when nothing matches, so both positions can
    // be read. The invoice itself is left out of the "taken by another" test: if invoice 500 holds
    // closing 12, checking 12 again from 500 passes, while from 501 it counts 0. With no start
    // date configured, NVL compares the creation date with itself and the date limit drops out.
    const std::vector<QVariant> fechamento =
        PrimeiraLinha(kContaFornecedor + kFechamentoAgente + QStringLiteral("AND C.ID_CONTA_CORRENTE_AGENTE = :ID"),
                      {{"NOTA", f_.Chave()},
                       {"ID", nota.FieldByName(u"ID_CONTA_CORRENTE_AGENTE").Value()},
                       {"FORNECEDOR", nota.FieldByName(u"CODIGO_FORNECEDOR").AsFloat()}});
    QString recusa;
    // The count is tested first because with no rows the SUM is null, which also reads as 0 and
    // would give the wrong message. An agent with suppliers 10 and 11 yields 2 rows: an invoice of
    // supplier 11 gets 2 and 1 and is accepted, one of supplier 12 gets 2 and 0 and is refused.
    if (fechamento[0].toInt() == 0)
        recusa = QStringLiteral("Comissão de Fechamento inválida ou não foi fechada a comissão!");
    else if (fechamento[1].toInt() == 0)
        recusa = QStringLiteral("Fornecedor informado na nota diferente do representante informado no fechamento da "
                                "comissão!");
    if (recusa.isEmpty())
        return;
    // The column is cleared before the focus goes back. With the refused closing still in it, the
    // next exit would repeat the same warning.
    nota.FieldByName(u"ID_CONTA_CORRENTE_AGENTE").Clear();
    Avisa(recusa, DBContaCorrente);
}

// ------------------------------------------------------------ entity's purchase commission or freight

void ComissaoNota::b_comissaoentidadeClick()
{
    // The purchase commission flag wins when both are set: the kind searched is then CG, and FG is
    // used only for freight alone. DBE_ComissaoEntidadeExit picks the kind by the same rule and
    // must keep doing so, or it would refuse what this search offers.
    const bool compra = f_.Estado.valida_comissao_compra;
    if (SemFornecedor() || !(compra || f_.Estado.valida_fechamento_frete_compra))
        return;
    data::Query& nota = *f_.MainTable;
    const QVariant fechamento = PesquisaGlobal(
        {QStringLiteral("SELECT C.ID_ENTIDADE \"Código Entidade\", F.RAZAO_SOCIAL \"Nome Fantasia\", C.VALOR \"Valor\", "
                        "C.ID_CONTA_CORRENTE_ENTIDADE \"Código Fechamento Comissão\" ") +
             kFechamentoEntidade + QStringLiteral("AND F.CODIGO_FORNECEDOR = :FORNECEDOR"),
         QStringLiteral("ORDER BY C.ID_CONTA_CORRENTE_ENTIDADE")},
        {{u"NOTA", f_.Chave()},
         {u"TIPO", compra ? QStringLiteral("CG") : QStringLiteral("FG")},
         {u"FORNECEDOR", nota.FieldByName(u"CODIGO_FORNECEDOR").Value()}},
        4, false);
    if (fechamento.isNull())
        return;
    f_.GaranteEdicao();
    nota.FieldByName(u"ID_CONTA_CORRENTE_ENTIDADE").SetValue(fechamento);
    DBE_ComissaoEntidadeExit();
}

// Works as DBContaCorrenteExit does, with the kind of closing as a further condition: a freight
// closing typed while purchase commissions are being checked is counted as 0 and reported as not
// found.
void ComissaoNota::DBE_ComissaoEntidadeExit()
{
    data::Query& nota = *f_.MainTable;
    const bool compra = f_.Estado.valida_comissao_compra;
    if (!(compra || f_.Estado.valida_fechamento_frete_compra) || nota.FieldByName(u"ID_CONTA_CORRENTE_ENTIDADE").IsNull())
        return;
    const std::vector<QVariant> fechamento =
        PrimeiraLinha(kContaFornecedor + kFechamentoEntidade + QStringLiteral("AND C.ID_CONTA_CORRENTE_ENTIDADE = :ID"),
                      {{"NOTA", f_.Chave()},
                       {"TIPO", compra ? QStringLiteral("CG") : QStringLiteral("FG")},
                       {"ID", nota.FieldByName(u"ID_CONTA_CORRENTE_ENTIDADE").Value()},
                       {"FORNECEDOR", nota.FieldByName(u"CODIGO_FORNECEDOR").AsFloat()}});
    QString recusa;
    // A count of 0 does not tell which condition of kFechamentoEntidade failed, so the message
    // lists the likely ones: not closed, taken by another invoice, before the configured start, or
    // of a commission kind that makes its own payable. A condition changed in that query needs its
    // counterpart changed here.
    if (fechamento[0].toInt() == 0) {
        // k1 is a whole clause because article and participle follow the noun's gender ("a
        // Comissão Compra foi fechada", "o Frete Compra foi fechado"); k2 is only the name, for
        // the later sentence.
        const QString k1 = compra ? QStringLiteral("a Comissão Compra foi fechada ou ")
                                  : QStringLiteral("o Frete Compra foi fechado ou ");
        const QString k2 = compra ? QStringLiteral("Comissão de Compra") : QStringLiteral("Frete Compra");
        recusa = QStringLiteral("Código de Fechamento não Localizado!\rVerifique se ") + k1 +
                 QStringLiteral("\rSe este fechamento já foi relacionado a um outra Nota Entrada ou \rSe está setado a "
                                "Data de Início do Processo de Fechamento de ") +
                 k2 +
                 QStringLiteral(" no Config do Sistema ou \rSe a Espécie de Comissão de Fechamento está configurada "
                                "para gerar título a pagar!");
    } else if (fechamento[1].toInt() == 0) {
        recusa = QStringLiteral("Fornecedor informado na nota diferente da entidade informada no fechamento da comissão!");
    }
    if (recusa.isEmpty())
        return;
    nota.FieldByName(u"ID_CONTA_CORRENTE_ENTIDADE").Clear();
    Avisa(recusa, DBE_ComissaoEntidade);
}

// ------------------------------------------------------------ expense contract

void ComissaoNota::LimpaContrato()
{
    // SEQUENCIAL_TITULO_PAGAR is not in this list; edtContratoExit clears it separately when the
    // contract is emptied.
    data::Query& nota = *f_.MainTable;
    for (const char16_t* coluna : {u"ID_CONTRATO", u"DESCRICAO_CONTRATO", u"VALOR_TITULO", u"NUMERO_TITULO",
                                   u"VENCIMENTO_PARCELA"})
        nota.FieldByName(coluna).Clear();
}

void ComissaoNota::btnContratoClick()
{
    if (f_.edtContrato->CanFocus())
        f_.edtContrato->SetFocus();
    // Unlike in the closing searches, editing starts before the search, because the branch for a
    // missing supplier already writes to the row.
    f_.GaranteEdicao();
    data::Query& nota = *f_.MainTable;
    if (nota.FieldByName(u"CODIGO_FORNECEDOR").IsNull()) {
        LimpaContrato();
        f_.Recusa(QStringLiteral("É necessário informar o fornecedor!"), f_.edtContrato, 0);
    }
    // The pending amount stands in the query twice, as a column and as the filter, and arg() fills
    // both places. Its subquery refers to the alias C, which the outer query must keep for
    // CONTRATO. With open payables of 100 and 50, the 50 already taken by another invoice, the
    // contract is listed with 100; once the 100 is taken as well the sum is 0 and the contract
    // leaves the list.
    const QVariant contrato = forms::F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT C.ID_CONTRATO \"Contrato\", C.DESCRICAO \"Descrição\", TC.TIPO \"Tipo\", "
                       "TC.DESCRICAO \"Descrição Tipo\", TO_CHAR(%1, 'FM999G999G990D90') \"Valor Pendente\" "
                       "FROM VORNA_FIN.CONTRATO C LEFT JOIN VORNA_FIN.TIPO_CONTRATO TC ON TC.ID_TIPO_CONTRATO = "
                       "C.ID_TIPO_CONTRATO WHERE C.CODIGO_FORNECEDOR = :FORNECEDOR AND %1 > 0")
            .arg(kPendenteContrato),
        1, 1, 1, forms::pgWordSearch, QStringLiteral("Contrato"),
        forms::Nomeados({{"FORNECEDOR", nota.FieldByName(u"CODIGO_FORNECEDOR").Value()}, {"NOTA", f_.Chave()}}));
    if (contrato.isNull())
        return;
    nota.FieldByName(u"ID_CONTRATO").SetValue(contrato);
    // Called directly so that the description is filled for a picked contract just as for a typed
    // one.
    edtContratoExit();
}

void ComissaoNota::edtContratoExit()
{
    data::Query& nota = *f_.MainTable;
    const QString situacao = f_.Situacao();
    // Nothing is looked up or cleared unless the invoice is being edited and its situation is A or
    // D, so merely passing through the field in other invoices changes nothing.
    if (!f_.Editando() || (situacao != u"A" && situacao != u"D"))
        return;
    // Emptying the contract also removes what came from it: description, instalment number, value,
    // due date and the link to the payable.
    if (nota.FieldByName(u"ID_CONTRATO").IsNull()) {
        LimpaContrato();
        nota.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Clear();
        return;
    }
    if (nota.FieldByName(u"CODIGO_FORNECEDOR").IsNull()) {
        LimpaContrato();
        f_.Recusa(QStringLiteral("É necessário informar o fornecedor!"), f_.edtContrato, 0);
    }
    // Only a contract that still has something to pay is described.
    nota.FieldByName(u"DESCRICAO_CONTRATO")
        .SetValue(Escalar(QStringLiteral("SELECT C.DESCRICAO FROM VORNA_FIN.CONTRATO C WHERE C.ID_CONTRATO = :CONTRATO "
                                         "AND %1 > 0")
                              .arg(kPendenteContrato),
                          {{"CONTRATO", nota.FieldByName(u"ID_CONTRATO").Value()}, {"NOTA", f_.Chave()}}));
    if (f_.edtParcela->CanFocus())
        f_.edtParcela->SetFocus();
}

void ComissaoNota::btnParcelaClick()
{
    if (f_.edtParcela->CanFocus())
        f_.edtParcela->SetFocus();
    f_.GaranteEdicao();
    data::Query& nota = *f_.MainTable;
    // A number is only looked up within a contract, so without one the number typed is dropped
    // before the refusal.
    if (nota.FieldByName(u"ID_CONTRATO").IsNull()) {
        nota.FieldByName(u"NUMERO_TITULO").Clear();
        f_.Recusa(QStringLiteral("É necessário informar o contrato antes de pesquisar a parcela!"), f_.edtParcela, 0);
    }
    const QVariant titulo = forms::F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT T.SEQUENCIAL_TITULO_PAGAR \"Sequencial\", T.NUMERO_TITULO \"Número Título\", "
                       "T.DATA_VENCIMENTO \"Data Vencimento\", TO_CHAR(T.VALOR, 'FM999G999G990D90') \"Valor\" ") +
            kParcelasAbertas + QStringLiteral("AND T.ID_CONTRATO = :CONTRATO ORDER BY T.DATA_VENCIMENTO DESC"),
        1, 2, 1, forms::pgWordSearch, QString(),
        forms::Nomeados({{"CONTRATO", nota.FieldByName(u"ID_CONTRATO").Value()}, {"NOTA", f_.Chave()}}));
    if (titulo.isNull())
        return;
    // Both columns must be filled before edtParcelaExit is called. The key makes it look up this
    // very payable even if the contract has another with the same number, and a blank number would
    // make it clear the choice just made.
    nota.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").SetValue(titulo);
    nota.FieldByName(u"NUMERO_TITULO")
        .SetValue(Escalar(QStringLiteral("SELECT NUMERO_TITULO FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                          {{"T", titulo}}));
    edtParcelaExit();
}

// Completes the instalment from its payable: key, number, value and due date. It runs after a
// search and after typing, under the same edit and situation limits as edtContratoExit.
void ComissaoNota::edtParcelaExit()
{
    data::Query& nota = *f_.MainTable;
    const QString situacao = f_.Situacao();
    if (!f_.Editando() || (situacao != u"A" && situacao != u"D"))
        return;
    const auto limpa = [&nota] {
        for (const char16_t* coluna : {u"SEQUENCIAL_TITULO_PAGAR", u"NUMERO_TITULO", u"VALOR_TITULO"})
            nota.FieldByName(coluna).Clear();
    };
    // Blanking the number is how a chosen instalment is released: the key goes too, so the next
    // number typed is searched for afresh.
    if (nota.FieldByName(u"NUMERO_TITULO").AsString().trimmed().isEmpty()) {
        limpa();
        return;
    }
    if (nota.FieldByName(u"ID_CONTRATO").IsNull()) {
        limpa();
        f_.Recusa(QStringLiteral("É necessário informar o contrato!"), f_.edtParcela, 0);
    }
    // A chosen instalment wins over a number typed afterwards.
    const bool escolhida = !nota.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").IsNull();
    const QString selecao = QStringLiteral("SELECT T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, T.VALOR, T.DATA_VENCIMENTO ") +
                            kParcelasAbertas;
    const QString ordem = QStringLiteral(" ORDER BY T.DATA_VENCIMENTO, T.NUMERO_TITULO DESC");
    // By key the payable is exact. By number the contract may have several, and the order decides:
    // of two open payables numbered 7, due in 10 and in 40 days, the one due in 10 comes first.
    // Either way a payable already settled or taken by another invoice is not found.
    const std::vector<QVariant> parcela =
        escolhida ? PrimeiraLinha(selecao + QStringLiteral("AND T.SEQUENCIAL_TITULO_PAGAR = :TITULO") + ordem,
                                  {{"NOTA", f_.Chave()}, {"TITULO", nota.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value()}})
                  : PrimeiraLinha(selecao + QStringLiteral("AND T.ID_CONTRATO = :CONTRATO AND T.NUMERO_TITULO = :NUMERO") +
                                      ordem,
                                  {{"NOTA", f_.Chave()},
                                   {"CONTRATO", nota.FieldByName(u"ID_CONTRATO").Value()},
                                   {"NUMERO", nota.FieldByName(u"NUMERO_TITULO").AsString().trimmed()}});
    // With no open payable found, the number stays as typed, and value, due date and key keep what
    // they held.
    if (parcela.empty())
        return;
    // From here on the key is filled even when the number was typed, so a later exit looks up by
    // key and writes this payable's number back.
    nota.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").SetValue(parcela[0]);
    nota.FieldByName(u"NUMERO_TITULO").SetValue(parcela[1]);
    nota.FieldByName(u"VALOR_TITULO").SetValue(parcela[2]);
    nota.FieldByName(u"VENCIMENTO_PARCELA").SetValue(parcela[3]);
}

// Applies only to invoices with contrato_despesa 1 that have a due date; others are not checked.
void ComissaoNota::edtDataVencimentoExit()
{
    data::Query& nota = *f_.MainTable;
    if (f_.Estado.contrato_despesa != 1 || nota.FieldByName(u"VENCIMENTO_PARCELA").IsNull())
        return;
    // Only the days are compared, so the time of entry does not matter: an entry at 15:00 on the
    // due day is accepted, and a due date one day before the entry is refused.
    if (nota.FieldByName(u"VENCIMENTO_PARCELA").AsDateTime().date() < nota.FieldByName(u"DATA_ENTRADA").AsDateTime().date())
        f_.Recusa(QStringLiteral("Atenção! A data de entrada da nota não pode ser maior que a data de vencimento da "
                                 "parcela do título do contrato!"),
                  f_.edtDataVencimento);
}

// Narrows what the payables' buttons allow. A vObrigatorioTituloPagar of 2 disables all three and
// ends there, before the contract rule could enable the change button again. When neither rule
// applies the buttons keep the state they had, so that state must be set before this is called.
void ComissaoNota::controlaBotoesTitulosPagar()
{
    ui::Control* botoes[] = {f_.b_add_vencimento, f_.b_modifica_vencimento, f_.b_exclui_vencimento};
    if (f_.Estado.vObrigatorioTituloPagar == 2) {
        for (ui::Control* b : botoes)
            b->SetEnabled(false);
        return;
    }
    if (f_.Estado.contrato_despesa != 1)
        return;
    // The contract's instalment is the invoice's payable: it is changed, never added or removed.
    const bool temTitulos = !f_.Q_Titulo_Pagar->IsEmpty();
    f_.b_add_vencimento->SetEnabled(false);
    f_.b_exclui_vencimento->SetEnabled(false);
    // Changing needs a payable to change and v_credito_icms_ativo_permanente at 0. The list is
    // looked at only at the moment of the call, so this has to run again after Q_Titulo_Pagar
    // gains its first row or loses its last.
    f_.b_modifica_vencimento->SetEnabled(temTitulos && f_.Estado.v_credito_icms_ativo_permanente == 0);
}

} // namespace ne::entry_invoice
