#pragma once
// Statement tree of house SQL, as the parser leaves it: names resolved
// against the catalog (client-evaluated calls, SQL macros expanded, table
// functions), nothing yet about the backend.
#include "platform/data/sql/translator.h"

#include <QString>

#include <deque>
#include <vector>

namespace ne::data::sql {

struct Name {
    QString text;  // upper case unless quoted
    bool quoted = false;
};
using NamePath = std::vector<Name>;

struct Query;

enum class ExprKind {
    Number,       // text: as written
    String,       // text: value (never empty: '' is Null)
    Null,
    Param,        // text: name
    ClientValue,  // index: into Statement::clientCalls
    Column,       // path: [schema.][table.]column
    RowId,        // path: optional qualifier
    Star,         // path: optional qualifier (select lists, COUNT(*))
    Unary,        // text: "-", "+", "NOT"; args[0]
    Binary,       // text: + - * / || = <> < > <= >= AND OR; args[0], args[1]
    IsNull,       // args[0]; negated
    Between,      // args: x, low, high; negated
    InList,       // args: x, items...; negated
    InQuery,      // args[0]; query; negated
    Like,         // args: x, pattern[, escape]; negated
    Exists,       // query
    Call,         // text: upper-case function name; args; distinct; over
    Case,         // args: [subject,] when, then, when, then, ... [else]; flags below
    Subquery,     // query
    Tuple,        // args
    Sequence,     // path: sequence; text: NEXTVAL or CURRVAL
    DateLiteral,  // text: 'yyyy-mm-dd[ hh:mi:ss]'
    Cast,         // args[0]; text: upper-case target type as written
    Extract,      // text: field (YEAR ...); args[0]
};

struct OrderItem;

struct Window {
    std::vector<struct Expr*> partition;
    std::vector<OrderItem>* order = nullptr;
    QString frame;  // "ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW"
};

struct Expr {
    ExprKind kind = ExprKind::Null;
    int begin = 0, end = 0;  // source span (outer statement text)
    int depth = 1;           // levels of the tree below and including this node
    QString text;
    NamePath path;
    std::vector<Expr*> args;
    Query* query = nullptr;
    Window* over = nullptr;
    int index = -1;
    ValueType valueType = ValueType::Unknown;  // ClientValue: type of the result
    bool negated = false;
    bool distinct = false;
    bool caseHasSubject = false;
    bool caseHasElse = false;
};

struct OrderItem {
    Expr* expr = nullptr;
    bool descending = false;
    bool explicitDirection = false;
    int nulls = 0;  // 0 default, 1 NULLS FIRST, 2 NULLS LAST
};

struct SelectItem {
    Expr* expr = nullptr;
    Name alias;
    bool hasAlias = false;
};

struct FromItem {
    enum class Kind { Table, Subquery, TableFunction, Join };
    Kind kind = Kind::Table;
    NamePath table;         // Table
    Query* query = nullptr; // Subquery
    int tableCall = -1;     // TableFunction: index into Statement::tableCalls
    Name alias;
    bool hasAlias = false;
    // Join
    FromItem* left = nullptr;
    FromItem* right = nullptr;
    QString joinType;  // "JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN", "CROSS JOIN", "NATURAL JOIN"
    Expr* on = nullptr;
    std::vector<Name> usingColumns;
    int depth = 1;  // a join is one level over its sides
};

struct Query {
    QStringView source;  // text the query was read from (a macro has its own)
    // A set operation when setOp is not empty: left setOp right.
    QString setOp;  // "UNION", "UNION ALL", "INTERSECT", "MINUS"
    Query* left = nullptr;
    Query* right = nullptr;

    std::vector<std::pair<Name, Query*>> with;
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<FromItem*> from;
    Expr* where = nullptr;
    std::vector<Expr*> groupBy;
    Expr* having = nullptr;
    std::vector<OrderItem> orderBy;
    Expr* offset = nullptr;
    Expr* fetchFirst = nullptr;
    bool forUpdate = false;
    bool noWait = false;
    // The deepest expression or join of the query; a set operation is one
    // level over its branches.
    int depth = 0;
};

// Owns every node of one translation.
class Arena {
public:
    Expr* NewExpr() { return &exprs_.emplace_back(); }
    Query* NewQuery() { return &queries_.emplace_back(); }
    FromItem* NewFrom() { return &froms_.emplace_back(); }
    Window* NewWindow() { return &windows_.emplace_back(); }
    std::vector<OrderItem>* NewOrder() { return &orders_.emplace_back(); }

private:
    std::deque<Expr> exprs_;
    std::deque<Query> queries_;
    std::deque<FromItem> froms_;
    std::deque<Window> windows_;
    std::deque<std::vector<OrderItem>> orders_;
};

} // namespace ne::data::sql
