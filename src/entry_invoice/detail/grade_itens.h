#pragma once
// The items grid of the invoice window: the product fixed on the left, then
// the item's values, then one band per tax (ICMS, ST, IPI, DIFAL, PIS/PASEP,
// COFINS and the IBS and CBS of the tax reform) with its code, base, rates
// and value. Items are ticked here for deletion; they are entered and
// changed in the item form.

namespace ne::ui {
class DBGrid;
}

namespace ne::entry_invoice {

void MontaGradeItens(ui::DBGrid& grade);

} // namespace ne::entry_invoice
