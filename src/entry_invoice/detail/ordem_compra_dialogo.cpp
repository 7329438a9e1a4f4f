/*
 * Lets the user type or look up a purchase order and ties it to the invoice through the link row
 * in MainTable. Both ways in end in DBEdit1Exit, which turns the document number into the order's
 * year and number and fills the labels. Saving or starting a new link first settles the pending
 * exit, then GeraItemEntrada stores the link and creates the items in one transaction, and
 * atualizaDados recomputes the invoice's amounts from the database. The link and the invoice are
 * separate rows, each with its own edit state, so each is put into edit before it is written.
 */
#include "entry_invoice/detail/ordem_compra_dialogo.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/ordens_compra_nota.h"
#include "entry_invoice/record/consulta.h"

#include "forms/pesquisa_global_antiga.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/format.h"

namespace ne::entry_invoice {

namespace {

// True for a row being changed or inserted, the two states in which its fields can be written.
bool Editando(const data::Query& q)
{
    return q.State() == data::dsEdit || q.State() == data::dsInsert;
}

} // namespace

// The dialog is created with the invoice's form as its parent and keeps references to it, so it
// relies on the form outliving it. DBEdit1 is bound to the NUMERO_ORDEM of the link rows in
// linhas, while the three labels are unbound and change only when the code sets their captions.
TF_Nota_Entrada_Detalhe_Ordem_Novo::TF_Nota_Entrada_Detalhe_Ordem_Novo(TF_Nota_Entrada_Detalhe_Novo& nota,
                                                                       OrdensCompraNota& ordens, data::DataSource* linhas)
    : TF_DetailGrid2(&nota, QStringLiteral("F_Nota_Entrada_Detalhe_Ordem_Novo")), nota_(nota), ordens_(ordens)
{
    SetCaption(QStringLiteral("Detalhes Ordem Compra"));
    resize(460, 170);
    auto* p = new ui::Panel(this, QStringLiteral("Panel1"));
    p->SetBounds(0, 40, 460, 130);
    DBEdit1 = forms::CampoRotulado(p, "DBEdit1", "Ordem Compra", linhas, "NUMERO_ORDEM", 8, 4, 140);
    b_pesquisa = new ui::SpeedButton(p, QStringLiteral("b_pesquisa"), QStringLiteral("..."));
    b_pesquisa->SetBounds(150, 20, 24, 22);
    Edit1 = new ui::Label(p, QStringLiteral("Edit1"), QString());
    Edit1->SetBounds(8, 52, 100, 20);
    Edit2 = new ui::Label(p, QStringLiteral("Edit2"), QString());
    Edit2->SetBounds(112, 52, 120, 20);
    Edit4 = new ui::Label(p, QStringLiteral("Edit4"), QString());
    Edit4->SetBounds(236, 52, 120, 20);
    Edit4->SetAlignment(ui::TextAlignment::Right);
    DBEdit1->OnExit = [this] { DBEdit1Exit(); };
    b_pesquisa->OnClick = [this] { b_pesquisaClick(); };
    forms::LigaF3(DBEdit1, b_pesquisa);
}

void TF_Nota_Entrada_Detalhe_Ordem_Novo::LimpaRotulos()
{
    for (ui::Label* rotulo : {Edit1, Edit2, Edit4})
        rotulo->SetCaption(QString());
}

// The labels are emptied on each showing because they are not bound to the row and would still
// describe the order looked up before.
void TF_Nota_Entrada_Detalhe_Ordem_Novo::FormShow()
{
    FirstTabField = DBEdit1;
    TF_DetailGrid2::FormShow();
    LimpaRotulos();
}

// Offers the orders that CondicoesOrdemDaNota accepts for the invoice's company and supplier, and
// puts the chosen document number into the link. The values are multiplied by the order's index on
// the day of issue; a missing or zero index counts as 1, so an order of 500 without an index value
// is shown as 500. The pending value counts what is left of each open item: 10 ordered, 4 received
// at 20 each gives 120 before the index.
void TF_Nota_Entrada_Detalhe_Ordem_Novo::b_pesquisaClick()
{
    if (DBEdit1->CanFocus())
        DBEdit1->SetFocus();
    data::Query& nota = *nota_.MainTable;
    // An order already delivered against an invoice still open is not offered again.
    forms::F_PesquisaGlobal->Query->SQL().SetText(
        QStringLiteral("SELECT SUBSTR(O.ANO_ORDEM_COMPRA || '/' || O.NUMERO_ORDEM_COMPRA, 1, 12) \"Ordem Compra\", "
                       "O.NUMERO_ORDEM \"Documento\", O.DATA_EMISSAO \"Data\", O.ID_INTEGRACAO \"Cód. NIMBI\", "
                       "CASE WHEN O.ANO_PROCESSO IS NOT NULL THEN SUBSTR(O.ANO_PROCESSO || '/' || O.NUMERO_PROCESSO, 1, 12) END "
                       "\"Processo Compra\", "
                       "O.PREVISAO_ENTREGA \"Previsão Entrega\", "
                       "CASE WHEN TRUNC(SYSDATE) - TRUNC(O.PREVISAO_ENTREGA) > 0 "
                       "THEN TRUNC(SYSDATE) - TRUNC(O.PREVISAO_ENTREGA) ELSE 0 END \"Atraso\", "
                       "O.VALOR_TOTAL * DECODE(NVL(VORNA_FIN.VALOR_INDICE(O.CODIGO_INDICE, :EMISSAO), 0), 0, 1, "
                       "VORNA_FIN.VALOR_INDICE(O.CODIGO_INDICE, :EMISSAO)) \"Valor\", "
                       // What is still to be delivered of the approved items, at the same index.
                       "(SELECT SUM((NVL(I.QUANTIDADE, 0) - NVL(I.QUANTIDADE_RECEBIDA, 0)) * NVL(I.VALOR_UNITARIO, 0)) "
                       "FROM VORNA_MAT.ITEM_COMPRA I WHERE I.ANO_ORDEM_COMPRA = O.ANO_ORDEM_COMPRA "
                       "AND I.NUMERO_ORDEM_COMPRA = O.NUMERO_ORDEM_COMPRA AND NVL(I.APROVADO, 1) = 1 "
                       "AND NVL(I.QUANTIDADE_RECEBIDA, 0) < I.QUANTIDADE) "
                       "* DECODE(NVL(VORNA_FIN.VALOR_INDICE(O.CODIGO_INDICE, :EMISSAO), 0), 0, 1, "
                       "VORNA_FIN.VALOR_INDICE(O.CODIGO_INDICE, :EMISSAO)) \"Vr.Pendente\", "
                       "(SELECT D.DESCRICAO FROM VORNA_FIN.INDICE D WHERE D.CODIGO_INDICE = O.CODIGO_INDICE) \"Índice\", "
                       "O.VALOR_TOTAL \"Valor Índice\", "
                       // The terms of the supplier's quotation, else the order's own instalments.
                       "SUBSTR(NVL((SELECT MIN(CP.DESCRICAO) FROM VORNA_MAT.COTACAO_COMPRA_FORNECEDOR CF "
                       "JOIN VORNA_MAT.CONDICAO_PAGAMENTO_COMPRA CP ON CP.ID_CONDICAO_PAGAMENTO = CF.ID_CONDICAO_PAGAMENTO "
                       "WHERE CF.ANO_PROCESSO = O.ANO_PROCESSO AND CF.NUMERO_PROCESSO = O.NUMERO_PROCESSO "
                       "AND CF.CODIGO_FORNECEDOR = O.CODIGO_FORNECEDOR), "
                       "VORNA_MAT.PKG_ORDEM_COMPRA.CONCATENA_FORMA_PAGAMENTO(O.NUMERO_ORDEM_COMPRA, "
                       "O.ANO_ORDEM_COMPRA)), 1, 40) \"Prazo Pagamento\" FROM VORNA_MAT.ORDEM_COMPRA O WHERE ") +
        CondicoesOrdemDaNota(QStringLiteral("O"), QStringLiteral(":CODIGO_EMPRESA"), QStringLiteral(":FORNECEDOR")) +
        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE E, VORNA_MAT.NOTA_ENTRADA N "
                       "WHERE E.ANO_ORDEM_COMPRA = O.ANO_ORDEM_COMPRA AND E.NUMERO_ORDEM_COMPRA = O.NUMERO_ORDEM_COMPRA "
                       "AND N.SEQUENCIAL_NOTA_ENTRADA = E.SEQUENCIAL_NOTA_ENTRADA AND N.SITUACAO <> 'F') "
                       "ORDER BY O.ANO_ORDEM_COMPRA, O.NUMERO_ORDEM_COMPRA"));
    // The day of issue, as the order's index is valued on it.
    forms::F_PesquisaGlobal->Query->ParamByName(u"EMISSAO")
        .SetAsDateTime(nota.FieldByName(u"DATA_EMISSAO").AsDateTime().date().startOfDay());
    forms::F_PesquisaGlobal->Query->ParamByName(u"CODIGO_EMPRESA").SetAsFloat(nota.FieldByName(u"CODIGO_EMPRESA").AsFloat());
    forms::F_PesquisaGlobal->Query->ParamByName(u"FORNECEDOR").SetAsFloat(nota.FieldByName(u"CODIGO_FORNECEDOR").AsFloat());
    // The value picked is stored in NUMERO_ORDEM, so the result must be the column titled
    // Documento, the second in the SELECT. Columns moved in the query need this number changed
    // with them.
    forms::F_PesquisaGlobal->ResultField = 2;
    forms::F_PesquisaGlobal->WordSearch = false;
    forms::F_PesquisaGlobal->resize(750, forms::F_PesquisaGlobal->height());
    // Null means that no order was chosen, and the link is left as it was.
    const QVariant documento = forms::F_PesquisaGlobal->Open();
    if (documento.isNull())
        return;
    // The row must be in edit for the assignment, and DBEdit1Exit returns at once for a row that
    // is not.
    if (!Editando(*MainTable))
        MainTable->Edit();
    MainTable->FieldByName(u"NUMERO_ORDEM").SetValue(documento.toString());
    // Called directly so that a picked number goes through the same resolution as a typed one.
    DBEdit1Exit();
}

// Finds the order by its document number, ignoring blanks at both ends, and stores its key in the
// link. It does nothing while the row is merely being browsed, so walking through the field
// changes no saved link.
void TF_Nota_Entrada_Detalhe_Ordem_Novo::DBEdit1Exit()
{
    data::Query& link = *MainTable;
    if (!Editando(link))
        return;
    // The text is copied by hand so that the query below uses what the box shows. An empty box
    // leaves the field's value alone.
    if (!DBEdit1->Text().isEmpty())
        link.FieldByName(u"NUMERO_ORDEM").SetValue(DBEdit1->Text());
    data::Query& nota = *nota_.MainTable;
    // The same conditions as the lookup, but an order already linked
    // elsewhere passes here: the link's own checks decide.
    const std::vector<QVariant> ordem = PrimeiraLinha(
        QStringLiteral("SELECT O.DATA_EMISSAO, O.NUMERO_ORDEM_COMPRA, O.ANO_ORDEM_COMPRA, "
                       "CASE WHEN O.ANO_PROCESSO IS NOT NULL THEN O.ANO_PROCESSO || '/' || O.NUMERO_PROCESSO END, O.VALOR_TOTAL "
                       "FROM VORNA_MAT.ORDEM_COMPRA O "
                       "WHERE RTRIM(LTRIM(O.NUMERO_ORDEM)) = RTRIM(LTRIM(:NUMERO_ORDEM)) AND ") +
            CondicoesOrdemDaNota(QStringLiteral("O"), QStringLiteral(":CODIGO_EMPRESA"), QStringLiteral(":FORNECEDOR")),
        {{"NUMERO_ORDEM", link.FieldByName(u"NUMERO_ORDEM").AsString()},
         {"CODIGO_EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").AsFloat()},
         {"FORNECEDOR", nota.FieldByName(u"CODIGO_FORNECEDOR").AsFloat()}});
    // The number is cleared so that B_GravaClick and B_NovoClick, which test it for null, do not
    // take an unknown order for a link to save.
    if (ordem.empty()) {
        ui::MessageDlg(QStringLiteral("Ordem de Compra não cadastrada ou já baixada!"), ui::mtWarning, ui::mbOK);
        link.FieldByName(u"NUMERO_ORDEM").Clear();
        return;
    }
    // The indexes follow the SELECT: 0 issue date, 1 order number, 2 order year, 3 purchase
    // process, 4 value.
    Edit1->SetCaption(ordem[0].toDate().toString(QStringLiteral("dd/MM/yyyy")));
    Edit2->SetCaption(ordem[3].toString());
    Edit4->SetCaption(FormatFloat(u"#,##0.00", ordem[4].toDouble()));
    // Number and year together identify the order in the link's table and in the item generation;
    // the document number typed by the user is only the way to find them.
    link.FieldByName(u"NUMERO_ORDEM_COMPRA").SetValue(ordem[1]);
    link.FieldByName(u"ANO_ORDEM_COMPRA").SetValue(ordem[2]);
}

// Closes the dialog once the link is settled. An exception from GeraItemEntrada passes through
// before Close, so the dialog stays open for the user to correct the number.
void TF_Nota_Entrada_Detalhe_Ordem_Novo::B_GravaClick()
{
    ExecutaOnExit();
    // Comes after the exit handling, since DBEdit1Exit fills these labels.
    LimpaRotulos();
    // Null covers both a number left empty and one that DBEdit1Exit did not find and cleared.
    if (MainTable->FieldByName(u"NUMERO_ORDEM").IsNull()) {
        ui::MessageDlg(QStringLiteral("Ordem de Compra inválida!"), ui::mtInformation, ui::mbOK);
        return;
    }
    // Items are generated here only with the option set to 1 and the items tab visible; otherwise
    // the method goes straight to Close.
    if (nota_.Estado.GERAR_ITEM_ENTRADA == 1 && nota_.TabSheetItens->TabVisible())
        GeraItemEntrada();
    Close();
}

void TF_Nota_Entrada_Detalhe_Ordem_Novo::B_NovoClick()
{
    ExecutaOnExit();
    LimpaRotulos();
    // The link being typed is saved with its items before the next one.
    if (Editando(*MainTable) && !MainTable->FieldByName(u"NUMERO_ORDEM").IsNull())
        GeraItemEntrada();
    // Reached only when nothing had to be saved or the saving succeeded, because a failure above
    // leaves the method and keeps the current link on screen.
    Novo();
    // Runs the show handler again, if one is set, so that the new link starts like a freshly
    // opened dialog.
    if (OnShow)
        OnShow();
}

void TF_Nota_Entrada_Detalhe_Ordem_Novo::GeraItemEntrada()
{
    data::Query& link = *MainTable;
    // Kept before the transaction, because reopening the link query after a failure discards the
    // row that holds it.
    const QVariant numero = link.FieldByName(u"NUMERO_ORDEM").Value();
    // Tells a failure in Grava, where the row is still being typed, from a later one, where the
    // row was already posted and must be rebuilt.
    bool gravou = false;
    try {
        nota_.MainTable->GetDatabase().InOneTransaction([&] {
            // A link that is already posted is not saved again, but its items are still generated.
            if (Editando(link))
                Grava();
            gravou = true;
            // The parameters are read after Grava because the check before the post, ChecaVinculo,
            // writes the order's number and year into the row once more.
            Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA(:SEQUENCIAL_NOTA, :ANO, :ORDEM); END;"),
                    {{"SEQUENCIAL_NOTA", link.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat()},
                     {"ANO", link.FieldByName(u"ANO_ORDEM_COMPRA").AsFloat()},
                     {"ORDEM", link.FieldByName(u"NUMERO_ORDEM_COMPRA").AsFloat()}});
        });
    } catch (...) {
        // The link went back with the items: the user's number is offered again.
        if (gravou) {
            // The query is reopened to drop the row that the rollback removed from the database.
            // The insert then starts a new one, which gets the invoice's key from AfterInsert, and
            // only the document number has to be put back.
            forms::ReabrePorNota(link, nota_.Chave());
            link.Insert();
            link.FieldByName(u"NUMERO_ORDEM").SetValue(numero);
        }
        // Passed on so that neither caller closes the dialog or starts another link as if this one
        // had been saved.
        throw;
    }
    // Both lists are read again after the transaction, the items because the server created them
    // without passing through this query.
    forms::ReabrePorNota(link, nota_.Chave());
    forms::ReabrePorNota(*nota_.Q_Item_Entrada, nota_.Chave());
    atualizaDados();
}

// Sums over all the orders linked to the invoice, not just the latest, so running it again gives
// the same amounts instead of adding to them. It reads the database and therefore needs the links
// to be saved first.
void TF_Nota_Entrada_Detalhe_Ordem_Novo::atualizaDados()
{
    // An aggregate without GROUP BY returns one row even when no order is linked, and NVL turns
    // its sums into 0, so the five indexes below exist. Discounts count only for companies with
    // CONSIDERA_DESC_OC_NE at 1. Items are split by material type: 'S' goes to services and
    // everything else, null included, to products, so items of 800 and a service of 200 give 800
    // and 200.
    const std::vector<QVariant> somas = PrimeiraLinha(
        QStringLiteral("SELECT NVL(SUM(CASE WHEN P.CONSIDERA_DESC_OC_NE = 1 THEN NVL(N.VALOR_DESCONTOS, 0) ELSE 0 END), 0), "
                       "NVL(SUM(NVL(N.IPI, 0)), 0), NVL(SUM(NVL(N.VALOR_ACRESCIMOS, 0)), 0), "
                       "NVL(SUM((SELECT NVL(SUM(I.VALOR_TOTAL), 0) FROM VORNA_MAT.ITEM_COMPRA I, VORNA_MAT.MATERIAL M "
                       "WHERE M.CODIGO_MATERIAL = I.CODIGO_MATERIAL AND I.ANO_ORDEM_COMPRA = N.ANO_ORDEM_COMPRA "
                       "AND I.NUMERO_ORDEM_COMPRA = N.NUMERO_ORDEM_COMPRA AND NVL(M.TIPO_MATERIAL, 'P') <> 'S')), 0), "
                       "NVL(SUM((SELECT NVL(SUM(I.VALOR_TOTAL), 0) FROM VORNA_MAT.ITEM_COMPRA I, VORNA_MAT.MATERIAL M "
                       "WHERE M.CODIGO_MATERIAL = I.CODIGO_MATERIAL AND I.ANO_ORDEM_COMPRA = N.ANO_ORDEM_COMPRA "
                       "AND I.NUMERO_ORDEM_COMPRA = N.NUMERO_ORDEM_COMPRA AND M.TIPO_MATERIAL = 'S')), 0) "
                       "FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE E "
                       "JOIN VORNA_MAT.ORDEM_COMPRA N ON N.ANO_ORDEM_COMPRA = E.ANO_ORDEM_COMPRA "
                       "AND N.NUMERO_ORDEM_COMPRA = E.NUMERO_ORDEM_COMPRA "
                       "JOIN VORNA_MAT.PARAMETRO_MATERIAIS P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
                       "WHERE E.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        {{"SEQUENCIAL_NOTA_ENTRADA", nota_.Chave()}});
    data::Query& nota = *nota_.MainTable;
    if (!Editando(nota))
        nota.Edit();
    const double desconto = somas[0].toDouble(), ipi = somas[1].toDouble(), acrescimo = somas[2].toDouble();
    nota.FieldByName(u"TOTAL_PRODUTOS").SetValue(somas[3]);
    nota.FieldByName(u"VALOR_SERVICO").SetValue(somas[4]);
    nota.FieldByName(u"VALOR_IPI").SetValue(ipi);
    const double produtos = somas[3].toDouble(), servicos = somas[4].toDouble();
    // Without services, a discount of zero leaves the invoice's own discount in place; with
    // services, the sum is written even when it is zero. Products of 1000 and no discount keep
    // what was typed, while adding a service of 200 sets it to 0.
    if ((desconto > 0 && produtos > 0) || servicos > 0) {
        nota.FieldByName(u"DESCONTOS").SetValue(desconto);
        nota_.TotaisExit(nota_.DBEdit8);
    }
    // The same condition as for the discount, applied to the surcharges of the orders.
    if ((acrescimo > 0 && produtos > 0) || servicos > 0) {
        nota.FieldByName(u"DESPESAS_ACESSORIAS").SetValue(acrescimo);
        nota_.TotaisExit(nota_.DBEdit9);
    }
    // Comes last, when products, services, IPI, discount and expenses all hold their new values.
    nota_.Valor_Total();
}

} // namespace ne::entry_invoice
