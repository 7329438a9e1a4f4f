#pragma once
// The cheque request of chosen payables: what finance is asked to write a
// cheque for (the amount, the late interest up to today and the discount of
// each payable, with the totals), and the mark the payables get once it was
// asked for. The keys reach the database through the work list, never in
// the SQL text.
#include "payables/listagem_titulos.h"

#include <vector>

namespace ne::payables {

using SolicitacaoCheque = RelatorioComLinhas;
SolicitacaoCheque MontaSolicitacaoCheque(const std::vector<double>& titulos);

// PEDIDO_CHEQUE = 1 on every payable, in one transaction.
void MarcaPedidoCheque(const std::vector<double>& titulos);

} // namespace ne::payables
