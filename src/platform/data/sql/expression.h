#pragma once
// Expressions that come from outside the program's own statements: a
// criterion the user types into a filter, the value list of a criteria row,
// the column list and the condition a caller hands to a one-column lookup.
// Each is read with the house-SQL parser as one expression (or a list of
// them, each on its own) and written back as house SQL in which
//  - every literal is a bound value, under a placeholder the caller chooses;
//  - every name is a column the caller knows, written as the caller says;
//  - besides, only the house functions and operators, SYSDATE, USER and UID.
// So the text can neither leave its place in the statement (an unbalanced
// parenthesis or a ") OR (" is a syntax error) nor reach anything but the
// columns it is about. Sub-selects, parameters, comments, statement
// separators, sequences and unknown names are refused with ExpressionRefused,
// whose message says what was refused.
#include "platform/data/sql/ast.h"

#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>

namespace ne::data::sql {

class ExpressionRefused : public std::runtime_error {
public:
    explicit ExpressionRefused(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

struct ExpressionNames {
    // The text that stands for a column reference (the path as written: upper
    // case unless quoted), or nullopt for a name the expression may not use.
    std::function<std::optional<QString>(const NamePath& path)> column;
    // The placeholder (":NAME") under which a literal's value is bound:
    // texts as QString, numbers as double, DATE '...' as QDateTime.
    std::function<QString(const QVariant& value)> bind;
};

// The whole text as one expression (a condition, a value).
QString RewriteExpression(QStringView text, const ExpressionNames& names);
// Expressions separated by commas (the items of an IN list).
QString RewriteExpressionList(QStringView text, const ExpressionNames& names);
// A select list: expressions separated by commas, each with an optional alias.
QString RewriteSelectList(QStringView text, const ExpressionNames& names);

} // namespace ne::data::sql
