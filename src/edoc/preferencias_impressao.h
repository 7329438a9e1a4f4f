#pragma once
// Whether the user prints through the e-document manager, and on which of
// its printers: a preference of the user (VORNA.USUARIO_PREFERENCIAS, by the
// user's entity), kept between sessions of the manager window.
#include <QString>

#include <optional>

namespace ne::edoc {

struct PreferenciasImpressao {
    double idEntidadeUsuario = 0;          // the session user's entity; 0 when not an employee
    std::optional<double> id;              // the stored row, once there is one
    bool utilizaGerenciador = false;
    QString impressora;                    // the manager printer last chosen

    // The session user's preferences, empty when none were stored.
    static PreferenciasImpressao DoUsuario();
    // Stores them, creating the user's row the first time.
    void Grava();
};

} // namespace ne::edoc
