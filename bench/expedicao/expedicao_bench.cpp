// The expedition file at volume: 2 000 rows of 20 fields read from the
// backend NE_TEST_BACKEND names and written in each layout format (rows per
// second), beside the same values joined by the separator with no rules.
#include "edoc/expedicao/arquivo_expedicao.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "support/stand_in_db.h"

#include <QApplication>
#include <QDate>

#include <benchmark/benchmark.h>

#include <memory>

using namespace ne;

namespace {

// Every benchmark here measures a database read plus the building of the output, since each
// iteration queries the whole table again. The table is created and filled once, on the first
// request for the shared base, before that benchmark's timed loop starts. One field function
// drives the column names, the bind names, the inserted values and the layout handed to the
// generator, so all of them follow the same index order. The plain join runs on the same reads,
// which makes its difference from a format's time the cost of applying the layout.
constexpr int kLinhas = 2000;
constexpr int kCampos = 20;

// Four kinds of field, five of each: a number by mask, a text by width, a
// date, a fixed text.
edoc::expedicao::CampoLayout Campo(int i)
{
    // The remainder picks the kind, so kinds alternate: 0 gives N0, 1 gives T1, 2 gives D2, 3
    // gives F3, 4 gives N4. Base repeats this test for column types and values, so a change here
    // must be made there too.
    switch (i % 4) {
    case 0:
        return {QStringLiteral("N%1").arg(i), QStringLiteral("Valor %1").arg(i), QStringLiteral("9999999,99"), true};
    case 1:
        return {QStringLiteral("T%1").arg(i), QStringLiteral("Produto %1").arg(i), QStringLiteral("XXXXXXXXXXXXXXX"),
                false};
    case 2:
        return {QStringLiteral("D%1").arg(i), QStringLiteral("Data %1").arg(i), QStringLiteral("yyyymmdd"), false};
    default:
        return {QStringLiteral("F%1").arg(i), QStringLiteral("Texto Fixo %1").arg(i), QStringLiteral("LOJA 01"), false};
    }
}

// The rows stored once on the backend, read at every iteration.
struct Base {
    test::StandInDb standIn;
    QString consulta;

    Base()
    {
        QStringList colunas, nomes, marcas;
        for (int i = 0; i < kCampos; ++i) {
            const edoc::expedicao::CampoLayout c = Campo(i);
            // The parentheses matter: + binds tighter than ?:, and without them the name would
            // become part of the condition.
            colunas << c.campo + (i % 4 == 0 ? QStringLiteral(" NUMBER(15,2)")
                                             : i % 4 == 2 ? QStringLiteral(" DATE") : QStringLiteral(" VARCHAR2(40)"));
            nomes << c.campo;
            marcas << u':' + c.campo;
        }
        data::Database& db = standIn.Db();
        db.ExecSQL(QStringLiteral("CREATE TABLE VORNA_VEN.BENCH_EXPEDICAO (") + colunas.join(u',') + u')');
        // One transaction spans all the inserts, so the setup commits once instead of once per
        // row.
        db.StartTransaction();
        for (int linha = 0; linha < kLinhas; ++linha) {
            data::Params params;
            for (int i = 0; i < kCampos; ++i) {
                const QString nome = Campo(i).campo;
                // Row 3, field 4 stores 3 * 10.25 + 4 = 34.75, which fits two decimals. Dates
                // cycle through 28 days: row 30 gives 30 % 28 = 2, so 3 March. From row 10 on, the
                // text is longer than the 15 characters of its mask.
                if (i % 4 == 0)
                    params.CreateParam(data::ftFloat, nome).SetAsFloat(linha * 10.25 + i);
                else if (i % 4 == 2)
                    params.CreateParam(data::ftDateTime, nome).SetValue(QDateTime(QDate(2026, 3, 1).addDays(linha % 28), QTime(0, 0)));
                else if (i % 4 == 1)
                    params.CreateParam(data::ftString, nome).SetAsString(QStringLiteral("CORTE %1, BOVINO").arg(linha));
                else
                    params.CreateParam(data::ftString, nome).SetAsString(QString());
            }
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.BENCH_EXPEDICAO (") + nomes.join(u',') +
                           QStringLiteral(") VALUES (") + marcas.join(u',') + u')',
                       params);
        }
        db.Commit();
        // Columns are selected in index order, so position k in a row matches campos[k] in Le.
        // There is no ORDER BY, so row order is not fixed.
        consulta = QStringLiteral("SELECT ") + nomes.join(u',') + QStringLiteral(" FROM VORNA_VEN.BENCH_EXPEDICAO");
    }

    edoc::expedicao::DadosExpedicao Le()
    {
        edoc::expedicao::DadosExpedicao dados;
        for (int i = 0; i < kCampos; ++i)
            dados.campos.push_back(Campo(i));
        dados.linhas = standIn.Db().SelectRows(consulta, data::Params());
        return dados;
    }
};

Base& Dados()
{
    // Built on the first call and reused when the library reruns a benchmark to settle its
    // iteration count; a second construction would try to create the same table again.
    static Base base;
    return base;
}

void BM_ArquivoExpedicao(benchmark::State& state, const char* formato)
{
    Base& base = Dados();
    qint64 bytes = 0;
    for (auto _ : state)
        bytes += edoc::expedicao::GerarArquivoLayout(base.Le(), QString::fromLatin1(formato)).size();
    // kIsRate divides the total by the measured time: 50 iterations count 100000 rows. The bytes
    // counter is instead a mean per iteration, the size of one file.
    state.counters["rows/s"] =
        benchmark::Counter(double(kLinhas) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}

// The same values as text, joined by ";", no rule applied.
void BM_JuncaoSemRegras(benchmark::State& state)
{
    Base& base = Dados();
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray arquivo;
        // The loop's reference to the member keeps the whole temporary from Le alive until the
        // loop ends, and the query runs once per iteration.
        for (const std::vector<QVariant>& linha : base.Le().linhas) {
            QStringList campos;
            for (const QVariant& v : linha)
                campos << v.toString();
            arquivo += campos.join(u';').toLatin1() + "\r\n";
        }
        bytes += arquivo.size();
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(kLinhas) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}

} // namespace

BENCHMARK_CAPTURE(BM_ArquivoExpedicao, F, "F")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArquivoExpedicao, P, "P")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArquivoExpedicao, I, "I")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArquivoExpedicao, T, "T")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArquivoExpedicao, E, "E")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArquivoExpedicao, J, "J")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JuncaoSemRegras)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
