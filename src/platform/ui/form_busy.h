#pragma once
// One operation of a window at a time. While a road runs, a second click
// is refused and a timer's tick is held; each held tick runs once, after the
// road, in the order first held.
//
//   if (auto vez = ocupado.Inicia()) { ... }      // the road
//   ocupado.ExecutaOuAdia("epec", [this] { ContaPendentes(); });
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ne::ui {

class FormBusy {
public:
    class Vez {
    public:
        explicit Vez(FormBusy& dono) : dono_(&dono) { dono_->ocupado_ = true; }
        Vez(Vez&& outra) noexcept : dono_(std::exchange(outra.dono_, nullptr)) {}
        Vez& operator=(Vez&&) = delete;
        ~Vez();

    private:
        FormBusy* dono_;
    };

    bool Ocupado() const { return ocupado_; }
    // The turn of a road; none while another runs.
    std::optional<Vez> Inicia();
    // Runs `acao` now when free; else keeps it (once per `chave`) for the
    // end of the running road.
    void ExecutaOuAdia(const QString& chave, std::function<void()> acao);
    int Adiadas() const { return int(adiadas_.size()); }

private:
    void Termina();
    bool ocupado_ = false;
    std::vector<std::pair<QString, std::function<void()>>> adiadas_;
};

} // namespace ne::ui
