#pragma once
// The checks of an import invoice's data: the import declaration and
// customs data every item of an import invoice must carry, and the links of
// the invoice to the sales invoices (export/import "invoices") whose
// expenses it carries.
#include <QString>
#include <QVariant>

#include <optional>

namespace ne::data {
class DataSet;
}

namespace ne::entry_invoice {

// The first import datum the item lacks: the message, its column, and the
// page and field of the item form where it is typed.
struct FaltaImportacao {
    QString mensagem;
    QString coluna;
    QString pagina;
    QString campo;
};
// `item`: the current row of the invoice's items. Zero is accepted for the
// customs expenses and the IOF, not for the import tax's base.
std::optional<FaltaImportacao> FaltaDadoImportacao(const data::DataSet& item);

// A sales invoice already linked to this invoice by another line is refused
// (warning, silent abort); the line being posted and the grid stay as they are.
void RecusaInvoiceDuplicada(double sequencialNotaEntrada, const QVariant& idLinha, const QVariant& idInvoice);

} // namespace ne::entry_invoice
