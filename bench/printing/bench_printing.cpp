// A long invoice on the continuous form with the fewest item lines a page
// (Marqueb Southvale, 24): 125, 250 and 500 items through the print export
// into the engine and then to a PDF file, in pages per second and items per
// second (which must stay flat as the items grow), with the process's peak
// memory. On the backend NE_TEST_BACKEND names.
#include "support/stand_in_db.h"

#include "core/data_module.h"
#include "core/entry_points.h"

#include "platform/report/text_print.h"
#include "platform/ui/application.h"

#include <QDir>
#include <QFile>
#include <QObject>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

extern "C" {
void NE_ErrosAoChamador(bool devolve);
const char* NE_UltimoErro();
void ex_imprime_nota_entrada_marqueb_southvale(QObject*, void*, double);
}

using namespace ne;

namespace {

double PeakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// The module on a stand-in database with one invoice of each size (its key
// is its item count), as the host leaves it after DBSync.
test::StandInDb& Banco()
{
    static std::unique_ptr<test::StandInDb> slot;
    if (slot)
        return *slot;
    ui::App();
    slot = std::make_unique<test::StandInDb>(QStringLiteral("Host_Base"));
    data::Database& db = slot->Db();
    db.StartTransaction();
    for (int itens : {125, 250, 500}) {
        db.ExecSQL(QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR,
            CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, DESPESAS_ACESSORIAS, VALOR_TOTAL,
            DESCONTOS, TOTAL_PRODUTOS, ORIGEM, VALOR_IPI, FRETE, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_CLIENTE,
            SEQUENCIAL_TRANSPORTADORA, ESPECIE_VOLUMES, PESO_BRUTO, PESO_LIQUIDO, OBSERVACOES)
            VALUES (%1, 102, 1, %1, '1', 'NF', TO_DATE('02/03/2026', 'DD/MM/YYYY'), TO_DATE('04/03/2026', 'DD/MM/YYYY'),
            0, 0, 0, 0, 'M', 0, 0, 'F', 1, 501, 1, 'CX', 0, 0, 'Nota longa'))")
                       .arg(itens));
        for (int i = 1; i <= itens; ++i)
            db.ExecSQL(QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,
                CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_UND, UNIDADE_ENTRADA, VALOR_UNITARIO, VALOR_UNITARIO_ITEM,
                VALOR_TOTAL, VALOR_IPI, ICMS, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA)
                VALUES (%1, %2, %3, 10, 10, 'UN', 12.5, 12.5, 125, 0, 12, '1102', '000'))")
                           .arg(itens * 10000 + i)
                           .arg(itens)
                           .arg(i % 2 ? 2001 : 2002));
    }
    db.Commit();
    core::InicializaModulo();
    core::SincronizaBanco(&slot->Conn());
    NE_ErrosAoChamador(true);
    return *slot;
}

void BM_ContinuousFormToPdf(benchmark::State& state)
{
    Banco();
    const int itens = static_cast<int>(state.range(0));
    const QString pdf = QDir::tempPath() + QStringLiteral("/ne_bench_nota_continua.pdf");
    report::TextPrintEngine motor;
    motor.PrintToPrinter = false;
    motor.SetTag(1);
    QObject dono;
    int paginas = 0;
    for (auto _ : state) {
        ex_imprime_nota_entrada_marqueb_southvale(&dono, &motor, itens);
        if (*NE_UltimoErro()) {
            state.SkipWithError(NE_UltimoErro());
            break;
        }
        motor.SavePdf(pdf);
        paginas = motor.PageCount();
    }
    state.counters["pages"] = paginas;
    state.counters["pages_per_second"] = benchmark::Counter(paginas * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["items_per_second"] = benchmark::Counter(itens * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_memory_mb"] = PeakMemoryMb();
    QFile::remove(pdf);
}
// Smaller first: the peak memory after the large run shows what it added.
BENCHMARK(BM_ContinuousFormToPdf)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
