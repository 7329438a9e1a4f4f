#pragma once
// The checks of an import invoice's data: the import declaration and
// customs data every item of an import invoice must carry (FaltaDadoImportacao,
// one of the item checks), and the links of the invoice to the sales
// invoices (export/import "invoices") whose expenses it carries.
#include "entry_invoice/closing/itens_fechamento.h"

#include <QString>
#include <QVariant>

namespace ne::entry_invoice {

// A sales invoice already linked to this invoice by another line is refused
// (warning, silent abort); the line being posted and the grid stay as they are.
void RecusaInvoiceDuplicada(double sequencialNotaEntrada, const QVariant& idLinha, const QVariant& idInvoice);

} // namespace ne::entry_invoice
