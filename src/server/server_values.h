#pragma once
// Small helpers of the stand-in's packages for reading what a statement
// returns: numbers as exact decimals and whole result sets.
#include "platform/data/params.h"
#include "platform/util/decimal.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace ne::data {
class Database;
}

namespace ne::server {

// A number as the backends hand it over (a double, or text for exact
// decimals); empty for null.
std::optional<Decimal> OptionalDecimal(const QVariant& value);
// The same with null as zero.
Decimal DecimalOf(const QVariant& value);
// Null for an empty value, else the number for a parameter.
QVariant ParamValue(const std::optional<Decimal>& value);

std::vector<std::vector<QVariant>> SelectRows(ne::data::Database& db, const QString& houseSql,
                                              const ne::data::Params& params);

} // namespace ne::server
