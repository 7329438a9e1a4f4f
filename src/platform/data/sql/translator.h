#pragma once
// House SQL translator: the Oracle-style SQL that business code writes,
// turned into the SQL of the connection's backend.
//
// Text -> tokens (string literals, quoted identifiers, comments, :params, ::)
// -> statement tree -> backend SQL. Nothing is ever rewritten on the raw text,
// so string literals keep their content and comments never hide or create
// parameters. Constructs that have no faithful translation (the (+) join,
// ROWNUM, CONNECT BY, MERGE, PL/SQL beyond simple calls ...) are refused with
// an SqlTranslationError that names the construct and shows the statement.
//
// Names on the backends: an unquoted Oracle name is upper-cased and always
// emitted quoted, a quoted name is kept as written. On PostgreSQL schemas are
// real ("VORNA_MAT"."NOTA_ENTRADA"); on SQLite a schema-qualified table is one
// table named SCHEMA__TABLE ("VORNA_MAT__NOTA_ENTRADA"). So column names read
// back are exactly the ones the shared database gives (CODIGO_EMPRESA, "Data"),
// on both backends, and ORDER BY "FIELD" finds the unquoted column field.
//
// Dates: SQLite stores day numbers (days since 1899-12-30), so date + n,
// date - date and TRUNC(date) are plain arithmetic there; PostgreSQL uses
// timestamp(0) and the operators of the ne_ora schema (dialect.h).
#include "platform/data/dialect.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ne::data::sql {

// The parameters of a text, by the classic rules: ':name' (letters, digits,
// '_', '$', '#'; numeric names like ':1' too); '::' is a literal ':' and makes
// no parameter; nothing inside '...' literals, "..." identifiers, -- and /* */
// comments. Unique case-insensitively, in order of first appearance, spelled
// as first written.
std::vector<QString> ParamNames(QStringView houseSql);

// The text with its secrets replaced by ***, for error messages and logs:
// what follows IDENTIFIED BY; a literal or number given to a name that says
// password (SENHA = '...', PASSWORD => '...', a VALUES place of a password
// column, '*BDE*PASSWORD', '...'); the password inside a connection string
// written as a literal.
QString MaskSecrets(QStringView houseSql);

// SQLite's name of a schema-qualified table: "VORNA_MAT__NOTA_ENTRADA".
QString SqliteTableName(QStringView schema, QStringView table);

// A statement the translator does not take. what(): "Construção SQL não
// suportada: <construct>" + newline + "SQL: <statement, secrets masked>".
class SqlTranslationError : public std::runtime_error {
public:
    SqlTranslationError(const QString& construct, QStringView houseSql);
    const QString& construct() const { return construct_; }
    const QString& statement() const { return statement_; }  // masked

private:
    QString construct_;
    QString statement_;
};

// Type of a value as far as the translation can tell (column hints, results
// of client-evaluated functions).
enum class ValueType { Unknown, Text, Number, Date };

struct FunctionInfo {
    enum class Kind {
        None,             // not a known function
        ClientEvaluated,  // C++ evaluated before the statement runs; its result
                          // is bound as a parameter (arguments: parameters,
                          // literals and other client-evaluated calls only)
        SqlMacro,         // per-row server function written as house SQL
        TableFunction,    // rows made in C++: FROM TABLE(pkg.fn(:k))
    };
    Kind kind = Kind::None;
    // SqlMacro: a house SQL expression with $1..$n for the arguments, e.g.
    // "(SELECT NVL(MAX(C.CUSTO), 0) FROM VORNA_MAT.CUSTO C WHERE C.MATERIAL = $1)".
    QString macro;
    ValueType result = ValueType::Unknown;
};

// What the translator asks about names. Answers must not change while the
// translations are cached (Translator::ClearCache after a change).
class Catalog {
public:
    virtual ~Catalog() = default;
    // Upper-case name, e.g. "VORNA_MAT".
    virtual bool IsSchema(QStringView name) const = 0;
    // Upper-case qualified name as written: "VORNA.PKG_VORNA.GET_EMPRESA",
    // "VORNA_MAT.CUSTO_MEDIO", "PKG_X.FN".
    virtual FunctionInfo Function(const QString& qualifiedName) const = 0;
    // Upper-case name of a database link the installation declares
    // ("MASTER"); only declared links may follow a name (name@LINK).
    virtual bool IsDatabaseLink(QStringView) const { return false; }
};

// The schema that stands for `schema` at the far end of the database link
// `link`: "VORNA_VEN@MASTER". Tables, sequences and calls named through a
// declared link resolve to this schema's objects, in the same database.
QString LinkedSchema(QStringView schema, QStringView link);

// Argument of a client-evaluated call, a table function or a block step.
struct CallArg {
    enum class Kind { Param, Literal, ClientCall };
    Kind kind = Kind::Literal;
    QString param;       // Param: parameter name as written
    QVariant literal;    // Literal: QString, qlonglong, double, or null (NULL and '')
    int clientCall = -1; // ClientCall: index into Statement::clientCalls
    QString argName;     // named notation (name => value), upper case; empty otherwise
};

// A value computed on the client before the statement runs: SYSDATE (also
// CURRENT_DATE, SYSTIMESTAMP: the server clock), USER, UID, or a
// client-evaluated package function ("VORNA.PKG_VORNA.GET_EMPRESA"). One entry
// per distinct call; nested calls come before the calls that use them.
struct ClientCall {
    QString function;  // upper case
    std::vector<CallArg> args;
    ValueType result = ValueType::Unknown;
};

// FROM TABLE(pkg.fn(args)): the data layer fills a temporary table named
// tableName (created by it, in the backend's temporary space) with the rows of
// the function before running the statement, which selects from it.
struct TableCall {
    QString function;  // upper case
    std::vector<CallArg> args;
    QString tableName; // bare backend name, e.g. NE_TF_PPL_DIVERGENCIA_NOTA_1
};

// Backend placeholder i (SQLite ?i+1, PostgreSQL $i+1) is bound from a
// statement parameter or from a client-evaluated value.
struct Placeholder {
    enum class Source { Param, ClientValue };
    Source source = Source::Param;
    QString name;        // Param: parameter name as first written
    QString foldedName;  // Param: the name as parameter lists match it
    int clientCall = -1; // ClientValue: index into Statement::clientCalls
};

// One item of the top-level select list (the first branch of a UNION).
// The backend column is named exactly `name`. Type: Date when the expression
// is known to be a date (SYSDATE, TO_DATE, TRUNC(date), date + n, ...), Text
// or Number when known, else Unknown; when the type follows one column
// (MAX(col), NVL(col, ...), TRUNC(col), col + n) sourceTable/sourceColumn name
// it (backend table name, unquoted: "VORNA_MAT__NOTA_ENTRADA" on SQLite,
// "VORNA_MAT.NOTA_ENTRADA" on PostgreSQL) so the data layer can read its
// declared type; when it follows a parameter (:data_entrada + 30) sourceParam
// names it: a date value makes the column a date.
// `star`: the item is * or T.*; its columns keep their names.
struct ColumnHint {
    QString name;
    bool quoted = false;
    ValueType type = ValueType::Unknown;
    bool star = false;
    QString sourceTable;
    QString sourceColumn;
    QString sourceParam;
};

struct Statement;

// One statement of an anonymous block BEGIN ... END;
struct BlockStep {
    enum class Kind {
        Call,       // name(args): a procedure of the server registry
        Assign,     // :target := name(args): a function of the server registry
        Commit,
        Rollback,
        Null,
        Statement,  // plain DML, translated with its own placeholders
    };
    Kind kind = Kind::Null;
    QString name;  // Call/Assign: upper-case qualified name, "VORNA.PKG_VORNA.SET_EMPRESA"
    std::vector<CallArg> args;
    QString target;  // Assign: parameter name
    std::shared_ptr<const Statement> statement;
};

enum class StatementKind { Select, Dml, Ddl, Block, LockTable, SetRole, Transaction, Other };

struct Statement {
    StatementKind kind = StatementKind::Other;
    // Backend SQL for Select, Dml, Ddl and LockTable (empty for LOCK TABLE on
    // SQLite, where a write transaction already excludes other writers).
    std::string sql;
    std::vector<Placeholder> placeholders;
    std::vector<ClientCall> clientCalls;  // also the nested calls of block arguments
    std::vector<TableCall> tableCalls;
    std::vector<ColumnHint> columns;      // Select only

    // Block
    std::vector<BlockStep> steps;
    bool ignoreErrors = false;  // EXCEPTION WHEN OTHERS THEN NULL

    // SetRole: dispatched to the registry's role handler
    QString role;          // upper case
    CallArg rolePassword;  // Param or Literal; never shown anywhere

    // Transaction
    enum class TransactionOp { None, Commit, Rollback };
    TransactionOp transaction = TransactionOp::None;

    // Parameters of the house text (ParamNames) and the text itself with its
    // secrets masked, for error messages.
    std::vector<QString> paramNames;
    QString shownSql;

    // Where each placeholder's parameter stood in the list the statement was
    // last bound from (-1: not yet): the same text is usually bound from
    // lists built the same way, so binding checks that place first.
    mutable std::vector<int> boundAt;
};

// Translates house SQL for one backend. Results are cached by text (the
// cached path is one hash lookup); not thread-safe, like the GUI thread that
// uses it. Throws SqlTranslationError.
class Translator {
public:
    Translator(Dialect dialect, const Catalog& catalog);
    ~Translator();
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    std::shared_ptr<const Statement> Translate(QStringView houseSql);
    // The same, without copying a text the caller holds.
    std::shared_ptr<const Statement> Translate(const QString& houseSql);
    Dialect dialect() const;
    void ClearCache();
    std::size_t CacheSize() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One translation without cache (what Translator does on a miss).
std::shared_ptr<const Statement> TranslateUncached(Dialect dialect, const Catalog& catalog,
                                                   QStringView houseSql);

} // namespace ne::data::sql
