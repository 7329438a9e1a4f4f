#pragma once
// The statement of an invoice's payables as every list of them reads it:
// the detail form's financial tab, and the removal of all of them.
#include <QString>

namespace ne::entry_invoice {

// The invoice's payables (parameter SEQUENCIAL_NOTA_ENTRADA), by due date:
// every column of VORNA_FIN.V_TITULO_PAGAR, VALOR_TITULO (what settles the
// invoice) and VALOR_TOTAL (the sum of VALOR_TITULO over the payables of the
// same kind: own or linked).
QString SelectTitulosPagarNota();

} // namespace ne::entry_invoice
