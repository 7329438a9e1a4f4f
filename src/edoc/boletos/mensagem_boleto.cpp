/*
 * Asks the user, in a modal dialog, what to do when the selected notes have slips still pending,
 * and hands the answer back as a modal result code. The constructor builds the controls in code;
 * each button stores its code in RespostaTela, which PerguntaBoletosPendentes returns once the
 * dialog closes. Acting on the answer is left to the caller.
 */
#include "edoc/boletos/mensagem_boleto.h"

namespace ne::edoc::boletos {

TF_eDoc_MensagemBoleto::TF_eDoc_MensagemBoleto(QWidget* owner) : ui::Form(owner, QStringLiteral("F_eDoc_MensagemBoleto"))
{
    SetCaption(QStringLiteral("Alerta"));
    SetPosition(ui::FormPosition::ScreenCenter);
    SetBorderStyle(ui::FormBorderStyle::Dialog);
    SetBorderIcons(ui::biSystemMenu);
    SetClientSize(470, 170);

    pnlPrincipal = new ui::Panel(this, QStringLiteral("pnlPrincipal"));
    pnlPrincipal->SetAlign(ui::Align::Client);
    pnlRodape = new ui::Panel(pnlPrincipal, QStringLiteral("pnlRodape"));
    pnlRodape->SetHeight(41);
    pnlRodape->SetAlign(ui::Align::Bottom);
    pnlMensagem = new ui::Panel(pnlPrincipal, QStringLiteral("pnlMensagem"));
    pnlMensagem->SetAlign(ui::Align::Client);
    lblMensagem = new ui::Label(pnlMensagem, QStringLiteral("lblMensagem"),
                                QStringLiteral("As notas selecionadas possuem Boletos Pendentes. \n"
                                               "Deseja Imprimir Boletos Prontos, Gerar e Imprimir Boletos Pendentes?\n"
                                               "\n"
                                               " Sim = Imprime Boletos Prontos, Gera e Imprime Boletos Pendentes\n"
                                               " Não = Imprime Boletos Prontos e Gera Boletos Pendentes Posteriormente\n"
                                               " Cancela = Cancela Operação. Não Gera e Não Imprime."));
    lblMensagem->SetBounds(12, 10, 446, 108);
    // The text brings its own line breaks, so wrapping stays off to keep one answer per line.
    lblMensagem->setWordWrap(false);

    // `botao` is a reference to the form's own pointer, so the loop below fills btnSim, btnNao and
    // btnCancela through the table, even though the table is const.
    struct Botao {
        ui::Button*& botao;
        const char* nome;
        const char* legenda;
        int resposta;
        const char* dica;
        int esquerda;
    };
    // Buttons are 78 wide with a gap of 4: 214 + 78 + 4 = 296, then 378.
    const Botao botoes[] = {
        {btnSim, "btnSim", "Sim", ui::mrYes,
         "Imprimir Boletos já gerados anteriormente, executar automaticamente o processo do botão \"Gerar Boleto\" e "
         "Imprimir Boletos Pendentes (se o processo for bem sucedido)",
         214},
        {btnNao, "btnNao", "Não", ui::mrNo, "Imprimir Boletos Prontos", 296},
        {btnCancela, "btnCancela", "Cancela", ui::mrCancel,
         "Cancelar a Operação. Não Gerar e Não Imprimir boletos. Fechar tela", 378},
    };
    for (const Botao& b : botoes) {
        b.botao = new ui::Button(pnlRodape, QString::fromLatin1(b.nome), QString::fromUtf8(b.legenda));
        b.botao->SetBounds(b.esquerda, 8, 78, 25);
        b.botao->SetHint(QString::fromUtf8(b.dica));
        // Copied out so that the click handler holds the value itself; the table is gone once the
        // constructor returns.
        const int resposta = b.resposta;
        b.botao->OnClick = [this, resposta] { RespostaTela = resposta; };
        b.botao->SetModalResult(resposta);
    }
}

// The answer comes from RespostaTela, not from ShowModal, so closing the dialog without a button
// returns whatever that field already held.
int PerguntaBoletosPendentes(QWidget* owner)
{
    TF_eDoc_MensagemBoleto pergunta(owner);
    pergunta.ShowModal();
    return pergunta.RespostaTela;
}

} // namespace ne::edoc::boletos
