#pragma once
// TF_eDoc_Impressao_Comprovantes: which delivery documents of the ticked
// notes, printed or previewed; it produces nothing itself.
#include "forms/print_form5.h"

namespace ne::ui {
class CheckBox;
}

namespace ne::edoc::cte_impressao {

// "Impressão Comprovantes": which delivery documents, printed or previewed.
class TF_eDoc_Impressao_Comprovantes : public forms::TF_Print_Form5 {
public:
    explicit TF_eDoc_Impressao_Comprovantes(QWidget* owner = nullptr);

    ui::CheckBox* cbxComprovanteEntrega;
    ui::CheckBox* cbxRelacaoCanhotos;
    ui::CheckBox* cbxControleCanhoto;
    ui::CheckBox* cbxRomaneioExpedicao;
    // The user chose the preview.
    bool vVisualiza = false;

    void FormShow() override;

private:
    void Escolhe(bool visualiza);
};

} // namespace ne::edoc::cte_impressao
