#pragma once
// The cancellation dialog of the NF-e tabs: the clerk types why the notes
// are cancelled; OK hands the answer to the road, "Sair" hands a left
// dialog. The justification goes to SEFAZ on one line, 15 to 255
// characters; a refusal keeps the dialog open with the typed text.
#include "edoc/nfe/cancelamento_nfe.h"
#include "forms/single_forms.h"
#include "platform/ui/controls.h"

namespace ne::edoc::janelas {

class TF_eDocNFeCancelamento : public forms::TFilter5 {
public:
    explicit TF_eDocNFeCancelamento(QWidget* owner = nullptr);
    ui::Memo* MemoJustificativaCancelamento;

    // What the dialog answered; `confirmado` false until OK passed.
    const nfe::RespostaCancelamentoNFe& Resposta() const { return resposta_; }

    void SpeedButton2Click() override;
    void SpeedButton1Click() override;

protected:
    // Enter breaks the justification's line instead of moving on.
    void FormKeyPress(QChar& key) override;

private:
    nfe::RespostaCancelamentoNFe resposta_;
};

} // namespace ne::edoc::janelas
