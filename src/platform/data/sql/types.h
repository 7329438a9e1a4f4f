#pragma once
// What the translation can tell about the type of an expression: enough to
// name date columns for SQLite (which stores day numbers) and to write text
// conversions where Oracle converts implicitly.
#include "platform/data/sql/ast.h"

#include <functional>
#include <optional>

namespace ne::data::sql {

struct TypeInfo {
    ValueType type = ValueType::Unknown;
    // The column whose type the expression has, when that is all we know
    // (MAX(col), NVL(col, 0), col + 1).
    const Expr* column = nullptr;
    // Or the parameter whose value's type it has (:data_entrada + 30).
    const Expr* param = nullptr;

    bool Informative() const { return type != ValueType::Unknown || column || param; }
};

TypeInfo TypeOf(const Expr* expr);

// Tables of one FROM clause by the qualifier that reaches them (alias or
// bare table name), for finding the table of a column reference.
class TableScope {
public:
    using Naming = std::function<QString(const NamePath&)>;
    explicit TableScope(Naming naming) : naming_(std::move(naming)) {}

    void Add(const QString& qualifier, const NamePath& table);
    void AddOpaque(const QString& qualifier);  // derived table: columns of unknown origin
    std::optional<QString> Resolve(const NamePath& column) const;

private:
    struct Entry {
        QString qualifier;
        NamePath table;  // empty: derived table
    };
    Naming naming_;
    std::vector<Entry> entries_;
};

TableScope ScopeOf(const Query* query, TableScope::Naming naming);

} // namespace ne::data::sql
