#pragma once
// The freight tab of a freight invoice ("Rateio de Frete"): the goods
// invoices it carried, over which its freight is apportioned, linked through
// the freight document dialog.
namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBGrid;
class SpeedButton;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;
class TF_Nota_Entrada_Frete_Novo;

class FreteNota {
public:
    explicit FreteNota(TF_Nota_Entrada_Detalhe_Novo& form);

    data::Query* Q_Frete_Nota;
    data::DataSource* DS_Frete_Nota;
    ui::DBGrid* view_FreteNota;
    ui::SpeedButton* B_Adiciona_Nota;
    ui::SpeedButton* B_Exclui_Nota;
    TF_Nota_Entrada_Frete_Novo* F_Nota_Entrada_Frete_Novo;

    void B_Adiciona_NotaClick();
    void B_Exclui_NotaClick();
    void Reabre();

private:
    // A carried invoice that entered on another day than the freight invoice
    // is linked only when the user confirms.
    void ConfirmaDataEntrada();
    TF_Nota_Entrada_Detalhe_Novo& form_;
};

} // namespace ne::entry_invoice
