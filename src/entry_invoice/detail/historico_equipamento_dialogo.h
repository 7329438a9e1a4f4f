#pragma once
// "Detalhes Histórico do Equipamento": one asset of the invoice's items with
// the user's remarks; only an asset that a cost row of the items names.
#include "forms/detail_grid.h"

#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

namespace ne::data {
class DataSource;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo : public forms::TF_DetailGrid2 {
public:
    TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo(TF_Nota_Entrada_Detalhe_Novo& nota, data::DataSource* linhas);

    ui::DBEdit* DBEdit4;
    ui::SpeedButton* b_equipamento;
    ui::DBText* DBText5;
    ui::DBMemo* DBMemo1;

    void b_equipamentoClick();
    void DBEdit4Exit();

protected:
    void FormShow() override;

private:
    TF_Nota_Entrada_Detalhe_Novo& nota_;
};

} // namespace ne::entry_invoice
