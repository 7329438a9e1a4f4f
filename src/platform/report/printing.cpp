#include "platform/report/printing.h"

#include "platform/report/page_sink.h"
#include "platform/report/report.h"
#include "platform/ui/dialogs.h"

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
    if (showDialog && !ui::PrinterSetup())
        return false;
    std::unique_ptr<QPrinter> printer = MakePrinter();
    printer->setDocName(report.Title());
    PrinterSink sink(*printer);
    report.Render(sink);
    return true;
}

} // namespace ne::report
