// The cancellation dialog driven by keys: the justification's length checks
// keep the dialog open with their message, the lines typed become one, and
// "Sair" hands a left dialog.
#include "edoc/janelas/cancelamento_nfe_janela.h"

#include "support/ui_testing.h"

#include <QTest>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

using namespace ne::ui::testing;

TEST(CancelamentoNFeJanela, TheJustificationNeedsFifteenToTwoHundredFiftyFiveCharactersOnOneLine)
{
    ui::App();
    struct Caso {
        const char* nome;
        QString digitado;
        QString recusa;  // empty: accepted
        QString entregue;
    };
    const QString curta = QStringLiteral("A justificativa deve conter mais de 15 caracteres!");
    const QString longa = QStringLiteral("A justificativa deve conter no máximo 255 caracteres!");
    const QList<Caso> casos{
        {"fifteen", QStringLiteral("Venda desistida"), {}, QStringLiteral("Venda desistida")},
        {"fourteen", QStringLiteral("Venda desistid"), curta, {}},
        {"fourteen and blanks", QStringLiteral("   Venda desistid   "), curta, {}},
        {"two lines joined", QStringLiteral("Cliente desistiu\nda compra"), {}, QStringLiteral("Cliente desistiu da compra")},
        {"255", QString(255, u'x'), {}, QString(255, u'x')},
        {"256", QString(256, u'x'), longa, {}},
    };
    for (const Caso& caso : casos) {
        ScriptedDialogs dialogs;
        if (!caso.recusa.isEmpty())
            dialogs.Expect(caso.recusa, ui::mrOk);
        TF_eDocNFeCancelamento dialogo;
        WhileModal([&] {
            QWidget* memo = dialogo.findChild<QWidget*>(QStringLiteral("MemoJustificativaCancelamento"));
            ASSERT_NE(memo, nullptr);
            memo->setFocus();
            // Lines as the clerk types them: Enter between them.
            const QStringList linhas = caso.digitado.split(u'\n');
            for (int i = 0; i < linhas.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(memo, Qt::Key_Return);
                QTest::keyClicks(memo, linhas[i]);
            }
            ClickButton(&dialogo, QStringLiteral("SpeedButton2"));
            if (!caso.recusa.isEmpty()) {
                EXPECT_EQ(dialogo.ModalResult(), ui::mrNone) << caso.nome;
                EXPECT_EQ(dialogo.MemoJustificativaCancelamento->Text(), caso.digitado) << caso.nome;
                ClickButton(&dialogo, QStringLiteral("SpeedButton1"));
            }
        });
        const int resultado = dialogo.ShowModal();
        EXPECT_EQ(resultado, caso.recusa.isEmpty() ? ui::mrOk : ui::mrCancel) << caso.nome;
        EXPECT_EQ(dialogo.Resposta().confirmado, caso.recusa.isEmpty()) << caso.nome;
        EXPECT_EQ(dialogo.Resposta().justificativa, caso.entregue) << caso.nome;
        if (caso.recusa.isEmpty())
            EXPECT_EQ(dialogo.Resposta().motivo, "D") << caso.nome;
    }
}

TEST(CancelamentoNFeJanela, SairHandsALeftDialog)
{
    ui::App();
    TF_eDocNFeCancelamento dialogo;
    WhileModal([&] {
        TypeInto(&dialogo, QStringLiteral("MemoJustificativaCancelamento"), QStringLiteral("Cliente desistiu da compra"));
        Screenshot(&dialogo, QStringLiteral("edoc/cancelamento_nfe"));
        ClickButton(&dialogo, QStringLiteral("SpeedButton1"));
    });
    EXPECT_EQ(dialogo.ShowModal(), ui::mrCancel);
    EXPECT_FALSE(dialogo.Resposta().confirmado);
}

} // namespace
} // namespace ne::edoc::janelas
