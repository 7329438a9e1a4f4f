#pragma once
// Helpers of the report tests: a Qt application for fonts and painting, the
// output folder, and reading PDFs back with poppler's command-line tools.
#include "platform/report/page_sink.h"
#include "platform/report/report.h"

#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace ne::report::test {

// Folder under the build's test output where files of a test go.
QString OutputPath(const QString& fileName);

// Renders the report into PDF at `path` (through a QSaveFile like the exports).
int RenderPdf(Report& report, const QString& path);
std::vector<PageModel> RenderPages(Report& report);

// pdfinfo's page count; pdftotext of one page (1-based) in layout mode, with
// every run of blanks made one: how far apart the reader puts the texts of a
// line depends on the widths of the font installed, their order does not.
int PdfPageCount(const QString& path);
QString PdfPageText(const QString& path, int page);
// "Page size" line of pdfinfo, in points: {width, height}.
QSizeF PdfPageSizePoints(const QString& path);
// First page as PNG next to the PDF (for looking at the layout).
void SaveFirstPagePng(const QString& pdfPath);

// Printers made from now on print into the PDF file `path` (until the
// factory is reset).
void PrintIntoPdfFile(const QString& path);

// A source of `rows` records with the fields CODIGO (int), NOME (text) and
// VALOR (double), values derived from the row number (1-based).
MemoryRowSource NumberedRows(int rows);

} // namespace ne::report::test
