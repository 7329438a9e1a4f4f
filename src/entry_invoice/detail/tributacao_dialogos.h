#pragma once
// The two dialogs of the taxes tab. "Nota Entrada Tributação Detalhe " adds
// a manual ICMS or IPI line for the exempt or other amounts of an operation;
// "Detalhes Imposto" edits another tax or a withholding with its base, rate,
// amount (computed, or typed once released) and, for taxes reported in the
// withholding statement, its retention code. Both edit the current row of
// the taxes tab's datasets.
#include "forms/detail_grid.h"

#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

namespace ne::data {
class DataSource;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TF_Nota_Entrada_Detalhe_Tributacao_Novo : public forms::TF_DetailGrid2 {
public:
    TF_Nota_Entrada_Detalhe_Tributacao_Novo(TF_Nota_Entrada_Detalhe_Novo& nota, data::DataSource* linhas);

    ui::Panel* PnlTributacao;
    ui::DBEdit* DBEdit1;
    ui::DBRadioGroup* rtipoimposto;
    ui::DBRadioGroup* cx;
    ui::DBEdit* DBEdit2;
    ui::DBEdit* DBEdit3;
    ui::DBEdit* DBEdit4;
    ui::DBEdit* DBEdit5;

    // A line is typed only on an invoice that is not a freight invoice, and
    // only while new or entered by hand.
    void HabilitaDesabilita();
    void B_NovoClick() override;
    // Focus leaving the panel saves the line and closes, as Grava does.
    void PnlTributacaoExit();

protected:
    void FormShow() override;

private:
    void cxExit();
    TF_Nota_Entrada_Detalhe_Novo& nota_;
    bool saindoDoPainel_ = false;
};

class TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo : public forms::TF_DetailGrid2 {
public:
    TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo(TF_Nota_Entrada_Detalhe_Novo& nota, data::DataSource* linhas);

    ui::DBEdit* DBEdit4;
    ui::SpeedButton* b_imposto;
    ui::DBText* DBText3;
    ui::Panel* PanelCodigoRetencao;
    ui::DBEdit* DBEdit5;
    ui::SpeedButton* b_CodigoRetencao;
    ui::DBText* DBText1;
    ui::DBEdit* DBEdit1;
    ui::DBEdit* DBEdit2;
    ui::DBEdit* DBEdit3;
    ui::DBCheckBox* chkLiberadoImposto;

    void DBEdit4Exit();
    void DBEdit5Exit();
    void b_impostoClick();
    void b_CodigoRetencaoClick();
    // Leaving the base or the rate recomputes the amount unless it was
    // released and neither changed.
    void ValorExit(double& anterior, ui::DBEdit* campo);
    void chkLiberadoImpostoClick();

protected:
    void FormShow() override;

private:
    // The tax types an entry of this invoice may carry (its freight flag
    // decides which of the main taxes stay out).
    QString TiposExcluidos() const;
    TF_Nota_Entrada_Detalhe_Novo& nota_;
    double baseCalculo_Old = 0;
    double aliquota_Old = 0;
};

} // namespace ne::entry_invoice
