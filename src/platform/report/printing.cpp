#include "platform/report/printing.h"

#include "platform/report/page_sink.h"
#include "platform/report/report.h"
#include "platform/ui/dialogs.h"

#include <algorithm>

namespace ne::report {

namespace {

PrinterFactory& Factory()
{
    static PrinterFactory factory;
    return factory;
}

} // namespace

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
    PrintReportOn(report, dialog.Target());
    return true;
}

void PrintReportOn(Report& report, const PrinterTarget& target)
{
    std::unique_ptr<QPrinter> printer = MakePrinter();
    // A factory's printer (a PDF file in tests) keeps its own destination.
    if (!target.printer.isEmpty() && printer->outputFormat() == QPrinter::NativeFormat)
        printer->setPrinterName(target.printer);
    printer->setDocName(report.Title());
    // The copies are laid out by the engine: not every driver repeats a job.
    const int copies = std::max(1, target.copies);
    // One job: the copies go to the printer's sink, which ends once.
    struct OneJob : PageSink {
        explicit OneJob(PageSink& job) : job(job) {}
        void AddPage(const PageModel& page) override { job.AddPage(page); }
        PageSink& job;
    };
    PrinterSink sink(*printer);
    OneJob job(sink);
    sink.Begin(report.Page());
    for (int copy = 0; copy < copies; ++copy)
        report.Render(job);
    sink.End();
}

bool PrintDialog::Execute()
{
    const std::optional<ui::PrinterChoice> choice = ui::ChoosePrinter();
    if (!choice)
        return false;
    target_ = {choice->printer, choice->copies};
    return true;
}

} // namespace ne::report
