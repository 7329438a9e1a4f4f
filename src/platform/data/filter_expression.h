#pragma once
// The local filter of a dataset: "ano_ordem_compra = 2024 and
// numero_ordem_compra = 7". Grammar: or / and / not, comparisons = <> < > <=
// >=, "is [not] null", parentheses, 'texts' ('' inside doubles the quote; a
// trailing * matches a prefix), numbers, null, field names (plain or in
// [brackets]). Parsed once; evaluated per record (internal).
#include "platform/data/dataset.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace ne::data {

class FilterExpression {
public:
    // Throws DataError naming the expression when it does not parse.
    static std::shared_ptr<FilterExpression> Parse(const QString& text);
    virtual ~FilterExpression() = default;

    using FieldLookup = std::function<QVariant(const QString& name, FieldType& type)>;
    virtual bool Evaluate(const FieldLookup& field, FilterOptions options) const = 0;
};

}  // namespace ne::data
