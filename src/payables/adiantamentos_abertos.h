#pragma once
// The list of a supplier's open advances, shared by the pickers that offset
// them against an incoming invoice.
#include <QString>

namespace ne::payables {

// The supplier group's advance and contract payables still open (parameters
// CGC_FORNECEDOR and CODIGO_EMPRESA), with a SELECIONADO mark of 0, ordered
// by their purchase order.
const QString& SelectAdiantamentosAbertos();

} // namespace ne::payables
