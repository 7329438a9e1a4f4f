#pragma once
// What a slip run reads once, for its first title: the configuration's
// billing and interest methods, the sales and financial parameters of the
// title's company and the beneficiary company's name and address.
#include "payments/boleto/preenchimento.h"
#include "platform/data/database.h"

namespace ne::payments::boleto {

// `primeiraLinha` is the first row of the selection (CODIGO_EMPRESA,
// EMPRESA_LOCAL).
ParametrosPreenchimento ParametrosGeracao(data::Database& db, const QVariantMap& primeiraLinha);

} // namespace ne::payments::boleto
