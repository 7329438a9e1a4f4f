#pragma once
// The tab "Lote Validade" of the item form: the batches of a batch-managed
// material, each a product of the material with its quantity, validity date
// and factory batch number. Each batch row is written as soon as it is
// posted or deleted; the item's save and close compare the batch total with
// the item's quantity.
#include "platform/util/decimal.h"

#include <QObject>
#include <QVariant>

#include <functional>

namespace ne::data {
class DataSource;
class Query;
class UpdateSql;
}
namespace ne::ui {
class Button;
class DBGrid;
class GridColumn;
class Label;
class MenuItem;
class PopupMenu;
class TabSheet;
}
namespace ne::forms {
class TF_DetailGrid2;
}

namespace ne::entry_invoice {

class LotesValidadeItem : public QObject {
public:
    // `gravaItem` saves the item row and puts it back into edit.
    LotesValidadeItem(ui::TabSheet* aba, forms::TF_DetailGrid2& form, std::function<void()> gravaItem);

    data::Query* Q_LoteValidade;
    data::UpdateSql* Upd_LoteValidade;
    data::DataSource* DS_LoteValidade;
    data::Query* Q_TotalLote;
    ui::DBGrid* DBGrid2;
    ui::Label* DBText2;  // "Total do Lote"
    ui::Button* b_AdicionaLote;
    ui::Button* b_ModificaLote;
    ui::Button* b_ExcluiLote;
    ui::PopupMenu* PopupMenu3;
    ui::MenuItem* Adiciona2;
    ui::MenuItem* Exclui2;
    // From "Adiciona" until "Modifica" (or the next show) rows are stored as
    // they come, without their field checks or the item's comparison.
    bool ClickAdiciona = false;

    // The item's batches; a stored item without any gets them from the server.
    void Abre(bool geraSeVazio);
    void Fecha();
    // The batch total in the item's unit.
    Decimal Total();

    void b_AdicionaLoteClick();
    // A batch of the product (its code), stored at once with quantity 0.
    void AdicionaProduto(const QVariant& codigoProduto);
    void b_ModificaLoteClick();
    void b_ExcluiLoteClick();
    // Leaving a column of the grid stores the row once it is complete; a
    // row left without its product is dropped.
    void DBGrid2ColExit(const ui::GridColumn& coluna);
    // The close's check: false after the message when the total differs.
    bool ConfereComItem();
    // After the close's answer: the row being typed is posted and the
    // batches left at zero go.
    void FinalizaAoFechar(double sequencialItemEntrada);

private:
    forms::TF_DetailGrid2& form_;
    std::function<void()> gravaItem_;
    bool permiteInserir_ = false;
    bool saindoDaColuna_ = false;

    data::Query& Item() const;
    void BeforePostLote();
    void AfterPostLote();
    void GravaLote();
    void MostraTotal();
};

} // namespace ne::entry_invoice
