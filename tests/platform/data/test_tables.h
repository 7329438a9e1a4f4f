#pragma once
// Test tables made with backend DDL, so that these tests do not depend on
// the translation of DDL: NUMBER -> numeric/NUMBER, VARCHAR2(n) ->
// varchar(n), DATE -> timestamp(0)/DATE (day numbers), BLOB -> bytea/BLOB.
#include "support/test_database.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace ne::test {

inline void CreateTestTable(TestDatabase& db, const QString& schema, const QString& table,
                            const std::vector<std::pair<QString, QString>>& columns, const QString& primaryKey = {})
{
    const bool sqlite = db.backend() == Backend::SQLite;
    QStringList defs;
    for (const auto& [name, type] : columns) {
        QString backendType = type;
        if (!sqlite) {
            backendType.replace(QStringLiteral("VARCHAR2"), QStringLiteral("varchar"));
            backendType.replace(QStringLiteral("NUMBER"), QStringLiteral("numeric"));
            backendType.replace(QStringLiteral("DATE"), QStringLiteral("timestamp(0)"));
            backendType.replace(QStringLiteral("BLOB"), QStringLiteral("bytea"));
        }
        defs << u'"' + name + QStringLiteral("\" ") + backendType;
    }
    if (!primaryKey.isEmpty())
        defs << QStringLiteral("PRIMARY KEY (\"%1\")").arg(primaryKey);
    const QString name = sqlite ? QStringLiteral("\"%1__%2\"").arg(schema, table)
                                : QStringLiteral("\"%1\".\"%2\"").arg(schema, table);
    if (!sqlite)
        db.Conn().Execute(QStringLiteral("CREATE SCHEMA IF NOT EXISTS \"%1\"").arg(schema).toStdString(), {});
    db.Conn().Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, defs.join(QStringLiteral(", "))).toStdString(), {});
}

}  // namespace ne::test
