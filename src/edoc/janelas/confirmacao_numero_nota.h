#pragma once
// The confirmation of the number on the paper form loaded in the printer,
// asked before notes are printed on pre-printed forms: a form out of step
// would carry another note's number.
#include "forms/single_forms.h"
#include "platform/ui/controls.h"

namespace ne::edoc::janelas {

class TF_eDocValidaNumeroNota : public forms::TFilter5 {
public:
    explicit TF_eDocValidaNumeroNota(QWidget* owner = nullptr);
    // The number of the first note to print.
    double v_numero_nota = 0;
    ui::GroupBox* GroupBox1;
    ui::Edit* Edit1;

    // OK only when the typed number is the expected one ("0124" is 124).
    void SpeedButton2Click() override;
};

} // namespace ne::edoc::janelas
