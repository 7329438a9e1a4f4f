#pragma once
// Sending a report to a printer. The printer dialog goes through the dialog
// service; the printer itself comes from a factory that the host (or a test,
// printing to a PDF file) may replace.
#include <QPrinter>

#include <functional>
#include <memory>

namespace ne::report {

class Report;

using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
// Empty: the system's default printer.
void SetPrinterFactory(PrinterFactory factory);
std::unique_ptr<QPrinter> MakePrinter();

// Shows the printer dialog when asked and prints unless it was cancelled;
// true when the report went to the printer.
bool PrintReport(Report& report, bool showDialog = true);

} // namespace ne::report
