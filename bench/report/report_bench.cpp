// Printing long listings: a listing rendered to PDF beside a plain QPdfWriter
// loop that draws the same texts at the same places, in pages per second and
// PDF bytes, with the ratios of the two; and a 10 000-row listing to a file
// with the process's peak memory, which must stay flat as the page count
// grows (pages are drawn and dropped one at a time).
#include "platform/report/listing.h"
#include "platform/report/output_file.h"
#include "platform/report/page_sink.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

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

const QString kTitle = QStringLiteral("Listagem de fornecedores");
const QString kValueFormat = QStringLiteral("#,##0.00");

std::vector<ListingColumn> Columns()
{
    return {{QStringLiteral("Código"), QStringLiteral("CODIGO"), 20, Qt::AlignRight, Qt::AlignRight, {}},
            {QStringLiteral("Nome"), QStringLiteral("NOME"), 90, Qt::AlignLeft, Qt::AlignLeft, {}},
            {QStringLiteral("Valor"), QStringLiteral("VALOR"), 30, Qt::AlignRight, Qt::AlignRight, kValueFormat}};
}

double PeakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

struct Figures {
    double secondsPerRun = 0;
    double bytes = 0;
    int pages = 0;
};
std::map<std::string, Figures> figures;  // by benchmark, for the ratios

void Record(benchmark::State& state, const std::string& name, double bytes, int pages)
{
    state.counters["pages"] = pages;
    state.counters["pdf_bytes"] = bytes;
    state.counters["pages_per_second"] = benchmark::Counter(pages * state.iterations(), benchmark::Counter::kIsRate);
    figures[name].bytes = bytes;
    figures[name].pages = pages;
}

int RenderListing(int rows, QIODevice& device)
{
    GeneratedRows source(rows);
    ListingReport listing;
    listing.Build(Columns(), &source);
    listing.SetReportTitle(kTitle);
    PdfSink sink(device, listing.Title());
    return listing.Render(sink);
}

// What a report written by hand would do: one QPdfWriter, the page frame and
// the rows drawn at the listing's places with the report fonts, numbers
// right-aligned by their measured width.
int RenderPlainLoop(int rows, QIODevice& device)
{
    constexpr double kResolution = 600;
    constexpr double kPixelsPerMm = kResolution / 25.4;
    // The listing's frame: A4, 10 mm margins, a 20 mm page header, a 6 mm
    // column header, 5 mm rows and a 9 mm page footer.
    constexpr double kLeft = 10, kTop = 10, kWidth = 190, kHeader = 20, kColumnHeader = 6, kRow = 5;
    constexpr double kFooterTop = 297 - 10 - 9;
    constexpr double kGap = 1;

    QPdfWriter writer(&device);
    writer.setResolution(static_cast<int>(kResolution));
    writer.setTitle(kTitle);
    writer.setPageLayout(PageSetup().ToPageLayout());
    QPainter painter(&writer);
    const QFont title = ReportFont(14, true), bold = ReportFont(10, true), body = ReportFont(10),
                small = ReportFont(8);
    auto px = [](double mm) { return mm * kPixelsPerMm; };
    // Baseline of a line of `font` centred in a band `heightMm` high at `topMm`.
    auto baseline = [&](const QFont& font, double topMm, double heightMm) {
        const QFontMetricsF metrics(font, &writer);
        return px(topMm) + (px(heightMm) - metrics.height()) / 2 + metrics.ascent();
    };
    auto drawLeft = [&](double leftMm, double y, const QString& text) { painter.drawText(QPointF(px(leftMm), y), text); };
    auto drawRight = [&](double rightMm, double y, const QString& text) {
        painter.drawText(QPointF(px(rightMm) - QFontMetricsF(painter.font(), &writer).horizontalAdvance(text), y), text);
    };
    const std::vector<ListingColumn> columns = Columns();
    const QString printedAt = FormatValue(QDateTime::currentDateTime(), QStringLiteral("dd/mm/yyyy hh:nn:ss"));

    GeneratedRows source(rows);
    source.First();
    int page = 0;
    while (page == 0 || !source.Eof()) {
        if (page++ > 0)
            writer.newPage();
        painter.setFont(title);
        drawRight(kLeft + kWidth, baseline(title, kTop + 3, 10), kTitle);
        const double headerTop = kTop + kHeader;
        painter.fillRect(QRectF(px(kLeft), px(headerTop), px(kWidth), px(kColumnHeader)), QColor(0xC0, 0xC0, 0xC0));
        painter.setFont(bold);
        const double headerY = baseline(bold, headerTop + 0.5, kRow);
        double left = kLeft;
        for (const ListingColumn& column : columns) {
            column.captionAlignment & Qt::AlignRight ? drawRight(left + column.widthMm, headerY, column.caption)
                                                     : drawLeft(left, headerY, column.caption);
            left += column.widthMm + kGap;
        }
        painter.setFont(body);
        for (double top = headerTop + kColumnHeader; top + kRow <= kFooterTop && !source.Eof(); top += kRow) {
            const double y = baseline(body, top, kRow);
            left = kLeft;
            for (const ListingColumn& column : columns) {
                const QString text = FormatValue(source.Value(column.field), column.displayFormat);
                column.dataAlignment & Qt::AlignRight ? drawRight(left + column.widthMm, y, text)
                                                      : drawLeft(left, y, text);
                left += column.widthMm + kGap;
            }
            source.Next();
        }
        painter.setFont(small);
        const double footerY = baseline(small, kFooterTop + 3, 5);
        drawLeft(kLeft, footerY, QStringLiteral("VORNA - Sistemas Corporativos"));
        drawLeft(kLeft + kWidth - 95, footerY, QStringLiteral("Emissão:"));
        drawLeft(kLeft + kWidth - 80, footerY, printedAt);
        drawLeft(kLeft + kWidth - 35, footerY, QStringLiteral("Página:"));
        drawRight(kLeft + kWidth, footerY, QString::number(page));
    }
    painter.end();
    return page;
}

template <int (*Render)(int, QIODevice&)>
void ToPdfInMemory(benchmark::State& state, const std::string& name)
{
    const int rows = static_cast<int>(state.range(0));
    int pages = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        pages = Render(rows, buffer);
        bytes = buffer.size();
    }
    Record(state, name, static_cast<double>(bytes), pages);
}

void BM_Listing(benchmark::State& state)
{
    ToPdfInMemory<RenderListing>(state, "listing");
}
void BM_PlainQPdfWriterLoop(benchmark::State& state)
{
    ToPdfInMemory<RenderPlainLoop>(state, "plain");
}
// Repeated, and the ratio taken of the fastest repetitions: on a busy
// machine the slower ones measure the neighbours.
BENCHMARK(BM_PlainQPdfWriterLoop)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_Listing)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

void BM_ListingToPdfFile(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const QString path = QDir::tempPath() + QStringLiteral("/ne_bench_listing.pdf");
    int pages = 0;
    for (auto _ : state) {
        OutputFile file(path);
        pages = RenderListing(rows, file.Device());
        file.Commit();
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_second"] = benchmark::Counter(pages * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_memory_mb"] = PeakMemoryMb();
    QFile::remove(path);
}
// Smaller first: the peak memory after the large run shows what it added.
BENCHMARK(BM_ListingToPdfFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keeps the fastest repetition's processor time per iteration of each side
// for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            const std::string key = name.rfind("BM_Listing/", 0) == 0            ? "listing"
                                    : name.rfind("BM_PlainQPdfWriterLoop/", 0) == 0 ? "plain"
                                                                                     : "";
            if (key.empty() || run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            double& fastest = figures[key].secondsPerRun;
            fastest = fastest > 0 ? std::min(fastest, seconds) : seconds;
        }
    }
};

void PrintRatios()
{
    const Figures& listing = figures["listing"];
    const Figures& plain = figures["plain"];
    if (listing.secondsPerRun <= 0 || plain.secondsPerRun <= 0)
        return;
    std::printf("\nlisting beside the plain QPdfWriter loop (%d and %d pages):\n", listing.pages, plain.pages);
    std::printf("  pages per second: %.0f vs %.0f; time ratio %.2fx (target <= 1.30)\n",
                listing.pages / listing.secondsPerRun, plain.pages / plain.secondsPerRun,
                listing.secondsPerRun / plain.secondsPerRun);
    std::printf("  PDF bytes: %.0f vs %.0f; size ratio %.2fx (target <= 1.20)\n", listing.bytes, plain.bytes,
                listing.bytes / plain.bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
