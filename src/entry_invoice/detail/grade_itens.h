#pragma once
// The items grid of the invoice window: the product fixed on the left, then
// the item's values, then one band per tax (ICMS, ST, IPI, DIFAL, PIS/PASEP,
// COFINS and the IBS and CBS of the tax reform) with its code, base, rates
// and value. Items are ticked here for deletion; they are entered and
// changed in the item form.

#include <QString>

namespace ne::data {
class DataSource;
}
namespace ne::ui {
class DBGrid;
}

namespace ne::entry_invoice {

void MontaGradeItens(ui::DBGrid& grade);
// The tax reform's four bands (IBS e CBS, IBS para a UF, IBS para o
// Município, CBS) are shown only while the reform is in force for the
// invoice; they start hidden.
void MostraBandasIbsCbs(ui::DBGrid& grade, bool visiveis);

// Under each item, the purchase-order items of its material on the orders
// linked to the invoice: order, item, material, ordered and received
// quantities, unit, values, freight, taxes (ICMS-ST and IPI), discount,
// increase and total. `ordens` lists them for the whole invoice
// (SqlItensOrdemCompraNota, parameter SEQUENCIAL_NOTA_ENTRADA).
void MontaNivelOrdensCompra(ui::DBGrid& grade, data::DataSource* ordens);
const QString& SqlItensOrdemCompraNota();

} // namespace ne::entry_invoice
