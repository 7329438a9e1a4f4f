#pragma once
// Server names as the installation writes them: which backend a name means,
// why a PostgreSQL connection string cannot be read, and how to show one
// without its secrets. A connection string is read by libpq's own parser
// (key=value pairs with quoted values, or a postgresql:// URI), never by a
// pattern, so that what is masked is exactly what libpq would send.
#include <QString>

namespace ne::data {

// Whether a server name means a SQLite file: "sqlite:PATH", a bare path
// ending in .db or .sqlite, or ":memory:". Anything else is a PostgreSQL
// connection string or database name.
bool IsSqliteName(const QString& serverName);
// The file of a SQLite name, "sqlite:" taken off (empty for "sqlite:" alone).
QString SqlitePath(const QString& serverName);

// Whether libpq takes a PostgreSQL server name for a connection string (it
// holds "=" or starts with postgresql:// or postgres://) rather than for the
// name of a database.
bool IsConnectionString(const QString& serverName);

// Why libpq cannot read a PostgreSQL server name (key=value pairs, or a
// postgresql:// URI; a name with neither "=" nor the URI prefix is a plain
// database name), in Portuguese ("aspas simples abertas e não fechadas");
// empty when it can. The text never repeats a part of the name that could be
// a password.
QString ConnectionStringProblem(const QString& serverName);

// The connection string with the value of every option libpq holds secret
// (password, sslpassword, also when given inside a URI) replaced by ***,
// written as key=value pairs; a SQLite name as it is. A string libpq cannot
// read is not shown at all.
QString MaskConnectionString(const QString& serverName);

} // namespace ne::data
