#pragma once
// The export operations the print parameter forms offer, with the questions
// and messages users see around them: a query to a spreadsheet, a query to a
// CSV file with chosen columns, a report to PDF, and the "Salvar" step of the
// export dialog. The spreadsheet is written by the xlsx writer; no
// spreadsheet program needs to be installed, one is only started to show the
// file when the user asks for it.
#include "platform/report/row_source.h"

#include <QString>

#include <functional>

namespace ne::report {

class Report;

// Rows from the first, the first `numeroTotalColunas` fields (0: all). Asks
// before replacing an existing file (No: nothing happens); ends with
// "Relatório exportado com sucesso". Failures reach the caller.
void ExportarExcel(RowSource& registros, const QString& caminho, int numeroTotalColunas);
// Every field, sheet "Relatório"; offers to open the spreadsheet. A failure
// is shown as a message (with its cause), not raised.
void ExportarExcel2(RowSource& registros, const QString& caminho);
// As ExportarExcel2 with the fields whose display label is listed in
// `pFields` between commas (",Código,Nome,").
void ExportarExcelFiltroFields(RowSource& registros, const QString& pFields, const QString& caminho);
// Columns chosen by the JSON array text ({"campo", "descricao"}), rows from
// the current one; failures raise EReportError "Erro ao Gerar Arquivo!\r" + cause.
void ExportarCsvFiltroFields(RowSource& registros, const QString& caminho, const QString& pJsonArrayStr);
// Asks before replacing an existing file; ends with "Relatório exportado com sucesso".
void ExportarPdf(Report& relatorio, const QString& caminho);

// The export dialog's "Salvar" for the chosen format ("Excel" or "PDF"): an
// empty path gives its message and returns false; PDF goes to the path with
// ".pdf" (not twice), Excel through ExportarExcel2. Another format raises
// EReportError.
bool SalvarExportacao(const QString& formato, const QString& caminho, RowSource* registros, Report* relatorio);

// Opens a written spreadsheet in the desktop's program for it; false when
// none could be started. Replaceable (the host, tests).
using SpreadsheetOpener = std::function<bool(const QString& path)>;
void SetSpreadsheetOpener(SpreadsheetOpener opener);

} // namespace ne::report
