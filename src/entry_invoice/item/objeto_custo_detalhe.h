#pragma once
// The distribution-row dialog "Detalhes da Distribuição Financeira": one row
// of the item's financial distribution, its amount, ledger account, asset and
// cost object, with the fuel quantity and odometer of a vehicle and the
// industrial-maintenance or fleet service order a category's direct
// application demands. Each code is checked on leaving its field; the row
// checks run when it is saved.
#include "entry_invoice/item/conta_contabil_item.h"
#include "forms/detail_grid.h"
#include "platform/ui/db_controls.h"

namespace ne::entry_invoice {

class DistribuicaoFinanceiraItem;

// Under the unified chart the row's ledger account decides its cost object:
// an account with its only cost object fills it in and locks it, one with a
// cost centre opens it, one without clears and locks it. Applied to the row
// and to the cost-object edit and search of the dialog that shows it.
ContaDoEmpenho AplicaContaAoObjetoCusto(data::DataSet& linha, const QVariant& codigoEmpenho, const QVariant& empresa,
                                        ui::DBEdit& objeto, ui::Control& pesquisa);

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
    ui::Label* Label1;
    ui::DBEdit* DBEdit1;  // CODIGO_OBJETO_CUSTO
    ui::SpeedButton* b_objeto_custo;
    ui::DBText* DBText1;
    ui::GroupBox* gpbFrotas;
    ui::DBEdit* edtQuantidadeComb;
    ui::DBEdit* edtKMAtual;
    // industrial maintenance: quantity executed, order and its description
    ui::GroupBox* grpManutencaoIndustrial;
    ui::DBEdit* DBEditQTOS;
    ui::DBEdit* DBEditNROS;
    ui::SpeedButton* b_pesquisaOrdemServicoFrotas;
    ui::DBText* DBTextDescOS;
    // fleet: quantity, order of the row's vehicle and its opening date
    ui::GroupBox* gpOrdemServicoFrotas;
    ui::DBEdit* DBEdit5;
    ui::DBEdit* DBEdit6;
    ui::SpeedButton* b_OrdemServicoFrotas;
    ui::DBText* DBText6;

    void DBEdit2Exit();
    void DBEdit1Exit();
    void DBEdit4Exit();
    void b_empenhoClick();
    void b_objeto_custoClick();
    void b_equipamentoClick();
    void b_pesquisaOrdemServicoFrotasClick();
    void DBEditNROSExit();
    void b_OrdemServicoFrotasClick();
    void DBEdit6Exit();
    void B_NovoClick() override;
    // The totals of the item, refreshed from the tab.
    void MostraTotais();
    // Configuration "plano_contas_unificado", read at every show: 1 when a
    // commitment is a ledger account.
    int plano_contas_unificado = 0;
    // What the row's account allows: its only cost object filled in and
    // locked, the cost object opened, or cleared and locked without a cost centre.
    ContaDoEmpenho verifica_conta_contabil(const QVariant& codigoEmpenho);
    ContextoConta Contexto() const;

protected:
    void FormShow() override;

private:
    DistribuicaoFinanceiraItem& distribuicao_;
    data::DataSource* DS_Linha;
    bool Editando() const;
    void Recusa(const QString& mensagem, ui::DBEdit* foco);
};

} // namespace ne::entry_invoice
