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
// - scripted: a test lists the prompts it expects and their answers.
//
// While a ScopedPrompts lives, the dialog service is answered through the same
// service, so a message raised by code below the road (a record check that
// calls MessageDlg) obeys the road's mode too.
#include "platform/ui/dialogs.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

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

// Nobody answers. Each prompt's text, and the answer taken, goes to `report`
// when one is given.
class UnattendedPrompts : public PromptService {
public:
    using Reporter = std::function<void(const QString& line)>;
    explicit UnattendedPrompts(Reporter report = {});
    int Ask(const Prompt& prompt) override;
    int ShowModal(const QString& what, const std::function<int()>& show,
                  std::optional<int> unattendedOutcome) override;
    bool Watched() const override { return false; }

private:
    Reporter report_;
};

// Shows `text` and ends the road: the silent abort after the dialog when
// watched, PromptFailure when not.
[[noreturn]] void Stop(PromptService& prompts, const QString& text, MsgDlgType icon = mtError,
                       const QString& caption = {});

// The road's prompt service answers the dialog service too while this lives.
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

} // namespace ne::ui
