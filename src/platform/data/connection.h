#pragma once
// A connection to the shared database on one of the two backends: SQLite (the
// embedded default) or PostgreSQL. The host hands a Connection* to the module,
// which is a separate shared library with its own copy of this code, so
// everything the module needs from the host's connection is a virtual call.
//
// Statements given here are backend SQL (already translated); placeholders
// are ?1..?N on SQLite and $1..$N on PostgreSQL. Values follow types.h: a ''
// binds as NULL, a '' read back is NULL. Dates: SQLite stores day numbers
// (days since 1899-12-30) in columns declared DATE/TIMESTAMP, read back as
// QDateTime; PostgreSQL uses timestamp.
//
// Errors raise DatabaseError with the database's message and the statement.
// Inside a transaction a refused statement is undone alone: the transaction
// stays usable, as on the shared database.
#include "platform/data/dialect.h"
#include "platform/data/types.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct pg_conn;
typedef struct pg_conn PGconn;

namespace ne::data {

class ServerRegistry;

// One result column as the backend describes it.
struct ColumnInfo {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;        // characters of text columns (0 = unknown)
    int precision = 0;   // digits of numeric columns (0 = unknown)
    int scale = 0;
    bool quoted = false; // the name was written between double quotes
};

// Rows of an open statement, read one at a time. PostgreSQL reads through a
// server-side cursor in pages; SQLite steps its statement. Opening reads no row.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<ColumnInfo>& Columns() const = 0;
    // The next row into `row` (resized to the column count); false at the end.
    virtual bool Fetch(std::vector<QVariant>& row) = 0;
    virtual void Close() = 0;
};

// The server session of one connection: who is connected and the values the
// server packages keep per session (the current company, the role).
struct SessionState {
    QString userName;     // upper case, as the shared database reports USER
    qlonglong userId = 0; // UID
    double company = 0;   // current company (VORNA.PKG_VORNA.SET_EMPRESA)
    QString role;         // enabled role (SET ROLE)
    QVariantMap values;   // anything else a server package keeps per session
};

class Connection {
public:
    virtual ~Connection() = default;

    virtual Dialect dialect() const = 0;

    virtual std::unique_ptr<Cursor> Open(const std::string& backendSql,
                                         const std::vector<QVariant>& params) = 0;
    // Rows of a statement known to give few (one row by its key, a total over
    // a key) whose plan does not depend on the values bound: read whole at
    // once, prepared once per connection and planned once. Open by default.
    virtual std::unique_ptr<Cursor> OpenFew(const std::string& backendSql, const std::vector<QVariant>& params)
    {
        return Open(backendSql, params);
    }
    // Rows affected (0 for statements that affect none).
    virtual long long Execute(const std::string& backendSql, const std::vector<QVariant>& params) = 0;
    // Statements that go together (a server table's rows written to be
    // read): all of them or, on the first failure, which is raised, none.
    // One by one by default.
    using Statements = std::vector<std::pair<std::string, std::vector<QVariant>>>;
    virtual void ExecuteAll(const Statements& statements)
    {
        for (const auto& [sql, params] : statements)
            Execute(sql, params);
    }

    // Outside a transaction every statement commits by itself.
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;
    // Raises the backend's "connection lost" error when the session behind
    // this connection has ended; nothing otherwise.
    virtual void CheckAlive() const {}

    // The stand-in server's procedures and functions (may be null: then no
    // block or server function can run).
    virtual ServerRegistry* Registry() const = 0;
    virtual void SetRegistry(ServerRegistry* registry) = 0;

    virtual SessionState& Session() = 0;

    // What Connect was given, for a second connection with other credentials
    // (the password is not kept).
    virtual QString ServerName() const = 0;

    // The type table.column is declared with (names case-insensitive), for
    // the expression columns of a result that SQLite leaves untyped; Unknown
    // when the table or the column is missing, and on backends that type
    // every result column themselves.
    virtual FieldType DeclaredType(const QString& /*table*/, const QString& /*column*/) { return FieldType::Unknown; }

    // Raw handles for the dialect runtime and tests; null on the other backend.
    virtual sqlite3* SqliteHandle() = 0;
    virtual PGconn* PgHandle() = 0;

    // Opens a connection. `serverName`: "sqlite:/path/file.db", a path ending
    // in .db or .sqlite, or a libpq conninfo / postgresql:// URI (user and
    // password, when not empty, override those of the conninfo). SQLite files
    // are created on first use. Raises DatabaseError when the server cannot
    // be reached (SQLSTATE 08001) or refuses the credentials (28000), never
    // showing the password.
    static std::unique_ptr<Connection> Connect(const QString& serverName, const QString& user,
                                               const QString& password);

    // Installs what the translated SQL relies on in the database itself (the
    // PostgreSQL support schema, the DUAL tables, the SQLite sequences table).
    // Idempotent; run once when a database is created.
    static void PrepareDatabase(Connection& connection);
};

} // namespace ne::data
