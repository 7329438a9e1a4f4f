/*
 * Manages the purchase orders linked to an invoice: it sets up the query that lists and stores the
 * links, answers the add and remove buttons, and checks a link before it is posted. Adding saves
 * the invoice's header, opens the dialog on a new link, then brings totals and weights up to date
 * and saves the header again. Whatever route a link takes, ChecaVinculo runs in BeforePost and
 * refuses it by aborting. CondicoesOrdemDaNota holds the conditions for an eligible order, shared
 * by the check and the dialog's two queries.
 */
#include "entry_invoice/detail/ordens_compra_nota.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/ordem_compra_dialogo.h"
#include "entry_invoice/detail/peso_nota.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/nota_entrada.h"

#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {

namespace {

// Shared by the early test in b_add_ordemClick and the final one in ChecaVinculo, so both refusals
// read alike.
const QString kMensagemVariasOrdens =
    QStringLiteral("Operação não permitida! Está configurado nos Parâmetros Nota Entrada que não permite Várias Ordens "
                   "de Compra para a mesma nota fiscal. Por favor verifique.");

// The orders of the invoice with the payment terms of their quotation, or
// of their own instalments.
const QString kSelectOrdens = QStringLiteral(R"(SELECT V.*,
  SUBSTR(NVL(CP.DESCRICAO, VORNA_MAT.PKG_ORDEM_COMPRA.CONCATENA_FORMA_PAGAMENTO(V.NUMERO_ORDEM_COMPRA, V.ANO_ORDEM_COMPRA)),
         1, 40) PRAZO_PAGAMENTO
  FROM VORNA_MAT.V_ORDEM_COMPRA_ENTREGUE V
  LEFT JOIN VORNA_MAT.COTACAO_COMPRA_FORNECEDOR CF ON CF.ANO_PROCESSO = V.ANO_PROCESSO
        AND CF.NUMERO_PROCESSO = V.NUMERO_PROCESSO AND CF.CODIGO_FORNECEDOR = V.CODIGO_FORNECEDOR
  LEFT JOIN VORNA_MAT.CONDICAO_PAGAMENTO_COMPRA CP ON CP.ID_CONDICAO_PAGAMENTO = CF.ID_CONDICAO_PAGAMENTO
 WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
 ORDER BY V.ANO_ORDEM_COMPRA, V.NUMERO_ORDEM_COMPRA)");

} // namespace

// Builds SQL text for a WHERE clause. The arguments go into the text as they are, so callers pass
// a table alias and parameter names such as :FORNECEDOR, and bind the values themselves. An order
// qualifies while at least one item is still open: 10 ordered and 4 received is open, 10 and 10 is
// not. An item whose approval is null counts as approved.
QString CondicoesOrdemDaNota(const QString& o, const QString& empresa, const QString& fornecedor)
{
    // The supplier's own orders and those of the registers sharing its CNPJ
    // or its head office's; a supplier abroad has no CNPJ, only its code.
    return QStringLiteral("NVL(%1.ENVIADA, 0) = 1 AND %1.DATA_BAIXA IS NULL AND %1.APROVADO = 'S' "
                          "AND %1.CODIGO_EMPRESA = %2 "
                          "AND EXISTS (SELECT 1 FROM VORNA_MAT.ITEM_COMPRA IC WHERE IC.ANO_ORDEM_COMPRA = "
                          "%1.ANO_ORDEM_COMPRA AND IC.NUMERO_ORDEM_COMPRA = %1.NUMERO_ORDEM_COMPRA "
                          "AND NVL(IC.APROVADO, 1) = 1 AND NVL(IC.QUANTIDADE_RECEBIDA, 0) < IC.QUANTIDADE) "
                          "AND %1.CODIGO_FORNECEDOR IN (SELECT F.CODIGO_FORNECEDOR FROM VORNA_MAT.FORNECEDOR F, "
                          "VORNA_MAT.FORNECEDOR N WHERE N.CODIGO_FORNECEDOR = %3 AND (F.CODIGO_FORNECEDOR = "
                          "N.CODIGO_FORNECEDOR OR F.CGC = N.CGC "
                          "OR F.CGC_MATRIZ = N.CGC_MATRIZ OR F.CGC = N.CGC_MATRIZ OR F.CGC_MATRIZ = N.CGC))")
        .arg(o, empresa, fornecedor);
}

OrdensCompraNota::OrdensCompraNota(TF_Nota_Entrada_Detalhe_Novo& form) : form_(form)
{
    data::Query& ordens = *form.Q_Ordem_Compra_Entregue;
    ordens.SQL().SetText(kSelectOrdens);
    // The list comes from a view with joins, so changes are held in the query and written through
    // the three statements below, which address the link's own table.
    ordens.SetCachedUpdates(true);
    // The insert takes the link's ID from a sequence inside the database. The update finds its row
    // by that ID, while the delete goes by invoice and order, so it needs no ID in the row. A new
    // column to be stored must be added to the insert and the update, as the SELECT alone does not
    // save it.
    forms::Atualizacao(ordens,
                QStringLiteral("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, "
                               "SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES "
                               "(VORNA_MAT.SQ_ORDEM_COMPRA_ENTREGUE.NEXTVAL, :SEQUENCIAL_NOTA_ENTRADA, :ANO_ORDEM_COMPRA, "
                               ":NUMERO_ORDEM_COMPRA)"),
                QStringLiteral("UPDATE VORNA_MAT.ORDEM_COMPRA_ENTREGUE SET ANO_ORDEM_COMPRA = :ANO_ORDEM_COMPRA, "
                               "NUMERO_ORDEM_COMPRA = :NUMERO_ORDEM_COMPRA WHERE ID_ORDEM_COMPRA_ENTREGUE = "
                               ":OLD_ID_ORDEM_COMPRA_ENTREGUE"),
                QStringLiteral("DELETE FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = "
                               ":OLD_SEQUENCIAL_NOTA_ENTRADA AND ANO_ORDEM_COMPRA = :OLD_ANO_ORDEM_COMPRA "
                               "AND NUMERO_ORDEM_COMPRA = :OLD_NUMERO_ORDEM_COMPRA"));
    // A new link belongs to the invoice from its first moment, and both the insert statement and
    // the item generation take the invoice's key from this field.
    ordens.AfterInsert = [this](data::DataSet& q) { q.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").SetValue(form_.Chave()); };
    // An abort inside the check stops the post, so the row stays unsaved.
    ordens.BeforePost = [this](data::DataSet&) { ChecaVinculo(); };
    F_Nota_Entrada_Detalhe_Ordem_Novo =
        new TF_Nota_Entrada_Detalhe_Ordem_Novo(form, *this, form.DS_Ordem_Compra_Entregue);
    form.b_add_ordem->OnClick = [this] { b_add_ordemClick(); };
    form.b_exclui_ordem->OnClick = [this] { b_exclui_ordemClick(); };
}

// A company with no parameter row gives null, which reads as 0, so several orders are refused
// unless the parameter is exactly 1.
bool OrdensCompraNota::PermiteVariasOrdens() const
{
    return Escalar(QStringLiteral("SELECT NVL(P.PERMITE_VARIAS_ORDENS_COMPRA, 0) FROM VORNA_MAT.NOTA_ENTRADA_PARAMETROS P "
                                  "WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                   {{"CODIGO_EMPRESA", form_.MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat()}})
               .toInt() == 1;
}

void OrdensCompraNota::b_add_ordemClick()
{
    // Tested here as well, so that a call arriving while the button is disabled does nothing.
    if (!form_.b_add_ordem->Enabled())
        return;
    const double chave = form_.Chave();
    // The question is asked only when the invoice already has items; an answer other than yes
    // aborts before anything is saved.
    if (!Escalar(QStringLiteral("SELECT 1 FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
                 {{"SEQUENCIAL", chave}})
             .isNull() &&
        ui::MessageDlg(QStringLiteral("Atencão! Existem itens lançados na Nota de Entrada. Confirmar a Operação ?"),
                       ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        ne::Abort();
    // The header is saved first because the link refers to the invoice by its key, and the
    // database work of the dialog needs that invoice to exist.
    GravaCabecalho(form_);
    data::Query& ordens = *form_.Q_Ordem_Compra_Entregue;
    // Spares the user an open dialog when a listed order already fills the single place. A list
    // that is not active passes here and is judged by ChecaVinculo against the database.
    if (!PermiteVariasOrdens() && ordens.Active() && !ordens.IsEmpty()) {
        ui::MessageDlg(kMensagemVariasOrdens, ui::mtError, ui::mbOK);
        ne::Abort();
    }
    // The key is asked for again after the save instead of using the value read before it.
    forms::ReabrePorNota(ordens, form_.Chave());
    F_Nota_Entrada_Detalhe_Ordem_Novo->NovoRegistro(ordens);
    form_.TotaisExit(form_.DBEdit7);
    form_.TotaisExit(form_.DBEdit29);
    // The items the order brought weigh in the invoice's weights, saved with its totals.
    data::Query& nota = *form_.MainTable;
    // The save above or the dialog may have left the invoice out of edit, and PesoNota is given
    // the row to work on.
    if (nota.State() != data::dsEdit && nota.State() != data::dsInsert)
        nota.Edit();
    PesoNota(nota);
    // The second save stores the totals and weights computed after the dialog.
    GravaCabecalho(form_);
}

void OrdensCompraNota::b_exclui_ordemClick()
{
    data::Query& ordens = *form_.Q_Ordem_Compra_Entregue;
    if (!form_.b_exclui_ordem->Enabled() || !ordens.Active() || ordens.IsEmpty())
        return;
    F_Nota_Entrada_Detalhe_Ordem_Novo->ExcluiRegistro(ordens);
    // The list is read again from the database after the removal, so it shows the links that are
    // really left.
    forms::ReabrePorNota(ordens, form_.Chave());
}

// Decides whether the link may be posted and completes it from the order found. Unlike the
// dialog's exit, it ends in an abort on each refusal, so the item generation after it in
// GeraItemEntrada does not run for a refused link.
void OrdensCompraNota::ChecaVinculo()
{
    data::Query& link = *form_.Q_Ordem_Compra_Entregue;
    data::Query& nota = *form_.MainTable;
    const double chave = form_.Chave();
    // Looks for a link to some other order: with order 15 stored, posting 15 of the same year
    // passes and posting 16 is refused. NVL replaces a missing year or number by 0, because a
    // comparison with null would be neither true nor false and would hide the existing links.
    if (!PermiteVariasOrdens() && !link.FieldByName(u"NUMERO_ORDEM").IsNull() &&
        !Escalar(QStringLiteral("SELECT 1 FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE E WHERE E.SEQUENCIAL_NOTA_ENTRADA = "
                                ":SEQUENCIAL AND NOT (E.ANO_ORDEM_COMPRA = NVL(:ANO, 0) AND E.NUMERO_ORDEM_COMPRA = NVL(:ORDEM, 0))"),
                 {{"SEQUENCIAL", chave}, {"ANO", link.FieldByName(u"ANO_ORDEM_COMPRA").Value()},
                  {"ORDEM", link.FieldByName(u"NUMERO_ORDEM_COMPRA").Value()}})
             .isNull()) {
        ui::MessageDlg(kMensagemVariasOrdens, ui::mtError, ui::mbOK);
        ne::Abort();
    }
    // A link without a number is given up without a message, as there is no order to report on.
    if (link.FieldByName(u"NUMERO_ORDEM").IsNull())
        ne::Abort();
    // The order is looked up again by its document number instead of relying on the key already in
    // the row. Should several orders share the number, the descending sort takes the one of the
    // latest year and, within it, the highest number.
    const std::vector<QVariant> ordem = PrimeiraLinha(
        QStringLiteral("SELECT O.NUMERO_ORDEM_COMPRA, O.ANO_ORDEM_COMPRA, O.CODIGO_EMPENHO, O.DATA_EMISSAO, "
                       "SUBSTR(NVL((SELECT MIN(CP.DESCRICAO) FROM VORNA_MAT.COTACAO_COMPRA_FORNECEDOR CF "
                       "JOIN VORNA_MAT.CONDICAO_PAGAMENTO_COMPRA CP ON CP.ID_CONDICAO_PAGAMENTO = CF.ID_CONDICAO_PAGAMENTO "
                       "WHERE CF.ANO_PROCESSO = O.ANO_PROCESSO AND CF.NUMERO_PROCESSO = O.NUMERO_PROCESSO "
                       "AND CF.CODIGO_FORNECEDOR = O.CODIGO_FORNECEDOR), "
                       "VORNA_MAT.PKG_ORDEM_COMPRA.CONCATENA_FORMA_PAGAMENTO(O.NUMERO_ORDEM_COMPRA, O.ANO_ORDEM_COMPRA)), "
                       "1, 40) "
                       "FROM VORNA_MAT.ORDEM_COMPRA O WHERE RTRIM(LTRIM(O.NUMERO_ORDEM)) = RTRIM(LTRIM(:NUMERO_ORDEM)) AND ") +
            CondicoesOrdemDaNota(QStringLiteral("O"), QStringLiteral(":CODIGO_EMPRESA"), QStringLiteral(":FORNECEDOR")) +
            QStringLiteral(" ORDER BY O.ANO_ORDEM_COMPRA DESC, O.NUMERO_ORDEM_COMPRA DESC"),
        {{"NUMERO_ORDEM", link.FieldByName(u"NUMERO_ORDEM").AsString()},
         {"CODIGO_EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").AsFloat()},
         {"FORNECEDOR", nota.FieldByName(u"CODIGO_FORNECEDOR").AsFloat()}});
    if (ordem.empty()) {
        ui::MessageDlg(QStringLiteral("Ordem compra inexistente ou não pertence ao mesmo fornecedor da nota !"),
                       ui::mtError, ui::mbOK);
        ne::Abort();
    }
    link.FieldByName(u"NUMERO_ORDEM_COMPRA").SetValue(ordem[0]);
    link.FieldByName(u"ANO_ORDEM_COMPRA").SetValue(ordem[1]);
    // Neither this field nor PRAZO_PAGAMENTO is in the insert or update statement; they complete
    // the row on screen until the list is reopened.
    link.FieldByName(u"CODIGO_EMPENHO").SetValue(ordem[2]);
    // FindField allows for a list without this column, where the term is simply not filled.
    if (data::Field* prazo = link.FindField(u"PRAZO_PAGAMENTO"))
        prazo->SetValue(ordem[4]);
    const QDate emissaoOrdem = ordem[3].toDate();
    const QDate emissaoNota = nota.FieldByName(u"DATA_EMISSAO").AsDateTime().date();
    // An order issued on the 10th is refused for an invoice of the 9th, and one of the same day
    // passes. If either date is missing there is nothing to compare and the link is accepted. The
    // fields set above stay in the unposted row after this abort.
    if (form_.validar_emissao_compra() && emissaoOrdem.isValid() && emissaoNota.isValid() && emissaoOrdem > emissaoNota) {
        ui::MessageDlg(QStringLiteral("A emissão da ordem compra (%1) não pode ser maior que a emissão da nota (%2) !")
                           .arg(emissaoOrdem.toString(QStringLiteral("dd/MM/yyyy")),
                                emissaoNota.toString(QStringLiteral("dd/MM/yyyy"))),
                       ui::mtError, ui::mbOK);
        ne::Abort();
    }
}

} // namespace ne::entry_invoice
