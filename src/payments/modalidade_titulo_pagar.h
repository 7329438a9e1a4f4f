#pragma once
// The payment methods of one payable: the payable's edit form opens them
// here, modally, on the module's connection.

namespace ne::payments {

// Shows the payment-method rows of the payable `sequencialTituloPagar` with
// their add, change and delete buttons; with `somenteConsulta` the rows can
// only be viewed.
void AbreModalidadesTituloPagar(double sequencialTituloPagar, bool somenteConsulta);

} // namespace ne::payments
