#pragma once
// "Rateio de Frete": links one carried invoice to the freight invoice by its
// supplier and number; several invoices of that number are chosen from a
// list, and a number that matches none is refused.
#include "forms/detail_grid.h"

#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

namespace ne::data {
class DataSource;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TF_Nota_Entrada_Frete_Novo : public forms::TF_DetailGrid2 {
public:
    TF_Nota_Entrada_Frete_Novo(TF_Nota_Entrada_Detalhe_Novo& nota, data::DataSource* linhas);

    ui::DBEdit* DBEdit1;
    ui::SpeedButton* b_fornecedor;
    ui::DBText* DBText1;
    ui::DBEdit* DBEdit2;
    ui::SpeedButton* b_Nota;

    void DBEdit1Exit();
    void b_fornecedorClick();
    void b_NotaClick();
    // The carried invoice's key from supplier and number; false (after the
    // message) when they name none.
    bool ObtemSequencialNota();
    void B_GravaClick() override;
    void B_NovoClick() override;

protected:
    void FormShow() override;

private:
    TF_Nota_Entrada_Detalhe_Novo& nota_;
};

} // namespace ne::entry_invoice
