#include "support/stand_in_db.h"

#include "server/schema_script.h"
#include "server/stand_in.h"

#include <QCryptographicHash>
#include <QDate>

namespace ne::test {
namespace {

// Changes with every script and every day: the demo's dates follow the
// server's clock ("last week"), so a template from another day is rebuilt.
QString StandInVersion()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const server::SchemaScript& script : server::SchemaScripts()) {
        hash.addData(script.schema.toUtf8());
        // A statement moved to another stage changes the version too.
        for (const auto* part : {&script.ddl, &script.seed, &script.demo}) {
            hash.addData(QByteArrayView("|"));
            for (const QString& statement : *part)
                hash.addData(statement.toUtf8());
        }
        for (const server::BackendStatement& trigger : script.triggers)
            hash.addData((trigger.sqlite + trigger.postgres).toUtf8());
        // Bound demo rows change the database as much by their values as by their text.
        hash.addData(QByteArrayView("|"));
        for (const server::BoundStatement& statement : script.boundDemo) {
            hash.addData(statement.sql.toUtf8());
            for (const auto& [name, value] : statement.values)
                hash.addData((name + u'=' + value.toString() + u';').toUtf8());
        }
    }
    hash.addData(QByteArray::number(server::kStandInBuildSteps));
    hash.addData(QDate::currentDate().toString(Qt::ISODate).toUtf8());
    return QString::fromLatin1(hash.result().toHex().left(16));
}

const TemplateHook kStandInTemplate(QStringLiteral("stand_in"), StandInVersion(),
                                    [](data::Database& db) { server::CreateStandInDatabase(db); });

} // namespace

StandInDb::StandInDb(const QString& alias)
    : database_(&server::StandInRegistry())
{
    database_.Db().SetDatabaseName(alias);
}

} // namespace ne::test
