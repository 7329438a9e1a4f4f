#pragma once
// How the item form takes its material besides the material's own code: by
// the code the supplier gives it ("Código Fabricante"), through the material
// search (the supplier's codes, the returned products, blocked materials in
// red), with the value-added-tax parameters a company abroad enters it
// under; and the check that the item goes to the warehouse the physical
// reception put the material into.
#include <QString>

namespace ne::data {
class DataSet;
}
namespace ne::ui {
class Edit;
class Label;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Item_Novo;

// The item's warehouse against the warehouse the physical reception of the
// invoice (company, number, series, supplier) put the item's material into;
// false after the message naming both. Without a material or a reception of
// it the item passes.
bool ValidaNotaAlmoxarifado(const data::DataSet& item, const data::DataSet& nota);

class EntradaMaterialItem {
public:
    explicit EntradaMaterialItem(TF_Nota_Entrada_Detalhe_Item_Novo& form);

    ui::Label* lblFabricante;
    ui::Edit* Edit1;  // the supplier's code of the material

    // The item's supplier code shown as the form opens.
    void Mostra();
    // The material of the supplier's code, its unit and, for a new item, its
    // warehouse; the material's rules wait for the material field.
    void Edit1Exit();
    // Searches the material and takes it as if typed.
    void b_fornecedorClick();
    // A company abroad (country 5860): the material's value-added-tax
    // parameters into the item, locked; without them the item stays as it is
    // after the message.
    void AplicaParametrosIva();

private:
    TF_Nota_Entrada_Detalhe_Item_Novo& form_;
};

} // namespace ne::entry_invoice
