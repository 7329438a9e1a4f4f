#pragma once
// The tick column MARCADO of a list whose rows are edited in memory only:
// every row ticked (1), cleared (0) or inverted (-1), the user's row kept.
#include <functional>

namespace ne::data {
class Query;
}

namespace ne::entry_invoice {

void MarcaLinhas(data::Query& lista, int valor);
// Runs `passo` on every row, the grid frozen, and comes back to the user's
// row, also when a step fails.
void ParaCadaLinha(data::Query& lista, const std::function<void()>& passo);
int ContaMarcadas(data::Query& lista);

} // namespace ne::entry_invoice
