/*
 * Asks for a note number and lets OK through only when it equals `v_numero_nota`, which the caller
 * sets before showing the dialog. Each refusal shows a message and returns before the base class's
 * OK runs, leaving the typed text in place.
 */
#include "edoc/janelas/confirmacao_numero_nota.h"

#include "platform/ui/dialogs.h"

namespace ne::edoc::janelas {

TF_eDocValidaNumeroNota::TF_eDocValidaNumeroNota(QWidget* owner)
    : TFilter5(owner, QStringLiteral("F_eDocValidaNumeroNota"))
{
    SetCaption(QStringLiteral("Formulário de Confirmação"));
    resize(300, 150);
    GroupBox1 = new ui::GroupBox(this, QStringLiteral("GroupBox1"), QStringLiteral("Informe o Número da Nota"));
    GroupBox1->SetBounds(10, 72, 280, 64);
    (new ui::Label(GroupBox1, QStringLiteral("Label1"), QStringLiteral("Número")))->SetBounds(12, 28, 60, 18);
    Edit1 = new ui::Edit(GroupBox1, QStringLiteral("Edit1"));
    Edit1->SetBounds(80, 24, 180, 24);
}

void TF_eDocValidaNumeroNota::SpeedButton2Click()
{
    const QString texto = Edit1->Text().trimmed();
    if (texto.isEmpty()) {
        ui::MessageDlg(QStringLiteral("É necessário informar o número da Nota!"), ui::mtError, ui::mbOK);
        Edit1->SetFocus();
        return;
    }
    bool ok = false;
    const double numero = texto.toDouble(&ok);
    if (!ok) {
        ui::MessageDlg(QStringLiteral("'%1' não é um número válido.").arg(texto), ui::mtError, ui::mbOK);
        Edit1->SetFocus();
        return;
    }
    // Compared as numbers, not as text, so leading zeros don't matter; whole numbers of this size
    // are exact in a double.
    if (numero != v_numero_nota) {
        ui::MessageDlg(QStringLiteral("O Número de Documento informado (") + Edit1->Text() +
                           QStringLiteral(") não corresponde com a Sequencia correta de Numeração das Notas (") +
                           QString::number(v_numero_nota, 'f', 0) + QStringLiteral("). Por favor, verifique!"),
                       ui::mtError, ui::mbOK);
        return;
    }
    TFilter5::SpeedButton2Click();
}

} // namespace ne::edoc::janelas
