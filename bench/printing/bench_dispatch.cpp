// The dispatch reports over 50 load lists of 120 item rows each (6 000
// rows), as the e-document manager runs them: the loading report with its
// product summary into a PDF, beside a plain QPdfWriter loop that draws the
// same texts at the same places; the same load lists on the dot-matrix
// engine into a PDF; and their product summary alone. Pages per second and
// the process's peak memory. On the backend NE_TEST_BACKEND names.
#include "printing/rel_expedicao.h"
#include "printing/relatorios_expedicao.h"
#include "printing/resumo_expedicao.h"
#include "support/stand_in_db.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "platform/report/exports.h"
#include "platform/report/page_sink.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/ui/application.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

using namespace ne;
using namespace ne::printing;

namespace {

constexpr int kRomaneios = 50;
constexpr int kPedidosPorRomaneio = 4;
constexpr int kItensPorPedido = 30;

double PicoMemoriaMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

QString Hoje()
{
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

std::vector<int> Romaneios()
{
    std::vector<int> numeros;
    for (int r = 1; r <= kRomaneios; ++r)
        numeros.push_back(8000 + r);
    return numeros;
}

// The stand-in with the load lists of today: four orders of four customers
// each, in loading order, 30 items of the demo's products (two loading
// places, boxes and pieces).
test::StandInDb& Banco()
{
    static std::unique_ptr<test::StandInDb> slot;
    if (slot)
        return *slot;
    ui::App();
    slot = std::make_unique<test::StandInDb>();
    slot->Conn().Session().userName = QStringLiteral("DEMO");
    data::Database& db = slot->Db();
    db.StartTransaction();
    const int produtos[] = {71, 72, 74};
    const int clientes[] = {7101, 7102, 501, 7101};
    for (const int romaneio : Romaneios()) {
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, PLACA_VEICULO, UF_PLACA, "
                                  "CODIGO_EMPRESA, CODIGO_MOTORISTA, OBSERVACOES, ID_REGIAO_VENDA) VALUES (%1, "
                                  "TRUNC(SYSDATE), 'QJT4E51', 'SC', 1, 7101, 'Carregar pela manhã', 1)")
                       .arg(romaneio));
        for (int p = 1; p <= kPedidosPorRomaneio; ++p) {
            const int pedido = romaneio * 10 + p;
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                                      "DATA_PEDIDO, SEQUENCIAL_ROMANEIO, SEQUENCIAL_CATEGORIA_PEDIDO, "
                                      "CODIGO_REPRESENTANTE, SITUACAO, ORDEM_CARREGAMENTO) VALUES (%1, 1, %2, "
                                      "TRUNC(SYSDATE), %3, 1, 1, 'A', %4)")
                           .arg(pedido)
                           .arg(clientes[p - 1])
                           .arg(romaneio)
                           .arg(p));
            for (int i = 1; i <= kItensPorPedido; ++i)
                db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                                          "SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE, EXPEDIDO) VALUES (%1, %2, %3, "
                                          "%4, 'L', 0)")
                               .arg(pedido * 100 + i)
                               .arg(pedido)
                               .arg(produtos[i % 3])
                               .arg(i));
        }
    }
    db.Commit();
    return *slot;
}

struct Figuras {
    int paginas = 0;
    double segundos = 0;
};
Figuras relatorio;
Figuras simples;

void Conta(benchmark::State& state, int paginas)
{
    state.counters["pages"] = paginas;
    state.counters["pages_per_second"] = benchmark::Counter(paginas * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["item_rows_per_second"] = benchmark::Counter(
        double(kRomaneios * kPedidosPorRomaneio * kItensPorPedido) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_memory_mb"] = PicoMemoriaMb();
}

ExecucaoRomaneio Execucao(const QString& pdf)
{
    return {1, Hoje(), Romaneios(), {}, {SaidaRelatorio::Tipo::Pdf, pdf, {}}};
}

void BM_LoadingReportToPdf(benchmark::State& state)
{
    Banco();
    const QString pdf = QDir::tempPath() + QStringLiteral("/ne_bench_romaneio.pdf");
    int paginas = 0;
    for (auto _ : state)
        paginas = ImprimeRomaneioCarregamento(Execucao(pdf));
    Conta(state, paginas);
    QFile::remove(pdf);
}
BENCHMARK(BM_LoadingReportToPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The pages the loading report drew, kept once; the plain loop draws their
// texts with their fonts in their boxes, page by page, and nothing else.
const std::vector<report::PageModel>& PaginasDoRelatorio()
{
    static std::vector<report::PageModel> paginas;
    if (!paginas.empty())
        return paginas;
    // The loading report and its summary, each shown once.
    const report::ScreenDevice anterior = report::SetScreenDevice([](report::Report& r) {
        report::PageCollector coletor;
        r.Render(coletor);
        for (report::PageModel& pagina : coletor.TakePages())
            paginas.push_back(std::move(pagina));
    });
    ImprimeRomaneioCarregamento({1, Hoje(), Romaneios(), {}, {}});
    report::SetScreenDevice(anterior);
    return paginas;
}

void BM_PlainPdfWriterSameTexts(benchmark::State& state)
{
    Banco();
    const std::vector<report::PageModel>& paginas = PaginasDoRelatorio();
    const QString pdf = QDir::tempPath() + QStringLiteral("/ne_bench_romaneio_simples.pdf");
    constexpr double kResolucao = 600;
    constexpr double kPixelsPorMm = kResolucao / 25.4;
    for (auto _ : state) {
        QFile arquivo(pdf);
        arquivo.open(QIODevice::WriteOnly);
        QPdfWriter writer(&arquivo);
        writer.setResolution(int(kResolucao));
        writer.setPageLayout(paginas.front().setup.ToPageLayout());
        QPainter painter(&writer);
        bool primeira = true;
        for (const report::PageModel& pagina : paginas) {
            if (!primeira)
                writer.newPage();
            primeira = false;
            for (const report::DrawnItem& item : pagina.items) {
                if (item.kind != report::DrawnItem::Kind::Text || item.text.isEmpty())
                    continue;
                painter.setFont(item.font);
                const QRectF r(item.rect.x() * kPixelsPorMm, item.rect.y() * kPixelsPorMm,
                               item.rect.width() * kPixelsPorMm, item.rect.height() * kPixelsPorMm);
                painter.drawText(r, item.flags, item.text);
            }
        }
        painter.end();
    }
    Conta(state, int(paginas.size()));
    QFile::remove(pdf);
}
BENCHMARK(BM_PlainPdfWriterSameTexts)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_DotMatrixToPdf(benchmark::State& state)
{
    Banco();
    const QString pdf = QDir::tempPath() + QStringLiteral("/ne_bench_romaneio_matricial.pdf");
    int paginas = 0;
    for (auto _ : state)
        paginas = ImprimeRomaneioMatricial(Execucao(pdf));
    Conta(state, paginas);
    QFile::remove(pdf);
}
BENCHMARK(BM_DotMatrixToPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The product summary of the 50 load lists alone, after the stock
// allocation the loading report runs first.
void BM_ProductSummaryToPdf(benchmark::State& state)
{
    Banco();
    core::LimpaClausulaIn(0);
    QStringList numeros;
    for (const int romaneio : Romaneios()) {
        core::InsereClausulaIn(0, romaneio);
        numeros << QString::number(romaneio);
    }
    CalculaEstoqueEmbarque(1, QDate::currentDate(), QDate::currentDate());
    const QString pdf = QDir::tempPath() + QStringLiteral("/ne_bench_resumo.pdf");
    int paginas = 0;
    for (auto _ : state) {
        printing::TF_Relatorio_Resumo_Expedicao resumo(numeros.join(u','), true);
        report::ExportPdf(resumo, pdf);
    }
    {
        printing::TF_Relatorio_Resumo_Expedicao resumo(numeros.join(u','), true);
        report::PageCounter contador;
        paginas = resumo.Render(contador);
    }
    Conta(state, paginas);
    QFile::remove(pdf);
}
BENCHMARK(BM_ProductSummaryToPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
