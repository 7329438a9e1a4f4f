#pragma once
// The additions of the item's import declaration: each with its number, the
// manufacturer (an active supplier, kept by its entity) and its discount,
// listed on the item's "Adição" tab and edited one at a time in the dialog
// "Adição", each saved in its own transaction.
#include "forms/detail_grid.h"
#include "platform/ui/db_controls.h"

namespace ne::data {
class DataSource;
class Query;
class UpdateSql;
}
namespace ne::ui {
class DBGrid;
class MenuItem;
class PopupMenu;
}

namespace ne::entry_invoice {

class ImpostosDoItem;

class TF_NotaEntradaDetalheItemAdicao_Novo : public forms::TF_DetailGrid5 {
public:
    explicit TF_NotaEntradaDetalheItemAdicao_Novo(QWidget* owner);

    data::DataSource* DS_Adicao;
    ui::DBEdit *DBEdit1, *DBEdtCodFabricante, *DBEdit3;
    ui::SpeedButton* B_CodFabricante;
    ui::DBText* DBTxtEsportador;

    // The manufacturer typed: its company name and entity, or neither.
    void DBEdtCodFabricanteExit();
};

class AdicoesImportacao {
public:
    explicit AdicoesImportacao(ImpostosDoItem& item);

    ui::TabSheet* tsAdicao;
    data::Query* Q_Adicao;
    data::UpdateSql* Upd_Adiciao;
    ui::DBGrid* cxGrid2;
    ui::SpeedButton *SpeedButton12, *SpeedButton13, *SpeedButton14;
    ui::PopupMenu* PopupMenuAdicao;
    ui::MenuItem *Adiciona4, *Modifica4, *Exclui4;
    TF_NotaEntradaDetalheItemAdicao_Novo* F_NotaEntradaDetalheItemAdicao_Novo;

    // Shown for an import; the item's additions listed.
    void Mostra(bool importacao);
    void SpeedButton12Click();
    void SpeedButton13Click();
    void SpeedButton14Click();

private:
    ImpostosDoItem& item_;
    void Abre();
};

} // namespace ne::entry_invoice
