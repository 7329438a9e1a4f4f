/*
 * Renders reports to PDF files or page models and examines the PDFs through poppler's tools, run
 * as child processes. The inspection functions share one runner that records a test failure and
 * still returns the output it got, so each of them must cope with text that lacks what it looks
 * for. A Google Test environment creates the Qt application before the first test runs.
 */
#include "support/report_pdf.h"

#include "platform/report/printing.h"

#include "support/test_output.h"

#include "platform/ui/application.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

#include <gtest/gtest.h>

namespace ne::report::test {

namespace {

// The module's application object brings the QApplication and the event
// routing the forms rely on; both live until the process ends.
class QtEnvironment : public ::testing::Environment {
public:
    // Runs inside RUN_ALL_TESTS, so the application is not created during static initialisation.
    void SetUp() override { ui::App(); }
};

// The variable exists for its initialiser, which registers the environment before main starts.
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);  // gtest owns it

QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // False also when the program could not start or ran past 30 seconds. The failure is not
    // fatal, so the caller goes on.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QString OutputPath(const QString& fileName)
{
    const QString folder = ne::testing::TestOutputDir() + QStringLiteral("/report");
    QDir().mkpath(folder);
    return folder + u'/' + fileName;
}

int RenderPdf(Report& report, const QString& path)
{
    // The data goes to a temporary file and takes the name in path only at commit; if Render
    // throws, a previous file there stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(QStringLiteral("cannot write ") + path);
    int pages = 0;
    {
        // The block ends the sink's life before the commit, so its destructor cannot touch a file
        // already committed.
        PdfSink sink(file, report.Title());
        pages = report.Render(sink);
    }
    file.commit();
    return pages;
}

std::vector<PageModel> RenderPages(Report& report)
{
    PageCollector collector;
    report.Render(collector);
    return collector.TakePages();
}

int PdfPageCount(const QString& path)
{
    const QString info = Run(QStringLiteral("pdfinfo"), {path});
    // "Pages:   3" gives 3; output without that line, as after a failed run, gives -1.
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString PdfPageText(const QString& path, int page)
{
    // Newlines are left out of the class, so the lines of the page survive: "Total    10,50"
    // becomes "Total 10,50".
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    return Run(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                QString::number(page), path, QStringLiteral("-")})
        .replace(blanks, QStringLiteral(" "));
}

QSizeF PdfPageSizePoints(const QString& path)
{
    const QString info = Run(QStringLiteral("pdfinfo"), {path});
    const auto match =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    // "Page size: 595 x 842 pts" gives 595 by 842; without a match the size is invalid, -1 by -1.
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

void SaveFirstPagePng(const QString& pdfPath)
{
    QString base = pdfPath;
    // Drops ".pdf", so the path must end in a four-character extension. The tool adds ".png"
    // itself, and -singlefile keeps a page number out of the name.
    base.chop(4);
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                     QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                     QStringLiteral("1"), QStringLiteral("-singlefile"), pdfPath, base});
}

MemoryRowSource NumberedRows(int rows)
{
    MemoryRowSource source(std::vector<MemoryRowSource::Field>{
        {QStringLiteral("CODIGO"), QStringLiteral("Código"), {}},
        {QStringLiteral("NOME"), QStringLiteral("Nome"), {}},
        {QStringLiteral("VALOR"), QStringLiteral("Valor"), QStringLiteral("#,##0.00")}});
    for (int i = 1; i <= rows; ++i)
        source.AddRow({i, QStringLiteral("Item %1").arg(i, 3, 10, QChar(u'0')), i * 10.5});
    return source;
}

void PrintIntoPdfFile(const QString& path)
{
    // The path is captured by value because the factory is called after this function has
    // returned.
    SetPrinterFactory([path] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return printer;
    });
}

} // namespace ne::report::test
