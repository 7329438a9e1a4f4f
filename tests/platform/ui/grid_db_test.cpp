// A grid over a real query of 100 000 rows opens at once: the query reads its
// first page and the grid asks for nothing more until the user scrolls. Runs
// on the backend the environment names (SQLite, and PostgreSQL in CI).
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "support/ui_testing.h"
#include "with_application.h"
#include "support/test_database.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>

namespace ne::ui {
namespace {

constexpr int kRows = 100000;

void FillRows(test::TestDatabase& database)
{
    data::Connection& connection = database.Conn();
    if (database.backend() == test::Backend::SQLite) {
        connection.Execute("CREATE TABLE GRADE_NOTAS (ID INTEGER, NOME VARCHAR(40), VALOR NUMERIC)", {});
        connection.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                           "INSERT INTO GRADE_NOTAS SELECT i, 'Nota ' || i, i * 1.5 FROM n",
                           {});
    } else {
        // Unquoted house SQL names are upper case on PostgreSQL.
        connection.Execute("CREATE TABLE public.\"GRADE_NOTAS\" (\"ID\" integer, \"NOME\" varchar(40), "
                           "\"VALOR\" numeric(15,2))",
                           {});
        connection.Execute("INSERT INTO public.\"GRADE_NOTAS\" SELECT i, 'Nota ' || i, i * 1.5 "
                           "FROM generate_series(1, 100000) i",
                           {});
    }
}

TEST(DBGridOverQuery, OneHundredThousandRowsOpenReadingTheFirstPage)
{
    test::TestDatabase database;
    FillRows(database);

    auto form = MakeForm<Form>();
    form->resize(640, 480);
    data::Query query(form.get());
    query.SetDatabaseName(QStringLiteral("Data_Base"));
    query.SQL().SetText(QStringLiteral("SELECT ID, NOME, VALOR FROM GRADE_NOTAS ORDER BY ID"));
    data::DataSource source(form.get());
    source.SetDataSet(&query);
    auto* grid = new DBGrid(form.get(), QStringLiteral("DBGrid1"), &source);
    grid->SetAlign(Align::Client);
    grid->AddColumn(QStringLiteral("VALOR")).SetDisplayFormat(QStringLiteral("#,##0.00"));

    QElapsedTimer clock;
    clock.start();
    query.Open();
    form->Show();
    QApplication::processEvents();
    const qint64 openMs = clock.elapsed();

    EXPECT_EQ(query.FetchedCount(), query.PageSize());
    EXPECT_EQ(grid->RowCount(), query.PageSize());
    EXPECT_EQ(grid->CellText(0, QStringLiteral("VALOR")), QStringLiteral("1,50"));

    clock.restart();
    QScrollBar* bar = grid->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const qint64 pageMs = clock.elapsed();
    EXPECT_EQ(query.FetchedCount(), 2 * query.PageSize());

    // Going to the last record reads every row; the grid follows it there.
    clock.restart();
    query.Last();
    QApplication::processEvents();
    const qint64 allMs = clock.elapsed();
    EXPECT_EQ(grid->RowCount(), kRows);
    EXPECT_EQ(grid->currentIndex().row(), kRows - 1);
    EXPECT_EQ(grid->CellText(kRows - 1, QStringLiteral("VALOR")), QStringLiteral("150.000,00"));

    std::printf("[grid %s] open+show %lld ms (first %d rows); next page %lld ms; all %d rows %lld ms\n",
                test::BackendName(database.backend()), static_cast<long long>(openMs), query.PageSize(),
                static_cast<long long>(pageMs), kRows, static_cast<long long>(allMs));
    EXPECT_LT(openMs, 3000);
}

// Code that moves to the last row read (a row appended at the end of a
// list of many items, as an item's save does) leaves the view at its bottom;
// the next page is read once that code is done, not inside it.
TEST(DBGridOverQuery, ARowMovedToInCodeAtTheEndReadsTheNextPageAfterTheCode)
{
    test::TestDatabase database;
    FillRows(database);

    auto form = MakeForm<Form>();
    form->resize(640, 480);
    data::Query query(form.get());
    query.SetDatabaseName(QStringLiteral("Data_Base"));
    query.SQL().SetText(QStringLiteral("SELECT ID, NOME, VALOR FROM GRADE_NOTAS ORDER BY ID"));
    data::DataSource source(form.get());
    source.SetDataSet(&query);
    auto* grid = new DBGrid(form.get(), QStringLiteral("DBGrid1"), &source);
    grid->SetAlign(Align::Client);
    query.Open();
    form->Show();
    QApplication::processEvents();
    const int page = query.PageSize();
    ASSERT_EQ(query.FetchedCount(), page);

    query.SetRecNo(page);
    EXPECT_EQ(query.FetchedCount(), page);
    EXPECT_EQ(grid->currentIndex().row(), page - 1);

    const QDeadlineTimer deadline(5000);
    while (query.FetchedCount() == page && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(query.FetchedCount(), 2 * page);
    EXPECT_EQ(grid->RowCount(), 2 * page);
    EXPECT_EQ(grid->currentIndex().row(), page - 1);
    EXPECT_EQ(query.FieldByName(u"ID").AsInteger(), page);
    const QRect current = grid->visualRect(grid->currentIndex());
    EXPECT_TRUE(grid->viewport()->rect().contains(current)) << "the row moved to is still shown";
}

} // namespace
} // namespace ne::ui
