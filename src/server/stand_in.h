#pragma once
// The stand-in of the shared database: what the host and the tests need to
// build one and to give its connections the server packages.
#include "platform/data/server_registry.h"

#include <functional>

namespace ne::data {
class Connection;
class Database;
}

namespace ne::server {

// Each package file fills the registry with its routines through a static
// PackageRegistrar; nothing lists the packages centrally.
using PackageFiller = std::function<void(ne::data::ServerRegistry&)>;

class PackageRegistrar {
public:
    explicit PackageRegistrar(PackageFiller filler);
};

// The one registry of the stand-in's packages, filled on first use. Set it on
// every connection that talks to a stand-in database
// (connection.SetRegistry(&StandInRegistry())).
ne::data::ServerRegistry& StandInRegistry();

enum class Contents { SchemaAndSeed, WithDemo };

// Changes whenever CreateStandInDatabase builds differently beyond what its
// scripts say (a step after the demo, say), so that copies kept of an
// earlier build are made anew.
inline constexpr int kStandInBuildSteps = 3;

// Creates every registered schema in the database `db` is connected to: the
// translator's support objects, then every schema's DDL, every seed and (with
// WithDemo) every demo data set, in one transaction. A failure rolls the
// whole of it back where the backend allows (DDL on PostgreSQL) and passes the
// database's error on. After the demo, each sequence of a key column
// continues above the keys the demo wrote.
void CreateStandInDatabase(ne::data::Database& db, Contents contents = Contents::WithDemo);

// Gives `connection` its own rows of the session hand-over table
// VORNA.VORNA_SESSION and of the IN-list table VORNA.CLAUSULA_IN, as the
// shared database's temporary tables do: rows
// only this connection sees, gone when it closes. A host opens it before
// writing its session rows; on SQLite, session rows written without it are
// refused and IN-lists go to the file's table, which every connection shares
// (PostgreSQL makes the tables at the first row written). Idempotent.
void OpenSessionTable(ne::data::Connection& connection);

// Whether the stand-in's schemas are already there (its configuration table
// can be read).
bool StandInDatabaseExists(ne::data::Database& db);

// The password the stand-in server keeps for the role VORNA_USER (the
// server's own setting, apart from the module's copy of it): the one set by
// SetExpectedRolePassword, else the environment variable
// NE_STANDIN_ROLE_PASSWORD, else the key "stand_in/role_password" of
// notaentrada/notaentrada.ini in the user's configuration folder. Empty when
// none is set: then every SET ROLE is refused.
QString ExpectedRolePassword();
// For tests and the host's demo set-up; an empty text returns to the settings.
void SetExpectedRolePassword(const QString& password);

} // namespace ne::server
