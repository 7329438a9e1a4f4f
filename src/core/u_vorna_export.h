#pragma once
// Export of a grid's rows to a spreadsheet: the save dialog with its
// overwrite question, the format chosen by the file's extension, every row of
// the grid's dataset (not only the selected ones), numbers and dates as the
// spreadsheet's own number and date cells.
#include "platform/report/exports.h"

#include <QString>

#include <vector>

namespace ne::data {
class DataSet;
}
namespace ne::ui {
class BandedDBGrid;
class DBGrid;
}

namespace ne::core {

// The save dialog of the export ("Exportar dados do grid"). Empty when
// cancelled, or when the file exists and the user does not want it replaced.
QString SelecionaArquivoExportacao();

// Asks for the file, writes the columns of every record of `dados` to it and
// says "Exportação do grid concluída.". A cancelled dialog ends it silently.
// ".xlsx" and ".xls" (any case) give an Excel 2007 workbook (there is no
// writer of the older binary format; every spreadsheet program reads it
// under either name); any other extension raises "Extensão de arquivo não
// suportada!" before anything is written. The dataset comes back to the
// record it was on.
void ExportaGridExcel(ne::data::DataSet& dados, const std::vector<ne::report::ExportColumn>& colunas);
// The grid's visible columns, in the grid's order and under its captions, of
// every record of its dataset.
void ExportaGridExcel(ne::ui::DBGrid& grid);
void ExportaGridExcel(ne::ui::BandedDBGrid& grid);

} // namespace ne::core
