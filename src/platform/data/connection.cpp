/*
 * Picks the backend for a server name and installs the support objects in a database. Connect
 * tests for a SQLite name first and takes what remains as PostgreSQL. PrepareDatabase needs a
 * connection that is already open and branches on which raw handle is not null.
 */
#include "platform/data/connection.h"

#include "platform/data/connection_string.h"
#include "platform/data/pg_connection.h"
#include "platform/data/sqlite_connection.h"

#include <libpq-fe.h>
#include <sqlite3.h>

namespace ne::data {

std::unique_ptr<Connection> Connection::Connect(const QString& serverName, const QString& user, const QString& password)
{
    if (serverName.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Nenhum servidor de banco de dados informado (SERVER NAME)"), {});
    if (IsSqliteName(serverName)) {
        const QString path = SqlitePath(serverName);
        if (path.isEmpty())
            throw DatabaseError(QStringLiteral("O nome do banco de dados SQLite não diz o arquivo (sqlite: sem caminho)"), {});
        // SQLite gets the user for its session but no password; Database::Open has the registry's
        // login check the credentials.
        return std::make_unique<SqliteConnection>(path, user);
    }
    return std::make_unique<PgConnection>(serverName, user, password);
}

void Connection::PrepareDatabase(Connection& connection)
{
    // Through the raw handles: the connection may be the host's.
    if (sqlite3* db = connection.SqliteHandle()) {
        const std::string ddl = SqliteSupportDdl();
        char* error = nullptr;
        if (sqlite3_exec(db, ddl.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString message = QString::fromUtf8(error ? error : "erro");
            sqlite3_free(error);
            throw DatabaseError(message, QString::fromStdString(ddl));
        }
        return;
    }
    PGconn* conn = connection.PgHandle();
    for (const std::string& script : {PostgresSupportDdl(), std::string(PostgresSearchPath)}) {
        PGresult* result = PQexec(conn, script.c_str());
        // PQexec stops at the first failing statement and returns the last result, so one status
        // answers for the whole script.
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        // Copied before PQclear, because the message lives inside the result.
        const QString message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        if (!ok)
            throw DatabaseError(message, QStringLiteral("(DDL de suporte do PostgreSQL)"));
    }
}

}  // namespace ne::data
