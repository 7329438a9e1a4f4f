#pragma once
// The trip of a load list as the delivery-tracking service takes it: one
// delivery per delivery place of the load list's orders (the client itself
// when an order has no place), each with the authorised invoices that go
// there and their items. A master load list of a transshipment takes its
// deliveries from the load lists carried over to it.
//
// Four statements give the values; totals and the trip's window are worked
// out while reading. Decimals are written with "." and date-times as the
// database's value marked UTC, whatever the process's regional settings.
#include "logistics/soap/sivira.h"

#include <QString>

namespace ne::data {
class Database;
}

namespace ne::logistics::entregas {

// Fills `viagem` (a new Viagem of `contrato`) from load list `romaneio`. A
// key that matches no load list (or a load list without a sales region)
// leaves it as it was. A database error reaches the caller; what was filled
// before stays in `viagem`.
void CarregarViagemRomaneio(data::Database& db, const sivira::ContratoSivira& contrato, net::soap::Object& viagem,
                            double romaneio);

// The statements, for readers that walk the same rows (the benchmark).
QString SqlViagem();
QString SqlEntregas();
QString SqlNotasFiscais();
QString SqlItens();

// A date-time as the service reads it: the value as if it were UTC,
// "2024-03-05T10:00:00.000Z"; a null value is 30 December 1899.
QString MomentoServico(const QVariant& valor);
// A decimal with "." ("1440.5"); null is "0".
QString DecimalServico(const QVariant& valor);
// A sum rounded to one decimal, written with exactly one ("1234.6", "100.0").
QString SomaServico(double soma);

} // namespace ne::logistics::entregas
