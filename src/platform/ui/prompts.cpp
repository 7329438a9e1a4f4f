/*
 * Carries a message or a modal form to the user, to a test script or to an automatic answer,
 * depending on the prompt service in use. Prompts become dialog requests through one conversion,
 * so the interactive and scripted services reuse the dialog layer, while the unattended one works
 * out an answer or throws PromptFailure. In the other direction, ScopedPrompts installs an adapter
 * that turns dialog requests from lower code back into prompts. The adapter steps aside while it
 * forwards a request, or it would end up calling itself. RoadLog wraps another service and logs
 * what nobody is there to read.
 */
#include "platform/ui/prompts.h"

#include "platform/ui/controls.h"
#include "platform/util/abort.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace ne::ui {

namespace {

// The request carries neither `stops` nor `unattended`; code that depends on them has to read the
// prompt itself.
DialogRequest RequestOf(const Prompt& p)
{
    return MessageRequest(p.caption, p.text, p.icon, p.buttons, p.defaultButton);
}

struct Choice {
    MsgDlgBtn button;
    int result;
    const char* caption;
    bool least; // among the answers nobody watching may take
};
// The answers nobody watching may take come first, from the one that changes
// least to the one that merely goes on.
const Choice kChoices[] = {
    {mbCancel, mrCancel, "Cancelar", true}, {mbNo, mrNo, "Não", true},      {mbAbort, mrAbort, "Abortar", true},
    {mbOK, mrOk, "OK", true},               {mbYes, mrYes, "Sim", false},   {mbRetry, mrRetry, "Repetir", false},
    {mbIgnore, mrIgnore, "Ignorar", false}, {mbAll, mrAll, "Todos", false},
};

// Takes the first row that is marked least and is among the buttons: for Yes and No, Cancel is not
// offered, so the answer is No. Reordering the table therefore changes answers. Buttons without
// such a row give Cancel although it was not offered.
int LeastChanging(MsgDlgButtons buttons)
{
    for (const Choice& choice : kChoices)
        if (choice.least && (buttons & choice.button)) return choice.result;
    // Never Yes, nor Retry (nobody would ever stop retrying).
    return mrCancel;
}

// Searches the whole table, since a declared answer may well be Yes. A result without a row is
// named by its number.
QString AnswerName(int result)
{
    for (const Choice& choice : kChoices)
        if (choice.result == result) return QString::fromUtf8(choice.caption);
    return QString::number(result);
}

class Interactive final : public PromptService {
public:
    int Ask(const Prompt& prompt) override { return AskUser(RequestOf(prompt)).result; }
    // The declared outcome is ignored: the form runs and its own result counts.
    int ShowModal(const QString&, const std::function<int()>& show, std::optional<int>) override { return show(); }
    bool Watched() const override { return true; }
};

// The dialog service answered through an unattended prompt service.
class PromptDialogs final : public DialogProvider {
public:
    explicit PromptDialogs(PromptService& prompts) : prompts_(prompts) {}
    DialogProvider* below = nullptr; // the provider this one covers

    DialogAnswer Ask(const DialogRequest& r) override
    {
        // The service itself asking the dialog service goes to the one below.
        if (busy_) return Below(r);
        busy_ = true;
        // Clears the flag also when the prompt service throws PromptFailure; otherwise later
        // dialogs would bypass the service.
        const auto done = qScopeGuard([this] { busy_ = false; });
        if (r.kind == DialogRequest::Kind::Message) {
            // The code after an OK-only error or warning aborts.
            const bool stops = r.buttons == mbOK && (r.type == mtError || r.type == mtWarning);
            // No `unattended` answer is passed on, as a dialog request declares none. Under
            // Undeclared::Fail a Yes/No question therefore throws, while an OK-only information
            // message is answered mrOk.
            return {prompts_.Ask({.text = r.text,
                                  .caption = r.caption,
                                  .icon = r.type,
                                  .buttons = r.buttons,
                                  .defaultButton = r.defaultButton,
                                  .stops = stops})};
        }
        DialogAnswer shown{mrCancel};
        const int result = prompts_.ShowModal(
            DescribeRequest(r),
            [&] {
                shown = Below(r);
                return shown.result;
            },
            std::nullopt);
        // If the form ran, its whole answer goes back, not just the result. If it was skipped,
        // `shown` is still the initial Cancel, and a different result travels alone.
        return result == shown.result ? shown : DialogAnswer{result};
    }

    // The station's printers are not the road's to answer.
    bool PrinterInstalled() override
    {
        DialogProvider* self = SetDialogProvider(below);
        const auto back = qScopeGuard([self] { SetDialogProvider(self); });
        return Dialogs().PrinterInstalled();
    }

private:
    // Uncovers the lower provider for one call, so that Dialogs() reaches it and not this object
    // again. Dialogs raised during the call go there too, and the guard restores the cover even on
    // an exception.
    DialogAnswer Below(const DialogRequest& r)
    {
        DialogProvider* self = SetDialogProvider(below);
        const auto back = qScopeGuard([self] { SetDialogProvider(self); });
        return Dialogs().Ask(r);
    }

    PromptService& prompts_;
    bool busy_ = false;
};

} // namespace

// what() gets the text as UTF-8, while text_ keeps the QString so that handlers need not convert
// it back.
PromptFailure::PromptFailure(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}

PromptService& InteractivePrompts()
{
    static Interactive service;
    return service;
}

// ---------------------------------------------------------------- unattended

UnattendedPrompts::UnattendedPrompts(Reporter report, Undeclared undeclared)
    : report_(std::move(report)), undeclared_(undeclared)
{
}

void UnattendedPrompts::Report(const QString& seen, const QString& taken) const
{
    // Both values go into one arg call: a message that itself contains %2 is then left as it is,
    // instead of having the answer inserted.
    if (report_) report_(QStringLiteral("Sem tela, %1 (%2).").arg(seen, taken));
}

// The order of the cases is the rule. Stopping comes first, so an answer declared on a stopping
// prompt is not used; then come the declared answer, OK for a plain message and the least-changing
// answer. With mbYesNo and nothing declared, LeastChange returns mrNo and Fail throws.
int UnattendedPrompts::Ask(const Prompt& prompt)
{
    const DialogRequest request = RequestOf(prompt);
    const bool leastChange = undeclared_ == Undeclared::LeastChange;
    std::optional<int> answer;
    if (prompt.stops)
        answer = leastChange ? std::optional<int>(LeastChanging(request.buttons)) : std::nullopt;
    else if (prompt.unattended)
        answer = prompt.unattended;
    else if (request.buttons == mbOK)
        answer = mrOk;
    else if (leastChange)
        answer = LeastChanging(request.buttons);
    if (!answer) {
        Report(DescribeRequest(request), QStringLiteral("sem resposta, a operação para"));
        throw PromptFailure(prompt.text);
    }
    Report(DescribeRequest(request), QStringLiteral("respondida ") + AnswerName(*answer));
    return *answer;
}

// The form is not run in either mode, hence the unnamed parameter. A declared outcome is returned
// as given; an undeclared one becomes Cancel or a PromptFailure carrying `what`.
int UnattendedPrompts::ShowModal(const QString& what, const std::function<int()>&,
                                 std::optional<int> unattendedOutcome)
{
    if (!unattendedOutcome && undeclared_ == Undeclared::LeastChange) unattendedOutcome = mrCancel;
    if (!unattendedOutcome) {
        Report(what, QStringLiteral("sem resposta, a operação para"));
        throw PromptFailure(what);
    }
    Report(what, *unattendedOutcome == mrCancel ? QStringLiteral("cancelada")
                                                : QStringLiteral("resultado ") + AnswerName(*unattendedOutcome));
    return *unattendedOutcome;
}

// ---------------------------------------------------------------- script

PromptScript::PromptScript(Reporter reporter) : DialogScript(std::move(reporter)) {}

int PromptScript::Ask(const Prompt& prompt)
{
    // Recorded before matching, so a prompt the script did not expect is in Prompts() too.
    prompts_.push_back(prompt);
    return DialogScript::Ask(RequestOf(prompt)).result;
}

int PromptScript::ShowModal(const QString& what, const std::function<int()>& show, std::optional<int>)
{
    DialogRequest request;
    request.kind = DialogRequest::Kind::Form;
    request.text = what;
    const int result = DialogScript::Ask(request).result;
    // mrNone is the script's sign to run the form, so it cannot serve as a scripted result.
    return result == mrNone ? show() : result;
}

PromptScript& PromptScript::ExpectForm(const QString& whatPart, std::optional<int> result)
{
    // mrNone: the form runs.
    Queue(DialogRequest::Kind::Form, whatPart, {result.value_or(mrNone)});
    return *this;
}

// ---------------------------------------------------------------- stop, scope

void Stop(PromptService& prompts, const QString& text, MsgDlgType icon, const QString& caption)
{
    // Under Undeclared::Fail this call already throws. Under LeastChange it returns OK, and the
    // throw at the end stops the road.
    prompts.Ask({.text = text, .caption = caption, .icon = icon, .buttons = mbOK, .stops = true});
    if (prompts.Watched()) Abort();
    throw PromptFailure(text);
}

// Watched() is read once, here. An unwatched service is kept by reference and must outlive the
// scope.
ScopedPrompts::ScopedPrompts(PromptService& prompts) : previous_(nullptr)
{
    if (prompts.Watched()) return;
    auto adapter = std::make_unique<PromptDialogs>(prompts);
    adapter->below = previous_ = SetDialogProvider(adapter.get());
    adapter_ = std::move(adapter);
}

ScopedPrompts::~ScopedPrompts()
{
    // Runs before adapter_ is destroyed, so the dialog service is not left with a dangling
    // provider. Nested scopes must end in reverse order, because previous_ is put back without a
    // look at the current provider.
    if (adapter_) SetDialogProvider(previous_);
}

bool DialogsUnattended()
{
    // Looks only at the provider in front: one of another type installed over the adapter gives
    // false.
    return dynamic_cast<PromptDialogs*>(&Dialogs()) != nullptr;
}

// ---------------------------------------------------------------- road log

QColor ColorOf(LogColor color)
{
    switch (color) {
    case LogColor::Green:
        return QColor(Qt::darkGreen);
    case LogColor::Red:
        return QColor(Qt::red);
    case LogColor::Black:
        break;
    }
    return QColor(Qt::black);
}

RoadLog::RoadLog(PromptService& prompts, Sink sink) : prompts_(prompts), sink_(std::move(sink)) {}

void RoadLog::Write(const QString& text, LogColor color)
{
    lines_.push_back({text, color});
    // The sink gets a reference into lines_, valid only until the next line is added, since that
    // may move the vector's storage.
    if (sink_) sink_(lines_.back());
    if (warnEveryLine_ && !text.isEmpty() && prompts_.Watched())
        prompts_.Ask({.text = warnIntro_ + u'\n' + text, .icon = mtWarning, .buttons = mbOK});
}

void RoadLog::SetWarnEveryLine(bool on, const QString& intro)
{
    warnEveryLine_ = on;
    warnIntro_ = intro;
}

QStringList RoadLog::Texts() const
{
    QStringList texts;
    for (const LogLine& line : lines_) texts << line.text;
    return texts;
}

int RoadLog::Ask(const Prompt& prompt)
{
    // Logged before asking, because the wrapped service may throw and the text would then be
    // missing from the log.
    if (!prompts_.Watched())
        Write(prompt.text,
              prompt.stops || prompt.icon == mtError || prompt.icon == mtWarning ? LogColor::Red : LogColor::Black);
    return prompts_.Ask(prompt);
}

int RoadLog::ShowModal(const QString& what, const std::function<int()>& show, std::optional<int> unattendedOutcome)
{
    // Answered here, since an unattended service in Fail mode would throw. An input dialog raised
    // under a ScopedPrompts over this log is thus cancelled and the road goes on.
    if (!prompts_.Watched() && !unattendedOutcome) {
        Write(QStringLiteral("Sem usuário para responder: %1 não foi exibida.").arg(what), LogColor::Red);
        return mrCancel;
    }
    return prompts_.ShowModal(what, show, unattendedOutcome);
}

RoadLog::Sink RoadLog::ToRichMemo(RichMemo& memo)
{
    // Holds the memo by reference, so the memo must outlive every copy of the sink.
    return [&memo](const LogLine& line) {
        memo.AddLine(line.text, ColorOf(line.color), LineStyle{.bold = line.Bold()});
        if (memo.isEnabled() && memo.isVisible()) memo.setFocus();
        // Painted at once during long operations; no event loop runs, so
        // no click or timer of the window runs in the middle of the road.
        memo.PaintNow();
    };
}

} // namespace ne::ui
