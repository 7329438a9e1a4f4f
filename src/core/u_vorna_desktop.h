#pragma once
// Workstation and desktop services of the global routine library: the
// station's name, the system's folders, opening and printing files with the
// desktop's associated programs, running a program while the windows stay
// alive, joining PDF files, and the file-name and text helpers.
//
// Registering COM servers and copying vendor libraries has no counterpart on
// this desktop: shared libraries need no registration, and PDF files are
// joined in process. The routines that did it keep their names and messages
// for their callers and do the honest equivalent, as each one says.
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace ne::core {

// --- workstation -------------------------------------------------------------

// The station's name in upper case (letters a to z only): the client name of
// a terminal session (environment variable ClientName) when it is usable,
// else the machine's host name (at most 15 characters, as station names are
// kept). A client name is unusable when, trimmed, it is empty, "Console",
// "MS Sans Serif", 3 characters or fewer, or holds "?" or "ÿ".
QString NomeEstacao();

// The folder of the system's programs ("/usr/bin").
QString PastaSistema();
// The path of a standard folder; empty when the system does not know it.
QString PastaEspecial(QStandardPaths::StandardLocation pasta);
// The application-data folder programs share (the generic data location).
QString PastaDadosComuns();

// True when the shared library can be loaded (it is loaded and released at once).
bool DLLDisponivel(const QString& biblioteca);
// There is no regsvr32 here: always empty.
QString CaminhoRegsvr32();

// --- files and programs ------------------------------------------------------

// Opens the file with the desktop's associated program (xdg-open). False when
// the file does not exist, the opener cannot be started or it says nothing
// opened the file (its exit status).
bool AbreArquivo(const QString& arquivo);
// Prints the file on the default printer (lp). False when the file does not
// exist, lp cannot be started or no queue took the job (lp's exit status).
bool ImprimeArquivo(const QString& arquivo);

// Runs the program with its parameters (split like a command line) and waits
// for it to end while the windows keep processing events (the user may act
// meanwhile: callers must expect re-entrant actions). The desktop has no
// elevation prompt to ask for: a program that needs rights asks for them
// itself. False when it cannot be started; its exit code is not looked at.
// The wait also ends when the application is quitting.
bool ExecutaElevado(const QString& programa, const QString& parametros);

// The library is loaded to check it is usable (a shared library is ready
// once it loads; there is no server to register). When it loads and
// `mostraMensagem` is set, shows "DLL <path> registrada com sucesso!"; when it
// cannot be loaded nothing is shown. `caminho` and `registra` are kept for the
// callers and not used.
void RegistraDLL(const QString& caminho, const QString& biblioteca, bool registra, bool mostraMensagem);
// PDF files are joined in process: there is nothing to copy or register, so
// this does nothing.
void RegistraDLLsPDF(bool mostraMensagem);

// Joins the PDF files, in list order, into the file `nomeArquivoSaida` in the
// user's temporary folder, whose path is returned in `caminhoCompleto` (and
// by the function). A file that cannot be read as a PDF raises an error naming
// it, and no output file is left behind (an existing one is not touched).
QString JuntaArquivosPDF(const QStringList& arquivos, const QString& nomeArquivoSaida, QString& caminhoCompleto);

// Removes, from the user's temporary folder, the files and folders matching
// `padrao` (a wildcard name) last changed more than `horas` hours ago. What a
// run hands to a viewer must outlive the run, so the next run clears what
// earlier ones left; one that cannot be removed is left for a later run.
void RemoveTemporariosAntigos(const QString& padrao, int horas);

// The text with each of  " * / : < > ? \ |  replaced by "-"; everything else kept.
QString NomeArquivoValido(const QString& texto);

// --- text --------------------------------------------------------------------

// The text's lines, each trimmed of blanks and control characters, joined
// with one space after each, the whole trimmed again (an empty line between
// two lines leaves two spaces).
QString TextoEmUmaLinha(const QString& texto);
// The text without carriage returns and line feeds, split at every character
// of `delimitador`: consecutive delimiters give empty items, a trailing one an
// empty last item, an empty text no item.
QStringList QuebraTexto(const QString& texto, const QString& delimitador);

} // namespace ne::core
