#pragma once
// The workbench's print of the current invoice: the print options (the rural
// property whose address a producer's invoice shows), then the customer
// layout the configuration names (VORNA.CONFIG_VORNA.IMPRIME_NOTA_ENTRADA, a
// print export of the module) on the workbench's own engine. Where no printer
// is installed, the closed job offers to save its pages as a PDF named after
// the invoice.
#include "forms/single_forms.h"

#include "platform/report/text_print.h"
#include "platform/ui/controls.h"
#include "platform/ui/num_edit.h"

namespace ne::entry_invoice {

class TF_Nota_Entrada_Novo;

// "Impressão": the rural property of the print (empty: none).
class TF_Nota_Entrada_Impressao : public forms::TFilter {
public:
    explicit TF_Nota_Entrada_Impressao(QWidget* owner = nullptr);

    ui::Label* Label1;
    ui::TNumEdit* Edit_Propriedade;

    // The property chosen with OK; 0 when none was typed or on Cancela.
    double PropriedadeSelecionada() const { return propriedade_; }

    void B_OKClick() override;
    void B_CancelaClick() override;

protected:
    void FormShow() override;

private:
    double propriedade_ = 0;
};

// b_imprime_nota: asks the print options and prints the workbench's current
// invoice through the configured layout with `motor`.
void ImprimeNotaDaBancada(TF_Nota_Entrada_Novo& bancada, report::TextPrintEngine& motor);

} // namespace ne::entry_invoice
