// The prompt service: the same road with a clerk watching, with nobody there
// (a road run alone, a host without a display) and under a test's script.
#include "platform/ui/prompts.h"

#include "platform/ui/application.h"
#include "platform/util/abort.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QSet>

#include <functional>

namespace ne::ui {
namespace {

using Undeclared = UnattendedPrompts::Undeclared;

// Both codes are negative to stand apart from the mr answers that share the outcome table with
// them.
constexpr int kAborts = -1; // the silent abort after the message
constexpr int kFails = -2;  // PromptFailure

// The order gives the columns of each outcome array, and kModes is their count. A new mode goes
// before kModes and needs a value in every row, since a column left out would silently be 0.
enum Mode { kInteractive, kUnattended, kHeadless, kScripted, kModes };

int g_shown = 0;
// Stands for a form's modal run. It returns mrOk where the script is told mrIgnore, so the result
// shows whether the form ran or the script answered for it; the counter confirms it.
int ShowForm()
{
    ++g_shown;
    return mrOk;
}

// Crosses six kinds of prompt with four ways of running a road, and checks three things for each
// pair: the answer or exception, whether a form was really shown, and the text a failure carries.
TEST(PromptServiceTest, EachKindOfPromptInEachMode)
{
    struct Kind {
        const char* name;
        const char* text; // what the clerk reads (a form's `what`); scripts expect it
        bool form;
        // For a form this matters in script mode only. With the clerk, ShowForm runs and its own
        // mrOk is the result.
        int scripted;     // the answer the clerk or the script gives
        std::function<int(PromptService&)> run;
        int outcome[kModes];
    };
    // Outcomes are listed as interactive, unattended, headless, scripted. For the question without
    // a declared answer this means: the clerk says Yes, the unattended road fails, the headless
    // host takes Cancel, the script says Yes. A declared answer serves both modes without a clerk.
    // The stop's lambda spells out its int result because Stop ends in an exception and there is
    // nothing to return.
    const Kind kinds[] = {
        {"stop", "Data de Emissão deve ser preenchida!", false, mrOk,
         [](PromptService& p) -> int { Stop(p, "Data de Emissão deve ser preenchida!"); },
         {kAborts, kFails, kFails, kAborts}},
        {"question with a declared answer", "Deseja continuar?", false, mrYes,
         [](PromptService& p) {
             // The declared answer is used only when nobody can reply; the clerk and the script
             // still choose Yes here.
             return p.Ask({.text = "Deseja continuar?", .icon = mtConfirmation, .buttons = mbYesNo, .unattended = mrNo});
         },
         {mrYes, mrNo, mrNo, mrYes}},
        {"question without one", "Deseja excluir o item?", false, mrYes,
         [](PromptService& p) {
             return p.Ask({.text = "Deseja excluir o item?", .icon = mtConfirmation, .buttons = mbYesNoCancel});
         },
         {mrYes, kFails, mrCancel, mrYes}},
        {"information", "Arquivo gerado.", false, mrOk,
         [](PromptService& p) { return p.Ask({.text = "Arquivo gerado."}); }, {mrOk, mrOk, mrOk, mrOk}},
        {"form with a declared outcome", "Escolha do pedido", true, mrIgnore,
         [](PromptService& p) { return p.ShowModal("Escolha do pedido", ShowForm, mrAbort); },
         {mrOk, mrAbort, mrAbort, mrIgnore}},
        {"form without one", "Conferência dos itens", true, mrIgnore,
         [](PromptService& p) { return p.ShowModal("Conferência dos itens", ShowForm, std::nullopt); },
         {mrOk, kFails, mrCancel, mrIgnore}},
    };
    for (const Kind& k : kinds) {
        for (int mode = 0; mode < kModes; ++mode) {
            SCOPED_TRACE(::testing::Message() << k.name << ", mode " << mode);
            // The counter is shared by all rows, so it restarts for each pair.
            g_shown = 0;
            QString failure;
            // Turns the two ways of ending a road into table codes, so one comparison covers
            // answers and exceptions alike. PromptFailure must not derive from EAbort: the first
            // handler would then take it and report kAborts in place of kFails.
            const auto outcome = [&](PromptService& prompts) {
                try {
                    return k.run(prompts);
                } catch (const EAbort&) {
                    return kAborts;
                } catch (const PromptFailure& f) {
                    failure = f.Text();
                    return kFails;
                }
            };
            int got = 0;
            if (mode == kInteractive) {
                testing::ScriptedDialogs dialogs; // stands for the clerk
                // Forms get no expectation here, because ShowForm is called directly and no dialog
                // comes up that the script could answer.
                if (!k.form) dialogs.Expect(k.text, k.scripted);
                got = outcome(InteractivePrompts());
            } else if (mode == kScripted) {
                testing::ScriptedPrompts script;
                if (k.form)
                    script.ExpectForm(k.text, k.scripted);
                else
                    script.Expect(k.text, k.scripted);
                got = outcome(script);
            } else {
                // An empty reporter is accepted. The two modes differ only in what happens to a
                // prompt without a declared answer: Fail throws, LeastChange picks the answer that
                // goes no further.
                UnattendedPrompts prompts({}, mode == kHeadless ? Undeclared::LeastChange : Undeclared::Fail);
                got = outcome(prompts);
            }
            EXPECT_EQ(got, k.outcome[mode]);
            EXPECT_EQ(g_shown, mode == kInteractive && k.form ? 1 : 0);
            // A failure carries the prompt's own text, or the form's description. For a silent
            // abort or a normal answer the string stays empty.
            EXPECT_EQ(failure, got == kFails ? QString(k.text) : QString());
        }
    }
    EXPECT_TRUE(InteractivePrompts().Watched());
    EXPECT_FALSE(UnattendedPrompts().Watched());
}

TEST(PromptServiceTest, AStopShowsAnErrorWithOnlyOK)
{
    testing::ScriptedDialogs dialogs;
    dialogs.Expect("Nota já lançada", mrOk);
    // The given icon and caption must reach the dialog unchanged, while the OK button is not
    // passed and comes from Stop itself. The exception follows once the dialog has been answered.
    EXPECT_THROW(Stop(InteractivePrompts(), "Nota já lançada!", mtWarning, ".:: Advertência ::."), EAbort);
    // Fatal on a mismatch, because the lines after it index the first entry.
    ASSERT_EQ(dialogs.Seen().size(), 1u);
    EXPECT_EQ(dialogs.Seen()[0].type, mtWarning);
    EXPECT_EQ(dialogs.Seen()[0].buttons, mbOK);
    EXPECT_EQ(dialogs.Seen()[0].caption, ".:: Advertência ::.");
}

TEST(UnattendedPromptsTest, ReportsEachPromptAndTheAnswerTaken)
{
    QStringList reported;
    // The reporter collects one line per prompt. The wording depends on the result: an answered
    // question names its button, a form with mrCancel reads as cancelled, and another outcome is
    // named as the result.
    UnattendedPrompts prompts([&](const QString& line) { reported << line; });
    prompts.Ask({.text = "Deseja continuar?", .icon = mtConfirmation, .buttons = mbYesNo, .unattended = mrNo});
    prompts.ShowModal("escolha do pedido", ShowForm, mrCancel);
    prompts.ShowModal("conferência dos itens", ShowForm, mrOk);
    // The stop is reported before the exception leaves, so its line is in the list although the
    // call throws.
    EXPECT_THROW(Stop(prompts, "Nota já lançada!"), PromptFailure);
    EXPECT_EQ(reported, QStringList({
                            "Sem tela, mensagem [Confirmação]: Deseja continuar? (respondida Não).",
                            "Sem tela, escolha do pedido (cancelada).",
                            "Sem tela, conferência dos itens (resultado OK).",
                            "Sem tela, mensagem [Erro]: Nota já lançada! (sem resposta, a operação para).",
                        }));
}

// A host without a display: every dialog is answered with what goes no
// further, its text reported, without waiting.
TEST(UnattendedPromptsTest, HeadlessHostAnswersWhatGoesNoFurtherAndReportsTheText)
{
    QStringList reported;
    UnattendedPrompts unattended([&](const QString& line) { reported << line; }, Undeclared::LeastChange);
    {
        // While this object lives, the free dialog functions such as MessageDlg and OpenFile are
        // answered by the unattended service, though the calls don't mention it.
        ScopedPrompts scope(unattended);
        struct Case {
            MsgDlgButtons buttons;
            int answer;
        };
        // Cancel is taken where it is offered, otherwise No or Abort. A lone OK leaves no choice
        // and is answered with OK.
        const Case cases[] = {
            {mbYesNoCancel, mrCancel}, {mbYesNo, mrNo}, {mbOK, mrOk}, {mbOKCancel, mrCancel}, {mbAbort | mbRetry, mrAbort},
        };
        for (const Case& c : cases)
            EXPECT_EQ(MessageDlg("A nota possui mais itens que o permitido!", mtWarning, c.buttons), c.answer)
                << c.buttons;
        QString value = "1";
        // The input, file and printer dialogs have no buttons to choose from, so going no further
        // means false, as if they had been cancelled.
        EXPECT_FALSE(InputQuery("Operador", "Código", value));
        EXPECT_FALSE(OpenFile({.title = "Abrir XML"}));
        EXPECT_FALSE(PrinterSetup());
    }

    // Five message cases and three other dialogs make eight lines. Index 2 is therefore the
    // OK-only message, and index 5 the input query, the first call after the loop.
    ASSERT_EQ(reported.size(), 8);
    EXPECT_EQ(reported[0], "Sem tela, mensagem [Aviso]: A nota possui mais itens que o permitido! (respondida Cancelar).");
    EXPECT_TRUE(reported[2].endsWith("(respondida OK).")) << reported[2].toStdString();
    EXPECT_EQ(reported[5], "Sem tela, entrada \"Operador\": Código (cancelada).");
}

TEST(ScopedPromptsTest, DialogsBelowAnUnattendedRoadObeyItsMode)
{
    QStringList reported;
    // Without a second argument undeclared prompts fail, and this test relies on that default.
    UnattendedPrompts prompts([&](const QString& line) { reported << line; });
    ScopedPrompts scope(prompts);
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* failure; // nullptr: the road goes on
    };
    // Icon and buttons decide together. A lone OK passes for information but stops the road for a
    // warning or an error, and a choice of buttons fails because MessageDlg has no declared answer
    // to fall back on. For dialogs without a message, the failure text describes the dialog with
    // its title and, for a file, the filter.
    const Case cases[] = {
        {"OK-only error", [] { MessageDlg("Nota já lançada!", mtError, mbOK); }, "Nota já lançada!"},
        {"OK-only warning", [] { MessageDlg("Fornecedor inativo!", mtWarning, mbOK); }, "Fornecedor inativo!"},
        {"information", [] { EXPECT_EQ(MessageDlg("Nota gravada.", mtInformation, mbOK), mrOk); }, nullptr},
        {"plain message", [] { ShowMessage("Arquivo gerado."); }, nullptr},
        {"warning with a choice", [] { MessageDlg("Valor divergente.", mtWarning, mbOKCancel); }, "Valor divergente."},
        {"question", [] { MessageDlg("Deseja excluir?", mtConfirmation, mbYesNo); }, "Deseja excluir?"},
        {"input",
         [] {
             QString value;
             InputQuery("Operador", "Código", value);
         },
         "entrada \"Operador\": Código"},
        {"file", [] { OpenFile({.title = "Abrir XML", .filter = "XML (*.xml)"}); }, "abrir arquivo \"Abrir XML\" (XML (*.xml))"},
        {"folder", [] { SelectFolder("Pasta dos XML"); }, "escolher pasta \"Pasta dos XML\""},
        {"printer", [] { PrinterSetup(); }, "configurar impressora"},
    };
    // The failure string starts empty, so a case that goes on compares equal to the empty text
    // expected for nullptr.
    for (const Case& c : cases) {
        QString failure;
        try {
            c.call();
        } catch (const PromptFailure& f) {
            failure = f.Text();
        }
        EXPECT_EQ(failure, c.failure ? QString(c.failure) : QString()) << c.name;
    }
    // Dialogs that let the road go on are reported too, so the count equals the number of cases.
    EXPECT_EQ(reported.size(), qsizetype(std::size(cases)));
}

TEST(ScopedPromptsTest, NestsAndPutsBackWhatItFound)
{
    // The outermost service. It has no expectations until "cinco", so the earlier messages must be
    // caught by the unattended scopes.
    testing::ScriptedDialogs dialogs;
    QStringList outer, inner;
    UnattendedPrompts outerPrompts([&](const QString& line) { outer << line; });
    UnattendedPrompts innerPrompts([&](const QString& line) { inner << line; });
    {
        ScopedPrompts a(outerPrompts);
        {
            ScopedPrompts b(innerPrompts);
            {
                // Nobody watches the road this one runs inside of.
                ScopedPrompts watched(InteractivePrompts());
                ShowMessage("um");
                // Even a direct question to the interactive service is answered by the inner
                // unattended one: an interactive scope inside an unattended road doesn't bring a
                // clerk back.
                EXPECT_EQ(InteractivePrompts().Ask({.text = "dois"}), mrOk);
            }
            ShowMessage("três");
        }
        ShowMessage("quatro");
    }
    // "um", "dois" and "três" all went to the inner list. "quatro" came after the inner scope had
    // ended, so the outer service got it.
    EXPECT_EQ(inner.size(), 3);
    // The size check above doesn't stop the test, so value() is used: it yields an empty string
    // where indexing a shorter list would be invalid.
    EXPECT_TRUE(inner.value(2).contains("três")) << inner.join('\n').toStdString();
    ASSERT_EQ(outer.size(), 1);
    EXPECT_TRUE(outer[0].contains("quatro"));

    // Compares addresses: the very service found at the start must be back, not one like it.
    EXPECT_EQ(&Dialogs(), &dialogs);
    {
        ScopedPrompts watched(InteractivePrompts()); // leaves the dialog service as it is
        EXPECT_EQ(&Dialogs(), &dialogs);
        dialogs.Expect("cinco");
        ShowMessage("cinco");
    }
    EXPECT_EQ(&Dialogs(), &dialogs);
}

TEST(ScopedPromptsTest, AnErrorReachingTheEventLoopOfAnUnattendedRoadIsReportedNotThrown)
{
    QStringList reported;
    UnattendedPrompts prompts([&](const QString& line) { reported << line; });
    ScopedPrompts scope(prompts);
    // The handler belongs to the application object and outlives this test, so it is saved.
    // Clearing it makes HandleException take its own path, which under an unattended scope reports
    // the error.
    const auto previous = App().OnException;
    App().OnException = nullptr;
    EXPECT_NO_THROW(App().HandleException(nullptr, std::make_exception_ptr(std::runtime_error("Falha ao gravar."))));
    // A stop inside an event handler: already reported where it was raised.
    EXPECT_NO_THROW(App().HandleException(nullptr, std::make_exception_ptr(PromptFailure("Nota já lançada!"))));
    // Restored ahead of the fatal check below, which would leave the test on failure and let later
    // tests run without the handler.
    App().OnException = previous;
    // Two exceptions went in but one line came out: the PromptFailure is swallowed without a
    // second report.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains("Falha ao gravar.")) << reported[0].toStdString();
    EXPECT_TRUE(DialogsUnattended());
}

TEST(UnattendedPromptsTest, CreatesNoWidget)
{
    // Makes sure the application object exists before its widgets are listed.
    App();
    const QWidgetList before = QApplication::allWidgets(); // empty when the test runs alone
    {
        UnattendedPrompts prompts;
        ScopedPrompts scope(prompts);
        ShowMessage("Arquivo gerado.");
        MessageDlg("Nota gravada.", mtInformation, mbOK);
        prompts.Ask({.text = "Deseja continuar?", .icon = mtConfirmation, .buttons = mbYesNo, .unattended = mrNo});
        // The callback makes a widget on purpose. Were it run in spite of the declared outcome,
        // the widget would turn up in the second listing and fail the comparison.
        prompts.ShowModal(
            "Escolha do pedido",
            [] {
                new QWidget;
                return mrOk;
            },
            mrCancel);
        EXPECT_THROW(Stop(prompts, "Nota já lançada!"), PromptFailure);
        EXPECT_THROW(MessageDlg("Deseja excluir?", mtConfirmation, mbYesNo), PromptFailure);
        EXPECT_THROW(OpenFile({.title = "Abrir XML"}), PromptFailure);
    }
    const QWidgetList after = QApplication::allWidgets();
    // Compared as sets, because only membership counts and not the order of the lists.
    EXPECT_EQ(QSet<QWidget*>(after.begin(), after.end()), QSet<QWidget*>(before.begin(), before.end()));
}

TEST(PromptScriptTest, OneOrderedScriptForTheRoadAndTheDialogsBelowIt)
{
    // Lives outside the block because the script still adds to it when it is destroyed at the
    // block's end.
    QStringList failures;
    int shown = 0;
    const auto show = [&] {
        ++shown;
        return mrOk;
    };
    {
        // Failures go to this callback and not to the test framework, so the test can cause two of
        // them and check their texts.
        PromptScript script([&](const QString& failure) { failures << failure; });
        script.Expect("Deseja continuar", mrYes);
        script.Expect("Fornecedor inativo", mrOk);
        // No answer is given, so the form's function runs and its mrOk is the result. An answer
        // given here would replace the run.
        script.ExpectForm("pedido"); // runs
        script.Expect("nunca aparece");
        PromptService& road = script;
        // Sends the free dialog functions to the same script, so the MessageDlg below takes its
        // turn in the one ordered list.
        ScopedPrompts scope(road);
        EXPECT_EQ(road.Ask({.text = "Deseja continuar?", .icon = mtConfirmation, .buttons = mbYesNo, .unattended = mrNo}),
                  mrYes);
        EXPECT_EQ(MessageDlg("Fornecedor inativo!", mtWarning, mbOK), mrOk); // raised below the road
        EXPECT_EQ(road.ShowModal("escolha do pedido", show, mrCancel), mrOk);
        EXPECT_EQ(shown, 1);
        // Not expected: refused, not shown.
        EXPECT_EQ(road.ShowModal("conferência dos itens", show, mrOk), mrCancel);
        EXPECT_EQ(shown, 1);
        // Prompts() holds just the question asked of the road, with its declared answer, while
        // Seen() counts all four: the question, the dialog, the form and the refused form.
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].unattended, mrNo);
        EXPECT_EQ(script.Seen().size(), 4u);
    }
    // Checked after the block because an expectation left over, here "nunca aparece", is reported
    // only when the script goes away.
    ASSERT_EQ(failures.size(), 2) << failures.join('\n').toStdString();
    EXPECT_TRUE(failures[0].contains("formulário: conferência dos itens")) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].contains("nunca aparece")) << failures[1].toStdString();
}

// The road log: coloured lines, bold unless black; unattended, the road's
// messages land in it and its dialogs are refused in red; watched, the
// installation may have every line warned too.
TEST(RoadLogTest, LinesMessagesAndDialogsByWhoRunsTheRoad)
{
    std::vector<LogLine> sunk;
    UnattendedPrompts ninguem;
    // The log wraps another prompt service and acts as one itself. Each line goes both to the sink
    // and to the list that Lines() returns.
    RoadLog log(ninguem, [&](const LogLine& line) { sunk.push_back(line); });
    log.Write("Enviando NFe...");
    log.Write("NFe 1234 autorizada", LogColor::Green);
    log.Write({});
    log.Write("Rejeição 539", LogColor::Red);
    ASSERT_EQ(sunk.size(), 4u);
    EXPECT_FALSE(sunk[0].Bold());
    EXPECT_TRUE(sunk[1].Bold());
    EXPECT_TRUE(sunk[2].text.isEmpty()) << "an empty line separates documents";
    EXPECT_EQ(ColorOf(sunk[3].color), QColor(Qt::red));

    // An unattended message is answered by the usual rules and its text also becomes a log line.
    EXPECT_EQ(log.Ask({.text = "Nota enviada.", .buttons = mbOK}), mrOk);
    EXPECT_EQ(log.Ask({.text = "Reenviar?", .buttons = mbYesNo, .unattended = mrNo}), mrNo);
    // The message is logged even though the call throws; it is the red line at index 6.
    EXPECT_THROW(log.Ask({.text = "Chave inválida!", .icon = mtError, .stops = true}), PromptFailure);
    int shown = 0;
    // A form without a declared outcome is cancelled here and noted in red, where
    // UnattendedPrompts with the same setting would throw.
    EXPECT_EQ(log.ShowModal("a tela de chave da NFS-e", [&] { return ++shown, mrOk; }, std::nullopt), mrCancel);
    EXPECT_EQ(log.ShowModal("a prévia", [&] { return ++shown, mrOk; }, mrIgnore), mrIgnore);
    EXPECT_EQ(shown, 0);
    const std::vector<LogLine>& lines = log.Lines();
    // Four written lines, three prompts and one refused form make eight. The form "a prévia" had a
    // declared outcome and adds no line.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4].text, QStringLiteral("Nota enviada."));
    EXPECT_EQ(lines[4].color, LogColor::Black);
    EXPECT_EQ(lines[6].color, LogColor::Red);
    EXPECT_EQ(lines[7].text, QStringLiteral("Sem usuário para responder: a tela de chave da NFS-e não foi exibida."));
    EXPECT_EQ(lines[7].color, LogColor::Red);

    QStringList failures;
    {
        PromptScript script([&](const QString& failure) { failures << failure; });
        // The warning is the introduction, a line break and the logged line, so both parts must
        // arrive in one dialog.
        script.Expect("Segue abaixo o erro retornado.\nFalha de comunicação", mrOk);
        script.ExpectForm("tela de chave", mrOk);
        RoadLog watched(script);
        watched.SetWarnEveryLine(true, "Segue abaixo o erro retornado.");
        watched.Write("Falha de comunicação", LogColor::Red);
        // The empty line is logged without a warning; a dialog for it would not match the script,
        // which expects the form next.
        watched.Write({});
        EXPECT_EQ(watched.ShowModal("a tela de chave da NFS-e", [] { return mrCancel; }, std::nullopt), mrOk);
        EXPECT_EQ(watched.Texts(), (QStringList{"Falha de comunicação", ""})) << "a watched dialog writes nothing";
        RoadLog alone(ninguem);
        alone.SetWarnEveryLine(true, "intro");
        // The same setting over an unattended service: the line must be written without an
        // exception.
        alone.Write("sem tela, sem aviso");
    }
    // Comes after the script's end, so an expectation that was not met would show up here as well.
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

} // namespace
} // namespace ne::ui
