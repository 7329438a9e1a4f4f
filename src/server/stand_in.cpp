#include "server/stand_in.h"

#include "server/schema_script.h"

#include "platform/data/database.h"
#include "platform/util/settings.h"


#include <vector>

namespace ne::server {
namespace {

std::vector<PackageFiller>& Fillers()
{
    static std::vector<PackageFiller> fillers;
    return fillers;
}

QString& RolePasswordOverride()
{
    static QString password;
    return password;
}

void RunAll(ne::data::Database& db, const std::vector<QString>& statements)
{
    for (const QString& statement : statements)
        db.ExecSQL(statement);
}

} // namespace

PackageRegistrar::PackageRegistrar(PackageFiller filler)
{
    Fillers().push_back(std::move(filler));
}

ne::data::ServerRegistry& StandInRegistry()
{
    static ne::data::ServerRegistry registry = [] {
        ne::data::ServerRegistry filled;
        for (const PackageFiller& fill : Fillers())
            fill(filled);
        return filled;
    }();
    return registry;
}

void CreateStandInDatabase(ne::data::Database& db, Contents contents)
{
    ne::data::Connection& connection = db.Conn();
    if (!connection.Registry())
        connection.SetRegistry(&StandInRegistry());
    ne::data::Connection::PrepareDatabase(connection);

    const std::vector<SchemaScript> scripts = SchemaScripts();
    db.StartTransaction();
    try {
        for (const SchemaScript& script : scripts)
            RunAll(db, script.ddl);
        for (const SchemaScript& script : scripts)
            for (const BackendStatement& trigger : script.triggers) {
                const QString& sql =
                    connection.dialect() == ne::data::Dialect::SQLite ? trigger.sqlite : trigger.postgres;
                if (!sql.isEmpty())
                    connection.Execute(sql.toStdString(), {});
            }
        for (const SchemaScript& script : scripts)
            RunAll(db, script.seed);
        if (contents == Contents::WithDemo) {
            for (const SchemaScript& script : scripts)
                RunAll(db, script.demo);
        }
        db.Commit();
    } catch (...) {
        if (db.InTransaction())
            db.Rollback();
        throw;
    }
}

bool StandInDatabaseExists(ne::data::Database& db)
{
    try {
        ne::data::Params none;
        db.SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA.CONFIG_VORNA"), none);
        return true;
    } catch (const ne::data::DatabaseError&) {
        // A statement the database refuses inside a transaction is undone
        // alone, so asking leaves the caller's work intact.
        return false;
    }
}

void SetExpectedRolePassword(const QString& password)
{
    RolePasswordOverride() = password;
}

QString ExpectedRolePassword()
{
    if (!RolePasswordOverride().isEmpty())
        return RolePasswordOverride();
    return ne::InstallationSetting("NE_STANDIN_ROLE_PASSWORD", QStringLiteral("stand_in/role_password"));
}

} // namespace ne::server
