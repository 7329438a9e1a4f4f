#pragma once
// The temporary query the library's routines run their small reads on: a
// query on the module's database (alias "Data_Base"), so it runs on the
// host's connection inside the caller's transaction, freed when it goes out
// of scope (also when an error passes).
#include "platform/data/database.h"
#include "platform/data/query.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace ne::core {

std::unique_ptr<ne::data::Query> ConsultaDataBase(const QString& sql);

// The first column of the first row of an opened query; null when no row.
QVariant PrimeiroValor(ne::data::Query& query);

} // namespace ne::core
