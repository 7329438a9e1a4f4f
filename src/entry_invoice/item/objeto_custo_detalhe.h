#pragma once
// The distribution-row dialog "Detalhes da Distribuição Financeira": one row
// of the item's financial distribution, its amount, ledger account, asset and
// cost object, with the fuel quantity and odometer of a vehicle. Each code is
// checked on leaving its field; the row checks run when it is saved.
#include "forms/detail_grid.h"
#include "platform/ui/db_controls.h"

namespace ne::entry_invoice {

class DistribuicaoFinanceiraItem;

class TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo : public forms::TF_DetailGrid2 {
public:
    TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo(QWidget* owner, DistribuicaoFinanceiraItem& distribuicao);

    ui::Label* DBText3;   // distributed
    ui::Label* DBText4;   // to distribute
    ui::DBEdit* DBEdit3;  // VALOR
    ui::GroupBox* GroupBox1;
    ui::DBEdit* DBEdit2;  // CODIGO_EMPENHO
    ui::SpeedButton* b_empenho;
    ui::DBText* DBText2;
    ui::Label* Label6;
    ui::DBEdit* DBEdit4;  // CODIGO_BEM
    ui::SpeedButton* b_equipamento;
    ui::DBText* DBText5;
    ui::DBEdit* DBEdit1;  // CODIGO_OBJETO_CUSTO
    ui::SpeedButton* b_objeto_custo;
    ui::DBText* DBText1;
    ui::GroupBox* gpbFrotas;
    ui::DBEdit* edtQuantidadeComb;
    ui::DBEdit* edtKMAtual;

    void DBEdit2Exit();
    void DBEdit1Exit();
    void DBEdit4Exit();
    void b_empenhoClick();
    void b_objeto_custoClick();
    void b_equipamentoClick();
    void B_NovoClick() override;
    // The totals of the item, refreshed from the tab.
    void MostraTotais();

protected:
    void FormShow() override;

private:
    DistribuicaoFinanceiraItem& distribuicao_;
    data::DataSource* DS_Linha;
    bool Editando() const;
    void Recusa(const QString& mensagem, ui::DBEdit* foco);
};

} // namespace ne::entry_invoice
