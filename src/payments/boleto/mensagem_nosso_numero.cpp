#include "payments/boleto/mensagem_nosso_numero.h"

namespace ne::payments::boleto {
namespace {

const QString kTitulo = QStringLiteral("Limite da Faixa de Nosso Número atingido ...");

} // namespace

TF_MensagemNossoNumero::TF_MensagemNossoNumero(QWidget* owner)
    : forms::TF_Single_Form5(owner, QStringLiteral("F_MensagemNossoNumero"))
{
    SetCaption(kTitulo);
    SetPosition(ui::FormPosition::ScreenCenter);
    SetClientSize(470, 250);
    B_Sair->SetCaption(QStringLiteral("&Ok"));
    lblMensagem = new ui::Label(this, QStringLiteral("lblMensagem"));
    lblMensagem->SetBounds(16, 56, 440, 120);
    lblMensagem->SetFontBold(true);
    lblMensagem->setWordWrap(true);
    Label1 = new ui::Label(this, QStringLiteral("Label1"),
                           QStringLiteral("Este aviso pode ser desligado até que a faixa seja renovada:\n"
                                          "no cadastro de Conta Corrente, desmarque a opção\n"
                                          "\"Exibir aviso de término da faixa\"."));
    Label1->SetBounds(16, 186, 440, 54);
}

void exibirMensagemNossoNumero(ui::PromptService& prompts, const QString& texto, const QVariant& conta)
{
    if (!prompts.Watched()) {
        ui::Prompt aviso;
        aviso.text = texto;
        aviso.caption = kTitulo;
        aviso.icon = ui::mtWarning;
        aviso.unattended = ui::mrOk;
        prompts.Ask(aviso);
        return;
    }
    prompts.ShowModal(
        kTitulo,
        [&] {
            TF_MensagemNossoNumero mensagem;
            mensagem.lblMensagem->SetCaption(texto);
            mensagem.SeqNumeroConta = conta;
            return mensagem.ShowModal();
        },
        ui::mrOk);
}

} // namespace ne::payments::boleto
