#pragma once
// Sending a report to a printer. The printer dialog goes through the dialog
// service; the printer itself comes from a factory that the host (or a test,
// printing to a PDF file) may replace.
#include <QPrinter>
#include <QString>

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

// The printer and copies a print form's printer dialog chose.
struct PrinterTarget {
    QString printer;  // empty: the default printer
    int copies = 1;
};
// Prints on that printer, that many copies.
void PrintReportOn(Report& report, const PrinterTarget& target);

// A print form's printer dialog: Execute asks, Printer/Copies hold the
// answer for the print that follows.
class PrintDialog {
public:
    // false when cancelled or when there is no printer.
    bool Execute();
    const PrinterTarget& Target() const { return target_; }
    QString Printer() const { return target_.printer; }
    int Copies() const { return target_.copies; }
    void SetCopies(int copies) { target_.copies = copies; }

private:
    PrinterTarget target_;
};

} // namespace ne::report
