#pragma once
// The items of one incoming invoice as the detail form and the item form
// edit them: Q_Item_Entrada over VORNA_MAT.ITEM_ENTRADA with the names the
// item form shows (material, unit, warehouse, CFOP, tax codes, credit base
// and type) and the header values each item's cost reads, in cached updates
// written by its update object.
#include <QObject>

namespace ne::data {
class DataSource;
class Query;
class UpdateSql;
}

namespace ne::entry_invoice {

class ItensNotaEntrada : public QObject {
public:
    explicit ItensNotaEntrada(QObject* owner = nullptr);

    data::Query* Q_Item_Entrada;
    data::UpdateSql* UPD_Item_Entrada;
    data::DataSource* DS_Item_Entrada;

    // Opens the invoice's items.
    void Abre(double sequencialNotaEntrada);
};

} // namespace ne::entry_invoice
