#pragma once
// "Detalhes da Distribuição Financeira" of the XML import: a cost line of a
// category that records trip expenses, completed as an expense of a CT-e
// trip in progress: amount, trip, one of its vehicles, the fleet-cost
// commitment and its cost object, the quantity, and whether the expense is
// taken from the trip's advance or from the driver's commission. It edits the
// import form's current line in place; saving copies the amount and the cost
// object into the line's grid fields and leaves the line for the form to post.
#include "entry_invoice/item/linha_despesa_viagem.h"
#include "forms/detail_grid.h"
#include "platform/ui/db_controls.h"

namespace ne::data {
class MemTable;
}

namespace ne::xml_import {

class TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo;

class TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3 : public forms::TF_DetailGrid2 {
public:
    TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3(QWidget* owner, TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& importacao);

    ui::DBText* DBText3;  // VALOR_DISTRIBUIDO
    ui::DBText* DBText4;  // A_DISTRIBUIR
    ui::DBEdit* DBEdit3;  // VALOR_DESPESA
    ui::DBEdit* dbeIdViagem;
    ui::SpeedButton* btnViagem;
    ui::Label* lblViagem;
    ui::DBEdit* DBEdit4;  // CODIGO_BEM
    ui::SpeedButton* b_equipamento;
    ui::DBText* DBText5;
    ui::DBEdit* DBEdit2;  // CODIGO_EMPENHO
    ui::SpeedButton* b_empenho;
    ui::DBText* DBText2;
    ui::Label* lblObjetoCusto;
    ui::DBEdit* DBEdit1;  // CODIGO_OBJETO_CUSTO
    ui::SpeedButton* b_objeto_custo;
    ui::DBText* DBText1;
    ui::DBEdit* dbeQuantidade;
    ui::DBCheckBox* DBCheckBox1;  // deduct from the advance
    ui::DBCheckBox* DBCheckBox2;  // deduct from the driver's commission

    // The commitment the commission rule last ran for.
    double v_codigo_conta_contabil_old = 0;

    void dbeIdViagemExit();
    void btnViagemClick();
    void DBEdit4Exit();
    void b_equipamentoClick();
    void DBEdit2Exit();
    void b_empenhoClick();
    void DBEdit1Exit();
    void b_objeto_custoClick();
    void B_GravaClick() override;
    void B_SairClick() override;
    void B_NovoClick() override;

protected:
    void FormShow() override;

private:
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& importacao_;
    data::MemTable& linha_;
    bool Editando() const;
    // The import's company: the commitments, the deduction rule and the parameters are its own.
    double Empresa() const;
    void Aviso(const QString& texto);
    entry_invoice::CamposDespesaViagem campos_;
    void HabilitaObjetoCusto(bool habilitado);
    void PreencheObjetoCustoEquipamento();
    bool ContaDeducaoAutomatica(double conta);
};

} // namespace ne::xml_import
