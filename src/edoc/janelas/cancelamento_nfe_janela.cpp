#include "edoc/janelas/cancelamento_nfe_janela.h"

#include "forms/edit_protocol.h"
#include "platform/ui/prompts.h"

namespace ne::edoc::janelas {

TF_eDocNFeCancelamento::TF_eDocNFeCancelamento(QWidget* owner) : TFilter5(owner, QStringLiteral("F_eDocNFeCancelamento"))
{
    SetCaption(QStringLiteral("Cancelamento"));
    resize(520, 260);
    SpeedButton1->SetCaption(QStringLiteral("&Sair"));
    (new ui::Label(this, QStringLiteral("LabelJustificativa"), QStringLiteral("Justificativa do Cancelamento")))
        ->SetBounds(10, 76, 300, 18);
    MemoJustificativaCancelamento = new ui::Memo(this, QStringLiteral("MemoJustificativaCancelamento"));
    MemoJustificativaCancelamento->SetBounds(10, 96, 500, 150);
}

void TF_eDocNFeCancelamento::SpeedButton2Click()
{
    const QString texto = MemoJustificativaCancelamento->Text();
    if (const QString recusa = nfe::RecusaJustificativa(texto); !recusa.isEmpty()) {
        ui::MessageDlg(recusa, ui::mtWarning, ui::mbOK);
        MemoJustificativaCancelamento->SetFocus();
        return;
    }
    resposta_ = {};
    resposta_.confirmado = true;
    resposta_.justificativa = nfe::JustificativaEmUmaLinha(texto);
    // Neither a return to stock nor a new invoicing: the sale was given up.
    resposta_.motivo = QStringLiteral("D");
    TFilter5::SpeedButton2Click();
}

void TF_eDocNFeCancelamento::FormKeyPress(QChar& key)
{
    forms::TeclaEnter(*this, key, {ui::ControlKind::Grid, ui::ControlKind::Memo});
}

void TF_eDocNFeCancelamento::SpeedButton1Click()
{
    resposta_ = {};
    TFilter5::SpeedButton1Click();
}

} // namespace ne::edoc::janelas
