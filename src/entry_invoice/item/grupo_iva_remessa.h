#pragma once
// The value-added tax of a company abroad (country 5860) on the item's tax
// code, base, rate and value, with its "inciso" and "casilla"; the storage
// remittance (an exit invoice to the supplier of the item's material) that
// the item returns; and the first field of each tax tab taking the focus.
#include <QString>

namespace ne::ui {
class DBEdit;
class DBText;
class Label;
class SpeedButton;
}

namespace ne::entry_invoice {

class ImpostosDoItem;

class GrupoIvaRemessa {
public:
    explicit GrupoIvaRemessa(ImpostosDoItem& item);

    ui::DBEdit *DBEditRubro, *DBEditInciso, *DBEditCasilla, *DBEditBaseIVA, *DBEditAliquotaIVA, *DBEditImpostoIVA;
    ui::SpeedButton* B_Rubro;
    ui::DBText* DBText20;
    ui::Label* lblNotaRemessa;
    ui::DBEdit* edtNotaRemessa;
    ui::SpeedButton* btnNotaRemessa;

    // The tabs of the company's country and the remittance of the category.
    void Mostra();
    void DBEditRubroExit();
    void DBEditBaseIVAExit();
    void DBEditAliquotaIVAExit();
    void DBEditImpostoIVAExit();
    void edtNotaRemessaExit();
    void PageControl4Change();

private:
    ImpostosDoItem& item_;
    double baseAntes_ = 0, aliquotaAntes_ = 0, valorAntes_ = 0;
    QString rubroAntes_;
    void B_RubroClick();
    void btnNotaRemessaClick();
};

} // namespace ne::entry_invoice
