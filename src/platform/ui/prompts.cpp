// Provisional implementation of the prompt service, enough for the roads
// that speak through it; the platform's own implementation replaces it.
#include "platform/ui/prompts.h"

#include "platform/util/abort.h"

#include <vector>

namespace ne::ui {

namespace {

// The dialog service that was in use before the innermost ScopedPrompts, so
// the interactive prompts reach the user and not themselves.
std::vector<DialogProvider*>& Exteriores()
{
    static std::vector<DialogProvider*> pilha;
    return pilha;
}

DialogProvider& Exterior()
{
    return Exteriores().empty() ? Dialogs() : *Exteriores().back();
}

class Interativo : public PromptService {
public:
    int Ask(const Prompt& p) override
    {
        DialogRequest r;
        r.caption = p.caption;
        r.text = p.text;
        r.type = p.icon;
        r.buttons = p.buttons;
        r.defaultButton = p.defaultButton;
        return Exterior().Ask(r).result;
    }
    int ShowModal(const QString&, const std::function<int()>& show, std::optional<int>) override { return show(); }
    bool Watched() const override { return true; }
};

class Adaptador : public DialogProvider {
public:
    Adaptador(PromptService& prompts, DialogProvider* anterior) : prompts_(prompts), anterior_(anterior) {}
    DialogAnswer Ask(const DialogRequest& r) override
    {
        if (r.kind != DialogRequest::Kind::Message)
            return prompts_.Watched() ? anterior_->Ask(r) : DialogAnswer(mrCancel);
        Prompt p;
        p.text = r.text;
        p.caption = r.caption;
        p.icon = r.type;
        p.buttons = r.buttons;
        p.defaultButton = r.defaultButton;
        return DialogAnswer(prompts_.Ask(p));
    }

private:
    PromptService& prompts_;
    DialogProvider* anterior_;
};

} // namespace

PromptFailure::PromptFailure(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}

PromptService& InteractivePrompts()
{
    static Interativo servico;
    return servico;
}

UnattendedPrompts::UnattendedPrompts(Reporter report) : report_(std::move(report)) {}

int UnattendedPrompts::Ask(const Prompt& prompt)
{
    if (!prompt.unattended) {
        if (report_)
            report_(prompt.text);
        throw PromptFailure(prompt.text);
    }
    if (report_)
        report_(prompt.text + QStringLiteral(" -> ") + QString::number(*prompt.unattended));
    return *prompt.unattended;
}

int UnattendedPrompts::ShowModal(const QString& what, const std::function<int()>&, std::optional<int> outcome)
{
    if (!outcome)
        throw PromptFailure(what);
    return *outcome;
}

void Stop(PromptService& prompts, const QString& text, MsgDlgType icon, const QString& caption)
{
    Prompt p;
    p.text = text;
    p.caption = caption;
    p.icon = icon;
    p.stops = true;
    prompts.Ask(p);
    ne::Abort();
}

ScopedPrompts::ScopedPrompts(PromptService& prompts) : previous_(&Dialogs())
{
    adapter_ = std::make_unique<Adaptador>(prompts, previous_);
    Exteriores().push_back(previous_);
    SetDialogProvider(adapter_.get());
}

ScopedPrompts::~ScopedPrompts()
{
    SetDialogProvider(previous_);
    Exteriores().pop_back();
}

} // namespace ne::ui
