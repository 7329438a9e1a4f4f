#pragma once
// Small reads and writes of the record's rules, each a query of its own on
// "Data_Base" (the host's connection, inside whatever transaction is open),
// with every value bound by name.
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>
#include <vector>

namespace ne::entry_invoice {

using Valores = std::initializer_list<std::pair<const char*, QVariant>>;

// The first row; empty when there is none.
std::vector<QVariant> PrimeiraLinha(const QString& sql, Valores valores = {});
// The row of a key, or the totals over one: read whole, in one round trip.
std::vector<QVariant> LinhaDaChave(const QString& sql, Valores valores = {});
// The first column of the first row; null when there is no row.
QVariant Escalar(const QString& sql, Valores valores = {});
void Executa(const QString& sql, Valores valores = {});

} // namespace ne::entry_invoice
