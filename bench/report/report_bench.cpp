// Printing long listings: a 10 000-row listing rendered to a PDF file, in
// pages per second, with the process's peak memory, which must stay flat as
// the page count grows (pages are drawn and dropped one at a time).
#include "platform/report/listing.h"
#include "platform/report/output_file.h"
#include "platform/report/page_sink.h"

#include <QApplication>
#include <QDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

using namespace ne::report;

// Rows made up on the fly, so the source itself holds nothing.
class GeneratedRows : public RowSource {
public:
    explicit GeneratedRows(int count) : count_(count) {}
    void First() override { row_ = 1; }
    void Next() override { ++row_; }
    bool Eof() const override { return row_ > count_; }
    QStringList FieldNames() const override
    {
        return {QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("VALOR")};
    }
    QVariant Value(const QString& field) const override
    {
        if (field == u"CODIGO")
            return row_;
        if (field == u"NOME")
            return QStringLiteral("Fornecedor de matéria-prima %1").arg(row_);
        return row_ * 17.35;
    }

private:
    int count_;
    int row_ = 1;
};

double PeakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

void BM_ListingToPdf(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const QString path = QDir::tempPath() + QStringLiteral("/ne_bench_listing.pdf");
    int pages = 0;
    for (auto _ : state) {
        GeneratedRows source(rows);
        ListingReport listing;
        listing.Build({{QStringLiteral("Código"), QStringLiteral("CODIGO"), 20, Qt::AlignRight, Qt::AlignRight, {}},
                       {QStringLiteral("Nome"), QStringLiteral("NOME"), 90, Qt::AlignLeft, Qt::AlignLeft, {}},
                       {QStringLiteral("Valor"), QStringLiteral("VALOR"), 30, Qt::AlignRight, Qt::AlignRight,
                        QStringLiteral("#,##0.00")}},
                      &source);
        listing.SetReportTitle(QStringLiteral("Listagem de fornecedores"));
        OutputFile file(path);
        {
            PdfSink sink(file.Device(), listing.Title());
            pages = listing.Render(sink);
        }
        file.Commit();
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_second"] = benchmark::Counter(pages * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_memory_mb"] = PeakMemoryMb();
    QFile::remove(path);
}
// Smaller first: the peak memory after the large run shows what it added.
BENCHMARK(BM_ListingToPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
