#include "platform/report/printing.h"

#include "platform/report/output_file.h"
#include "platform/report/page_sink.h"
#include "platform/report/report.h"
#include "platform/ui/dialogs.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace ne::report {

namespace {

PrinterFactory& Factory()
{
    static PrinterFactory factory;
    return factory;
}

QString PdfFileNameFor(const QString& documentName)
{
    static const QRegularExpression notInFileNames(QStringLiteral(R"([\\/:*?"<>|\x00-\x1f]+)"));
    QString name = QString(documentName).replace(notInFileNames, QStringLiteral(" ")).simplified();
    if (name.isEmpty())
        name = QStringLiteral("Impressao");
    return name + QStringLiteral(".pdf");
}

} // namespace

bool PrinterInstalled()
{
    return Factory() || ui::Dialogs().PrinterInstalled();
}

std::optional<QString> AskPdfFile(const QString& documentName)
{
    ui::FileDialogOptions options;
    options.title = QStringLiteral("Nenhuma impressora instalada - Salvar em PDF");
    options.filter = QStringLiteral("Arquivos PDF (*.pdf)");
    options.defaultExt = QStringLiteral("pdf");
    options.initialDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    options.fileName = PdfFileNameFor(documentName);
    return ui::SaveFile(options);
}

void SetPrinterFactory(PrinterFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<QPrinter> MakePrinter()
{
    if (Factory())
        return Factory()();
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

bool PrintReport(Report& report, bool showDialog)
{
    PrintDialog dialog;
    if (showDialog && !dialog.Execute())
        return false;
    return PrintReportOn(report, dialog.Target());
}

bool PrintReportOn(Report& report, const PrinterTarget& target)
{
    // The copies are laid out by the engine: not every driver repeats a job.
    const int copies = std::max(1, target.copies);
    return PrintPagesOn(report.Title(), report.Page(), target, [&](PageSink& sink) {
        // One job: the copies go to the sink, which ends once.
        struct OneJob : PageSink {
            explicit OneJob(PageSink& job) : job(job) {}
            void AddPage(const PageModel& page) override { job.AddPage(page); }
            PageSink& job;
        };
        OneJob job(sink);
        for (int copy = 0; copy < copies; ++copy)
            report.Render(job);
    });
}

bool PrintPages(const QString& documentName, const std::vector<PageModel>& pages)
{
    PrintDialog dialog;
    if (pages.empty() || !dialog.Execute())
        return false;
    const int copies = std::max(1, dialog.Copies());
    return PrintPagesOn(documentName, pages.front().setup, dialog.Target(), [&](PageSink& sink) {
        for (int copy = 0; copy < copies; ++copy)
            for (const PageModel& page : pages)
                sink.AddPage(page);
    });
}

bool PrintPagesOn(const QString& documentName, const PageSetup& setup, const PrinterTarget& target,
                  const std::function<void(PageSink& sink)>& render)
{
    if (!PrinterInstalled()) {
        const std::optional<QString> path = AskPdfFile(documentName);
        if (!path)
            return false;
        OutputFile file(*path);
        {
            PdfSink sink(file.Device(), documentName);
            sink.Begin(setup);
            render(sink);
            sink.End();
        }
        file.Commit();
        return true;
    }
    std::unique_ptr<QPrinter> printer = MakePrinter();
    // A factory's printer (a PDF file in tests) keeps its own destination.
    if (!target.printer.isEmpty() && printer->outputFormat() == QPrinter::NativeFormat)
        printer->setPrinterName(target.printer);
    printer->setDocName(documentName);
    PrinterSink sink(*printer);
    sink.Begin(setup);
    render(sink);
    sink.End();
    return true;
}

bool PrintDialog::Execute()
{
    if (!PrinterInstalled()) {
        target_ = {};
        return true;
    }
    const std::optional<ui::PrinterChoice> choice = ui::ChoosePrinter();
    if (!choice)
        return false;
    target_ = {choice->printer, choice->copies};
    return true;
}

} // namespace ne::report
