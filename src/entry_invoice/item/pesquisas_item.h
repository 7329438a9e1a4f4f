#pragma once
// The material and warehouse searches of the item form: the lists the user
// picks from, each value bound. Both answer the chosen code, null when the
// search was cancelled.
#include <QVariant>

namespace ne::entry_invoice {

// The materials with their products and whether they are blocked.
QVariant PesquisaMaterial();
// The company's warehouses that hold an active stock row of the material.
QVariant PesquisaAlmoxarifado(const QVariant& empresa, const QVariant& material);

} // namespace ne::entry_invoice
