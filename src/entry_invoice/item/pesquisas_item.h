#pragma once
// The material and warehouse searches of the item form: the lists the user
// picks from, each value bound. Both answer the chosen code, null when the
// search was cancelled.
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace ne::ui {
class DBGrid;
struct GridCellStyle;
}

namespace ne::entry_invoice {

// A list that binds numbers of the row, searched by the words the user types
// (the statement compares a column with :WordSearch); the chosen row's
// column `resultado`.
using ValoresPesquisa = std::vector<std::pair<QString, QVariant>>;
QVariant PesquisaComValores(const QString& sql, const ValoresPesquisa& valores, int resultado);

// The materials with their products and whether they are blocked (drawn in
// red by CorGridPesquisa).
QVariant PesquisaMaterial();
void CorGridPesquisa(const ui::DBGrid& grid, int linha, bool selecionada, ui::GridCellStyle& estilo);
// The company's warehouses that hold an active stock row of the material.
QVariant PesquisaAlmoxarifado(const QVariant& empresa, const QVariant& material);

} // namespace ne::entry_invoice
