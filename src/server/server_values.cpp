/*
 * Converts the loosely typed values a query returns into exact decimals and back into parameter
 * values, and reads whole result sets into memory. Null travels as an empty optional both ways,
 * except through DecimalOf, which turns it into zero.
 */
#include "server/server_values.h"

#include "platform/data/database.h"

namespace ne::server {

std::optional<Decimal> OptionalDecimal(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    // Text is parsed as it stands, because a detour through double could lose digits of an exact
    // decimal.
    if (value.typeId() == QMetaType::QString)
        return Decimal::Parse(value.toString());
    return Decimal::FromDouble(value.toDouble());
}

Decimal DecimalOf(const QVariant& value)
{
    return OptionalDecimal(value).value_or(Decimal());
}

QVariant ParamValue(const std::optional<Decimal>& value)
{
    return value ? QVariant(value->ToDouble()) : QVariant();
}

std::vector<std::vector<QVariant>> SelectRows(ne::data::Database& db, const QString& houseSql,
                                              const ne::data::Params& params)
{
    std::vector<std::vector<QVariant>> rows;
    auto cursor = db.OpenQuery(houseSql, params);
    std::vector<QVariant> row;
    // The same buffer serves each Fetch, so the row is copied into the result, not moved.
    while (cursor->Fetch(row))
        rows.push_back(row);
    return rows;
}

} // namespace ne::server
