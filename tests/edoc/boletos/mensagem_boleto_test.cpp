#include "edoc/boletos/mensagem_boleto.h"

#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace ne::edoc::boletos {
namespace {

using namespace ne::ui::testing;

TEST(MensagemBoleto, EachButtonAnswersItsChoiceAndTheCloseBoxCancels)
{
    struct Caso {
        const char* como;
        std::function<void(QWidget*)> responde;
        int resposta;
    };
    ui::App();
    const std::vector<Caso> casos = {
        {"Sim", [](QWidget* f) { ClickButton(f, QStringLiteral("btnSim")); }, ui::mrYes},
        {"Não", [](QWidget* f) { ClickButton(f, QStringLiteral("btnNao")); }, ui::mrNo},
        {"Cancela", [](QWidget* f) { ClickButton(f, QStringLiteral("btnCancela")); }, ui::mrCancel},
        {"close box", [](QWidget* f) { f->close(); }, ui::mrCancel},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.como);
        WhileModal([&] {
            auto* pergunta = dynamic_cast<TF_eDoc_MensagemBoleto*>(QApplication::activeModalWidget());
            ASSERT_NE(pergunta, nullptr);
            EXPECT_EQ(pergunta->windowTitle(), QStringLiteral("Alerta"));
            EXPECT_TRUE(pergunta->lblMensagem->text().startsWith(
                QStringLiteral("As notas selecionadas possuem Boletos Pendentes. \nDeseja Imprimir Boletos Prontos, "
                               "Gerar e Imprimir Boletos Pendentes?\n\n Sim = ")));
            EXPECT_EQ(pergunta->btnNao->Hint(), QStringLiteral("Imprimir Boletos Prontos"));
            Screenshot(pergunta, QStringLiteral("mensagem_boleto"));
            caso.responde(pergunta);
        });
        EXPECT_EQ(PerguntaBoletosPendentes(nullptr), caso.resposta);
    }
}

} // namespace
} // namespace ne::edoc::boletos
