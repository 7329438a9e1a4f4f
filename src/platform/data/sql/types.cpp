#include "platform/data/sql/types.h"

namespace ne::data::sql {

namespace {

TypeInfo Known(ValueType type)
{
    return TypeInfo{type, nullptr, nullptr};
}

// First informative of several alternative results (NVL, DECODE, CASE ...).
TypeInfo FirstInformative(const std::vector<const Expr*>& candidates)
{
    for (const Expr* e : candidates) {
        const TypeInfo t = TypeOf(e);
        if (t.Informative())
            return t;
    }
    return {};
}

bool IsDateMask(const Expr* e)
{
    return e->kind == ExprKind::String;
}

TypeInfo TypeOfCall(const Expr* e)
{
    const QString& f = e->text;
    const auto& a = e->args;
    if (f == u"TO_DATE" || f == u"ADD_MONTHS" || f == u"LAST_DAY")
        return Known(ValueType::Date);
    if (f == u"TRUNC" || f == u"ROUND") {
        if (a.size() == 2)
            return Known(IsDateMask(a[1]) ? ValueType::Date : ValueType::Number);
        const TypeInfo t = TypeOf(a[0]);
        return t.Informative() ? t : Known(ValueType::Number);
    }
    if (f == u"NVL" || f == u"COALESCE" || f == u"NULLIF" || f == u"GREATEST" || f == u"LEAST"
        || f == u"MAX" || f == u"MIN" || f == u"FIRST_VALUE" || f == u"LAST_VALUE" || f == u"LAG"
        || f == u"LEAD") {
        std::vector<const Expr*> candidates(a.begin(), a.end());
        if (f == u"NULLIF" || f == u"LAG" || f == u"LEAD")
            candidates.resize(1);
        return FirstInformative(candidates);
    }
    if (f == u"NVL2")
        return FirstInformative({a[1], a[2]});
    if (f == u"DECODE") {
        std::vector<const Expr*> results;
        for (std::size_t i = 2; i < a.size(); i += 2)
            results.push_back(a[i]);
        if (a.size() % 2 == 0)
            results.push_back(a.back());
        return FirstInformative(results);
    }
    if (f == u"TO_CHAR" || f == u"SUBSTR" || f == u"LPAD" || f == u"RPAD" || f == u"LTRIM"
        || f == u"RTRIM" || f == u"TRIM" || f == u"UPPER" || f == u"LOWER" || f == u"INITCAP"
        || f == u"REPLACE" || f == u"TRANSLATE" || f == u"CONCAT" || f == u"CHR" || f == u"TO_CLOB")
        return Known(ValueType::Text);
    return Known(ValueType::Number);
}

TypeInfo TypeOfBinary(const Expr* e)
{
    const QString& op = e->text;
    if (op == u"||")
        return Known(ValueType::Text);
    if (op == u"*" || op == u"/")
        return Known(ValueType::Number);
    if (op != u"+" && op != u"-")
        return {};
    const TypeInfo l = TypeOf(e->args[0]);
    const TypeInfo r = TypeOf(e->args[1]);
    const bool lDate = l.type == ValueType::Date, rDate = r.type == ValueType::Date;
    const bool lNumber = l.type == ValueType::Number, rNumber = r.type == ValueType::Number;
    const bool lFollows = l.column || l.param, rFollows = r.column || r.param;
    if (op == u"-") {
        // date - date is a number of days; date - n is a date.
        if (lDate && (rDate || (rFollows && !rNumber)))
            return Known(ValueType::Number);
        if (lDate)
            return Known(ValueType::Date);
        if (lFollows && rFollows)
            return Known(ValueType::Number);
        if (lFollows)
            return l;
    } else {
        if (lDate || rDate)
            return Known(ValueType::Date);
        // date + n is how the sum is written; its type follows the left side.
        if (lFollows)
            return l;
        if (rFollows)
            return r;
    }
    if (lNumber && rNumber)
        return Known(ValueType::Number);
    return {};
}

} // namespace

TypeInfo TypeOf(const Expr* e)
{
    switch (e->kind) {
    case ExprKind::Number:
    case ExprKind::Sequence:
    case ExprKind::Extract:
        return Known(ValueType::Number);
    case ExprKind::String:
    case ExprKind::RowId:
        return Known(ValueType::Text);
    case ExprKind::DateLiteral:
        return Known(ValueType::Date);
    case ExprKind::ClientValue:
        return Known(e->valueType);
    case ExprKind::Column:
        return TypeInfo{ValueType::Unknown, e, nullptr};
    case ExprKind::Param:
        return TypeInfo{ValueType::Unknown, nullptr, e};
    case ExprKind::Unary:
        if (e->text == u"NOT")
            return {};
        return TypeOf(e->args[0]);
    case ExprKind::Binary:
        return TypeOfBinary(e);
    case ExprKind::Call:
        return TypeOfCall(e);
    case ExprKind::Case: {
        std::vector<const Expr*> results;
        const std::size_t start = e->caseHasSubject ? 2 : 1;
        const std::size_t pairsEnd = e->args.size() - (e->caseHasElse ? 1 : 0);
        for (std::size_t i = start; i < pairsEnd; i += 2)
            results.push_back(e->args[i]);
        if (e->caseHasElse)
            results.push_back(e->args.back());
        return FirstInformative(results);
    }
    case ExprKind::Subquery: {
        const Query* q = e->query;
        while (!q->setOp.isEmpty())
            q = q->left;
        if (q->items.empty() || q->items[0].expr->kind == ExprKind::Star)
            return {};
        const TypeInfo t = TypeOf(q->items[0].expr);
        return t.type != ValueType::Unknown ? t : TypeInfo{};
    }
    case ExprKind::Cast: {
        const QString base = e->text.section(u'(', 0, 0);
        if (base == u"DATE")
            return Known(ValueType::Date);
        if (base.contains(QLatin1String("CHAR")) || base == u"CLOB")
            return Known(ValueType::Text);
        return Known(ValueType::Number);
    }
    default:
        return {};
    }
}

void TableScope::Add(const QString& qualifier, const NamePath& table)
{
    entries_.push_back(Entry{qualifier, table});
}

void TableScope::AddOpaque(const QString& qualifier)
{
    entries_.push_back(Entry{qualifier, {}});
}

std::optional<QString> TableScope::Resolve(const NamePath& column) const
{
    if (column.size() == 3)
        return naming_(NamePath{column[0], column[1]});
    if (column.size() == 1) {
        if (entries_.size() == 1 && !entries_[0].table.empty())
            return naming_(entries_[0].table);
        return std::nullopt;
    }
    for (const Entry& entry : entries_) {
        if (entry.qualifier == column[0].text)
            return entry.table.empty() ? std::nullopt : std::optional<QString>(naming_(entry.table));
    }
    return std::nullopt;
}

namespace {

void AddFromItem(TableScope& scope, const FromItem* item)
{
    switch (item->kind) {
    case FromItem::Kind::Table:
        scope.Add(item->hasAlias ? item->alias.text : item->table.back().text, item->table);
        break;
    case FromItem::Kind::Join:
        AddFromItem(scope, item->left);
        AddFromItem(scope, item->right);
        break;
    case FromItem::Kind::Subquery:
    case FromItem::Kind::TableFunction:
        scope.AddOpaque(item->hasAlias ? item->alias.text : QString());
        break;
    }
}

} // namespace

TableScope ScopeOf(const Query* query, TableScope::Naming naming)
{
    TableScope scope(std::move(naming));
    for (const FromItem* item : query->from)
        AddFromItem(scope, item);
    return scope;
}

} // namespace ne::data::sql
