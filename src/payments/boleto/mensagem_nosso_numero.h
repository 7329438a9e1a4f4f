#pragma once
// "Limite da Faixa de Nosso Número atingido ...": the notice that an
// account's range of slip numbers is used up or close to its end, with how
// the warning is switched off until the bank renews the range.
#include "forms/single_forms.h"
#include "platform/ui/prompts.h"

#include <QVariant>

namespace ne::payments::boleto {

class TF_MensagemNossoNumero : public forms::TF_Single_Form5 {
public:
    explicit TF_MensagemNossoNumero(QWidget* owner = nullptr);

    ui::Label* lblMensagem;
    ui::Label* Label1;
    QVariant SeqNumeroConta;  // the account whose range it is
};

// The notice over the road: the form while a clerk watches, a warning line of
// the road's log otherwise.
void exibirMensagemNossoNumero(ui::PromptService& prompts, const QString& texto, const QVariant& conta);

} // namespace ne::payments::boleto
