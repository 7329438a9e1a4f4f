#pragma once
// The instruction text of one title of a slip run: the template of its
// account or bank, and the title's invoice, order, client, values and dates
// that fill the template's placeholders.
#include "payments/boleto/instrucoes.h"
#include "platform/data/database.h"

#include <QVariantMap>

namespace ne::payments::boleto {

// `linha` is the title's selection row; `metodoFaturamento` and `opcaoValor`
// are the run's; `cnpjCedente` the beneficiary company's.
InstrucoesBoleto InstrucoesDoTitulo(data::Database& db, const QVariantMap& linha, const QString& metodoFaturamento,
                                    int opcaoValor, const QString& cnpjCedente);

} // namespace ne::payments::boleto
