// The stand-in's DDL on SQLite, with the columns that later scripts add
// written into their CREATE TABLE: each table comes out as the statements
// one by one leave it.
#include "support/test_database.h"

#include "server/schema_script.h"

#include "platform/data/connection.h"
#include "platform/data/database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ne::server::SchemaScript;

// Every table's columns (position, name, declared type, NOT NULL, default,
// key) and indexes, as SQLite describes them.
QStringList Describe(ne::data::Connection& connection)
{
    QStringList description;
    auto tables = connection.Open("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'TESTE\\_\\_%' "
                                  "ESCAPE '\\' ORDER BY name",
                                  {});
    QStringList names;
    std::vector<QVariant> row;
    while (tables->Fetch(row))
        names << row.at(0).toString();
    for (const QString& table : names) {
        for (const char* pragma : {"table_info", "index_list"}) {
            auto rows = connection.Open("SELECT * FROM pragma_" + std::string(pragma) + "(?1)", {table});
            while (rows->Fetch(row)) {
                QStringList values{table, QString::fromLatin1(pragma)};
                for (const QVariant& value : row)
                    values << value.toString();
                description << values.join(u'|');
            }
        }
    }
    return description;
}

QString Built(const QString& file, const std::vector<QString>& statements)
{
    auto connection = ne::data::Connection::Connect(QStringLiteral("sqlite:") + file, {}, {});
    ne::data::Connection::PrepareDatabase(*connection);
    ne::data::Database db;
    db.SetDatabaseName(QStringLiteral("ddl"));
    db.AdoptHandle(connection.get());
    for (const QString& statement : statements)
        db.ExecSQL(statement);
    const QString description = Describe(*connection).join(u'\n');
    db.ReleaseHandle();
    return description;
}

struct DobraCaso {
    const char* nome;
    std::vector<std::vector<QString>> scripts;  // each script's DDL, in order
    int statementsFolded;                       // how many remain
};

TEST(StandInDdl, AddedColumnsFoldedIntoTheirTableLeaveItAsTheAlterationsDo)
{
    if (ne::test::TestBackend() != ne::test::Backend::SQLite)
        GTEST_SKIP() << "the columns are folded on SQLite only";
    const std::vector<DobraCaso> casos = {
        {"columns only, a default and a NOT NULL among the added",
         {{"CREATE TABLE TESTE.A (X NUMBER(5) NOT NULL, Y VARCHAR2(10))",
           "ALTER TABLE TESTE.A ADD Z DATE",
           "ALTER TABLE TESTE.A ADD W NUMBER(1) DEFAULT 0 NOT NULL"}},
         1},
        {"table constraints after the columns",
         {{"CREATE TABLE TESTE.B (X NUMBER(10), Y VARCHAR2(2) DEFAULT 'N',\n"
           "  CONSTRAINT PK_B PRIMARY KEY (X, Y),\n  UNIQUE (Y))",
           "CREATE INDEX TESTE.IX_B ON TESTE.B (Y)",
           "ALTER TABLE teste.b ADD Z NUMBER(15, 2) -- the total, rounded"}},
         2},
        {"commas, parentheses and keywords inside comments, strings and quoted names",
         {{"CREATE TABLE TESTE.C (\n"
           "  X NUMBER(3), -- a note (with, commas)\n"
           "  \"PRIMARY\" VARCHAR2(4) DEFAULT 'a,)b', /* CONSTRAINT (not one) */\n"
           "  Y VARCHAR2(1)\n"
           "  -- the key, last\n"
           "  , PRIMARY KEY (X)\n"
           ")",
           "ALTER TABLE TESTE.C ADD Z VARCHAR2(20) DEFAULT ')'"}},
         1},
        {"the table of an earlier script",
         {{"CREATE TABLE TESTE.D (X NUMBER(3))"}, {"ALTER TABLE TESTE.D ADD Y NUMBER(3)", "ALTER TABLE TESTE.D ADD Z DATE"}},
         1},
        {"a column dropped: what is added after it stays an alteration",
         {{"CREATE TABLE TESTE.E (X NUMBER(3), Y NUMBER(3))",
           "ALTER TABLE TESTE.E ADD Z NUMBER(3)",
           "ALTER TABLE TESTE.E DROP COLUMN Y",
           "ALTER TABLE TESTE.E ADD W NUMBER(3)"}},
         3},
        {"a table made from a query is left as it is",
         {{"CREATE TABLE TESTE.F (X NUMBER(3))",
           "CREATE TABLE TESTE.G AS SELECT X FROM TESTE.F",
           "ALTER TABLE TESTE.G ADD Y NUMBER(3)"}},
         3},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int n = 0;
    for (const DobraCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::vector<SchemaScript> scripts;
        std::vector<QString> oneByOne;
        for (const auto& ddl : caso.scripts) {
            scripts.push_back(SchemaScript{QStringLiteral("TESTE"), 0, ddl, {}, {}, {}});
            oneByOne.insert(oneByOne.end(), ddl.begin(), ddl.end());
        }
        const std::vector<QString> folded = ne::server::DdlWithAddedColumnsFolded(scripts);
        EXPECT_EQ(int(folded.size()), caso.statementsFolded);
        ++n;
        const QString expected = Built(folder.filePath(QStringLiteral("one-by-one-%1.db").arg(n)), oneByOne);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(Built(folder.filePath(QStringLiteral("folded-%1.db").arg(n)), folded).toStdString(),
                  expected.toStdString());
    }
}

} // namespace
