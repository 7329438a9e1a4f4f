// The newer print parameter form: the guarded Preview and Print handlers.
#include "report_test_support.h"

#include "forms/print_form5.h"
#include "platform/ui/testing.h"

#include <gtest/gtest.h>

namespace ne::report::test {
namespace {

// A parameter form as derived forms write it: handlers given in the constructor.
class TF_Relatorio_Teste : public forms::TF_Print_Form5 {
public:
    explicit TF_Relatorio_Teste(QWidget* owner) : TF_Print_Form5(owner, QStringLiteral("F_Relatorio_Teste"))
    {
        B_Visualiza->OnClick = [this] {
            ++previews;
            if (clickAgainWhileRunning)
                B_Visualiza->Click();  // a second click while the first one runs
            if (fail)
                throw EReportError(QStringLiteral("falhou"));
        };
        B_Imprime->OnClick = [this] { ++prints; };
    }
    int previews = 0;
    int prints = 0;
    bool clickAgainWhileRunning = false;
    bool fail = false;
};

TEST(PrintForm5, ASecondClickWhileAHandlerRunsIsIgnoredAndAFailureReleasesTheGuard)
{
    auto* form = ui::Form::Create<TF_Relatorio_Teste>(nullptr);
    EXPECT_EQ(form->Caption(), QStringLiteral("Relatorio"));
    EXPECT_FALSE(form->B_Exportar->Visible());
    EXPECT_FALSE(form->B_Envia->Visible());
    EXPECT_EQ(form->B_Sair->Hint(), QStringLiteral("Fechar a janela"));

    form->clickAgainWhileRunning = true;
    form->B_Visualiza->Click();
    EXPECT_EQ(form->previews, 1);
    EXPECT_FALSE(form->BotaoClicado);

    form->clickAgainWhileRunning = false;
    form->fail = true;
    EXPECT_THROW(form->B_Visualiza->Click(), EReportError);
    EXPECT_FALSE(form->BotaoClicado);
    form->fail = false;
    form->B_Visualiza->Click();
    form->B_Imprime->Click();
    EXPECT_EQ(form->previews, 3);
    EXPECT_EQ(form->prints, 1);
    form->Free();
}

} // namespace
} // namespace ne::report::test
