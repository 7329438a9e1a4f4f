#pragma once
// "Detalhes Ordem Compra": links one purchase order to the invoice by its
// document number. Where the installation has the server create the items
// (GERAR_ITEM_ENTRADA), saving the link creates the invoice's items from the
// order in the same unit of work, and the invoice's products, services, IPI,
// discount and accessory expenses are recomputed from all its linked orders.
#include "forms/detail_grid.h"

#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

namespace ne::data {
class DataSource;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;
class OrdensCompraNota;

class TF_Nota_Entrada_Detalhe_Ordem_Novo : public forms::TF_DetailGrid2 {
public:
    TF_Nota_Entrada_Detalhe_Ordem_Novo(TF_Nota_Entrada_Detalhe_Novo& nota, OrdensCompraNota& ordens,
                                       data::DataSource* linhas);

    ui::DBEdit* DBEdit1;
    ui::SpeedButton* b_pesquisa;
    ui::Label* Edit1;  // issue date
    ui::Label* Edit2;  // purchase process
    ui::Label* Edit4;  // value

    void b_pesquisaClick();
    void DBEdit1Exit();
    void B_GravaClick() override;
    void B_NovoClick() override;
    // Saves the link and has the server create the invoice's items from the
    // order, as one unit: a link the checks refuse generates nothing.
    void GeraItemEntrada();
    // The invoice's amounts from its linked orders.
    void atualizaDados();

protected:
    void FormShow() override;

private:
    void LimpaRotulos();
    TF_Nota_Entrada_Detalhe_Novo& nota_;
    OrdensCompraNota& ordens_;
};

} // namespace ne::entry_invoice
