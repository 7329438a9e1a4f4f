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

// Which materials the material search offers.
struct FiltroPesquisaMaterial {
    // The invoice's supplier, when the company keeps its suppliers' own codes
    // of its materials (0: every material, without those codes). A material
    // no supplier has a code for is offered too.
    double fornecedor = 0;
    // Only materials of products some return bulletin brought back.
    bool devolvidos = false;
};
// The materials with their products and whether they are blocked, blocked
// ones in red.
QVariant PesquisaMaterial(const FiltroPesquisaMaterial& filtro);
// A blocked material's row of the material search in red; the user's cell white.
void CorGridPesquisa(const ui::DBGrid& grade, int linha, bool selecionada, ui::GridCellStyle& estilo);
// The company's warehouses that hold an active stock row of the material.
QVariant PesquisaAlmoxarifado(const QVariant& empresa, const QVariant& material);

} // namespace ne::entry_invoice
