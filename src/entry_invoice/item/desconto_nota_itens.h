#pragma once
// The invoice's discount kept in step with the discounts of its items: while
// any item carries a discount of its own, the invoice's discount field is
// locked and holds their sum; with none, the invoice's discount is typed.
#include "platform/util/decimal.h"

namespace ne::entry_invoice {

class IDetalheDoItem;

// The stored item discounts of the invoice, without item `excetoItem`
// (0 leaves none out).
Decimal SomaDescontosItens(double sequencialNota, double excetoItem);

// The discount field set for the stored items with item `sequencialItem`
// carrying `descontoItem` (0 and 0: the stored items as they are); with
// `grava` the invoice takes their sum.
void ConfiguraCampoDesconto(IDetalheDoItem& detalhe, double sequencialNota, double sequencialItem,
                            const Decimal& descontoItem, bool grava);

} // namespace ne::entry_invoice
