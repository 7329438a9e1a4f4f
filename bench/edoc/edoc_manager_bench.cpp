// The e-document manager's text at volume: the answer lines of a 50-note
// consultation read into return records (lines per second), and the field
// lines of a 129-column TX2 header row (lines per second).
#include "edoc/manager_cliente.h"
#include "edoc/tx2.h"

#include <benchmark/benchmark.h>

using namespace ne;

namespace {

QStringList Consulta50()
{
    QStringList linhas;
    for (int i = 0; i < 50; ++i)
        linhas << QStringLiteral("1352500000%1|4225051122233300018155001000001%2100001234%3|100|Autorizado o uso da NF-e|"
                                 "AUTORIZADA|S|compras@cliente.com.br||07/05/2025 10:20:30|%2|1||123456789<nfeProc>"
                                 "<NFe>%4</NFe></nfeProc>")
                      .arg(i, 5, 10, QLatin1Char('0'))
                      .arg(1000 + i)
                      .arg(i % 10)
                      .arg(QString(2000, u'x'));
    return linhas;
}

void BM_LinhasDeConsulta(benchmark::State& state)
{
    const QStringList linhas = Consulta50();
    const auto descricao = [](const QString& letra) { return letra; };
    for (auto _ : state)
        for (const QString& linha : linhas)
            benchmark::DoNotOptimize(edoc::LerRetornoConsulta(linha, 1, QStringLiteral("|"), edoc::AbaManager::NFe, descricao));
    state.SetItemsProcessed(state.iterations() * linhas.size());
}
BENCHMARK(BM_LinhasDeConsulta);

void BM_CamposTX2(benchmark::State& state)
{
    edoc::tx2::LinhaTX2 linha;
    for (int i = 0; i < 129; ++i)
        linha.emplace_back(QStringLiteral("campo%1_B%2").arg(i).arg(i % 30),
                           i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("valor %1\r\n segunda linha ").arg(i)));
    linha.emplace_back(QStringLiteral("id_nota"), 1);
    qint64 escritas = 0;
    for (auto _ : state) {
        QStringList saida;
        edoc::tx2::EscreveCampos(saida, linha);
        escritas += saida.size();
        benchmark::DoNotOptimize(saida);
    }
    state.SetItemsProcessed(escritas);
}
BENCHMARK(BM_CamposTX2);

} // namespace

BENCHMARK_MAIN();
