// The titles the bank-slip REST road hands to the service, for a load list
// of 500 titles (100 exit notes of five titles each), read row by row with
// every column, beside the plain join of the same titles with their exit
// notes. The ratio is what the slip's columns cost (customer, company,
// accounts, portfolio, collection parameters, the numbering rule). On the
// backend NE_TEST_BACKEND names.
#include "edoc/boletos/boletos_rest.h"

#include "core/u_vorna_db.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "support/stand_in_db.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace ne;

namespace {

// The benchmarks compare the rows they read with kTitulos (100 * 5 = 500), so changing either
// factor moves the data and the expected count together.
constexpr int kNotas = 100;
constexpr int kTitulosPorNota = 5;
constexpr int kTitulos = kNotas * kTitulosPorNota;

// Binds each name/value pair as a float parameter and runs the statement. Only numbers pass
// through here, so text values stand as literals in the SQL.
void Executa(data::Database& db, const QString& sql, std::initializer_list<std::pair<const char*, double>> valores)
{
    data::Params params;
    for (const auto& [nome, valor] : valores)
        params.CreateParam(data::ftFloat, QLatin1String(nome)).SetAsFloat(valor);
    db.ExecSQL(sql, params);
}

struct Romaneio {
    test::StandInDb standIn;
    Romaneio()
    {
        data::Database& db = standIn.Db();
        // The demo's three slip titles of exit note 8590, at three banks,
        // copied onto each exit note of the load list.
        for (int n = 0; n < kNotas; ++n) {
            // Notes run from 80000 to 80099. The one value serves as both the key and the printed
            // number, which is why :NOTA appears twice in the insert and is bound once.
            const double nota = 80000 + n;
            Executa(db,
                    QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                                   "SERIE, CODIGO_CLIENTE, SITUACAO, SEQUENCIAL_ROMANEIO) "
                                   "VALUES (:NOTA, 1, :NOTA, '1', 501, 'I', 8650)"),
                    {{"NOTA", nota}});
            // Puts the note on the list under key 9, the key the plain join selects by. A note
            // left off the list would drop its five titles from that count.
            core::InsereClausulaIn(9, nota);
            for (int t = 0; t < kTitulosPorNota; ++t) {
                // Five consecutive numbers per note, so no two titles collide: n = 2, t = 3 gives
                // 80000 + 10 + 3 = 80013, and the last one is 80499.
                const double titulo = 80000 + n * kTitulosPorNota + t;
                // The origin cycles through 8590, 8591, 8592, 8590, 8591 for t = 0 to 4. All
                // columns are copied from it except the key and NUMERO_TITULO_BANCO, which is set
                // to '1'. An INSERT from a SELECT adds nothing when the origin is absent, and the
                // row count in the benchmarks would then fall short.
                Executa(db,
                        QStringLiteral("INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                                       "CODIGO_EMPRESA_LOCAL, CODIGO_CLIENTE, NUMERO_TITULO, DATA_EMISSAO, "
                                       "DATA_VENCIMENTO, CODIGO_INDICE, VALOR, VALOR_ABERTO, NUMERO_TITULO_BANCO, "
                                       "CODIGO_BANCO, SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, DESCONTO, "
                                       "MORA_DIARIA, MULTA) "
                                       "SELECT :TITULO, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, CODIGO_CLIENTE, "
                                       "NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, CODIGO_INDICE, VALOR, "
                                       "VALOR_ABERTO, '1', CODIGO_BANCO, SEQUENCIAL_CONTA_CORRENTE, "
                                       "ID_ESPECIE_COBRANCA, DESCONTO, MORA_DIARIA, MULTA "
                                       "FROM VORNA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :ORIGEM"),
                        {{"TITULO", titulo}, {"ORIGEM", 8590 + t % 3}});
                // The link between title and note, without which the inner joins of the plain
                // query would not find the title.
                Executa(db,
                        QStringLiteral("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                                       "SEQUENCIAL_PEDIDO, SEQUENCIAL_NOTA_SAIDA) VALUES (:TITULO, 0, :NOTA)"),
                        {{"TITULO", titulo}, {"NOTA", nota}});
            }
        }
    }
};

// Built on the first call and shared afterwards, so whichever benchmark runs first fills the
// database and the other finds it ready.
Romaneio& TheRomaneio()
{
    static Romaneio romaneio;
    return romaneio;
}

// Every column of every row, as the client reads them.
int LeTodas(data::Query& q)
{
    // Counted by the walk itself, so the result is the number of rows really read, not a figure
    // the query reports.
    int linhas = 0;
    for (q.First(); !q.Eof(); q.Next(), ++linhas)
        for (int i = 0; i < q.FieldCount(); ++i)
            benchmark::DoNotOptimize(q.Fields(i).Value());
    return linhas;
}

void BM_TitulosPlugBoleto(benchmark::State& state)
{
    // Fetched before the loop, which keeps the inserts out of the measured time.
    Romaneio& romaneio = TheRomaneio();
    data::Query titulos;
    // Opening and reading are both inside the measured time; the count is checked on each pass, so
    // a short list cannot pass for a fast one.
    for (auto _ : state)
        if (edoc::boletos::AbreTitulosPlugBoleto(romaneio.standIn.Db(), titulos, true); LeTodas(titulos) != kTitulos)
            state.SkipWithError("titles missing");
    state.SetItemsProcessed(state.iterations() * kTitulos);
}

void BM_JuncaoSimples(benchmark::State& state)
{
    Romaneio& romaneio = TheRomaneio();
    data::Query titulos;
    titulos.SetDatabase(&romaneio.standIn.Db());
    // The insert in Romaneio leaves DATA_BAIXA out, which is what lets the copies through the IS
    // NULL filter.
    titulos.SQL().SetText(QStringLiteral(
        "SELECT T.*, NS.NOTA_SAIDA, NS.SEQUENCIAL_NOTA_SAIDA FROM VORNA_FIN.TITULO_RECEBER T "
        "JOIN VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER "
        "JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA "
        "WHERE T.DATA_BAIXA IS NULL "
        "AND NS.SEQUENCIAL_NOTA_SAIDA IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 9) "
        "ORDER BY NS.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER"));
    for (auto _ : state) {
        // The query object outlives the iteration, so it is closed first to make each pass run the
        // statement again.
        titulos.Close();
        titulos.Open();
        if (LeTodas(titulos) != kTitulos)
            state.SkipWithError("titles missing");
    }
    state.SetItemsProcessed(state.iterations() * kTitulos);
}

// Wall-clock time, so that waiting for a database server counts too, not only this process's CPU.
BENCHMARK(BM_TitulosPlugBoleto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JuncaoSimples)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Created before the benchmarks run, so the application object already exists when the first
    // of them builds the database. It also takes Qt's own options out of argv before the benchmark
    // library parses the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
