/*
 * Exercises forms, their controls and menus, the translation table, scripted dialogs, shortcut
 * texts and colour names. TF_Confirma is the sample window for most form tests: its buttons and
 * menu items lead to a modal result, and its handlers note what ran in log and usuarioExits.
 * ShowModal blocks until there is a result, so the user's actions are handed to WhileModal
 * beforehand and run while the window is open. Message boxes are answered by a dialog script,
 * whose expectations must be queued before the action that opens the box. The application and the
 * language dispatcher are shared between tests, so a test that changes their handler or language
 * sets it back.
 */
#include "platform/ui/menu.h"
#include "platform/data/types.h"
#include "support/ui_testing.h"
#include "platform/ui/translation.h"
#include "platform/util/abort.h"

#include <QApplication>
#include <QTest>

#include <stdexcept>

namespace ne::ui {
namespace {

// A small confirmation window written the way the module's forms are.
class TF_Confirma : public Form {
public:
    explicit TF_Confirma(QWidget* owner) : Form(owner, "F_Confirma")
    {
        SetCaption("Login");
        SetPosition(FormPosition::ScreenCenter);
        // Lets FormKeyPress see a key before the focused control does; turning Enter into Tab
        // depends on it.
        SetKeyPreview(true);
        resize(320, 200);
        Panel_ToolBar = new Panel(this, "Panel_ToolBar");
        Panel_ToolBar->SetHeight(37);
        Panel_ToolBar->SetAlign(Align::Top);
        ToolBar1 = new ToolBar(Panel_ToolBar, "ToolBar1");
        ToolBar1->SetAlign(Align::Client);
        B_OK = new Button(ToolBar1, "B_OK", "&OK", "Confirma");
        // OK runs a check that may refuse, so it has a handler and no fixed modal result. Cancel
        // needs no check and carries its result directly.
        B_OK->OnClick = [this] { B_OKClick(); };
        B_Cancela = new Button(ToolBar1, "B_Cancela", "&Cancela");
        B_Cancela->SetModalResult(mrCancel);
        Grupo = new GroupBox(this, "Grupo", "Dados");
        Grupo->SetBounds(5, 45, 300, 120);
        Usuario = new Edit(Grupo, "Usuario");
        Usuario->SetBounds(10, 20, 200, 22);
        // Letters are converted as they are typed, so "maria" is read back as "MARIA".
        Usuario->SetCharCase(CharCase::Upper);
        Usuario->OnExit = [this] { ++usuarioExits; };
        Senha = new Edit(Grupo, "Senha");
        Senha->SetBounds(10, 50, 200, 22);
        Senha->SetPasswordChar('*');
        Observacao = new Memo(Grupo, "Observacao");
        Observacao->SetBounds(10, 80, 200, 30);
        PopupMenu1 = new PopupMenu(this, "PopupMenu1");
        // The item presses the button instead of repeating its work, so the shortcut and the
        // button go through the same check.
        Ok1 = PopupMenu1->AddItem("Ok1", "Ok", "Ctrl+S", [this] { B_OK->Click(); });
        Cancel1 = PopupMenu1->AddItem("Cancel1", "Cancel", "Esc", [this] { B_Cancela->Click(); });
        Cancel1->SetVisible(false); // hidden items keep their hotkey
        SetPopupMenu(PopupMenu1);
    }

    Panel* Panel_ToolBar;
    ToolBar* ToolBar1;
    Button* B_OK;
    Button* B_Cancela;
    GroupBox* Grupo;
    Edit* Usuario;
    Edit* Senha;
    Memo* Observacao;
    PopupMenu* PopupMenu1;
    MenuItem* Ok1;
    MenuItem* Cancel1;
    int usuarioExits = 0;
    // Handlers append here in the order in which they run, so one comparison checks both the
    // sequence and the count.
    QStringList log;

protected:
    void FormCreate() override { log << "create"; }
    void FormShow() override { log << "show"; }
    // The handler can veto the close by setting the action to None; otherwise the action it was
    // given stands.
    void FormClose(CloseAction& action) override
    {
        log << "close";
        if (refuseClose) action = CloseAction::None;
    }
    void FormKeyPress(QChar& key) override
    {
        // Enter as Tab, but the memo keeps its line breaks.
        if (key != QChar('\r') || KindOf(ActiveControl()) == ControlKind::Memo) return;
        // A null character marks the key as used up, so the control does not receive the Enter as
        // well.
        key = QChar();
        SelectNext();
    }

public:
    // Lets a test switch the veto in FormClose on and off while the window is open.
    bool refuseClose = false;

private:
    void B_OKClick()
    {
        if (Senha->Text().isEmpty()) {
            MessageDlg("Informe a senha.", mtError, mbOK);
            Senha->SetFocus();
            // Abort leaves the handler by an exception that is not shown to the user. Without it
            // the code would go on to set mrOk and close the window with no password.
            Abort();
        }
        SetModalResult(mrOk);
    }
};

class FormTest : public ::testing::Test {
protected:
    // Widgets cannot be built before the application object exists, so App() is called ahead of
    // each test's form.
    void SetUp() override { App(); }
    testing::ScriptedDialogs dialogs;
};

TEST_F(FormTest, UserConfirmsThroughTheFormByName)
{
    auto form = MakeForm<TF_Confirma>();
    dialogs.Expect("Informe a senha", mrOk);
    // These steps are only registered here; they run once ShowModal below has opened the window.
    testing::WhileModal([&] {
        testing::TypeInto(form.get(), "Usuario", "maria");
        testing::PressKey(form.get(), Qt::Key_Return); // Enter moves on to the password
        EXPECT_EQ(form->ActiveControl(), form->Senha);
        // The Enter moved the focus exactly once, so the exit handler of Usuario ran once.
        EXPECT_EQ(form->usuarioExits, 1);
        testing::ClickButton(form.get(), "B_OK"); // no password: refused, form stays
        QApplication::processEvents();
        EXPECT_TRUE(form->isVisible());
        // The refused OK left no result behind, so a later attempt starts clean.
        EXPECT_EQ(form->ModalResult(), mrNone);
        testing::TypeInto(form.get(), "Senha", "Segredo1");
        testing::ClickButton(form.get(), "B_OK");
    });
    testing::Screenshot(form.get(), "form_confirma");
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(form->Usuario->Text(), "MARIA");
    EXPECT_EQ(form->Senha->Text(), "Segredo1");
    EXPECT_EQ(form->Senha->displayText(), "********"); // the form's character, not the style's dot
    // A single "close" shows that the refused OK did not even try to close the window.
    EXPECT_EQ(form->log, (QStringList{"create", "show", "close"}));
}

TEST_F(FormTest, KeysSentOneAfterAnotherReachTheControlEachTime)
{
    // Key events built on the stack one after another share an address; each
    // is still a key of its own for the control's OnKeyDown.
    auto form = MakeForm<TF_Confirma>();
    form->show();
    QList<int> keys;
    form->Usuario->OnKeyDown = [&](int& key, Qt::KeyboardModifiers) { keys << key; };
    for (int key : {Qt::Key_End, Qt::Key_Home}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        // sendEvent delivers the event before it returns, so an event built on the stack is still
        // alive when the handler reads it.
        QApplication::sendEvent(form->Usuario->Widget(), &press);
    }
    EXPECT_EQ(keys, (QList<int>{Qt::Key_End, Qt::Key_Home}));
}

TEST_F(FormTest, HiddenMenuItemShortcutClosesAndCloseCanBeRefused)
{
    auto form = MakeForm<TF_Confirma>();
    // The first Esc meets the veto and the last one does not, so one modal run covers both
    // outcomes.
    form->refuseClose = true;
    testing::WhileModal([&] {
        testing::PressKey(form.get(), Qt::Key_Escape); // Cancel1 is hidden but its Esc works
        QApplication::processEvents();
        EXPECT_TRUE(form->isVisible()); // OnClose said None
        form->refuseClose = false;
        form->Ok1->SetEnabled(false);
        testing::PressKey(form.get(), Qt::Key_S, Qt::ControlModifier); // disabled item: nothing
        QApplication::processEvents();
        // This covers two things: the disabled item did nothing, and the vetoed Esc did not leave
        // its mrCancel behind.
        EXPECT_EQ(form->ModalResult(), mrNone);
        testing::PressKey(form.get(), Qt::Key_Escape);
    });
    // Esc triggers Cancel1, which clicks B_Cancela, whose fixed result is mrCancel.
    EXPECT_EQ(form->ShowModal(), mrCancel);
}

TEST_F(FormTest, EnterInMemoKeepsTheLineBreak)
{
    auto form = MakeForm<TF_Confirma>();
    testing::Activate(form.get());
    testing::TypeInto(form.get(), "Observacao", "a");
    // FormKeyPress returns early when the active control is a memo, so this Enter goes through as
    // a line break and the focus stays.
    testing::PressKey(form.get(), Qt::Key_Return);
    QTest::keyClicks(form->Observacao, "b");
    EXPECT_EQ(form->Observacao->Lines(), (QStringList{"a", "b"}));
    EXPECT_EQ(form->ActiveControl(), form->Observacao);
}

// Records what the global pointer held at the moment the create handler ran.
class TF_Global : public Form {
public:
    using Form::Form;
    Form* seenGlobal = nullptr;

protected:
    // The body follows the declaration of F_Global, because it reads that variable.
    void FormCreate() override;
};
TF_Global* F_Global = nullptr;
void TF_Global::FormCreate()
{
    seenGlobal = F_Global;
}

TEST_F(FormTest, CreateFormSetsTheGlobalBeforeTheCreateHandler)
{
    // CreateForm fills in F_Global itself. The QPointer becomes null when the form is deleted,
    // which lets the test observe the deletion afterwards.
    QPointer<TF_Global> form = Form::CreateForm(F_Global, App().MainWindow());
    EXPECT_EQ(F_Global->seenGlobal, F_Global);
    App().FreeOwnedForms(); // shut-down frees application-owned forms
    EXPECT_TRUE(form.isNull());
}

TEST_F(FormTest, ComponentsInCreationOrderAndControlsByKind)
{
    auto form = MakeForm<TF_Confirma>();
    QStringList names;
    // The list is flat: controls nested in the tool bar or the group box, and the menu items,
    // stand beside the top-level ones.
    for (Component* c : form->Components()) names << c->Name();
    EXPECT_EQ(names, (QStringList{"Panel_ToolBar", "ToolBar1", "B_OK", "B_Cancela", "Grupo", "Usuario", "Senha",
                                  "Observacao", "PopupMenu1", "Ok1", "Cancel1"}));

    auto* masked = new MaskEdit(form->Grupo, "Placa", "LLL 0A00;0;_");
    QStringList edits;
    for (Component* c : FindControls(form.get(), ControlKind::Edit)) edits << c->Name();
    // The masked edit is found although it was added after the form was built, and the memo is not
    // counted as an edit.
    EXPECT_EQ(edits, (QStringList{"Usuario", "Senha", "Placa"})); // a masked edit is an edit
    EXPECT_TRUE(masked->IsA(ControlKind::Edit));
    // The relation goes one way: a masked edit is an edit, but a plain edit is not a masked one.
    EXPECT_FALSE(ComponentOf(form->Usuario)->IsA(ControlKind::MaskEdit));
    EXPECT_EQ(FindControls(form.get(), ControlKind::Button).size(), 2u);
    EXPECT_EQ(form->FindComponent("Cancel1")->Kind(), ControlKind::MenuItem);
}

TEST_F(FormTest, ComboCloseUpIsTheUsersNotTheWindowsHiding)
{
    auto form = MakeForm<TF_Confirma>();
    auto* combo = new ComboBox(form->Grupo, "Combo");
    combo->SetItems({"Documento", "CNPJ"});
    int closeUps = 0;
    combo->OnCloseUp = [&] { ++closeUps; };
    form->show();
    combo->showPopup();
    combo->hidePopup();
    QApplication::processEvents();
    EXPECT_EQ(closeUps, 1);
    form->hide();
    // The list is already closed and the form hidden, so this call must not count as a second
    // close-up.
    combo->hidePopup(); // what Qt does as the box goes
    QApplication::processEvents();
    EXPECT_EQ(closeUps, 1);

    // Qt closes the list before it sets the item picked with Enter: the
    // close-up sees the picked one.
    form->show();
    QString vista;
    // Reads the text inside the event, since checking after it would not show whether the choice
    // was already set when the handler ran.
    combo->OnCloseUp = [&] { vista = combo->Text(); };
    combo->showPopup();
    // Highlights the second entry in the open list; the Enter that follows makes it the choice.
    combo->view()->setCurrentIndex(combo->model()->index(1, 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_EQ(vista, QStringLiteral("CNPJ"));
}

TEST_F(FormTest, MaskEditKeepsOrDropsLiterals)
{
    auto form = MakeForm<TF_Confirma>();
    testing::Activate(form.get());
    // The mask has three parts split by semicolons: the pattern, whether literals are kept in the
    // text (0 drops them, 1 keeps them), and the character shown in blank places.
    auto* placa = new MaskEdit(form->Grupo, "Placa", "LLL 0A00;0;_");
    placa->show();
    placa->SetFocus();
    // Puts the cursor in the first place of the mask, so the typed characters fill it from the
    // start.
    placa->home(false);
    QTest::keyClicks(placa, "abc1d23");
    EXPECT_EQ(placa->Text(), "abc1d23");
    // The space is a literal of the mask: it was not typed, and appears in EditText but not in
    // Text.
    EXPECT_EQ(placa->EditText(), "abc 1d23");

    auto* cnpj = new MaskEdit(form->Grupo, "Cnpj", "99.999.999/9999-99;1;_");
    cnpj->SetText("12.345.678/0001-90");
    EXPECT_EQ(cnpj->Text(), "12.345.678/0001-90");
    // Switching the middle part from 1 to 0 changes what Text returns: the same number is now
    // given and read as bare digits, while EditText still shows the punctuation.
    cnpj->SetEditMask("99.999.999/9999-99;0;_");
    cnpj->SetText("12345678000190");
    EXPECT_EQ(cnpj->EditText(), "12.345.678/0001-90");
    EXPECT_EQ(cnpj->Text(), "12345678000190");
}

TEST_F(FormTest, RichMemoKeepsColouredLines)
{
    auto form = MakeForm<TF_Confirma>();
    auto* log = new RichMemo(form.get(), "MemoResultado");
    log->AddLine("Consultando...", Qt::black);
    log->AddLine("Falha na consulta", Qt::red, {.bold = true});
    log->AddLine("Concluído", Qt::darkGreen);
    EXPECT_EQ(log->Lines(), (QStringList{"Consultando...", "Falha na consulta", "Concluído"}));
    // Lines are counted from zero, so 1 is the failure message.
    EXPECT_EQ(log->LineColor(1), QColor(Qt::red));
    EXPECT_TRUE(log->LineBold(1));
    // Bold belongs to the one line that asked for it and does not carry over to the next.
    EXPECT_FALSE(log->LineBold(2));
    EXPECT_EQ(log->LineColor(2), QColor(Qt::darkGreen));
}

TEST_F(FormTest, TranslationsFollowTheSessionLanguage)
{
    auto form = MakeForm<TF_Confirma>();
    auto* siLang = new TranslationTable(form.get(), "siLang_F_Confirma");
    // The texts come in the order Portuguese, Spanish, English. A key is a component with its
    // property, a bare property for the form itself, or a free name that is looked up through
    // Text().
    siLang->Add("B_Cancela.Caption", "&Cancela", "&Cancela", "&Cancel")
        .Add("Caption", "Login", "", "Sign in")
        .Add("IDS_1", "Dados alterados. Deseja gravar o registro?", "Desea gravar el registro?", "Do you save record?");
    form->SetTranslations(siLang);
    // Changing the language updates a form whose table is already attached; nothing has to be
    // applied again.
    LangDispatcher::Main().SetActiveLanguage(Language::English);
    EXPECT_EQ(form->B_Cancela->Caption(), "&Cancel");
    EXPECT_EQ(form->Caption(), "Sign in");
    EXPECT_EQ(siLang->Text("IDS_1"), "Do you save record?");
    LangDispatcher::Main().SetActiveLanguage(Language::Spanish);
    EXPECT_EQ(form->Caption(), "Login"); // missing Spanish: Portuguese
    EXPECT_EQ(siLang->Text("IDS_1"), "Desea gravar el registro?");
    // Code 1 is Portuguese. Going back to it also keeps the shared dispatcher from leaving Spanish
    // to later tests.
    LangDispatcher::Main().SetActiveLanguage(LanguageFromCode(1));
    EXPECT_EQ(form->B_Cancela->Caption(), "&Cancela");
}

TEST_F(FormTest, PageControlShowsTheTabOfAFocusedControl)
{
    auto form = MakeForm<TF_Confirma>();
    testing::Activate(form.get());
    auto* pages = new PageControl(form.get(), "pc_Notas");
    pages->SetBounds(0, 0, 300, 150);
    auto* first = new TabSheet(pages, "ts_Geral", "Geral");
    auto* second = new TabSheet(pages, "ts_Itens", "Itens");
    auto* field = new Edit(second, "Quantidade");
    int changes = 0;
    // Installed after the sheets are added, so the count covers changes of page from here on.
    pages->OnChange = [&] { ++changes; };
    pages->show();
    EXPECT_EQ(pages->ActivePage(), first);
    // The field sits on the page that is not showing; asking for the focus has to bring that page
    // forward first.
    field->SetFocus();
    EXPECT_EQ(pages->ActivePage(), second);
    EXPECT_EQ(changes, 1);
    second->SetTabVisible(false);
    // Hiding the tab takes its controls out of reach, even though the field itself was not
    // touched.
    EXPECT_FALSE(field->CanFocus());
}

TEST_F(FormTest, ErrorsOfUserEventsReachTheHandlerButAbortIsSilent)
{
    auto form = MakeForm<TF_Confirma>();
    testing::Activate(form.get());
    QStringList handled;
    // Errors from the user's clicks are collected here instead of opening a box.
    App().OnException = [&](QObject*, const std::exception& e) { handled << e.what(); };
    form->B_Cancela->OnClick = [] { throw std::runtime_error("ORA-00001: restrição exclusiva"); };
    testing::ClickButton(form.get(), "B_Cancela");
    form->B_Cancela->OnClick = [] { Abort(); };
    testing::ClickButton(form.get(), "B_Cancela");
    // There were two clicks but one entry: the Abort ended its handler without being reported.
    EXPECT_EQ(handled, (QStringList{"ORA-00001: restrição exclusiva"}));
    // Called from code, the error reaches the caller.
    form->B_Cancela->OnClick = [] { throw std::runtime_error("direto"); };
    // Click() called directly does not pass the error to OnException, so the calling code can deal
    // with it.
    EXPECT_THROW(form->B_Cancela->Click(), std::runtime_error);

    // A handler that fails itself still lets the user see the first message.
    App().OnException = [](QObject*, const std::exception&) { throw std::runtime_error("servidor fora"); };
    // The box must carry the error of the click, not the "servidor fora" thrown by the handler
    // while reporting it.
    dialogs.Expect("ORA-03113", mrOk);
    form->B_Cancela->OnClick = [] { throw std::runtime_error("ORA-03113: fim de arquivo"); };
    testing::ClickButton(form.get(), "B_Cancela");
    App().OnException = nullptr;
}

// The plain error box (no error dialog installed) tells the clerk the reason
// only: the statement a database refusal carries, even inside another
// error's text, is technical and stays out of it.
TEST_F(FormTest, TheDefaultErrorBoxShowsTheReasonWithoutTheStatement)
{
    auto form = MakeForm<TF_Confirma>();
    testing::Activate(form.get());
    // With no handler installed, errors fall through to the built-in message box that this test is
    // about.
    App().OnException = nullptr;
    const QString sql = QStringLiteral("SELECT N.NOTA_ENTRADA\n  FROM VORNA_MAT.NOTA_ENTRADA N\n WHERE N.CHAVE = :CHAVE");
    // Reason and statement are passed separately, but what() contains both, so an error that wraps
    // what() also carries the SQL.
    const ne::data::DatabaseError recusa(QStringLiteral("O texto do parâmetro 1 contém o caractere nulo (código 0)."),
                                         sql, QStringLiteral("22021"));
    struct Caso {
        const char* nome;
        std::function<void()> falha;
        QString mostrado;
    };
    // The wrapped row loses the statement and keeps the text before it, and a refusal with an
    // empty reason gets a general sentence. The ordinary error keeps both its lines, which shows
    // that the text is not simply cut at the first line break.
    const Caso casos[] = {
        {"database refusal", [&] { throw recusa; }, recusa.DatabaseMessage()},
        {"wrapped refusal",
         [&] { throw std::runtime_error("Falha ao gravar a nota.\n" + std::string(recusa.what())); },
         QStringLiteral("Falha ao gravar a nota.\n") + recusa.DatabaseMessage()},
        {"refusal without words", [&] { throw ne::data::DatabaseError({}, sql); },
         QStringLiteral("O banco de dados recusou a operação.")},
        {"ordinary error", [] { throw std::runtime_error("Nota já lançada!\nVerifique o documento."); },
         QStringLiteral("Nota já lançada!\nVerifique o documento.")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The count taken before the click shows that each error opens exactly one box.
        const size_t antes = dialogs.Seen().size();
        // An expectation matches on part of the text, so a short beginning is enough here; the
        // whole text is compared below.
        dialogs.Expect(caso.mostrado.left(20));
        form->B_Cancela->OnClick = caso.falha;
        testing::ClickButton(form.get(), "B_Cancela");
        dialogs.VerifyDone();
        ASSERT_EQ(dialogs.Seen().size(), antes + 1);
        EXPECT_EQ(dialogs.Seen().back().text, caso.mostrado);
        EXPECT_EQ(dialogs.Seen().back().type, mtError);
    }
    EXPECT_TRUE(QString::fromUtf8(recusa.what()).contains(sql)) << "the error itself keeps its statement";
}

TEST(DialogScriptTest, ReportsUnscriptedAndUnansweredDialogs)
{
    QStringList failures;
    {
        // The script lives in its own block because it reports unanswered expectations when it is
        // destroyed.
        DialogScript script([&](const QString& f) { failures << f; });
        script.Expect("Deseja excluir", mrYes).Expect("nunca aparece");
        EXPECT_EQ(MessageDlg("Deseja excluir registro?", mtConfirmation, mbYesNo), mrYes);
        // The next expected text does not occur in this question, so the script answers No,
        // records a failure and keeps the expectation waiting.
        EXPECT_EQ(MessageDlg("Outra pergunta?", mtConfirmation, mbYesNo), mrNo); // wrong text: No
        EXPECT_EQ(script.Seen().back().type, mtConfirmation);
    }
    // Stops the test if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures[0].contains("Outra pergunta?")) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].contains("nunca aparece")) << failures[1].toStdString(); // left unanswered
}

TEST(DialogScriptTest, InputAndFilePickersAreScriptedToo)
{
    testing::ScriptedDialogs dialogs;
    // Two input boxes are answered in turn: the first with a value, the second with a cancel.
    dialogs.ExpectInput("Operador", "42").ExpectInput("Operador", "", mrCancel);
    dialogs.ExpectFile(DialogRequest::Kind::OpenFile, {"/tmp/a.xml", "/tmp/b.xml"});
    dialogs.ExpectFile(DialogRequest::Kind::SaveFile, {"/tmp/relatorio"});
    QString value = "1";
    EXPECT_TRUE(InputQuery("Operador", "", value));
    EXPECT_EQ(value, "42");
    // A cancelled InputBox returns the default it was given.
    EXPECT_EQ(InputBox("Operador", "", "7"), "7");
    auto files = OpenFiles({.title = "Abrir", .filter = "*.*", .multiSelect = true});
    ASSERT_TRUE(files);
    EXPECT_EQ(files->size(), 2);
    auto saved = SaveFile({.title = "Salvar", .filter = "Planilha (*.xlsx)", .defaultExt = "xlsx"});
    ASSERT_TRUE(saved);
    // The scripted name has no extension, so the default one is added to it.
    EXPECT_EQ(*saved, "/tmp/relatorio.xlsx");
}

TEST(MenuTest, ShortcutTextsOfTheModule)
{
    EXPECT_EQ(ParseShortCut("Ins"), QKeySequence(Qt::Key_Insert));
    EXPECT_EQ(ParseShortCut("Ctrl+Del"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // "Enter" stands for Qt's Key_Return, the main Enter key, and not for Key_Enter on the number
    // pad.
    EXPECT_EQ(ParseShortCut("Alt+Enter"), QKeySequence(Qt::ALT | Qt::Key_Return));
    EXPECT_EQ(ParseShortCut("Esc"), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(ParseShortCut("F3"), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(ParseShortCut("Alt+F4"), QKeySequence(Qt::ALT | Qt::Key_F4));
    // An unknown key name is an error and does not quietly become an empty shortcut.
    EXPECT_THROW(ParseShortCut("Ctrl+Qualquer"), std::invalid_argument);
}

} // namespace
} // namespace ne::ui

namespace ne::ui {
namespace {

TEST(ColorTest, ConfigurationColours)
{
    EXPECT_EQ(ColorFromName("clWindowText"), QColor(0, 0, 0));
    EXPECT_EQ(ColorFromName("clNavy"), QColor(0, 0, 128));
    EXPECT_EQ(ColorFromName("$0080FFFF"), QColor(255, 255, 128)); // BGR order
    // Read from the left after the two leading zeros, 6A is blue (106), 24 is green (36) and 0A is
    // red (10).
    EXPECT_EQ(ColorFromName("$006A240A"), RGB(10, 36, 106));
    // A plain decimal number uses the same layout: 255 fills the lowest byte, which is red.
    EXPECT_EQ(ColorFromName("255"), QColor(255, 0, 0));
    // An unknown name gives an invalid colour instead of an exception, so callers have to test for
    // it.
    EXPECT_FALSE(ColorFromName("clQualquer").isValid());
}

class TF_Recusa : public Form {
public:
    using Form::Form;

protected:
    // The close is queued while the form is still being created, before any modal loop exists to
    // receive it.
    void FormCreate() override { PostClose(); } // the form refuses to open
};

TEST(FormCloseTest, CloseQueuedByTheCreateHandlerEndsTheModalShow)
{
    App();
    auto form = MakeForm<TF_Recusa>();
    // The queued close must survive until the modal show and end it with mrCancel; if it were
    // lost, this call would wait with nobody to close the window.
    EXPECT_EQ(form->ShowModal(), mrCancel);
}

} // namespace
} // namespace ne::ui
