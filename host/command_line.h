#pragma once
// The host's command line, checked whole before anything opens or prints:
//   notaentrada-host [--db CONEXAO] [--module ARQUIVO] COMANDO
// Every refusal is a UsageError whose text says, in Portuguese, what is
// wrong with what the user typed.
#include <QString>
#include <QList>
#include <QStringList>

#include <stdexcept>

namespace ne::host {

class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The one usage line shown after a refusal, and the whole help (--help).
extern const char* const kUsage;
extern const char* const kHelp;

enum class Command { Workbench, Print, InitDb, Status, ReportDocument, ReportStubs, ReportLoadLists, ReportCertificate, Trip, Etiquetas, NFeTexto, Cupom, Gerenciador, Edoc, Help };

struct CommandLine {
    Command command = Command::Workbench;
    QString serverName;  // --db; empty: the embedded database
    QString modulePath;  // --module; empty: NE_MODULE, else beside the host
    // print: the export's name, the invoice's SEQUENCIAL_NOTA_ENTRADA and
    // where the job goes (at least one of them).
    QString layout;
    qlonglong key = 0;
    QString pdf;
    QString text;
    QString journal;
    QString printer;
    // report documento: the model's number, its parameters ("NAME=VALUE",
    // in order; a name given again adds a line to a list) and the folder the
    // filled copies go to.
    qlonglong model = 0;
    QStringList params;
    QString outputFolder;
    // report canhotos: the company, the load list and the notes' emission
    // date (dd/mm/yyyy); the list goes to --pdf, --journal or --printer.
    int company = 0;
    qlonglong loadList = 0;
    QString date;
    // report romaneio | romaneio-matricial: the company, the date (dd/mm/yyyy)
    // and the load lists, on the band report or the dot-matrix engine, with
    // the form's boxes asked for (--opcoes) as the export's option bits.
    QList<qlonglong> loadLists;
    bool dotMatrix = false;
    int reportOptions = 0;
    // report certificado: the outgoing note (SEQUENCIAL_NOTA_SAIDA) and the
    // document, 0 the transit guide, 1 the sanitary certificate; the page
    // goes to --journal.
    qlonglong certificateNote = 0;
    // gerenciador: the company (`company`) and the road its own electronic
    // documents leave by: the manager server, or the fiscal components (the
    // module's own engines, straight to SEFAZ).
    bool edocServidor = false;
    // etiquetas: the sales orders whose shipped boxes move (origin to
    // destination), in the transfer dialog of a cancellation.
    qlonglong originOrder = 0;
    qlonglong destinationOrder = 0;
    int certificateType = 0;
    // workbench without a display: where the picture of the window goes
    // (--screenshot; empty: notas-entrada.png in the current folder).
    QString screenshot;
    // viagem: the load list whose trip-monitoring form is shown.
    qlonglong tripLoadList = 0;
    // nfe-texto: the note (SEQUENCIAL_NOTA_ENTRADA for kind "ES") whose NF-e
    // text file is written, and the document kind (--tipo, default "ES").
    qlonglong nfeNote = 0;
    QString nfeKind;
    // cupom: the road (envia, reenvia, resolve) and its NAME=VALUE arguments
    // (id, and empresa, pdv, tipo, forma, motivo, usuario, origem, pendente
    // as given).
    QString cupomOperacao;
    QStringList cupomArgumentos;
    // edoc: the manager's entry ("romaneio", "nfe", ...), its documents
    // (listed under the entry's IN-list key, or the one the entry takes) and
    // the company whose road the manager takes (`company`; 0 the session's).
    QString edocEntrada;
    QList<qlonglong> edocDocumentos;
};

// The IN-list key the manager's entry reads its documents from, as the
// enterprise application's modules fill it; 0 when the entry takes its one
// document as argument. -1 for a name that is no entry.
int EdocListKey(const QString& entrada);

// `args` without the program's name.
CommandLine ParseCommandLine(const QStringList& args);

// What the host says when --db carries a password (any local user reads a
// program's command line): the ways that keep it out of sight. Empty when
// there is none.
QString DbPasswordWarning(const CommandLine& line);

// The print exports of the module, one per customer layout.
const QStringList& PrintLayouts();

// What a command shows on a screen: the workbench its windows (without a
// screen, a picture of the window instead); print to a printer its set-up
// dialog and preview where there is a screen (without one the set-up stands
// as given); everything else nothing, so it runs offscreen.
enum class ScreenUse { None, WhenThere };
ScreenUse UsesScreen(const CommandLine& line);

// Why an output file cannot be written (its folder missing, a folder in its
// place, no permission); empty when it can. Leaves no file behind.
QString OutputFileProblem(const QString& path);

} // namespace ne::host
