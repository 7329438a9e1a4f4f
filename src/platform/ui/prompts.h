#pragma once
// The prompt service: how a road of the module speaks to whoever runs it.
//
// A road (the close of an invoice, an XML import, a document manager) may run
// with a clerk watching or with nobody there (a batch of hundreds of CT-e).
// Each of its messages therefore declares, where it is raised, what it says
// and what the road does without a watcher:
//
//   prompts.Ask({.text = "Deseja continuar?", .icon = mtConfirmation,
//                .buttons = mbYesNo, .unattended = mrNo});
//   Stop(prompts, "Data de Emissão deve ser preenchida!");   // never returns
//
// Three modes:
// - interactive: the dialog service shows the message and returns the answer;
// - unattended: a stopping message raises PromptFailure with its text, a
//   question takes its declared answer (one without raises its text), a modal
//   form is skipped with its declared outcome; nothing is shown;
// - scripted: a test lists the prompts it expects and their answers
//   (PromptScript).
//
// While a ScopedPrompts lives, the dialog service is answered through the same
// service, so a message raised by code below the road (a record check that
// calls MessageDlg) obeys the road's mode too: a road that may run unattended
// opens one over its prompts where it starts.
#include "platform/ui/dialogs.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ne::ui {

struct Prompt {
    QString text;
    QString caption;                 // "" = the application's
    MsgDlgType icon = mtInformation;
    MsgDlgButtons buttons = mbOK;
    int defaultButton = 0;           // ModalResult of the default button, 0 = first
    // The road ends after this message (Stop raises the silent abort after it).
    bool stops = false;
    // The answer taken when nobody watches; none: the unattended mode raises
    // the text as a failure.
    std::optional<int> unattended;
};

// An unattended road stopped: the text is the message a clerk would have read.
class PromptFailure : public std::runtime_error {
public:
    explicit PromptFailure(const QString& text);
    QString Text() const { return text_; }

private:
    QString text_;
};

class PromptService {
public:
    virtual ~PromptService() = default;
    // The answer (ModalResult) to the message.
    virtual int Ask(const Prompt& prompt) = 0;
    // A modal form of the road: `show` runs it and gives its ModalResult;
    // without a watcher it is skipped and `unattendedOutcome` is the result
    // (none: the unattended mode raises `what`).
    virtual int ShowModal(const QString& what, const std::function<int()>& show,
                          std::optional<int> unattendedOutcome) = 0;
    // Someone can answer: messages are shown (interactive) or scripted.
    virtual bool Watched() const = 0;
};

// The dialog service in front of the user (or of the test's DialogScript).
PromptService& InteractivePrompts();

// Nobody answers; nothing is shown and no widget is created. Each prompt's
// text, and the answer taken, goes to `report` when one is given.
//
// A declared answer is always taken, and a plain message (OK only, not
// stopping) is answered OK. What the road did not declare depends on who runs
// it:
// - Undeclared::Fail (a road run without a watcher): a stopping message, a
//   question and a modal form raise PromptFailure; so do the inputs, pickers
//   and printer set-up that reach the dialog service under a ScopedPrompts;
// - Undeclared::LeastChange (a host without a display, where the module's
//   own code decides what follows): the answer that changes least (Cancel,
//   else No, else Abort, else OK; a form or input is cancelled), never
//   waiting. Stop still ends the road with PromptFailure.
class UnattendedPrompts : public PromptService {
public:
    using Reporter = std::function<void(const QString& line)>;
    enum class Undeclared { Fail, LeastChange };
    explicit UnattendedPrompts(Reporter report = {}, Undeclared undeclared = Undeclared::Fail);
    int Ask(const Prompt& prompt) override;
    int ShowModal(const QString& what, const std::function<int()>& show,
                  std::optional<int> unattendedOutcome) override;
    bool Watched() const override { return false; }

private:
    void Report(const QString& seen, const QString& taken) const;
    Reporter report_;
    Undeclared undeclared_;
};

// Scripted answers for tests: the road's prompts, and the dialogs raised below
// it, are answered in one ordered script (DialogScript's matching; this
// installs itself as the dialog provider while it lives). An unexpected
// prompt, form or dialog is reported as a failure and refused.
//
//   PromptScript script(reporter);
//   script.Expect("Deseja continuar", mrYes);
//   script.ExpectForm("pedido", mrOk);      // answered without showing it
//   FechaNota(script);
class PromptScript : public DialogScript, public PromptService {
public:
    explicit PromptScript(Reporter reporter = {});
    using DialogScript::Ask;
    int Ask(const Prompt& prompt) override;
    int ShowModal(const QString& what, const std::function<int()>& show,
                  std::optional<int> unattendedOutcome) override;
    bool Watched() const override { return true; }

    // The next request is the road's modal form whose `what` contains
    // `whatPart`. With `result` the form is not shown and gives `result`;
    // without, it runs (the test drives it, e.g. with WhileModal).
    PromptScript& ExpectForm(const QString& whatPart, std::optional<int> result = std::nullopt);
    // Every prompt the road asked through this service, with what it declared.
    const std::vector<Prompt>& Prompts() const { return prompts_; }

private:
    std::vector<Prompt> prompts_;
};

// Shows `text` and ends the road: the silent abort after the dialog when
// watched, PromptFailure when not.
[[noreturn]] void Stop(PromptService& prompts, const QString& text, MsgDlgType icon = mtError,
                       const QString& caption = {});

// The road's prompt service answers the dialog service too while this lives.
// A message request becomes a prompt; an OK-only error or warning counts as
// stopping, since the code after such a message aborts. Inputs, pickers and
// printer set-up are the service's modal forms without a declared outcome.
// A watched service leaves the dialog service as it is (it would only be
// asked again); inside an unattended scope, a watched one therefore stays
// unattended. Scopes nest; each puts back the provider it found.
class ScopedPrompts {
public:
    explicit ScopedPrompts(PromptService& prompts);
    ~ScopedPrompts();
    ScopedPrompts(const ScopedPrompts&) = delete;
    ScopedPrompts& operator=(const ScopedPrompts&) = delete;

private:
    std::unique_ptr<DialogProvider> adapter_;
    DialogProvider* previous_;
};

// True while an unattended ScopedPrompts answers the dialog service: nobody
// could answer a window of the module's either.
bool DialogsUnattended();

// ---------------------------------------------------------------- road log

class RichMemo;

// The progress log of a road that talks to outside services (the e-document
// managers): black for progress, green for success, red for errors and
// rejections; coloured lines are bold.
enum class LogColor { Black, Green, Red };

struct LogLine {
    QString text;
    LogColor color = LogColor::Black;
    bool Bold() const { return color != LogColor::Black; }
};

QColor ColorOf(LogColor color);

// The road's log and, wrapped around its prompt service, how the road's
// messages and dialogs reach whoever runs it:
// - watched (interactive or scripted): messages and dialogs go to the
//   wrapped service as they are;
// - unattended: a message's text goes to the log (red for an error or a
//   warning) before the wrapped service takes its declared answer or stops
//   the road; a dialog without a declared outcome is not shown: a red line
//   says so and the dialog answers Cancel, so the road goes on without it.
// Each line reaches `sink` (the window's log, when there is one) as it is
// written, and stays in Lines().
class RoadLog : public PromptService {
public:
    using Sink = std::function<void(const LogLine& line)>;
    explicit RoadLog(PromptService& prompts, Sink sink = {});

    // An empty text writes an empty line (callers separate documents so).
    void Write(const QString& text, LogColor color = LogColor::Black);
    // Every non-empty line also shows a warning with `intro`, a line break
    // and the line, while someone watches (an installation's choice).
    void SetWarnEveryLine(bool on, const QString& intro = {});

    const std::vector<LogLine>& Lines() const { return lines_; }
    // The lines' texts, one per line.
    QStringList Texts() const;

    int Ask(const Prompt& prompt) override;
    int ShowModal(const QString& what, const std::function<int()>& show,
                  std::optional<int> unattendedOutcome) override;
    bool Watched() const override { return prompts_.Watched(); }

    // A sink that appends to a log memo and paints it at once.
    static Sink ToRichMemo(RichMemo& memo);

private:
    PromptService& prompts_;
    Sink sink_;
    std::vector<LogLine> lines_;
    bool warnEveryLine_ = false;
    QString warnIntro_;
};

} // namespace ne::ui
