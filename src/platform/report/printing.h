#pragma once
// Sending a report to a printer. The printer dialog goes through the dialog
// service; the printer itself comes from a factory that the host (or a test,
// printing to a PDF file) may replace. Where no printer is installed, every
// print offers to save the same pages as a PDF instead.
#include "platform/report/page_model.h"

#include <QPrinter>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ne::report {

class PageSink;
class Report;

using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
// Empty: the system's default printer.
void SetPrinterFactory(PrinterFactory factory);
std::unique_ptr<QPrinter> MakePrinter();

// Whether there is a printer to print on: a printer factory, or the
// station's printers as the dialog service knows them.
bool PrinterInstalled();

// The file dialog of a print without a printer: where to save the PDF of
// the document, offered under the document's name (without the characters
// a file name cannot hold) with ".pdf"; nullopt when the clerk cancels.
std::optional<QString> AskPdfFile(const QString& documentName);

// Shows the printer dialog when asked and prints unless it was cancelled;
// true when the report went to the printer (or to the PDF offered instead).
bool PrintReport(Report& report, bool showDialog = true);

// Pages laid out already (a text print's job), after the printer dialog:
// that many copies on the printer chosen, or the PDF offered where none is
// installed; false when the clerk cancels either.
bool PrintPages(const QString& documentName, const std::vector<PageModel>& pages);

// The printer and copies a print form's printer dialog chose.
struct PrinterTarget {
    QString printer;  // empty: the default printer
    int copies = 1;
};
// Prints on that printer, that many copies; false when no printer is
// installed and the clerk cancels the PDF's file dialog.
bool PrintReportOn(Report& report, const PrinterTarget& target);

// Sends the pages `render` gives to the target printer. Where no printer is
// installed, the file dialog offers to save the same pages as a PDF named
// after the document; false when the clerk cancels it.
bool PrintPagesOn(const QString& documentName, const PageSetup& setup, const PrinterTarget& target,
                  const std::function<void(PageSink& sink)>& render);

// A print form's printer dialog: Execute asks, Printer/Copies hold the
// answer for the print that follows.
class PrintDialog {
public:
    // false when cancelled. Without a printer nothing is asked: the print
    // that follows offers the PDF.
    bool Execute();
    const PrinterTarget& Target() const { return target_; }
    QString Printer() const { return target_.printer; }
    int Copies() const { return target_.copies; }
    void SetCopies(int copies) { target_.copies = copies; }

private:
    PrinterTarget target_;
};

} // namespace ne::report
