#pragma once
// "Detalhes Distribuição Financeira": one line of the invoice's financial
// distribution, its amount, destination (commitment, or ledger account under
// the unified chart), cost object and ledger account, with what the invoice
// has distributed and what remains.
#include "forms/detail_grid.h"

#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

namespace ne::data {
class DataSource;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TF_Nota_Entrada_Detalhe_Custo_Novo : public forms::TF_DetailGrid2 {
public:
    TF_Nota_Entrada_Detalhe_Custo_Novo(TF_Nota_Entrada_Detalhe_Novo& nota, data::DataSource* linhas,
                                       data::DataSource* totais);

    ui::Panel* pnValor;
    ui::DBEdit* DBEdit4;
    ui::DBText* DBText5;
    ui::DBText* DBText4;
    ui::GroupBox* grpDestino;
    ui::Label* Label2;
    ui::DBEdit* DBEdit2;
    ui::SpeedButton* b_empenho;
    ui::DBEdit* DBEdit1;
    ui::SpeedButton* b_ObjetoCusto;
    ui::Panel* Panel1;
    ui::DBEdit* DBEdit3;
    ui::SpeedButton* b_ContaContabil;

    int plano_contas_unificado = 0;
    // False until a show put the focus on the value; the code checks wait
    // for it so that opening a line does not run them.
    bool vchecaFormShow = false;

    void DBEdit2Exit();
    void DBEdit1Exit();
    void DBEdit3Exit();
    void b_empenhoClick();
    void b_ObjetoCustoClick();
    void b_ContaContabilClick();

protected:
    void FormShow() override;

private:
    // The accounts of the invoice's company or of a company it is a branch of.
    QString EscopoEmpresa(const QString& c) const;
    TF_Nota_Entrada_Detalhe_Novo& nota_;
};

} // namespace ne::entry_invoice
