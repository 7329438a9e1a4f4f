#pragma once
// The invoice's net and gross weight, from its stored items and the products
// they are made of: what the transport and the shipping documents declare.
namespace ne::data {
class DataSet;
}

namespace ne::entry_invoice {

struct PesoDaNota {
    double liquido = 0;
    double bruto = 0;
};

// A weighed item counts its quantity in kilos; a boxed one its boxes times
// the product's net weight, unless the product is shipped by the quantity
// it weighs. The gross weight adds each item's packaging once. Items
// without a product weigh nothing.
PesoDaNota CalculaPesoNota(double sequencialNotaEntrada);

// Writes the weights into the invoice row, which must be in edit; a weight
// that did not change (an empty one reads 0) is left alone, so the row is
// not marked as changed.
void PesoNota(data::DataSet& nota);

} // namespace ne::entry_invoice
