// A minimal prompt service for the roads of this folder while the
// platform's own (platform/ui/prompts.cpp) is not part of the build. Every
// definition is weak: once the platform's is linked, it takes their place.
// This file goes when the platform's service lands.
#include "platform/ui/prompts.h"

#include "platform/util/abort.h"

#define NE_PROVISORIO __attribute__((weak))

namespace ne::ui {
namespace {

class Interativo : public PromptService {
public:
    int Ask(const Prompt& prompt) override
    {
        return MessageDlgCaption(prompt.caption, prompt.text, prompt.icon, prompt.buttons, prompt.defaultButton);
    }
    int ShowModal(const QString&, const std::function<int()>& show, std::optional<int>) override { return show(); }
    bool Watched() const override { return true; }
};

// The dialog service answered through a prompt service; while it asks, the
// service below it answers, so an interactive service shows the dialog once.
class PeloServico : public DialogProvider {
public:
    PeloServico(PromptService& prompts, DialogProvider* abaixo) : prompts_(prompts), abaixo_(abaixo) {}
    DialogAnswer Ask(const DialogRequest& request) override
    {
        struct Abaixo {
            PeloServico& p;
            explicit Abaixo(PeloServico& p) : p(p) { SetDialogProvider(p.abaixo_); }
            ~Abaixo() { SetDialogProvider(&p); }
        } abaixo(*this);
        if (request.kind != DialogRequest::Kind::Message)
            return prompts_.Watched() ? AskUser(request) : DialogAnswer(mrCancel);
        Prompt prompt;
        prompt.text = request.text;
        prompt.caption = request.caption;
        prompt.icon = request.type;
        prompt.buttons = request.buttons;
        prompt.defaultButton = request.defaultButton;
        return DialogAnswer(prompts_.Ask(prompt));
    }

private:
    PromptService& prompts_;
    DialogProvider* abaixo_;
};

} // namespace

NE_PROVISORIO PromptFailure::PromptFailure(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}

NE_PROVISORIO PromptService& InteractivePrompts()
{
    static Interativo servico;
    return servico;
}

NE_PROVISORIO UnattendedPrompts::UnattendedPrompts(Reporter report) : report_(std::move(report)) {}

NE_PROVISORIO int UnattendedPrompts::Ask(const Prompt& prompt)
{
    if (report_)
        report_(prompt.text);
    if (!prompt.unattended)
        throw PromptFailure(prompt.text);
    return *prompt.unattended;
}

NE_PROVISORIO int UnattendedPrompts::ShowModal(const QString& what, const std::function<int()>&,
                                               std::optional<int> unattendedOutcome)
{
    if (report_)
        report_(what);
    if (!unattendedOutcome)
        throw PromptFailure(what);
    return *unattendedOutcome;
}

NE_PROVISORIO void Stop(PromptService& prompts, const QString& text, MsgDlgType icon, const QString& caption)
{
    prompts.Ask({.text = text, .caption = caption, .icon = icon, .stops = true});
    ne::Abort();
}

NE_PROVISORIO ScopedPrompts::ScopedPrompts(PromptService& prompts) : previous_(&Dialogs())
{
    adapter_ = std::make_unique<PeloServico>(prompts, previous_);
    SetDialogProvider(adapter_.get());
}

NE_PROVISORIO ScopedPrompts::~ScopedPrompts()
{
    SetDialogProvider(previous_);
}

} // namespace ne::ui
