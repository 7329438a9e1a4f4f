// Sequences on the embedded database: the key drawn for each row written,
// a missing sequence refused by name without spoiling the next draw, and a
// connection that still closes once it has drawn keys.
#include "platform/data/dialect.h"

#include <sqlite3.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace ne::data {
namespace {

std::string Scalar(sqlite3* db, const char* sql, int* rc = nullptr)
{
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    const int step = sqlite3_step(stmt);
    std::string value = step == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                                           : std::string(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    if (rc)
        *rc = step;
    return value;
}

TEST(SqliteSequences, DrawsInOrderRefusesAMissingOneAndLetsTheConnectionClose)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = (dir.path() + QStringLiteral("/seq.db")).toUtf8();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    InstallSqliteFunctions(db);
    ASSERT_EQ(sqlite3_exec(db, SqliteSupportDdl().c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO NE_SEQUENCES (NAME, NEXT_VALUE, INCREMENT_BY) VALUES ('S.A', 10, 5), ('S.B', 1, 1);"
                           "CREATE TABLE T (K INTEGER, V TEXT);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    EXPECT_EQ(Scalar(db, "SELECT ne_nextval('S.A')"), "10");
    // One key per row of one statement, each its own.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO T SELECT ne_nextval('S.A'), 'x' FROM (SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(Scalar(db, "SELECT group_concat(K, ',') FROM (SELECT K FROM T ORDER BY K)"), "15,20,25");
    EXPECT_EQ(Scalar(db, "SELECT ne_currval('S.A')"), "25");

    int rc = 0;
    const std::string missing = Scalar(db, "SELECT ne_nextval('S.NAO')", &rc);
    EXPECT_EQ(rc, SQLITE_ERROR);
    EXPECT_NE(missing.find("S.NAO"), std::string::npos) << missing;
    // Two sequences in turn, after the refusal: each from its own row.
    EXPECT_EQ(Scalar(db, "SELECT ne_nextval('S.B')"), "1");
    EXPECT_EQ(Scalar(db, "SELECT ne_nextval('S.A')"), "30");
    EXPECT_EQ(Scalar(db, "SELECT ne_nextval('S.B')"), "2");

    ReleaseSqliteFunctions(db);
    // Nothing the functions prepared is left open: the file closes at once.
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

} // namespace
} // namespace ne::data
