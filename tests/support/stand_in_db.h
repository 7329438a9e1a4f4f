#pragma once
// A fresh stand-in database for one test: the support's test database (a clone
// of the run's template, on the backend NE_TEST_BACKEND names) with the
// stand-in's schemas, seed and demo rows, and the stand-in's packages on every
// connection. Linking this library puts the stand-in into the template.
#include "support/test_database.h"

#include <QString>

#include <memory>

namespace ne::test {

class StandInDb {
public:
    // `alias`: the database component's name ("Data_Base" unless the test
    // plays the host, whose component must not be the module's).
    explicit StandInDb(const QString& alias = QStringLiteral("Data_Base"));

    data::Connection& Conn() { return database_.Conn(); }
    data::Database& Db() { return database_.Db(); }
    const QString& ServerName() const { return database_.ServerName(); }
    bool IsPostgres() const { return database_.backend() == Backend::PostgreSQL; }

    // A new connection to the same database, with the stand-in's packages.
    std::unique_ptr<data::Connection> Reconnect() const { return database_.Connect(); }
    // See TestDatabase::BreakConnection.
    bool BreakConnection() { return database_.BreakConnection(); }

private:
    TestDatabase database_;
};

} // namespace ne::test
