#pragma once
// The unit cost of an invoice item (VALOR_UNITARIO), the value its stock
// entry and average cost carry: its goods value with its share of the
// invoice's discount and expenses, plus freight, IPI, ST and DIFAL, less the
// credited taxes, over the invoice's complement chain. The item form runs it
// while the user types; the unit-cost pass of a stored invoice runs it on
// every item without any window.
#include "entry_invoice/tax_rules/calculo_item.h"

namespace ne::data {
class DataSet;
}

namespace ne::entry_invoice {

struct CustoUnitarioCalculado {
    double anterior = 0;
    double novo = 0;
};

// `item`: an item row in edit or insert; `nota`: its invoice's record (the
// workbench's list or a read of the stored header). The row first takes its
// copies of the header values its cost shares (company, products total,
// discount, expenses, freight), then its unit cost.
CustoUnitarioCalculado CalculaCustoUnitarioItem(data::DataSet& item, const data::DataSet& nota,
                                                RegraCusto regra = RegraCusto::Formulario);

// An asset depreciates from its cost: the depreciation base is the unit cost
// less the CIAP credit. A base already given stays while
// `valoresDoItemInalterados` (price, quantity, cost and CIAP credit as they
// were).
void AtualizaBaseDepreciacaoBem(data::DataSet& item, bool valoresDoItemInalterados);

} // namespace ne::entry_invoice
