#include "platform/ui/form_busy.h"

#include "platform/ui/application.h"

#include <algorithm>

namespace ne::ui {

FormBusy::Vez::~Vez()
{
    if (dono_)
        dono_->Termina();
}

std::optional<FormBusy::Vez> FormBusy::Inicia()
{
    if (ocupado_)
        return std::nullopt;
    return std::optional<Vez>(std::in_place, *this);
}

void FormBusy::ExecutaOuAdia(const QString& chave, std::function<void()> acao)
{
    if (!ocupado_) {
        const Vez vez(*this);
        acao();
        return;
    }
    const bool jaAdiada = std::any_of(adiadas_.begin(), adiadas_.end(),
                                      [&](const auto& adiada) { return adiada.first == chave; });
    if (!jaAdiada)
        adiadas_.emplace_back(chave, std::move(acao));
}

void FormBusy::Termina()
{
    // The held ticks run as one more turn, so a tick raised meanwhile waits
    // for them too.
    while (!adiadas_.empty()) {
        auto adiadas = std::move(adiadas_);
        adiadas_.clear();
        for (auto& [chave, acao] : adiadas) {
            // A held tick's failure is the application's to show, as it
            // would have been had the tick run on time.
            try {
                acao();
            } catch (...) {
                App().HandleException(nullptr, std::current_exception());
            }
        }
    }
    ocupado_ = false;
}

} // namespace ne::ui
