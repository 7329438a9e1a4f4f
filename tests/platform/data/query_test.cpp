// Queries over a small invoice table: parameters, lazy reading, navigation,
// bookmarks, Locate, local filters, master-detail and events.
#include "support/test_database.h"
#include "test_tables.h"

#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/util/abort.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstring>

using namespace ne::data;

namespace {

// Builds two tables for each test: NOTA_TESTE with 250 notes, more than the page sizes the tests
// set, and ITEM_TESTE, where note s has s items for notes 1 to 3. The tests count on the exact
// contents, so a change to the loops below changes many expected numbers.
class QueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = std::make_unique<ne::test::TestDatabase>();
        ne::test::CreateTestTable(*db_, QStringLiteral("VORNA_MAT"), QStringLiteral("NOTA_TESTE"),
                                  {{QStringLiteral("SEQUENCIAL"), QStringLiteral("NUMBER(10)")},
                                   {QStringLiteral("NUMERO"), QStringLiteral("NUMBER(10)")},
                                   {QStringLiteral("SERIE"), QStringLiteral("VARCHAR2(3)")},
                                   {QStringLiteral("FORNECEDOR"), QStringLiteral("VARCHAR2(60)")},
                                   {QStringLiteral("DATA_ENTRADA"), QStringLiteral("DATE")},
                                   {QStringLiteral("VALOR"), QStringLiteral("NUMBER(15,2)")}},
                                  QStringLiteral("SEQUENCIAL"));
        ne::test::CreateTestTable(*db_, QStringLiteral("VORNA_MAT"), QStringLiteral("ITEM_TESTE"),
                                  {{QStringLiteral("SEQUENCIAL"), QStringLiteral("NUMBER(10)")},
                                   {QStringLiteral("ITEM"), QStringLiteral("NUMBER(5)")},
                                   {QStringLiteral("MATERIAL"), QStringLiteral("VARCHAR2(40)")}});
        // One transaction covers the 256 inserts, so they are committed together and not one by
        // one.
        Db().StartTransaction();
        // Note i has NUMERO i + 1000, SERIE '1', the date i days after 1 January 2024 at 08:00 and
        // VALOR i * 10.5. Odd notes come from "Frigorífico Alfa" and even ones from "frigorífico
        // beta", whose lower-case initial lets tests tell exact from case-insensitive matching.
        for (int i = 1; i <= 250; ++i) {
            Params p;
            p.CreateParam(ftFloat, QStringLiteral("S")).SetValue(double(i));
            p.CreateParam(ftString, QStringLiteral("F"))
                .SetValue(i % 2 ? QStringLiteral("Frigorífico Alfa") : QStringLiteral("frigorífico beta"));
            p.CreateParam(ftDateTime, QStringLiteral("D")).SetValue(QDateTime(QDate(2024, 1, 1).addDays(i), QTime(8, 0)));
            // :S appears three times and is bound once; the one parameter serves all its places.
            Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_TESTE VALUES (:S, :S + 1000, '1', :F, :D, :S * 10.5)"), p);
        }
        for (int s = 1; s <= 3; ++s)
            for (int item = 1; item <= s; ++item) {
                Params p;
                p.CreateParam(ftFloat, QStringLiteral("S")).SetValue(double(s));
                p.CreateParam(ftFloat, QStringLiteral("I")).SetValue(double(item));
                Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_TESTE VALUES (:S, :I, 'Boi ' || :I)"), p);
            }
        Db().Commit();
    }
    Database& Db() { return db_->Db(); }

    std::unique_ptr<Query> Notas(const QString& where = {})
    {
        auto query = std::make_unique<Query>();
        query->SetDatabaseName(QStringLiteral("DATA_BASE"));
        query->SQL().Add(QStringLiteral("SELECT * FROM VORNA_MAT.NOTA_TESTE"));
        if (!where.isEmpty())
            query->SQL().Add(where);
        query->SQL().Add(QStringLiteral("ORDER BY SEQUENCIAL"));
        return query;
    }

    std::unique_ptr<ne::test::TestDatabase> db_;
};

TEST_F(QueryTest, OpeningReadsOnlyTheFirstPage)
{
    auto query = Notas();
    query->SetPageSize(50);
    query->Open();
    EXPECT_EQ(query->FetchedCount(), 50);
    EXPECT_FALSE(query->AllFetched());
    // Sixty steps from note 1 lead to note 61, across the end of the first page of 50, so Next has
    // to fetch the following page by itself.
    for (int i = 0; i < 60; ++i)
        query->Next();
    EXPECT_EQ(query->FieldByName(u"SEQUENCIAL").AsInteger(), 61);
    // Counting the rows requires reading all of them, which is why AllFetched is true right after.
    EXPECT_EQ(query->RecordCount(), 250);
    EXPECT_TRUE(query->AllFetched());
    query->Last();
    EXPECT_EQ(query->FieldByName(u"SEQUENCIAL").AsInteger(), 250);
    EXPECT_EQ(query->RecNo(), 250);
}

// Opening, executing, a dataset's post and an update object's statement each
// count one; reading rows of an open cursor counts nothing.
TEST_F(QueryTest, TheDatabaseCountsTheStatementsItSends)
{
    // The fixture has already sent its own statements, so the test compares with this starting
    // count.
    const long long antes = Db().StatementCount();
    auto query = Notas();
    query->Open();
    // Last reads the remaining pages through the open cursor, so the count stays at the one
    // statement that Open sent.
    query->Last();
    EXPECT_EQ(Db().StatementCount(), antes + 1);
    Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_TESTE SET SERIE = '2' WHERE SEQUENCIAL = 1"));
    ne::data::Params p;
    p.CreateParam(ne::data::ftInteger, QStringLiteral("S")).SetAsInteger(2);
    EXPECT_FALSE(Db().SelectRow(QStringLiteral("SELECT SERIE FROM VORNA_MAT.NOTA_TESTE WHERE SEQUENCIAL = :S"), p).empty());
    // One for the list, one for ExecSQL and one for SelectRow.
    EXPECT_EQ(Db().StatementCount(), antes + 3);
}

TEST_F(QueryTest, ParametersParsedAndKeptWhenSqlChanges)
{
    // Only :SEQ is a placeholder here. '::x' lies inside a string literal and :COMENTARIO inside a
    // comment, and neither may become a parameter. The comment ends with its line, so the ORDER BY
    // that Notas adds on the next line still counts.
    auto query = Notas(QStringLiteral("WHERE SEQUENCIAL = :SEQ AND SERIE <> '::x' -- :COMENTARIO"));
    ASSERT_EQ(query->ParamCount(), 1);
    query->ParamByName(u"seq").SetAsFloat(10);
    query->Open();
    EXPECT_EQ(query->FieldByName(u"NUMERO").AsInteger(), 1010);
    // The insert pushes the old WHERE line from 1 to 2, and the Set then replaces it. Between the
    // two calls the text has two WHEREs, which does no harm because changing the SQL closes the
    // query and sends nothing. The value bound to SEQ must survive both changes.
    query->SQL().Insert(1, QStringLiteral("WHERE 1 = 1 AND"));
    query->SQL().Set(2, QStringLiteral("SEQUENCIAL = :SEQ"));
    EXPECT_FALSE(query->Active());
    ASSERT_EQ(query->ParamCount(), 1);
    EXPECT_EQ(query->ParamByName(u"SEQ").AsFloat(), 10.0);
    EXPECT_THROW(query->ParamByName(u"COMENTARIO"), DataError);
}

// One text bound from lists of other orders, cases and extra names: each
// placeholder takes its own parameter, accents exact.
TEST_F(QueryTest, PlaceholdersTakeTheirParametersWhateverTheListsOrder)
{
    // NUMERO is SEQUENCIAL + 1000, so the number found shows which value went to which
    // placeholder. :Ação is added and :acao subtracted, so mixing up the two names selects another
    // note.
    const QString sql = QStringLiteral("SELECT NUMERO FROM VORNA_MAT.NOTA_TESTE WHERE SEQUENCIAL = :seq + :Ação - :acao");
    struct Case {
        std::vector<std::pair<const char*, double>> params;
        double numero;  // 0: the statement refuses the list
    };
    // In the second list 7 + 3 - 1 is 9, hence 1009; with the accented and plain values swapped it
    // would be 7 + 1 - 3, hence 1005. The third list carries an X that nothing uses. The fourth
    // repeats the first after lists in other orders, so positions remembered from an earlier list
    // would show. The last two lack AÇÃO, and ACÃO is no substitute for it.
    const Case cases[] = {
        {{{"SEQ", 5}, {"AÇÃO", 2}, {"ACAO", 2}}, 1005},
        {{{"ACAO", 1}, {"ação", 3}, {"Seq", 7}}, 1009},
        {{{"X", 0}, {"acao", 0}, {"seq", 9}, {"AÇÃO", 0}}, 1009},
        {{{"SEQ", 5}, {"AÇÃO", 2}, {"ACAO", 2}}, 1005},
        {{{"SEQ", 5}, {"ACAO", 2}}, 0},
        {{{"SEQ", 5}, {"ACÃO", 2}, {"ACAO", 2}}, 0},
    };
    for (const Case& c : cases) {
        Params params;
        for (const auto& [name, value] : c.params)
            params.CreateParam(ftFloat, QString::fromUtf8(name)).SetAsFloat(value);
        if (c.numero == 0) {
            EXPECT_THROW(Db().SelectRow(sql, params), DatabaseError);
            continue;
        }
        const std::vector<QVariant> row = Db().SelectRow(sql, params);
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0].toDouble(), c.numero);
    }
}

TEST_F(QueryTest, ExpressionColumnsKeepDatesAndUpperCaseNames)
{
    Query query;
    query.SetDatabaseName(QStringLiteral("Data_Base"));
    // The unquoted alias comes back in upper case and the quoted one as written. MAX and
    // TRUNC(SYSDATE) are expressions, yet their values must read as dates, with the time of day
    // kept for the first and at midnight for the second.
    query.SQL().SetText(QStringLiteral("SELECT MAX(DATA_ENTRADA) ultima, TRUNC(SYSDATE) \"Hoje\", COUNT(*) total "
                                       "FROM VORNA_MAT.NOTA_TESTE"));
    query.Open();
    EXPECT_EQ(query.Fields(0).FieldName(), QStringLiteral("ULTIMA"));
    EXPECT_EQ(query.Fields(1).FieldName(), QStringLiteral("Hoje"));
    EXPECT_EQ(query.FieldByName(u"ultima").AsDateTime(), QDateTime(QDate(2024, 1, 1).addDays(250), QTime(8, 0)));
    EXPECT_EQ(query.FieldByName(u"Hoje").AsDateTime(), QDate::currentDate().startOfDay());
    EXPECT_EQ(query.FieldByName(u"TOTAL").AsInteger(), 250);
}

// An expression column takes the declared type of the column it follows; a
// table made again with another type, by this connection or another one, or
// hidden by a temporary table of the same name, gives the new type at once.
TEST_F(QueryTest, ExpressionColumnsFollowTheTableAsItIsNow)
{
    const bool sqlite = db_->backend() == ne::test::Backend::SQLite;
    // cria sends its CREATE and DROP straight to the connection, so it needs the table's real
    // name: a schema and a table on PostgreSQL, the two joined into one name on SQLite. Statements
    // sent through Db() go on using VORNA_MAT.TIPO_TESTE.
    const QString table = sqlite ? QStringLiteral("\"VORNA_MAT__TIPO_TESTE\"") : QStringLiteral("\"VORNA_MAT\".\"TIPO_TESTE\"");
    const QDateTime quando(QDate(2024, 3, 5), QTime(8, 0));
    // Makes the table again with one column of the given type, through the given connection, and
    // inserts one value through Db(). A temporary table skips the DROP, so the permanent one stays
    // underneath it.
    const auto cria = [&](Connection& conn, const QString& tipo, const QVariant& valor, bool temporaria = false) {
        if (!temporaria)
            conn.Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table).toStdString(), {});
        conn.Execute(QStringLiteral("CREATE %1TABLE %2 (\"V\" %3)")
                         .arg(temporaria ? QStringLiteral("TEMP ") : QString(), table, tipo)
                         .toStdString(),
                     {});
        Params p;
        p.CreateParam(valor.typeId() == QMetaType::QDateTime ? ftDateTime : ftString, QStringLiteral("V")).SetValue(valor);
        Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.TIPO_TESTE VALUES (:V)"), p);
    };
    // Uses a new Query each time, so a column type that outlived the table's change would have to
    // come from below the query.
    const auto maior = [&] {
        Query query;
        query.SetDatabaseName(QStringLiteral("Data_Base"));
        query.SQL().SetText(QStringLiteral("SELECT MAX(V) maior FROM VORNA_MAT.TIPO_TESTE"));
        query.Open();
        return query.Fields(0).Value();
    };
    const QString data = sqlite ? QStringLiteral("DATE") : QStringLiteral("timestamp(0)");
    const QString texto = sqlite ? QStringLiteral("VARCHAR2(10)") : QStringLiteral("varchar(10)");

    cria(db_->Conn(), data, quando);
    EXPECT_EQ(maior(), QVariant(quando));
    cria(db_->Conn(), texto, QStringLiteral("abc"));
    EXPECT_EQ(maior(), QVariant(QStringLiteral("abc")));
    const std::unique_ptr<Connection> outra = db_->Connect();
    // Here the table changes behind the back of the connection that Db() uses, which runs no
    // CREATE or DROP of its own and must still notice.
    cria(*outra, data, quando);
    EXPECT_EQ(maior(), QVariant(quando)) << "made again by another connection";
    if (!sqlite)
        return;
    // The permanent table holds text and the temporary one a date, so the type read tells which of
    // them the name reached. Dropping the temporary table must bring back the text type along with
    // "xyz".
    cria(db_->Conn(), texto, QStringLiteral("xyz"));
    EXPECT_EQ(maior(), QVariant(QStringLiteral("xyz")));
    cria(db_->Conn(), data, quando, true);
    EXPECT_EQ(maior(), QVariant(quando)) << "hidden by a temporary table";
    db_->Conn().Execute(QStringLiteral("DROP TABLE temp.%1").arg(table).toStdString(), {});
    EXPECT_EQ(maior(), QVariant(QStringLiteral("xyz")));
}

TEST_F(QueryTest, BookmarkSurvivesCloseAndOpen)
{
    auto query = Notas();
    query->Open();
    // Open stands on note 1, so 41 steps lead to note 42. The bookmark is taken in one opening and
    // used in the next.
    query->MoveBy(41);
    const Bookmark place = query->GetBookmark();
    query->Close();
    query->Open();
    ASSERT_TRUE(query->BookmarkValid(place));
    query->GotoBookmark(place);
    EXPECT_EQ(query->FieldByName(u"SEQUENCIAL").AsInteger(), 42);
}

TEST_F(QueryTest, LocateAndLookup)
{
    auto query = Notas();
    query->Open();
    EXPECT_TRUE(query->Locate(QStringLiteral("SEQUENCIAL"), 120.0));
    EXPECT_EQ(query->RecNo(), 120);
    // The values pair with the field names in order. The partial, case-insensitive match must fold
    // the accented Í as well for "FRIGORÍFICO B" to find "frigorífico beta"; NUMERO 1002 then
    // leaves note 2 alone.
    EXPECT_TRUE(query->Locate(QStringLiteral("FORNECEDOR;NUMERO"), QVariantList{QStringLiteral("FRIGORÍFICO B"), 1002.0},
                              loCaseInsensitive | loPartialKey));
    EXPECT_EQ(query->FieldByName(u"SEQUENCIAL").AsInteger(), 2);
    // The same text without the options is compared whole and in exact case, so no row matches.
    EXPECT_FALSE(query->Locate(QStringLiteral("FORNECEDOR"), QStringLiteral("FRIGORÍFICO B")));
    EXPECT_EQ(query->FieldByName(u"SEQUENCIAL").AsInteger(), 2) << "a failed Locate does not move";
    EXPECT_EQ(query->Lookup(QStringLiteral("SEQUENCIAL"), 7.0, QStringLiteral("NUMERO")).toDouble(), 1007.0);
    EXPECT_TRUE(query->Lookup(QStringLiteral("SEQUENCIAL"), 9999.0, QStringLiteral("NUMERO")).isNull());
}

TEST_F(QueryTest, LocalFilter)
{
    // How the counts come about: the odd notes up to 10 are five; both notes of the second filter
    // have SERIE '1'; 'Frig*' matches beginnings in exact case and so skips the 125 "frigorífico
    // beta"; note 249 is worth 2614.5 and note 250 is worth 2625; the date reads day first, 5
    // January, which leaves the notes of 2, 3 and 4 January; and no SERIE is null.
    struct Case {
        const char* filter;
        int count;
    } cases[] = {
        {"SEQUENCIAL <= 10 and FORNECEDOR = 'Frigorífico Alfa'", 5},
        {"(SEQUENCIAL = 1 or SEQUENCIAL = 2) and not SERIE <> '1'", 2},
        {"FORNECEDOR = 'Frig*'", 125},
        {"VALOR >= 2620.5", 1},
        {"DATA_ENTRADA < '05/01/2024'", 3},
        {"SERIE = null", 0},
    };
    auto query = Notas();
    query->Open();
    for (const Case& c : cases) {
        query->SetFilter(QString::fromUtf8(c.filter));
        query->SetFiltered(true);
        EXPECT_EQ(query->RecordCount(), c.count) << c.filter;
        query->SetFiltered(false);
    }
    // A malformed filter is refused when it is set, without waiting for SetFiltered.
    EXPECT_THROW(query->SetFilter(QStringLiteral("SEQUENCIAL = = 1")), DataError);
}

TEST_F(QueryTest, MasterDetailReopensOnScroll)
{
    auto master = Notas(QStringLiteral("WHERE SEQUENCIAL <= 3"));
    DataSource source;
    source.SetDataSet(master.get());
    Query detail;
    detail.SetDatabaseName(QStringLiteral("data_base"));
    // The detail's parameter bears the name of a master field and the test never sets it; its
    // value comes through the data source. Since note s has s items, the counts 1, 2 and 3 show
    // that the detail was read again for each master row.
    detail.SQL().SetText(QStringLiteral("SELECT * FROM VORNA_MAT.ITEM_TESTE WHERE SEQUENCIAL = :SEQUENCIAL ORDER BY ITEM"));
    detail.SetDataSource(&source);
    master->Open();
    detail.Open();
    EXPECT_EQ(detail.RecordCount(), 1);
    master->Next();
    EXPECT_EQ(detail.RecordCount(), 2);
    master->Last();
    EXPECT_EQ(detail.RecordCount(), 3);
}

// Statements the backend keeps prepared whose text contains `part`.
int PreparedStatements(ne::test::TestDatabase& db, const char* part)
{
    int count = 0;
    // The SQLite handle is null on the other backend, so it also picks the branch. SQLite lists
    // the statements of the connection that have not been finalized.
    if (sqlite3* lite = db.Conn().SqliteHandle()) {
        for (sqlite3_stmt* s = sqlite3_next_stmt(lite, nullptr); s; s = sqlite3_next_stmt(lite, s))
            count += std::strstr(sqlite3_sql(s), part) != nullptr;
        return count;
    }
    // pg_prepared_statements shows those of the current session, so the question has to go through
    // the same connection. The second condition leaves out this very query, whose text contains
    // the part searched for.
    auto rows = db.Conn().Open(std::string("SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE '%")
                                   + part + "%' AND statement NOT LIKE '%pg_prepared_statements%'",
                               {});
    std::vector<QVariant> row;
    rows->Fetch(row);
    return row[0].toInt();
}

TEST_F(QueryTest, ATextIsPreparedOnceAndTwoOpenListsOfItReadTheirOwnRows)
{
    // Opens a list with the same text and another bound value, so that any difference between two
    // of them comes from the parameter. The small page leaves both with rows still to read.
    const auto after = [&](int sequencial) {
        auto query = Notas(QStringLiteral("WHERE SEQUENCIAL > :S"));
        query->SetPageSize(10);
        query->ParamByName(u"S").SetAsFloat(sequencial);
        query->Open();
        return query;
    };
    auto low = after(0);
    auto high = after(100);
    // The column name is searched for in quotes because that is how it stands in the statement
    // that reaches the backend.
    EXPECT_EQ(PreparedStatements(*db_, "\"SEQUENCIAL\" >"), 2) << "an open list keeps its statement to itself";
    // Read in turns, each list goes on from where it was.
    for (int page = 0; page < 5; ++page) {
        low->FetchMore(10);
        high->FetchMore(10);
    }
    low->Last();
    high->Last();
    EXPECT_EQ(low->FieldByName(u"SEQUENCIAL").AsInteger(), 250);
    EXPECT_EQ(low->RecordCount(), 250);
    EXPECT_EQ(high->RecordCount(), 150);
    low->First();
    high->First();
    EXPECT_EQ(low->FieldByName(u"SEQUENCIAL").AsInteger(), 1);
    EXPECT_EQ(high->FieldByName(u"SEQUENCIAL").AsInteger(), 101);
    high.reset();
    // Taken with one list closed for good and the other still open. The last line expects the same
    // count after that one is gone too, so the prepared statement must outlive the list that used
    // it.
    const int kept = PreparedStatements(*db_, "\"SEQUENCIAL\" >");
    EXPECT_GE(kept, 1);
    // Opened again and again, one at a time, the text prepares nothing more.
    for (int reopen = 0; reopen < 20; ++reopen) {
        // The value is bound between Close and Open, and the first row, reopen + 1, shows that the
        // reused statement took the new value.
        low->Close();
        low->ParamByName(u"S").SetAsFloat(reopen);
        low->Open();
        EXPECT_EQ(low->FieldByName(u"SEQUENCIAL").AsInteger(), reopen + 1);
    }
    low.reset();
    EXPECT_EQ(PreparedStatements(*db_, "\"SEQUENCIAL\" >"), kept);
}

TEST_F(QueryTest, AListWhoseConnectionWentAwayIsNeverShownShorter)
{
    auto first = db_->Connect();
    // Db() gets a plain pointer while the unique_ptr goes on owning the connection, which lets the
    // test decide when it ends.
    Db().AdoptHandle(first.get());
    auto query = Notas();
    query->Open();
    // The case needs rows still unread: a list already complete would have nothing left to fetch
    // from the lost connection.
    ASSERT_FALSE(query->AllFetched());
    // The reconnect keeps the list open; then the old connection goes.
    const auto second = db_->Connect();
    // The new connection is adopted before the old one is destroyed, so Db() is not left pointing
    // at a connection that is gone.
    Db().AdoptHandle(second.get());
    first.reset();
    ASSERT_TRUE(query->Active());
    // Two outcomes pass: the full 250 rows, or on PostgreSQL an error telling the user to open the
    // list again. A smaller count without an error fails.
    try {
        EXPECT_EQ(query->RecordCount(), 250) << "SQLite keeps reading the file the list was opened on";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(db_->backend(), ne::test::Backend::PostgreSQL) << error.what();
        EXPECT_TRUE(error.DatabaseMessage().contains(QStringLiteral("abra a lista novamente"))) << error.what();
    }
    query.reset();
    // Returns Db() to the fixture's connection before second goes out of scope.
    Db().AdoptHandle(&db_->Conn());
}

// A long list opens on its first page without the server computing the
// rest: a row further down that cannot be computed fails only when the list
// gets there, and never the statements run beside it; a unit of work that
// only reads leaves the other lists as they were.
TEST_F(QueryTest, AListIsComputedAsItIsRead)
{
    const bool postgres = db_->backend() == ne::test::Backend::PostgreSQL;
    // What happens between opening the lists and reading them to the end: nothing, a transaction
    // that only reads, or a write committed on its own.
    enum class Beside { Nothing, ReadingUnit, Write };
    for (const Beside beside : {Beside::Nothing, Beside::ReadingUnit, Beside::Write}) {
        SCOPED_TRACE(int(beside));
        Query inversos;
        inversos.SetDatabaseName(QStringLiteral("DATA_BASE"));
        // Note 200 divides by zero, which PostgreSQL reports as an error and SQLite answers with
        // NULL. It lies beyond the first page of 50, so Open succeeds if later rows are not
        // computed yet. There is no ORDER BY, since a sort could force the whole result to be
        // computed first.
        inversos.SQL().SetText(QStringLiteral("SELECT SEQUENCIAL, 1 / (SEQUENCIAL - 200) AS INVERSO FROM VORNA_MAT.NOTA_TESTE"));
        inversos.SetPageSize(50);
        ASSERT_NO_THROW(inversos.Open());
        EXPECT_EQ(inversos.FetchedCount(), 50);
        auto lista = Notas();
        lista->SetPageSize(50);
        lista->Open();
        if (beside == Beside::ReadingUnit) {
            // The commit is the point of this case: PostgreSQL closes an ordinary cursor when its
            // transaction ends, yet lista must still reach 250 rows afterwards.
            Db().StartTransaction();
            EXPECT_EQ(Db().SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_TESTE"), {}).at(0).toInt(), 250);
            Db().Commit();
        }
        if (beside == Beside::Write)
            EXPECT_NO_THROW(Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_TESTE SET SERIE = '2' WHERE SEQUENCIAL = 1")));
        else
            EXPECT_EQ(lista->RecordCount(), 250);
        // Last goes through note 200, so the error put off at Open appears here, and as a
        // DatabaseError.
        if (postgres)
            EXPECT_THROW(inversos.Last(), DatabaseError);
        else
            EXPECT_NO_THROW(inversos.Last());
    }
}

// Writes beside an open list are committed at once, as they are without it;
// a transaction started and undone beside it leaves the list whole.
TEST_F(QueryTest, AListOpenBesideWritesAndTransactions)
{
    auto lista = Notas();
    lista->SetPageSize(50);
    lista->Open();
    auto outra = Notas();
    outra->SetPageSize(50);
    outra->Open();
    // Two lists are open with rows unread, and this must not count as a transaction, either before
    // the write or after it.
    EXPECT_FALSE(Db().InTransaction());
    Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_TESTE SET SERIE = '2' WHERE SEQUENCIAL = 1"));
    EXPECT_FALSE(Db().InTransaction());
    // Another connection sees committed data only, so reading '2' through it proves that the
    // update was not left pending. Db() borrows it for this one read and goes back to the
    // fixture's connection.
    const auto segunda = db_->Connect();
    Db().AdoptHandle(segunda.get());
    const QVariant vista = Db().SelectRow(QStringLiteral("SELECT SERIE FROM VORNA_MAT.NOTA_TESTE WHERE SEQUENCIAL = 1"), {}).at(0);
    Db().AdoptHandle(&db_->Conn());
    EXPECT_EQ(vista.toString(), QStringLiteral("2"));

    Db().StartTransaction();
    // The lists have read 50 rows each, so the notes deleted here are among those still unread.
    // After the rollback both must find all 250.
    Db().ExecSQL(QStringLiteral("DELETE FROM VORNA_MAT.NOTA_TESTE WHERE SEQUENCIAL > 100"));
    Db().Rollback();
    EXPECT_EQ(lista->RecordCount(), 250);
    EXPECT_EQ(outra->RecordCount(), 250);

    // Lists read to the end or closed keep nothing open on the server, which
    // would hold back other sessions' table changes.
    outra->Close();
    outra->Open();
    lista->Close();
    lista->Open();
    outra->Last();
    lista->Close();
    // The handle is null on SQLite, so the check runs on PostgreSQL, where PQTRANS_IDLE means that
    // the session is in no transaction block.
    if (PGconn* pg = Db().Conn().PgHandle()) {
        EXPECT_EQ(PQtransactionStatus(pg), PQTRANS_IDLE);
    }
}

// A transaction begun beside an open list keeps its writes to itself until
// it ends, and its rollback undoes them.
TEST_F(QueryTest, ATransactionBegunBesideAnOpenListIsOneStill)
{
    auto lista = Notas();
    lista->SetPageSize(50);
    lista->Open();
    // Reads SERIE of note 2 through the given connection and then puts Db() back on the fixture's,
    // so the statements that follow stay in the test's own transaction.
    const auto serie = [this](Connection* conexao) {
        Db().AdoptHandle(conexao);
        const QString valor =
            Db().SelectRow(QStringLiteral("SELECT SERIE FROM VORNA_MAT.NOTA_TESTE WHERE SEQUENCIAL = 2"), {})
                .at(0)
                .toString();
        Db().AdoptHandle(&db_->Conn());
        return valor;
    };
    Db().StartTransaction();
    // A read inside the transaction and ahead of its first write; the update must still join the
    // same transaction, or the rollback would not undo it.
    EXPECT_EQ(serie(&db_->Conn()), QStringLiteral("1"));
    Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_TESTE SET SERIE = '2' WHERE SEQUENCIAL = 2"));
    EXPECT_EQ(serie(&db_->Conn()), QStringLiteral("2"));
    if (db_->backend() == ne::test::Backend::PostgreSQL) {
        const auto segunda = db_->Connect();
        // The other session still sees '1' while the writing one already sees '2', so the update
        // is pending and not committed.
        EXPECT_EQ(serie(segunda.get()), QStringLiteral("1")) << "not committed by itself";
    }
    Db().Rollback();
    EXPECT_EQ(serie(&db_->Conn()), QStringLiteral("1"));
    EXPECT_EQ(lista->RecordCount(), 250);
}

TEST_F(QueryTest, SilentAbortInBeforeEventsCancelsQuietly)
{
    auto query = Notas();
    int afterScroll = 0;
    // The event runs while the row being left is still current, so aborting on note 3 stops the
    // step from 3 to 4.
    query->BeforeScroll = [](DataSet& ds) {
        if (ds.FieldByName(u"SEQUENCIAL").AsInteger() == 3)
            ne::Abort();
    };
    query->AfterScroll = [&](DataSet&) { ++afterScroll; };
    query->Open();
    query->Next();
    query->Next();
    // Open and the first two steps may have raised the event as well, so the test compares with
    // the count reached here.
    const int scrolls = afterScroll;
    // The abort ends inside Next: no exception reaches the test, the cursor stays on note 3 and
    // AfterScroll does not run.
    query->Next();
    EXPECT_EQ(query->FieldByName(u"SEQUENCIAL").AsInteger(), 3);
    EXPECT_EQ(afterScroll, scrolls);

    Query refused;
    refused.SetDatabaseName(QStringLiteral("data_base"));
    refused.SQL().SetText(QStringLiteral("SELECT * FROM VORNA_MAT.NOTA_TESTE"));
    refused.BeforeOpen = [](DataSet&) { ne::Abort(); };
    EXPECT_NO_THROW(refused.Open());
    EXPECT_FALSE(refused.Active());
}

TEST_F(QueryTest, DisableControlsSendsOneChangeAtTheEnd)
{
    auto query = Notas();
    DataSource source;
    int changes = 0;
    source.OnDataChange = [&](DataSource&, Field*) { ++changes; };
    source.SetDataSet(query.get());
    query->Open();
    // Attaching and opening may already have raised changes; counting starts after them.
    changes = 0;
    query->DisableControls();
    while (!query->Eof())
        query->Next();
    EXPECT_EQ(changes, 0);
    // The 250 steps made while the controls were disabled come out as a single change.
    query->EnableControls();
    EXPECT_EQ(changes, 1);
}

TEST_F(QueryTest, DatabaseAliasUnknownIsClearError)
{
    Query query;
    // The other tests reach the database as DATA_BASE, Data_Base and data_base, so case does not
    // matter in an alias. An unknown one is accepted here and refused at Open.
    query.SetDatabaseName(QStringLiteral("OUTRO"));
    query.SQL().SetText(QStringLiteral("SELECT 1 X FROM DUAL"));
    EXPECT_THROW(query.Open(), DataError);
}

}  // namespace
