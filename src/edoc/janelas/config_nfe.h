#pragma once
// The component window's own settings: the lot send's wait between receipt
// queries and how many more queries it makes ("nfeConfig.ini" beside the
// host program, section NFe). The file is only read: a missing file or key
// takes the default, a value out of bounds is refused naming file and key,
// and nothing is ever written beside the program.
//
// The printer the component path prints on, kept per workstation in
// "eDOC.ini" of the system's temporary folder (section NFe, key Printer).
//
// The manager's audit line (VORNA.LOG_VORNA) with its texts as parameters.
#include <QString>
#include <QStringList>

namespace ne::edoc::janelas {

struct ConfiguracaoNFe {
    int intervaloConsultaMs = 5000;
    int numeroTentativas = 2;
};
inline constexpr int kIntervaloMinimoMs = 500;
inline constexpr int kIntervaloMaximoMs = 120000;
inline constexpr int kTentativasMaximas = 20;

// `arquivo` empty: nfeConfig.ini in the host program's folder. Raises
// std::runtime_error for a value that is not a whole number within bounds.
ConfiguracaoNFe LeConfiguracaoNFe(const QString& arquivo = {});

// `arquivo` empty: eDOC.ini in the system's temporary folder. A missing file
// or key is no printer (empty).
QString LeImpressoraEDoc(const QString& arquivo = {});
// Writes the choice back (an empty choice as an empty key); false when the
// file cannot be written.
bool GravaImpressoraEDoc(const QString& impressora, const QString& arquivo = {});
// The names the printer list offers: the workstation's printers in the
// system's order and, when there is any, one empty entry at the end (the
// components' own default).
QStringList ListaImpressorasEDoc(const QStringList& instaladas);

// One audit line; a failure to write it is ignored (the operation it
// records has already happened).
void RegistraLogRetorno(const QString& form, const QString& action, const QString& obs);

} // namespace ne::edoc::janelas
