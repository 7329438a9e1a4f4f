// Opening a list of 100 000 invoices: the first page a grid shows, and every
// row, on SQLite and (when NE_TEST_PG is set) on PostgreSQL. Rows per second.
// Before measuring, it checks that opening reads only the first page.
#include "support/test_database.h"

#include "platform/data/query.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace ne::data;

namespace {

constexpr int InvoiceRows = 100'000;

struct Invoices {
    std::unique_ptr<ne::test::TestDatabase> db;
};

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

}  // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("OpenFirst100/sqlite", FirstPage, ne::test::Backend::SQLite)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenFetchAll100k/sqlite", AllRows, ne::test::Backend::SQLite)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    if (std::getenv("NE_TEST_PG")) {
        benchmark::RegisterBenchmark("OpenFirst100/postgres", FirstPage, ne::test::Backend::PostgreSQL)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("OpenFetchAll100k/postgres", AllRows, ne::test::Backend::PostgreSQL)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    } else {
        std::fprintf(stderr, "NE_TEST_PG not set: PostgreSQL benchmarks skipped\n");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
