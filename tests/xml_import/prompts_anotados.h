#pragma once
// A prompt service for the import's tests that answers every message OK and
// keeps its text.
#include "platform/ui/prompts.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace ne::xml_import::testing {

// Every message of the form answered OK and kept, so a test reads what a
// clerk would have seen whichever way the save went.
class PromptsAnotados : public ui::PromptService {
public:
    QStringList textos;
    int Ask(const ui::Prompt& prompt) override
    {
        textos << prompt.text;
        return ui::mrOk;
    }
    int ShowModal(const QString&, const std::function<int()>&, std::optional<int> outcome) override
    {
        return outcome.value_or(ui::mrCancel);
    }
    bool Watched() const override { return true; }
};

} // namespace ne::xml_import::testing
