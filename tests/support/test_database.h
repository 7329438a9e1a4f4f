#pragma once
// A fresh database for a test program or fixture, on the backend the
// environment chooses:
//   NE_TEST_BACKEND=sqlite (default) | postgres
//   NE_TEST_PG      libpq conninfo of the PostgreSQL server (key=value form)
//
// Each TestDatabase is a clone of a template database built once per run (and
// reused by later runs while its content is the same): PostgreSQL clones with
// CREATE DATABASE ... TEMPLATE, SQLite copies the file. The clone is dropped
// when the TestDatabase goes.
//
// What goes into the template: the dialect's support objects, then whatever
// the TemplateHook objects linked into the test program build (the stand-in
// server puts its schema and seed there).
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/server_registry.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace ne::test {

enum class Backend { SQLite, PostgreSQL };

// The backend of this run; fails the program with a clear message when
// postgres is asked for and NE_TEST_PG is not set.
Backend TestBackend();
const char* BackendName(Backend backend);

// Registers content for the template. `version` must change whenever what
// `build` creates changes (e.g. a hash of the scripts): templates are reused
// across runs by name. Hooks run in the order of their ids.
class TemplateHook {
public:
    TemplateHook(QString id, QString version, std::function<void(data::Database&)> build);
};

class TestDatabase {
public:
    // Clones the template. The registry, when given, is set on every
    // connection this object makes.
    explicit TestDatabase(data::ServerRegistry* registry = nullptr);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    Backend backend() const { return backend_; }
    // For Connection::Connect (and the host's command line).
    const QString& ServerName() const { return serverName_; }

    // A new connection to this database.
    std::unique_ptr<data::Connection> Connect() const;

    // The database component "Data_Base" on one connection of this database
    // (adopted, as the host's connection is).
    data::Database& Db() { return *database_; }
    data::Connection& Conn() { return *connection_; }

    // Ends the server session of Conn() as a restarted server or a lost
    // network would; later statements on it fail. False on SQLite, whose
    // embedded file has no connection to lose.
    bool BreakConnection();

private:
    Backend backend_;
    QString name_;
    QString serverName_;
    QString sqliteFile_;
    data::ServerRegistry* registry_;
    std::unique_ptr<data::Connection> connection_;
    std::unique_ptr<data::Database> database_;
};

// The first column of the first row of `sql`, or an invalid value when it
// returns no row.
inline QVariant Scalar(data::Database& db, const QString& sql, const data::Params& params = {})
{
    const std::vector<QVariant> row = db.SelectRow(sql, params);
    return row.empty() ? QVariant() : row.front();
}

// Every row of `sql`, its columns joined by '|'.
inline QStringList Rows(data::Database& db, const QString& sql, const data::Params& params = {})
{
    QStringList rows;
    auto cursor = db.OpenQuery(sql, params);
    std::vector<QVariant> row;
    while (cursor->Fetch(row)) {
        QStringList columns;
        for (const QVariant& v : row)
            columns << v.toString();
        rows << columns.join(u'|');
    }
    return rows;
}

}  // namespace ne::test
