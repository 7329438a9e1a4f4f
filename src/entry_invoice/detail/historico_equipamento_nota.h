#pragma once
// The equipment history of the invoice (tab "Histórico do Bem"): the assets
// its items were charged to, each with the user's remarks.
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
class TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo;

class HistoricoEquipamentoNota {
public:
    explicit HistoricoEquipamentoNota(TF_Nota_Entrada_Detalhe_Novo& form);

    data::Query* Q_HistoricoEquip;
    data::DataSource* DS_HistoricoEquip;
    ui::DBGrid* view_HistoricoEquip;
    ui::SpeedButton* b_AdicionaHistorico;
    ui::SpeedButton* b_ModificaHist;
    ui::SpeedButton* b_ExcluiHistorico;
    TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo* F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo;

    void Reabre();

private:
    TF_Nota_Entrada_Detalhe_Novo& form_;
};

} // namespace ne::entry_invoice
