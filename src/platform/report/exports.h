#pragma once
// Exports of rows and reports to files: spreadsheet (xlsx), CSV and PDF.
// Every export writes its file whole or not at all; a path that cannot be
// written gives an EReportError naming it.
#include "platform/report/row_source.h"

#include <QString>

#include <vector>

namespace ne::report {

class Report;

struct ExportColumn {
    QString field;  // name of the field in the row source
    QString title;  // column title in the file
};

// The first `count` fields (0: every field), titled with their display labels.
std::vector<ExportColumn> FirstFields(const RowSource& rows, int count = 0);
// The fields whose display label occurs in `labels` as "," + label + ",": a
// list of labels between commas, with a comma at both ends; field order.
std::vector<ExportColumn> FieldsByLabel(const RowSource& rows, const QString& labels);
// A JSON array text of objects {"campo": field name, "descricao": title}, in
// array order; entries naming a field the rows lack add no column. Text that
// is not such an array throws EReportError.
std::vector<ExportColumn> ColumnsFromJson(const RowSource& rows, const QString& jsonArray);

struct XlsxOptions {
    QString sheetName = QStringLiteral("Relatório");
    // Widen columns to their title and texts: a column narrower than a
    // title gets the title's length + 3, narrower than a value's text that
    // length + `textMargin`.
    bool fitColumns = true;
    int textMargin = 2;
};

// One header row of titles, then every record from the first, typed by value:
// numbers as numbers, dates and date-times as dates, booleans as booleans, and
// texts as texts, also those made of digits ("00123" keeps its zeros).
void ExportXlsx(RowSource& rows, const std::vector<ExportColumn>& columns, const QString& path,
                const XlsxOptions& options = {});

// A header line of titles, then one line per record from the current one to
// the end, each value (display text) followed by ";", UTF-8 with a byte-order
// mark, lines ending in CR LF. A value holding ";", a quote or a line break is
// quoted as CSV quotes it ("a;b" -> "\"a;b\"", quotes doubled).
void ExportCsv(RowSource& rows, const std::vector<ExportColumn>& columns, const QString& path);

// `path` with ".pdf" appended unless it already ends in it (any case).
QString PdfPath(const QString& path);
// Renders the report into PdfPath(path); returns that path.
QString ExportPdf(Report& report, const QString& path);

enum class ExportFormat { Xlsx, Csv, Pdf };
// "Excel" or "xlsx", "CSV", "PDF" (any case); anything else throws
// EReportError "Formato de exportação desconhecido: ...".
ExportFormat ParseExportFormat(const QString& name);

} // namespace ne::report
