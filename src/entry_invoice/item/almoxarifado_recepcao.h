#pragma once
// An item of a document that the physical reception has counted goes to the
// warehouse the reception put its material in: the stock the reception
// moved and the stock the invoice enters must be the same.
namespace ne::data {
class Query;
}

namespace ne::entry_invoice {

// False, after saying which warehouse the reception used, when the item's
// material was received into another warehouse than the item's. An item
// without a material, or a material the reception did not count, passes.
bool ValidaNotaAlmoxarifado(const data::Query& nota, const data::Query& item);

} // namespace ne::entry_invoice
