#pragma once
// What the host meets: the start-up and shut-down of the module and the
// routines behind its exported functions (the C exports themselves are in
// entry_points.cpp). Tests call these directly; the exports forward and let
// no exception out: an error goes to the application's exception handler.
#include <QString>

#include <functional>

namespace ne::data {
class Connection;
}
namespace ne::ui {
class Form;
}

namespace ne::core {

// The library's main block: the global dialogs, then the data module, then the
// short date format "dd/mm/yyyy". Runs once, at the host's first call into
// the module (every registration of the module's folders is done by then);
// again only after LibExit.
void InicializaModulo();

// DBSync: installs the error dialog as the exception handler, closes the
// module's datasets and database, adopts `handle`, reads and consumes the
// session rows, replaces the database's parameters by them, adopts the handle
// again and selects the language from "LANGUAGE" (1 when absent or not a
// number). Errors pass to the caller; what was done before them stays done.
void SincronizaBanco(ne::data::Connection* handle);

// The workbench road: creates the workbench and shows it.
void AbreNotaEntrada(bool modal);

// Reads the server's and the local clock; modal: refuses with "Data/hora do
// servidor é muito diferente do computador local." when they differ by more
// than 0.125 day, otherwise shows the form modally; in both cases frees it.
// Not modal: shows the form and returns.
void MostraNotaEntrada(ne::ui::Form* form, bool modal);

// Frees the global dialogs (not the multi-select one) and the data module,
// each global emptied first.
void FinalizaModulo();

// LibExit: FinalizaModulo, then the module detaches from the host's
// application (ne::ui::Application::Detach), also when the first part failed.
void EncerraModulo();

// The handshake's result as the host's status shows it: the adopted
// parameters (every password masked, also the one inside the connection
// string of SERVER NAME), the language, the current company and the server's
// date and time.
QString EstadoSessao();

// The body of an export of a later folder: nothing leaves it as an
// exception; an error goes where the user sees it, or is kept for
// NE_UltimoErro when the host asked for its errors.
void NaFronteiraDoHost(const std::function<void()>& corpo) noexcept;

} // namespace ne::core
