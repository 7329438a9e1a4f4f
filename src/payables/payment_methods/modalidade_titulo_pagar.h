#pragma once
// The payment methods of one payable: the payable's edit form opens them
// here, modally, on the module's connection.

namespace ne::data {
class Field;
}

namespace ne::payments {

// Shows the payment-method rows of the payable `sequencialTituloPagar` with
// their add, change and delete buttons; with `somenteConsulta` the rows can
// only be viewed, with `notaFechada` (the payable's invoice is closed) they
// open read-only. `finalidadeTitulo` is the payable's FINALIDADE_DOC in the
// edit form's row, which a DOC/TED to the same holder sets.
void AbreModalidadesTituloPagar(double sequencialTituloPagar, bool somenteConsulta, bool notaFechada = false,
                                data::Field* finalidadeTitulo = nullptr);

} // namespace ne::payments
