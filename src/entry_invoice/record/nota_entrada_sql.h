#pragma once
// The SQL of the invoice record Q_Nota_Entrada: the list of the workbench
// (every column of VORNA_MAT.NOTA_ENTRADA with the descriptions the windows
// show and the checks read) and the statements that write it.
//
// The list's text carries the markers the workbench edits: "/*FILTRO*/"
// (the search condition, always with bound values), and the optional blocks
// CHAVE and DATA (AtivaBlocosSQL).
#include <QString>

namespace ne::entry_invoice {

extern const QString kSelectNotaEntrada;
// The same columns for one invoice by its key (:SEQUENCIAL_NOTA_ENTRADA).
extern const QString kSelectNotaEntradaPorChave;
extern const QString kInsertNotaEntrada;
extern const QString kUpdateNotaEntrada;
extern const QString kDeleteNotaEntrada;

inline const QString kMarcadorFiltro = QStringLiteral("/*FILTRO*/");

} // namespace ne::entry_invoice
