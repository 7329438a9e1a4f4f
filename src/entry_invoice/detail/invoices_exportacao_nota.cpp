/*
 * Keeps the lines that spread an expense invoice over sales invoices, one invoice and one amount
 * per line, edited directly in the grid of the invoices tab. A line is begun by Adiciona, gets its
 * invoice from the search and its amount from the grid, and is checked by ChecaLinha when posted.
 * Although the query caches its updates, a post or a delete is followed at once by Grava, so
 * finished changes do not wait for the form to be saved.
 */
#include "entry_invoice/detail/invoices_exportacao_nota.h"

#include "entry_invoice/detail/dados_importacao.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"

#include "core/u_vorna_db.h"
#include "forms/pesquisa_global.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {

namespace {

// The invoice number, order, description and company come from joins and are for display; what a
// line itself stores is ID_INVOICE and VALOR. LEFT JOINs keep a line visible even if its invoice
// or order is not found.
const QString kSelectLinhas = QStringLiteral(R"(SELECT L.*, I.NUMERO_INVOICE, O.ID_ORDEM_VENDA, O.DESCRICAO, O.CODIGO_EMPRESA
  FROM VORNA_MAT.NOTA_ENTRADA_INVOICE L
  LEFT JOIN VORNA_VEN.INVOICE I ON I.ID_INVOICE = L.ID_INVOICE
  LEFT JOIN VORNA_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA
 WHERE L.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
 ORDER BY L.ID_NOTA_ENTRADA_INVOICE)");

// Invoices still shipping: without a container or in one not cancelled.
const QString kPesquisaInvoices = QStringLiteral(
    "SELECT O.CODIGO_EMPRESA \"Empresa\", I.ID_INVOICE \"Código\", I.NUMERO_INVOICE \"Número Invoice\", "
    "O.ID_ORDEM_VENDA \"Ordem de Venda\", O.DESCRICAO \"Descrição\" FROM VORNA_VEN.INVOICE I "
    "JOIN VORNA_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA "
    "LEFT JOIN VORNA_VEN.CONTAINER C ON C.ID_INVOICE = I.ID_INVOICE "
    "WHERE (C.ID_CONTAINER IS NULL OR C.SITUACAO <> 'C')");

} // namespace

InvoicesExportacaoNota::InvoicesExportacaoNota(TF_Nota_Entrada_Detalhe_Novo& form) : form_(form)
{
    Q_NotaEntradaInvoice = forms::NovaConsulta(&form, QStringLiteral("Q_NotaEntradaInvoice"), kSelectLinhas);
    Q_NotaEntradaInvoice->SetCachedUpdates(true);
    // Written by hand because the select spans three tables and only NOTA_ENTRADA_INVOICE may be
    // changed. The update does not touch the invoice key, so a line stays with the entry invoice
    // it was made for.
    forms::Atualizacao(*Q_NotaEntradaInvoice,
                QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_INVOICE (ID_NOTA_ENTRADA_INVOICE, SEQUENCIAL_NOTA_ENTRADA, "
                               "ID_INVOICE, VALOR) VALUES (:ID_NOTA_ENTRADA_INVOICE, :SEQUENCIAL_NOTA_ENTRADA, :ID_INVOICE, "
                               ":VALOR)"),
                QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA_INVOICE SET ID_INVOICE = :ID_INVOICE, VALOR = :VALOR "
                               "WHERE ID_NOTA_ENTRADA_INVOICE = :OLD_ID_NOTA_ENTRADA_INVOICE"),
                QStringLiteral("DELETE FROM VORNA_MAT.NOTA_ENTRADA_INVOICE WHERE ID_NOTA_ENTRADA_INVOICE = "
                               ":OLD_ID_NOTA_ENTRADA_INVOICE"));
    DS_NotaEntradaInvoice = forms::FonteDe(&form, Q_NotaEntradaInvoice);
    // Set in AfterOpen so that the format is applied again whenever the query is reopened for
    // another invoice.
    Q_NotaEntradaInvoice->AfterOpen = [](data::DataSet& q) {
        q.FieldByName(u"VALOR").SetDisplayFormat(QStringLiteral("###,###,##0.00"));
    };
    // The keys are filled when the line is inserted, so ChecaLinha can already use the line's own
    // key in the duplicate check before anything is stored.
    Q_NotaEntradaInvoice->AfterInsert = [this](data::DataSet& q) {
        q.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").SetValue(form_.Chave());
        q.FieldByName(u"ID_NOTA_ENTRADA_INVOICE")
            .SetValue(core::ProximoSequencial(QStringLiteral("VORNA_MAT.SQ_NOTA_ENTRADA_INVOICE")));
    };
    // The check runs before the post and aborts it on a refusal; AfterPost, and with it Grava, is
    // then not reached and nothing goes to the database.
    Q_NotaEntradaInvoice->BeforePost = [this](data::DataSet&) { ChecaLinha(); };
    Q_NotaEntradaInvoice->AfterPost = [this](data::DataSet&) { Grava(); };
    Q_NotaEntradaInvoice->AfterDelete = [this](data::DataSet&) { Grava(); };
    // Reads the display columns of a single invoice under the same names as kSelectLinhas, which
    // lets NUMERO_INVOICEButtonClick copy them by name.
    Q_Invoice = forms::NovaConsulta(&form, QStringLiteral("Q_Invoice"),
                             QStringLiteral("SELECT I.ID_INVOICE, I.NUMERO_INVOICE, O.ID_ORDEM_VENDA, O.DESCRICAO, "
                                            "O.CODIGO_EMPRESA FROM VORNA_VEN.INVOICE I "
                                            "LEFT JOIN VORNA_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA "
                                            "WHERE I.ID_INVOICE = :ID_INVOICE"));

    QWidget* aba = form.tbsInvoices;
    b_PesquisaInvoice = new ui::SpeedButton(aba, QStringLiteral("b_PesquisaInvoice"), QStringLiteral("Invoice..."),
                                            QStringLiteral("Pesquisa a invoice da linha (F3)"));
    b_PesquisaInvoice->SetBounds(172, 4, 80, 22);
    grd_NotaEntradaInvoice = new ui::DBGrid(aba, QStringLiteral("grd_NotaEntradaInvoice"), DS_NotaEntradaInvoice);
    grd_NotaEntradaInvoice->SetBounds(4, 30, 900, 200);
    // Columns taken from the joins are read-only, as typing there would change nothing in the
    // table. The invoice is changed through the search; VALOR is the one column typed in the grid.
    grd_NotaEntradaInvoice->AddColumn(QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa"), 60).SetReadOnly(true);
    grd_NotaEntradaInvoice->AddColumn(QStringLiteral("NUMERO_INVOICE"), QStringLiteral("Número Invoice"), 140)
        .SetReadOnly(true);
    grd_NotaEntradaInvoice->AddColumn(QStringLiteral("ID_ORDEM_VENDA"), QStringLiteral("Ordem de Venda"), 100)
        .SetReadOnly(true);
    grd_NotaEntradaInvoice->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 380).SetReadOnly(true);
    grd_NotaEntradaInvoice->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor Despesa"), 110)
        .SetDisplayFormat(QStringLiteral("###,###,##0.00"));
    grd_NotaEntradaInvoice->Column(QStringLiteral("VALOR"))->SetSummary(ui::SummaryKind::Sum, QStringLiteral("0.00"));
    grd_NotaEntradaInvoice->SetFooterVisible(true);
    b_PesquisaInvoice->OnClick = [this] { NUMERO_INVOICEButtonClick(); };
    forms::LigaF3(grd_NotaEntradaInvoice, b_PesquisaInvoice);
}

void InvoicesExportacaoNota::Reabre()
{
    forms::ReabrePorNota(*Q_NotaEntradaInvoice, form_.Chave());
}

// Opens the lines if needed, as a closed query cannot take an insert. The new line stays in insert
// state with no invoice; it is written only once it is posted and passes ChecaLinha.
void InvoicesExportacaoNota::Adiciona()
{
    if (!Q_NotaEntradaInvoice->Active())
        Reabre();
    if (grd_NotaEntradaInvoice->CanFocus())
        grd_NotaEntradaInvoice->SetFocus();
    Q_NotaEntradaInvoice->Insert();
}

void InvoicesExportacaoNota::Exclui()
{
    data::Query& linhas = *Q_NotaEntradaInvoice;
    if (!linhas.Active() || linhas.IsEmpty())
        return;
    // Grava follows through AfterDelete, so the line is gone from the database as well, without a
    // separate save.
    linhas.Delete();
}

void InvoicesExportacaoNota::NUMERO_INVOICEButtonClick()
{
    // The chosen value is stored as ID_INVOICE, so the search has to return its second column, the
    // id, and not the invoice number the user sees.
    const QVariant invoice =
        forms::F_PesquisaGlobal5->Open(kPesquisaInvoices, 2, 3, 3, forms::pgWordSearch);
    if (invoice.isNull())
        return;
    data::Query& linha = *Q_NotaEntradaInvoice;
    if (!linha.Active())
        Reabre();
    // A line only being viewed must be put into edit state before its fields can be set; one
    // already in insert or edit is left as it is, so values typed so far are kept.
    if (linha.State() != data::dsEdit && linha.State() != data::dsInsert)
        linha.Edit();
    linha.FieldByName(u"ID_INVOICE").SetValue(invoice);
    // The joined columns would otherwise stay as they were until the next reopening; they are
    // copied now so that the grid shows the invoice just chosen.
    Q_Invoice->Close();
    Q_Invoice->ParamByName(u"ID_INVOICE").SetValue(invoice);
    Q_Invoice->Open();
    for (const char16_t* coluna : {u"NUMERO_INVOICE", u"ID_ORDEM_VENDA", u"DESCRICAO", u"CODIGO_EMPRESA"})
        linha.FieldByName(coluna).SetValue(Q_Invoice->FieldByName(coluna).Value());
}

// Runs before each post. Abort must not return here, or a line without an invoice would go on to
// the duplicate check and be saved.
void InvoicesExportacaoNota::ChecaLinha()
{
    data::Query& linha = *Q_NotaEntradaInvoice;
    // A line without its invoice would apportion the expense to nothing.
    if (linha.FieldByName(u"ID_INVOICE").IsNull()) {
        ui::MessageDlg(QStringLiteral("Operação não permitida ! Selecione a invoice da linha pela pesquisa (F3) !"),
                       ui::mtWarning, ui::mbOK);
        ne::Abort();
    }
    // The line's own key goes along with the invoice, so that a line being edited can be told
    // apart from the other lines of the same entry invoice.
    if (form_.tbsInvoices->TabVisible())
        RecusaInvoiceDuplicada(form_.Chave(), linha.FieldByName(u"ID_NOTA_ENTRADA_INVOICE").Value(),
                               linha.FieldByName(u"ID_INVOICE").Value());
}

// CommitUpdates clears the cached changes and so comes after the transaction: if ApplyUpdates
// throws, it is not reached and the pending changes are still in the cache. The transaction runs
// on the database of the form's MainTable.
void InvoicesExportacaoNota::Grava()
{
    data::Query& linhas = *Q_NotaEntradaInvoice;
    form_.MainTable->GetDatabase().InOneTransaction([&linhas] { linhas.ApplyUpdates(); });
    linhas.CommitUpdates();
}

} // namespace ne::entry_invoice
