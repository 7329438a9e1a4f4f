#pragma once
// The "Leitor" button's dialog: the serial port settings of the bar-code
// reader for this showing of the payment-method form only (nothing is
// stored; the workstation's row stays as it is).
#include "payables/payment_methods/leitor_codigo_barras.h"

#include "forms/single_forms.h"
#include "platform/ui/controls.h"

namespace ne::payments {

class TF_Configura_Leitor : public forms::TFilter {
public:
    TF_Configura_Leitor(QWidget* owner, const ConfiguracaoLeitor& atual);

    ui::ComboBox* cbPorta;
    ui::ComboBox* cbVelocidade;
    ui::ComboBox* cbBitsDados;
    ui::ComboBox* cbBitsParada;
    ui::ComboBox* cbParidade;
    ui::ComboBox* cbControleFluxo;

    // The settings as chosen in the dialog.
    ConfiguracaoLeitor Configuracao() const;

private:
    ConfiguracaoLeitor atual_;
};

} // namespace ne::payments
