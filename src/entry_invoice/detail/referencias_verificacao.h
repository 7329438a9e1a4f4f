#pragma once
// Checks of a producer note typed by hand as a referenced document: against
// the rancher's register and, for an NF-e, against its access key. Each
// refusal shows its message and ends the post silently.
namespace ne::data {
class DataSet;
}

namespace ne::entry_invoice {

// The property of a producer note belongs to its rancher (a line without
// either is refused here too).
void VerificaPropriedadeDoPecuarista(data::DataSet& linha);
// A producer NF-e's key carries the property's (or the rancher's) CNPJ and
// is valid for the note typed.
void VerificaChaveNotaProdutor(const data::DataSet& linha);

} // namespace ne::entry_invoice
