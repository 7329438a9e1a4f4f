// Opening a list of 100 000 invoices: the first page a grid shows, and every
// row, on SQLite and (when NE_TEST_PG is set) on PostgreSQL. Rows per second.
// Before measuring, it checks that opening reads only the first page.
// Then 100 000 rows of four dates (seven years of entry times) beside the same
// rows of four integers: the closing lines give the ratio of the two, what
// reading a date costs beyond reading a number. Last, 100 000 rows of four
// numeric(15,2) amounts read field by field as exact decimals beside the same
// read as doubles: what exact money costs beyond binary floating point.
#include "support/test_database.h"

#include "platform/data/query.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using namespace ne::data;

namespace {

constexpr int InvoiceRows = 100'000;

struct Invoices {
    std::unique_ptr<ne::test::TestDatabase> db;
};

enum class Columns { Dates, Integers, Amounts };

// BENCH_DATES, BENCH_INTEGERS or BENCH_AMOUNTS: 100 000 rows of a key and
// four columns of dates, of integers or of amounts in cents.
void CreateColumnTable(Connection& conn, bool lite, Columns kind)
{
    const bool dates = kind == Columns::Dates;
    const QString name = dates                       ? QStringLiteral("BENCH_DATES")
                         : kind == Columns::Integers ? QStringLiteral("BENCH_INTEGERS")
                                                     : QStringLiteral("BENCH_AMOUNTS");
    const QString table = lite ? QStringLiteral("\"VORNA_MAT__%1\"").arg(name)
                               : QStringLiteral("\"VORNA_MAT\".\"%1\"").arg(name);
    const QString type = dates ? (lite ? QStringLiteral("DATE") : QStringLiteral("timestamp(0)"))
                         : kind == Columns::Integers ? (lite ? QStringLiteral("INTEGER") : QStringLiteral("bigint"))
                                                     : QStringLiteral("NUMERIC(15,2)");
    QStringList columns;
    for (const char* name : {"A", "B", "C", "D"})
        columns << QStringLiteral("\"%1\" %2").arg(QString::fromLatin1(name), type);
    conn.Execute(QStringLiteral("CREATE TABLE %1 (\"K\" %2 PRIMARY KEY, %3)")
                     .arg(table, lite ? QStringLiteral("INTEGER") : QStringLiteral("bigint"), columns.join(u", "))
                     .toStdString(),
                 {});
    // Seven years of entry times, 37 minutes apart, and the same pattern of numbers.
    const QString value = dates ? (lite ? QStringLiteral("42005.0 + (i * 37 + %1) / 1440.0")
                                        : QStringLiteral("timestamp '2015-01-01' + (i * 37 + %1) * interval '1 minute'"))
                          : kind == Columns::Integers ? QStringLiteral("i * 37 + %1")
                                                      : QStringLiteral("(i * 37 + %1) / 100.0");
    QStringList values;
    for (int shift : {0, 11, 23, 31})
        values << value.arg(shift);
    const QString rows = lite ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                               "SELECT i, %2 FROM n")
                              : QStringLiteral("SELECT i, %2 FROM generate_series(1, %1) i");
    conn.Execute(QStringLiteral("INSERT INTO %1 %2").arg(table, rows.arg(InvoiceRows).arg(values.join(u", "))).toStdString(),
                 {});
}

Invoices& InvoicesOn(ne::test::Backend backend)
{
    static std::unique_ptr<Invoices> sqlite, postgres;
    auto& slot = backend == ne::test::Backend::SQLite ? sqlite : postgres;
    if (slot)
        return *slot;
    qputenv("NE_TEST_BACKEND", ne::test::BackendName(backend));
    slot = std::make_unique<Invoices>();
    slot->db = std::make_unique<ne::test::TestDatabase>();
    Connection& conn = slot->db->Conn();
    const bool lite = backend == ne::test::Backend::SQLite;
    if (!lite)
        conn.Execute("CREATE SCHEMA IF NOT EXISTS \"VORNA_MAT\"", {});
    const char* table = lite ? "\"VORNA_MAT__NOTA_BENCH\"" : "\"VORNA_MAT\".\"NOTA_BENCH\"";
    conn.Execute(std::string("CREATE TABLE ") + table + " (\"SEQUENCIAL_NOTA_ENTRADA\" " + (lite ? "NUMBER" : "numeric")
                     + " PRIMARY KEY, \"NUMERO_NOTA\" " + (lite ? "NUMBER" : "numeric") + ", \"SERIE\" varchar(3), "
                     + "\"RAZAO_SOCIAL\" varchar(60), \"DATA_ENTRADA\" " + (lite ? "DATE" : "timestamp(0)")
                     + ", \"VALOR_TOTAL\" " + (lite ? "NUMBER" : "numeric(15,2)") + ")",
                 {});
    conn.Begin();
    const std::string insert = std::string("INSERT INTO ") + table
                               + (lite ? " VALUES (?1, ?2, ?3, ?4, ?5, ?6)" : " VALUES ($1, $2, $3, $4, $5, $6)");
    if (lite) {
        for (int i = 1; i <= InvoiceRows; ++i)
            conn.Execute(insert, {double(i), double(100000 + i), QStringLiteral("1"),
                                  QStringLiteral("Fornecedor %1 Ltda").arg(i % 500),
                                  QDateTime(QDate(2024, 1, 1).addDays(i % 365), QTime(10, 0)), i * 1.25});
    } else {
        conn.Execute("INSERT INTO \"VORNA_MAT\".\"NOTA_BENCH\" SELECT i, 100000 + i, '1', 'Fornecedor ' || (i % 500) "
                     "|| ' Ltda', timestamp '2024-01-01 10:00' + (i % 365) * interval '1 day', i * 1.25 "
                     "FROM generate_series(1, 100000) i",
                     {});
    }
    for (Columns kind : {Columns::Dates, Columns::Integers, Columns::Amounts})
        CreateColumnTable(conn, lite, kind);
    conn.Commit();
    return *slot;
}

std::unique_ptr<Query> OpenList(ne::test::TestDatabase& db)
{
    auto query = std::make_unique<Query>();
    query->SetDatabase(&db.Db());
    query->SQL().SetText(QStringLiteral("SELECT * FROM VORNA_MAT.NOTA_BENCH ORDER BY SEQUENCIAL_NOTA_ENTRADA"));
    query->Open();
    return query;
}

void FirstPage(benchmark::State& state, ne::test::Backend backend)
{
    Invoices& invoices = InvoicesOn(backend);
    for (auto _ : state) {
        auto query = OpenList(*invoices.db);
        if (query->FetchedCount() > query->PageSize() || query->AllFetched()) {
            state.SkipWithError("opening read more than the first page");
            return;
        }
        for (int i = 0; i < 100; ++i) {
            benchmark::DoNotOptimize(query->Fields(0).AsFloat());
            query->Next();
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

void AllRows(benchmark::State& state, ne::test::Backend backend)
{
    Invoices& invoices = InvoicesOn(backend);
    for (auto _ : state) {
        auto query = OpenList(*invoices.db);
        query->FetchAll();
        if (query->FetchedCount() != InvoiceRows) {
            state.SkipWithError("wrong row count");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * InvoiceRows);
}

// Every row of BENCH_DATES or BENCH_INTEGERS.
void AllColumnRows(benchmark::State& state, ne::test::Backend backend, const char* table)
{
    Invoices& invoices = InvoicesOn(backend);
    for (auto _ : state) {
        Query query;
        query.SetDatabase(&invoices.db->Db());
        query.SQL().SetText(QStringLiteral("SELECT K, A, B, C, D FROM VORNA_MAT.BENCH_%1 ORDER BY K")
                                .arg(QString::fromLatin1(table)));
        query.Open();
        query.FetchAll();
        if (query.FetchedCount() != InvoiceRows) {
            state.SkipWithError("wrong row count");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * InvoiceRows);
}

// Every row of BENCH_AMOUNTS, its four amounts read as the money code reads
// them: exact decimals, or doubles for the comparison.
int ReadAmounts(ne::test::TestDatabase& db, bool decimals)
{
    Query query;
    query.SetDatabase(&db.Db());
    query.SQL().SetText(QStringLiteral("SELECT K, A, B, C, D FROM VORNA_MAT.BENCH_AMOUNTS ORDER BY K"));
    query.Open();
    int rows = 0;
    for (; !query.Eof(); query.Next(), ++rows)
        for (int column = 1; column <= 4; ++column) {
            if (decimals)
                benchmark::DoNotOptimize(query.Fields(column).AsDecimal());
            else
                benchmark::DoNotOptimize(query.Fields(column).AsFloat());
        }
    return rows;
}

void AllAmounts(benchmark::State& state, ne::test::Backend backend, bool decimals)
{
    Invoices& invoices = InvoicesOn(backend);
    // Read once untimed, so that the first of the pair does not pay alone
    // for reading the table the first time.
    ReadAmounts(*invoices.db, decimals);
    for (auto _ : state) {
        if (ReadAmounts(*invoices.db, decimals) != InvoiceRows) {
            state.SkipWithError("wrong row count");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * InvoiceRows);
}

// Prints the usual table, then for each backend the time of the rows of
// dates over the time of the rows of integers, and of the amounts read as
// decimals over the same read as doubles.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times_[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* backend : {"sqlite", "postgres"}) {
            Ratio(backend, "FetchDates100k/", "FetchIntegers100k/", "rows of dates / of integers");
            Ratio(backend, "ReadAmountsAsDecimals100k/", "ReadAmountsAsDoubles100k/",
                  "rows of four amounts read as decimals / as doubles");
        }
    }

private:
    void Ratio(const char* backend, const char* over, const char* under, const char* what) const
    {
        const auto a = times_.find(over + std::string(backend));
        const auto b = times_.find(under + std::string(backend));
        if (a != times_.end() && b != times_.end())
            std::printf("%s: 100 000 %s (CPU time): %.2f\n", backend, what, a->second / b->second);
    }

    std::map<std::string, double> times_;
};

void RegisterBackend(ne::test::Backend backend)
{
    const std::string name = ne::test::BackendName(backend);
    benchmark::RegisterBenchmark(("OpenFirst100/" + name).c_str(), FirstPage, backend)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("OpenFetchAll100k/" + name).c_str(), AllRows, backend)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    for (const auto& [title, table] : {std::pair{"FetchDates100k/", "DATES"}, std::pair{"FetchIntegers100k/", "INTEGERS"}})
        benchmark::RegisterBenchmark((title + name).c_str(), AllColumnRows, backend, table)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    for (const auto& [title, decimals] :
         {std::pair{"ReadAmountsAsDecimals100k/", true}, std::pair{"ReadAmountsAsDoubles100k/", false}})
        benchmark::RegisterBenchmark((title + name).c_str(), AllAmounts, backend, decimals)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
}

}  // namespace

int main(int argc, char** argv)
{
    RegisterBackend(ne::test::Backend::SQLite);
    if (std::getenv("NE_TEST_PG"))
        RegisterBackend(ne::test::Backend::PostgreSQL);
    else
        std::fprintf(stderr, "NE_TEST_PG not set: PostgreSQL benchmarks skipped\n");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
