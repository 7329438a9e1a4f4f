// The single forms, the consult form and the OK/Cancel dialog bases driven as
// a user does: Exit by button, menu and Esc, Enter as Tab, their texts.
#include "forms_fixture.h"

#include "forms/single_forms.h"
#include "forms/sql_markers.h"

#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/translation.h"

#include <QApplication>

namespace ne::forms::demo {
namespace {

using ui::testing::ClickButton;
using ui::testing::PressKey;
using ui::testing::TypeInto;
using ui::testing::WhileModal;

// A window derived from a single form, as the module writes them: two edits,
// a memo and a grid over the demo banks, and an Exit that a pending task can
// refuse.
template <class Base>
class TF_Janela : public Base {
public:
    // The query and the data source belong to the window and are freed with it. The query stays
    // closed here, and a test that needs records opens it.
    explicit TF_Janela(QWidget* owner) : Base(owner, QStringLiteral("F_Janela"))
    {
        this->resize(420, 260);
        Edit1 = new ui::Edit(this, QStringLiteral("Edit1"));
        Edit1->SetBounds(10, 50, 120, 24);
        Edit2 = new ui::Edit(this, QStringLiteral("Edit2"));
        Edit2->SetBounds(140, 50, 120, 24);
        Memo1 = new ui::Memo(this, QStringLiteral("Memo1"));
        Memo1->SetBounds(10, 80, 250, 50);
        Q_Bancos = new data::Query(this);
        Q_Bancos->SetDatabaseName(QStringLiteral("Data_Base"));
        Q_Bancos->SQL().SetText(QStringLiteral("SELECT CODIGO_BANCO, NOME FROM VORNA.DEMO_BANCO"));
        auto* source = new data::DataSource(this);
        source->SetDataSet(Q_Bancos);
        DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"), source);
        DBGrid1->SetBounds(10, 140, 400, 100);
        DBGrid1->AddColumn(QStringLiteral("CODIGO_BANCO"), QStringLiteral("Código"), 70);
        DBGrid1->AddColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 200);
    }
    // The request is counted before the refusal is looked at, so a refused exit counts too.
    // Without the call to the base, the window stays open.
    void B_SairClick() override
    {
        ++pedidosDeSaida;
        if (podeSair)
            Base::B_SairClick();
    }

    ui::Edit* Edit1;
    ui::Edit* Edit2;
    ui::Memo* Memo1;
    data::Query* Q_Bancos;
    ui::DBGrid* DBGrid1;
    int pedidosDeSaida = 0;
    bool podeSair = true;
};

// What tells the two generations apart.
struct Geracao {
    const char* nome;
    QString hintSair;
    QString legendaMenuSair;
    // True when Enter in a memo adds a line break and false when it moves on to another control.
    bool memoFicaComEnter;
};

// Declared without a body, so adding a form to the type list without its own specialization fails
// at link time.
template <class Base>
Geracao GeracaoDe();
template <>
Geracao GeracaoDe<TF_Single_Form>()
{
    // The hint and the menu caption of this generation are Spanish although its button still reads
    // &Sair, so they can't be derived from the button's text.
    return {"single_form", QStringLiteral("Cerra la pantalla"), QStringLiteral("&Salir"), false};
}
template <>
Geracao GeracaoDe<TF_Single_Form5>()
{
    return {"single_form5", QStringLiteral("Fechar a tela"), QStringLiteral("&Sair"), true};
}

// Holds one window and the texts expected of its generation. The base is a template parameter, so
// the tests have to reach these members through this->.
template <class Base>
class SingleFormTest : public FormsTest {
protected:
    SingleFormTest() : form(ui::MakeForm<TF_Janela<Base>>()), geracao(GeracaoDe<Base>()) {}
    ui::FormPtr<TF_Janela<Base>> form;
    Geracao geracao;
};

using SingleForms = ::testing::Types<TF_Single_Form, TF_Single_Form5>;
TYPED_TEST_SUITE(SingleFormTest, SingleForms);

TYPED_TEST(SingleFormTest, ToolBarWithExitAndTheTextsOfItsGeneration)
{
    auto& form = *this->form;
    EXPECT_EQ(form.Caption(), QStringLiteral("<Inserir um Título>"));
    EXPECT_EQ(form.B_Sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(form.B_Sair->toolTip(), this->geracao.hintSair);
    EXPECT_EQ(form.Sair1->Caption(), this->geracao.legendaMenuSair);
    EXPECT_EQ(form.Sair1->ShortCut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(form.Panel_ToolBar->height(), 37);
    // The toolbar is expected to be white whatever the system's window colour is.
    EXPECT_EQ(form.Panel_ToolBar->palette().color(QPalette::Window), QColor(Qt::white));
    // Unlike their single-border base, these windows may be resized.
    EXPECT_EQ(form.BorderStyle(), ui::FormBorderStyle::Sizeable);
    EXPECT_FALSE(form.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    // System menu and minimise only: no maximise button.
    EXPECT_TRUE(form.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Texts of these bases do not follow the session language.
    ui::LangDispatcher::Main().SetActiveLanguage(ui::Language::English);
    EXPECT_EQ(form.B_Sair->text(), QStringLiteral("&Sair"));
    ui::LangDispatcher::Main().SetActiveLanguage(ui::Language::Portuguese);
    // Opened so that the picture shows the grid with its records.
    this->form->Q_Bancos->Open();
    ui::testing::Screenshot(this->form.get(), QStringLiteral("forms_") + this->geracao.nome);
}

// The expected count follows the attempts: 1 after the button, 2 after the menu, 3 after the
// refused Esc and 4 after the accepted one. An Esc that closed the window directly would leave it
// too low.
TYPED_TEST(SingleFormTest, ExitByButtonMenuAndEscGoesThroughTheExitHandler)
{
    auto* form = this->form.get();
    // The action is handed over before ShowModal, which doesn't return until the window closes.
    // Set afterwards, it would come too late to close it.
    WhileModal([&] { ClickButton(form, "B_Sair"); });
    EXPECT_NE(form->ShowModal(), ui::mrNone);
    EXPECT_EQ(form->pedidosDeSaida, 1);

    WhileModal([&] { form->Sair1->Click(); });
    form->ShowModal();
    EXPECT_EQ(form->pedidosDeSaida, 2);

    // Esc from inside an edit: a refusing Exit handler keeps the form open.
    WhileModal([&] {
        form->podeSair = false;
        TypeInto(form, "Edit1", "x");
        PressKey(form, Qt::Key_Escape);
        // Gives a close that was wrongly started the chance to take effect before the window is
        // checked.
        QApplication::processEvents();
        EXPECT_TRUE(form->isVisible()) << "the guarded Exit also guards Esc";
        // The exit has to be allowed again, or ShowModal would not return.
        form->podeSair = true;
        PressKey(form, Qt::Key_Escape);
    });
    form->ShowModal();
    EXPECT_EQ(form->pedidosDeSaida, 4);
    EXPECT_FALSE(form->isVisible());
}

TYPED_TEST(SingleFormTest, EnterMovesOnExceptInTheGridAndTheNewerMemo)
{
    auto* form = this->form.get();
    form->Q_Bancos->Open();
    WhileModal([&] {
        TypeInto(form, "Edit1", "a");
        PressKey(form, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form->Edit2);

        TypeInto(form, "Memo1", "linha");
        PressKey(form, Qt::Key_Return);
        if (this->geracao.memoFicaComEnter) {
            EXPECT_EQ(QApplication::focusWidget(), form->Memo1);
            EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("linha\n"));
        } else {
            // The older form has to leave the memo without adding a line. Which control comes next
            // is deliberately not fixed here.
            EXPECT_NE(QApplication::focusWidget(), form->Memo1) << "Enter leaves the memo";
            EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("linha"));
        }

        ui::FocusControl(form->DBGrid1);
        // NOME is the second and last of the two columns, so one Enter must wrap to CODIGO_BANCO
        // while the focus stays in the grid.
        form->DBGrid1->SetSelectedColumn(*form->DBGrid1->Column(QStringLiteral("NOME")));
        PressKey(form, Qt::Key_Return);
        EXPECT_EQ(form->DBGrid1->SelectedColumn(), form->DBGrid1->Column(QStringLiteral("CODIGO_BANCO")))
            << "the last column wraps to the first";
        EXPECT_EQ(QApplication::focusWidget(), form->DBGrid1);
        // Ends the modal loop so that ShowModal can return.
        ClickButton(form, "B_Sair");
    });
    form->ShowModal();
}

// ------------------------------------------------------------ consult form

class ConsultForm5Test : public FormsTest {};

// The toolbar is checked while the window is modal, the ordering after it has closed. The query
// stays open in between, so its SQL and current record can still be read.
TEST_F(ConsultForm5Test, ToolBarLocateRunsTheExitCheckAndTitleClickOrdersAscending)
{
    auto form = ui::MakeForm<TF_Janela<TF_Consult_Form5>>();
    // Each entry gives the button, its caption, its hint and whether it shows. The chart button
    // alone is expected to be hidden.
    const std::vector<std::tuple<ui::Button*, QString, QString, bool>> botoes = {
        {form->b_detalhe, QStringLiteral("&Detalhes"), QStringLiteral("Exibir detalhes do item selecionado"), true},
        {form->b_grafico, QStringLiteral("&Gráfico"), QStringLiteral("Exibir o gráfico da consulta"), false},
        {form->b_imprime, QStringLiteral("&Imprime"), QStringLiteral("Imprimir os dados da consulta"), true},
        {form->B_Localiza, QStringLiteral("&Localizar"), QStringLiteral("Localiza um registro"), true},
        {form->B_Sair, QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"), true},
    };
    int checks = 0;
    form->Edit1->OnExit = [&] { ++checks; };
    data::Query& query = *form->Q_Bancos;
    query.Open();
    WhileModal([&] {
        // Visibility has to be read in here, because isVisible is false for a button whose window
        // is not shown.
        for (const auto& [botao, legenda, hint, visivel] : botoes) {
            EXPECT_EQ(botao->text(), legenda);
            EXPECT_EQ(botao->toolTip(), hint);
            EXPECT_EQ(botao->isVisible(), visivel) << legenda.toStdString();
        }
        // Typing leaves the focus in Edit1, so the click on Locate has to take it away and run the
        // exit check exactly once.
        TypeInto(form.get(), "Edit1", "Caixa");
        ClickButton(form.get(), "B_Localiza");
        EXPECT_EQ(checks, 1) << "the focused control's exit check ran";
        ui::testing::Screenshot(form.get(), "forms_consult_form5");
        ClickButton(form.get(), "B_Sair");
    });
    form->ShowModal();

    // Taken before the first title click. Both expected texts start from these same lines, so an
    // ordering that piled up instead of being replaced would fail the second comparison.
    const QStringList original = query.SQL().Lines();
    const auto ordenadoPor = [&](const char* campo) {
        return original + QStringList{kMarcadorWhere, kMarcadorOrderBy, QStringLiteral("ORDER BY \"%1\"").arg(campo)};
    };
    // With NOME the query must gain three lines: the two markers and then ORDER BY "NOME". It must
    // also be reopened in that order, as the first record is read right after.
    form->CliqueTitulo(query, QStringLiteral("NOME"));
    EXPECT_EQ(query.SQL().Lines(), ordenadoPor("NOME"));
    EXPECT_EQ(query.FieldByName(u"NOME").AsString(), QStringLiteral("Banco do Brasil"));
    form->CliqueTitulo(query, QStringLiteral("CODIGO_BANCO"));
    EXPECT_EQ(query.SQL().Lines(), ordenadoPor("CODIGO_BANCO")) << "the second click replaces only the ordering";
    EXPECT_EQ(query.FieldByName(u"CODIGO_BANCO").AsInteger(), 1);
    query.Last();
    // The first code is 1 and the last 237, which shows that the order is ascending and that
    // numbers are compared as numbers.
    EXPECT_EQ(query.FieldByName(u"CODIGO_BANCO").AsInteger(), 237);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// ------------------------------------------------------------ dialog bases

// The OK and Cancel buttons of each dialog base, by component name.
template <class Dialog>
struct BotoesDe;
// The primary template has no definition, so a dialog without its own entry doesn't compile.
template <>
struct BotoesDe<TFilter> {
    static constexpr const char* ok = "B_OK";
    static constexpr const char* cancela = "B_Cancela";
    static constexpr const char* nome = "filter";
    static constexpr bool memoFicaComEnter = true;
};
template <>
struct BotoesDe<TFilter5> {
    // The numbers run against the usual order: SpeedButton2 is OK and SpeedButton1 is Cancel.
    // Swapping them would reverse the results expected below.
    static constexpr const char* ok = "SpeedButton2";
    static constexpr const char* cancela = "SpeedButton1";
    static constexpr const char* nome = "filter5";
    // The reverse of the single forms: here the newer dialog's Enter leaves the memo, and the
    // older one's stays in it.
    static constexpr bool memoFicaComEnter = false;
};

// Keeps one dialog per test and picks the button names by its base. The derived dialog passes only
// the owner on, so its caption comes from the base, which the first test checks.
template <class Dialog>
class FilterDialogTest : public FormsTest {
protected:
    using Botoes = BotoesDe<Dialog>;
    // A small parameter dialog on the base: a value, a remark.
    class TF_Parametros : public Dialog {
    public:
        explicit TF_Parametros(QWidget* owner) : Dialog(owner)
        {
            Edit1 = new ui::Edit(this, QStringLiteral("Edit1"));
            Edit1->SetBounds(10, 50, 120, 24);
            Memo1 = new ui::Memo(this, QStringLiteral("Memo1"));
            Memo1->SetBounds(10, 80, 250, 50);
        }
        ui::Edit* Edit1;
        ui::Memo* Memo1;
    };
    ui::FormPtr<TF_Parametros> dialog = ui::MakeForm<TF_Parametros>();
};

using FilterDialogs = ::testing::Types<TFilter, TFilter5>;
TYPED_TEST_SUITE(FilterDialogTest, FilterDialogs);

TYPED_TEST(FilterDialogTest, OkAndCancelGiveTheirResultsAfterTheExitCheck)
{
    using Botoes = typename TestFixture::Botoes;
    auto* dialog = this->dialog.get();
    EXPECT_EQ(dialog->Caption(), QString::fromLatin1(std::is_same_v<TypeParam, TFilter> ? "Filter" : "Filter5"));
    QStringList seen;
    // Records the text at the moment the edit loses the focus, so the list shows both that the
    // check ran and what it saw.
    dialog->Edit1->OnExit = [&] { seen << dialog->Edit1->text(); };
    // The same dialog is shown twice, first closed by OK and then by Cancel, so its edit keeps
    // what was typed in the first round.
    for (const auto& [botao, resultado] : {std::pair{Botoes::ok, ui::mrOk}, std::pair{Botoes::cancela, ui::mrCancel}}) {
        // The name is copied into the lambda under its own name because C++17 doesn't allow a
        // structured binding to be captured directly.
        WhileModal([&, botao = botao] {
            ui::testing::Screenshot(dialog, QStringLiteral("forms_") + Botoes::nome);
            TypeInto(dialog, "Edit1", "7");
            ClickButton(dialog, botao);
        });
        EXPECT_EQ(dialog->ShowModal(), resultado) << botao;
    }
    if constexpr (std::is_same_v<TypeParam, TFilter5>) {
        // The newer buttons take the focus away first, so the value typed is
        // checked before the result is given.
        EXPECT_EQ(seen.value(0), QStringLiteral("7"));
        // The second round types another 7 after the one left from the first, which gives 77.
        // Reading with value() returns an empty string when an entry is missing, so a check that
        // didn't run fails the comparison without stopping the program.
        EXPECT_EQ(seen.value(1), QStringLiteral("77"));
    }
}

TYPED_TEST(FilterDialogTest, EnterMovesToTheNextControl)
{
    auto* dialog = this->dialog.get();
    WhileModal([&] {
        TypeInto(dialog, "Edit1", "1");
        PressKey(dialog, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), dialog->Memo1);
        // Typed into the memo itself, so that the text has a letter before Enter and the result is
        // either that letter alone or the letter with a line break.
        QTest::keyClicks(dialog->Memo1, "a");
        PressKey(dialog, Qt::Key_Return);
        // Measured once and used for both checks: the focus must match the expected behaviour of
        // this base, and the text must agree with where the focus really went.
        const bool ficou = QApplication::focusWidget() == dialog->Memo1;
        EXPECT_EQ(ficou, TestFixture::Botoes::memoFicaComEnter);
        EXPECT_EQ(dialog->Memo1->toPlainText(), ficou ? QStringLiteral("a\n") : QStringLiteral("a"));
        ClickButton(dialog, TestFixture::Botoes::cancela);
    });
    dialog->ShowModal();
}

} // namespace
} // namespace ne::forms::demo
