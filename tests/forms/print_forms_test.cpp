// The report parameter forms of both generations: the guarded Preview and
// Print handlers, Enter as Tab, and the older form's buttons and menu.
#include "support/report_pdf.h"

#include "forms/print_form.h"
#include "forms/print_form5.h"
#include "support/ui_testing.h"
#include "platform/data/datasource.h"
#include "platform/data/memtable.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/translation.h"

#include <gtest/gtest.h>

namespace ne::forms::test {
namespace {

using report::EReportError;

// A parameter form as derived forms write it: a filter box, a memo, and the
// button handlers given in the constructor.
template <class Base>
class TF_Relatorio_Teste : public Base {
public:
    // Creation order matters to the Enter tests: focus is expected to go from E_Filtro to
    // M_Observacao and, in the older form, on to E_Final. A control created between them could
    // change where Enter lands.
    explicit TF_Relatorio_Teste(QWidget* owner) : Base(owner, QStringLiteral("F_Relatorio_Teste"))
    {
        E_Filtro = new ui::Edit(this, QStringLiteral("E_Filtro"));
        M_Observacao = new ui::Memo(this, QStringLiteral("M_Observacao"));
        E_Final = new ui::Edit(this, QStringLiteral("E_Final"));
        Filiais.AddFieldDef(QStringLiteral("CODIGO"), data::ftInteger);
        Filiais.AddFieldDef(QStringLiteral("NOME"), data::ftString, 40);
        Filiais.AddFieldDef(QStringLiteral("UF"), data::ftString, 2);
        Filiais.CreateDataSet();
        // A single record with only NOME filled is enough, because the grid test moves across
        // columns and not across rows.
        Filiais.Append();
        Filiais.FieldByName(u"NOME").SetValue(QStringLiteral("Matriz"));
        Filiais.Post();
        DS_Filiais.SetDataSet(&Filiais);
        DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"), &DS_Filiais);
        for (const char* campo : {"CODIGO", "NOME", "UF"})
            DBGrid1->AddColumn(QString::fromLatin1(campo));
        // Counts each time the filter loses the focus, so the Preview handler can tell whether the
        // exit check came before it.
        E_Filtro->OnExit = [this] { ++exitChecks; };
        // The counter goes up first, so a run that later throws is still counted. With
        // clickAgainWhileRunning set, the nested Click must be ignored: if it reached this
        // handler, the flag would still be true and the handler would call itself without end.
        this->B_Visualiza->OnClick = [this] {
            ++previews;
            // exitChecks is not reset between clicks, so this value proves the order only for the
            // first preview of a form.
            previewSawExitCheck = exitChecks > 0;
            if (clickAgainWhileRunning)
                this->B_Visualiza->Click();  // a second click while the first one runs
            if (fail)
                throw EReportError(QStringLiteral("falhou"));
        };
        this->B_Imprime->OnClick = [this] { ++prints; };
    }
    ui::Edit* E_Filtro;
    ui::Memo* M_Observacao;
    ui::Edit* E_Final;
    data::MemTable Filiais;
    data::DataSource DS_Filiais;
    ui::DBGrid* DBGrid1;
    int previews = 0;
    int prints = 0;
    int exitChecks = 0;
    bool previewSawExitCheck = false;
    bool clickAgainWhileRunning = false;
    bool fail = false;
};

// Empty fixture that exists to run each typed test once per generation, with the form's base class
// as TypeParam.
template <class Base>
class PrintForms : public ::testing::Test {};
using Generations = ::testing::Types<TF_Print_Form, TF_Print_Form5>;
// The four typed tests below run twice each, giving eight runs. A rule that differs between the
// forms has to be told apart inside the test by TypeParam.
TYPED_TEST_SUITE(PrintForms, Generations);

// The previews add up to 3: one for the first click, whose nested click is ignored, one for the
// click that throws and one for the click after it. The last can count only if the failure gave
// the guard back.
TYPED_TEST(PrintForms, ASecondClickWhileAHandlerRunsIsIgnoredAndAFailureReleasesTheGuard)
{
    auto* form = ui::Form::Create<TF_Relatorio_Teste<TypeParam>>(nullptr);
    ui::testing::Activate(form);
    // The filter must hold the focus before the click, since its exit check runs when the click
    // takes the focus away. Pending events are handled first so that the focus has settled.
    form->E_Filtro->setFocus();
    QApplication::processEvents();

    form->clickAgainWhileRunning = true;
    form->B_Visualiza->Click();
    EXPECT_EQ(form->previews, 1);
    EXPECT_TRUE(form->previewSawExitCheck);  // the filter's exit check ran before the report
    EXPECT_FALSE(form->BotaoClicado);

    form->clickAgainWhileRunning = false;
    form->fail = true;
    // The handler's exception has to reach the caller of Click, and BotaoClicado has to be false
    // again afterwards. Swallowing the error or leaving the flag set would each fail here.
    EXPECT_THROW(form->B_Visualiza->Click(), EReportError);
    EXPECT_FALSE(form->BotaoClicado);
    form->fail = false;
    form->B_Visualiza->Click();
    // Print must also work after the failed preview and the good one that followed it, so the
    // guard may not stay closed for the other button.
    form->B_Imprime->Click();
    EXPECT_EQ(form->previews, 3);
    EXPECT_EQ(form->prints, 1);
    // The form was created without an owner, so the test frees it itself.
    form->Free();
}

TYPED_TEST(PrintForms, EnterMovesToTheNextControlAndOnlyTheNewerFormLeavesItToMemos)
{
    auto* form = ui::Form::Create<TF_Relatorio_Teste<TypeParam>>(nullptr);
    ui::testing::Activate(form);
    form->E_Filtro->setFocus();
    QTest::keyClick(form->E_Filtro, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form->M_Observacao);

    QTest::keyClick(form->M_Observacao, Qt::Key_Return);
    // The one point where the generations differ. For TF_Print_Form this is false: Enter goes on
    // to E_Final and the memo gets no line break. For TF_Print_Form5 it is true: the memo keeps
    // the focus and its text gains a line break.
    const bool memoKeepsEnter = std::is_same_v<TypeParam, TF_Print_Form5>;
    // Both casts are needed because the two arms of the conditional are pointers to unrelated
    // control types, and the compiler wants one common type.
    EXPECT_EQ(QApplication::focusWidget(), memoKeepsEnter ? static_cast<QWidget*>(form->M_Observacao)
                                                          : static_cast<QWidget*>(form->E_Final));
    EXPECT_EQ(form->M_Observacao->Text().contains(u'\n'), memoKeepsEnter);
    form->Free();
}

TYPED_TEST(PrintForms, EnterInAGridMovesToItsNextColumnFromTheLastBackToTheFirst)
{
    auto* form = ui::Form::Create<TF_Relatorio_Teste<TypeParam>>(nullptr);
    ui::testing::Activate(form);
    // Starting from column 0, CODIGO, three presses must select NOME, then UF, then CODIGO again.
    // The third press is the one that tests the wrap.
    form->DBGrid1->SetSelectedColumn(form->DBGrid1->Columns(0));
    form->DBGrid1->setFocus();
    for (const char* esperada : {"NOME", "UF", "CODIGO"}) {
        // The key goes to whichever widget has the focus, as from a real keyboard, so a press that
        // wrongly left the grid would also spoil the next step.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form->DBGrid1) << "the grid keeps the focus";
        // Stops the test before the null pointer would be used in the next check.
        ASSERT_NE(form->DBGrid1->SelectedColumn(), nullptr);
        EXPECT_EQ(form->DBGrid1->SelectedColumn()->FieldName(), QString::fromLatin1(esperada));
    }
    form->Free();
}

// The printer dialog of both generations keeps the printer and copies it was
// given for the print that follows; a cancelled dialog keeps the last ones.
TYPED_TEST(PrintForms, PrintDialogKeepsThePrinterAndTheCopiesChosen)
{
    auto* form = ui::Form::Create<TF_Relatorio_Teste<TypeParam>>(nullptr);
    // The callback turns each problem the script reports into a test failure.
    ui::DialogScript dialogs([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
    // The answers are used in this order: the first accepts the printer with 2 copies, the second
    // cancels and carries no values of its own.
    dialogs.ExpectPrinterSetup(true, QStringLiteral("Expedicao"), 2).ExpectPrinterSetup(false);
    EXPECT_TRUE(form->PrintDialog1.Execute());
    form->B_ConfiguraClick();  // cancelled
    // Checked only after the cancelled dialog, so both values must have survived it.
    EXPECT_EQ(form->PrintDialog1.Printer(), QStringLiteral("Expedicao"));
    EXPECT_EQ(form->PrintDialog1.Copies(), 2);
    form->Free();
}

TEST(PrintForm, ToolBarAndMenuOfTheOlderFormAndButtonsEnabledByThePrintPermission)
{
    auto* form = ui::Form::Create<TF_Relatorio_Teste<TF_Print_Form>>(nullptr);
    EXPECT_EQ(form->Caption(), QStringLiteral("Relatorio"));
    const struct {
        ui::Button* button;
        const char* caption;
        const char* hint;
    } buttons[] = {
        {form->B_Visualiza, "&Visualiza", "Exibe o relatório no vídeo"},
        {form->B_Imprime, "&Imprime", "Imprime o relatório"},
        {form->B_Sair, "&Sair", "Fecha a tela"},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->Caption(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.button->Hint(), QString::fromUtf8(b.hint));
    }
    const std::vector<QWidget*> items = form->ToolBar1->Items();
    // Has to stop the test on a wrong size, because index 2 is read right after. The four items
    // are the three buttons and the divider.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[2], form->ToolButton1);  // the divider before Exit

    const struct {
        ui::MenuItem* item;
        const char* caption;
        const char* shortcut;
    } entries[] = {
        {form->Visualiza1, "&Visualiza", "Ctrl+L"},
        {form->Imprime1, "&Imprime", "Ctrl+P"},
        {form->Sair1, "&Sair", "Esc"},
    };
    for (const auto& e : entries) {
        EXPECT_EQ(e.item->Caption(), QString::fromUtf8(e.caption));
        // Comparing key sequences instead of text keeps the check independent of how a shortcut is
        // written out.
        EXPECT_EQ(e.item->ShortCut(), QKeySequence(QString::fromLatin1(e.shortcut)));
    }
    EXPECT_TRUE(form->N1->IsSeparator());

    // The permission decides at every show, whatever the buttons were before.
    form->B_Visualiza->SetEnabled(false);
    // Both buttons are off before Show, so finding them enabled afterwards proves that showing the
    // form set them.
    form->B_Imprime->SetEnabled(false);
    form->Show();
    EXPECT_TRUE(form->B_Visualiza->Enabled());
    EXPECT_TRUE(form->B_Imprime->Enabled());
    // Each caption fits its button with the style's margins around it.
    for (const auto& b : buttons)
        EXPECT_GE(b.button->width(), b.button->sizeHint().width()) << b.caption;
    form->Free();
}

TEST(PrintForm5, ExportAndSendAreHiddenAndTheTextsFollowTheLanguage)
{
    auto* form = ui::Form::Create<TF_Relatorio_Teste<TF_Print_Form5>>(nullptr);
    EXPECT_EQ(form->Caption(), QStringLiteral("Relatorio"));
    EXPECT_FALSE(form->B_Exportar->Visible());
    EXPECT_FALSE(form->B_Envia->Visible());
    EXPECT_EQ(form->B_Visualiza->Hint(), QStringLiteral("Exibir o relatório em vídeo"));
    EXPECT_EQ(form->B_Imprime->Hint(), QStringLiteral("Imprimir o relatório"));
    EXPECT_EQ(form->B_Sair->Hint(), QStringLiteral("Fechar a janela"));

    // The same open form is switched through the languages, so its texts must change in place.
    // They are copied into lists while each language is active, since the next switch replaces
    // them.
    ui::LangDispatcher::Main().SetActiveLanguage(ui::Language::English);
    const QStringList english{form->Caption(), form->B_Visualiza->Caption(), form->B_Imprime->Caption(),
                              form->B_Envia->Caption(), form->B_Sair->Caption()};
    ui::LangDispatcher::Main().SetActiveLanguage(ui::Language::Spanish);
    const QStringList spanish{form->Caption(), form->B_Visualiza->Caption(), form->B_Sair->Caption()};
    // The dispatcher is shared by the whole test program. Portuguese is put back before the
    // comparisons, so the tests that follow don't start in Spanish.
    ui::LangDispatcher::Main().SetActiveLanguage(ui::Language::Portuguese);
    EXPECT_EQ(english, (QStringList{"Report", "&View", "&Print", "&Send", "E&xit"}));
    EXPECT_EQ(spanish, (QStringList{"Reporte", "&Ver", "&Salir"}));
    // Shows that the switch also works on the way back, not just away from the starting language.
    EXPECT_EQ(form->B_Visualiza->Caption(), QStringLiteral("&Visualiza"));
    form->Free();
}

} // namespace
} // namespace ne::forms::test
