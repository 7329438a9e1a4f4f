#pragma once
// The distribution-row dialog of categories that use trip expenses: the row's
// amount goes to a CT-e trip in progress, to one of the trip's vehicles, to a
// fleet-cost ledger account and its cost object, with whether it is taken
// from the trip's advance and from the driver's commission. An account listed
// for automatic deduction ticks the commission box. An existing row is only
// shown.
#include "entry_invoice/item/conta_contabil_item.h"
#include "entry_invoice/item/linha_despesa_viagem.h"
#include "forms/detail_grid.h"
#include "platform/ui/db_controls.h"

namespace ne::entry_invoice {

class DistribuicaoFinanceiraItem;

class TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem : public forms::TF_DetailGrid2 {
public:
    TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem(QWidget* owner, DistribuicaoFinanceiraItem& distribuicao);

    ui::Label* DBText3;  // distributed
    ui::Label* DBText4;  // to distribute
    ui::DBEdit* DBEdit3; // VALOR
    ui::DBEdit* dbeIdViagem;
    ui::SpeedButton* btnViagem;
    ui::Label* lblViagem;
    ui::DBEdit* DBEdit4;  // CODIGO_BEM
    ui::SpeedButton* b_equipamento;
    ui::DBText* DBText5;
    ui::DBEdit* DBEdit2;  // CODIGO_EMPENHO
    ui::SpeedButton* b_empenho;
    ui::DBText* DBText2;
    ui::DBEdit* DBEdit1;  // CODIGO_OBJETO_CUSTO
    ui::SpeedButton* b_objeto_custo;
    ui::DBText* DBText1;
    ui::DBEdit* dbeQuantidade;
    ui::DBCheckBox* DBCheckBox1;  // deduct from the advance
    ui::DBCheckBox* DBCheckBox2;  // deduct from the driver's commission

    // Set by the item form before each use: an existing row is only shown.
    bool ModoConsulta = false;
    // The account the commission rule last ran for.
    QVariant v_codigo_conta_contabil_old;
    // Configuration "plano_contas_unificado", read at every show.
    int plano_contas_unificado = 0;
    // What the row's account allows of its cost object, on this dialog.
    ContaDoEmpenho verifica_conta_contabil(const QVariant& codigoEmpenho);

    void dbeIdViagemExit();
    void DBEdit4Exit();
    void DBEdit2Exit();
    void DBEdit1Exit();
    void btnViagemClick();
    void b_equipamentoClick();
    void b_empenhoClick();
    void b_objeto_custoClick();
    void MostraTotais();
    // Read-only or editable by ModoConsulta; the item form applies it before each use.
    void AplicaModo();
    void B_NovoClick() override;

protected:
    void FormShow() override;

private:
    DistribuicaoFinanceiraItem& distribuicao_;
    bool Editando() const;
    QVariant Empresa() const;
    CamposDespesaViagem campos_;
    void Aviso(const QString& texto);
    void ObjetoCustoDoVeiculo();
};

} // namespace ne::entry_invoice
