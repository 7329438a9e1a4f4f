#include "server/stand_in.h"

#include "server/schema_script.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/util/settings.h"

#include <QRegularExpression>

#include <vector>

namespace ne::server {
namespace {

// A function-local static is constructed on the first call, so registrars in other source files
// can add to it during static initialisation, whatever order those files are initialised in. A
// plain global might not exist yet at that point.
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

void RunAll(ne::data::Database& db, const std::vector<BoundStatement>& statements)
{
    for (const BoundStatement& statement : statements) {
        // Each statement gets a fresh parameter set, so no name or value carries over from the one
        // before. The type stays ftUnknown because a bound statement holds only names and values.
        ne::data::Params params;
        for (const auto& [name, value] : statement.values)
            params.CreateParam(ne::data::ftUnknown, name).SetValue(value);
        db.ExecSQL(statement.sql, params);
    }
}

// The demo's rows carry keys of their own choosing (invoice items 97001 and
// 97900, for example): each sequence that feeds a key column named after its
// table (SQ_X feeding X.SEQUENCIAL_X or X.ID_X) continues above the highest
// key the demo wrote, so that rows a clerk adds to a demo database never
// collide with the demo's.
void ContinueSequencesAboveDemoKeys(ne::data::Database& db, const std::vector<SchemaScript>& scripts)
{
    // Captures the schema, the name after SQ_ and the optional start: "CREATE SEQUENCE
    // VORNA.SQ_NOTIFICACAO START WITH 1" gives VORNA, NOTIFICACAO and 1.
    static const QRegularExpression sequenceDdl(
        QStringLiteral(R"(^\s*CREATE\s+SEQUENCE\s+(\w+)\.SQ_(\w+)(?:\s+START\s+WITH\s+(\d+))?)"),
        QRegularExpression::CaseInsensitiveOption);
    // The DDL of all scripts is joined because a sequence and its table may be created by
    // different scripts.
    QString allDdl;
    for (const SchemaScript& script : scripts)
        for (const QString& statement : script.ddl)
            allDdl += statement + u'\n';
    ne::data::Connection& connection = db.Conn();
    const bool sqlite = connection.dialect() == ne::data::Dialect::SQLite;
    for (const SchemaScript& script : scripts)
        for (const QString& statement : script.ddl) {
            const auto match = sequenceDdl.match(statement);
            if (!match.hasMatch())
                continue;
            const QString schema = match.captured(1).toUpper();
            const QString table = match.captured(2).toUpper();
            // Without a START WITH clause the sequence counts from 1.
            const double start = match.captured(3).isEmpty() ? 1 : match.captured(3).toDouble();
            const QRegularExpression tableDdl(
                QStringLiteral(R"(CREATE\s+TABLE\s+%1\.%2\s*\(([^;]*))").arg(schema, table),
                QRegularExpression::CaseInsensitiveOption);
            const QString columns = tableDdl.match(allDdl).captured(1);
            for (const QString& column : {QStringLiteral("SEQUENCIAL_") + table, QStringLiteral("ID_") + table}) {
                if (!QRegularExpression(QStringLiteral(R"(\b%1\b)").arg(column)).match(columns).hasMatch())
                    continue;
                ne::data::Params none;
                const QVariant highest =
                    db.SelectRow(QStringLiteral("SELECT MAX(%1) FROM %2.%3").arg(column, schema, table), none).at(0);
                // An empty table gives null, and keys below the start cannot collide, so the
                // sequence then stays as created. With start 1 and highest key 97900 it goes on at
                // 97901; with start 100000 it would be left alone.
                if (highest.isNull() || highest.toDouble() < start)
                    break;
                // The emulated sequences are known by their name as the DDL spells it.
                const QString sequence = match.captured(1) + QStringLiteral(".SQ_") + match.captured(2);
                const long long next = highest.toLongLong() + 1;
                // SQLite keeps its emulated sequences as rows of NE_SEQUENCES. On PostgreSQL the
                // false passed to setval makes the next nextval return this very number instead of
                // the one after it, and the quotes keep the upper-case name from being folded to
                // lower case.
                if (sqlite)
                    connection.Execute("UPDATE NE_SEQUENCES SET NEXT_VALUE = ?1 WHERE NAME = ?2", {next, sequence});
                else
                    connection.Execute("SELECT setval($1::regclass, $2::bigint, false)",
                                       {QStringLiteral("\"%1\".\"SQ_%2\"").arg(schema, table), next});
                break;
            }
        }
}

} // namespace

PackageRegistrar::PackageRegistrar(PackageFiller filler)
{
    Fillers().push_back(std::move(filler));
}

ne::data::ServerRegistry& StandInRegistry()
{
    // The fillers run once, on the first call; a registrar constructed after that would no longer
    // reach the registry. The first call therefore belongs after static initialisation.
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
    // The packages must be attached before the scripts run, since demo statements call them, as
    // VORNA.PKG_DEMO.GRAVA_MODELOS_DOCUMENTO shows. A registry the caller has already set is kept.
    if (!connection.Registry())
        connection.SetRegistry(&StandInRegistry());
    ne::data::Connection::PrepareDatabase(connection);

    const std::vector<SchemaScript> scripts = SchemaScripts();
    db.StartTransaction();
    try {
        // PostgreSQL adds a column cheaply; SQLite would read its whole
        // schema again after each one.
        if (connection.dialect() == ne::data::Dialect::SQLite)
            RunAll(db, DdlWithAddedColumnsFolded(scripts));
        else
            for (const SchemaScript& script : scripts)
                RunAll(db, script.ddl);
        // Triggers come after the DDL of every script, so they may name any script's tables, and
        // before the seed, so they also act on the seed and demo rows.
        for (const SchemaScript& script : scripts)
            for (const BackendStatement& trigger : script.triggers) {
                const QString& sql =
                    connection.dialect() == ne::data::Dialect::SQLite ? trigger.sqlite : trigger.postgres;
                // An empty text means the trigger has no statement for this backend. The text is
                // already in the backend's own dialect, so it goes straight to the connection.
                if (!sql.isEmpty())
                    connection.Execute(sql.toStdString(), {});
            }
        for (const SchemaScript& script : scripts)
            RunAll(db, script.seed);
        if (contents == Contents::WithDemo) {
            for (const SchemaScript& script : scripts) {
                RunAll(db, script.demo);
                RunAll(db, script.boundDemo);
            }
            ContinueSequencesAboveDemoKeys(db, scripts);
        }
        db.Commit();
    } catch (...) {
        // The transaction may already have ended when the error arrives, so it is rolled back only
        // if still open; the original exception is then passed on.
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
    // The override is read on each call, so setting an empty text brings the installation's
    // setting back at once.
    if (!RolePasswordOverride().isEmpty())
        return RolePasswordOverride();
    return ne::InstallationSetting("NE_STANDIN_ROLE_PASSWORD", QStringLiteral("stand_in/role_password"));
}

} // namespace ne::server
