#pragma once
// TF_GerarParcelasContasPagar ("Gerar Parcelas Contas Pagar"): how many
// instalments of the payable on screen, how their due dates are spread and
// whether they are forecasts; OK generates them.
#include "forms/single_forms.h"

#include "platform/ui/controls.h"

#include <functional>

namespace ne::payables {

class TF_GerarParcelasContasPagar : public forms::TF_Single_Form {
public:
    explicit TF_GerarParcelasContasPagar(QWidget* owner);

    // The payable the instalments copy; its original due date is the base.
    double sequencialTituloPagar = 0;
    // The last instalment created; 0 when none was.
    double v_new_sequencial = 0;

    ui::Edit* Edit1;                 // count
    ui::Label* Label7;               // the instalment's amount
    ui::RadioGroup* AdrockRadioGroup1;
    ui::DateEdit* cxDateEdit1;       // base date
    ui::Edit* edtDiaFixo;
    ui::Edit* Edit2;                 // days between instalments
    ui::RadioGroup* cxRadioGroup1;   // keep the origin or forecast
    ui::Panel* Panel2;
    ui::Edit* EditEmpresaLocal;
    ui::DateEdit* cxDateEdit2;       // forecast emission
    ui::Button* B_OK;

    // The payable's cost split must add up before it is copied to the
    // instalments; refuses (with its message) when it does not.
    std::function<void()> VerificaRateio;
    void Prepara(double sequencial, const QString& valor, const QDate& vencimento);
    void B_OKClick();

protected:
    void FormShow() override;

private:
    void MostraModo();
};

} // namespace ne::payables
