// notaentrada-host: the stand-in of the enterprise application that loads the
// incoming-invoice module. It opens the database, loads the module with
// dlopen as the application does, leaves the session rows the module reads,
// calls DBSync with its connection and then the export the user asked for.
// The command line is in command_line.h; only the workbench needs a screen.
#include "command_line.h"
#include "host_session.h"
#include "module_default_path.h"

#include "platform/data/params.h"
#include "platform/report/text_print.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>
#include <QWidget>
#include <QPixmap>

#include <dlfcn.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <type_traits>

namespace {

using DBSyncExport = void (*)(void*, ne::data::Connection*, void*);
using WorkbenchExport = void (*)(void*, bool);
using PrintExport = void (*)(QObject*, void*, double);
using LibExitExport = void (*)();
using SessionReportExport = const char* (*)();
using ErrorsToCallerExport = void (*)(bool);
using LastErrorExport = const char* (*)();

QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

QTextStream& Err()
{
    static QTextStream err(stderr);
    return err;
}

QString ModulePath(const ne::host::CommandLine& line)
{
    if (!line.modulePath.isEmpty())
        return line.modulePath;
    const QByteArray fromEnvironment = qgetenv("NE_MODULE");
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/../libnotaentrada.so");
    if (QFileInfo::exists(beside))
        return beside;
    return QString::fromLocal8Bit(ne::host::ModuleDefaultPath());
}

bool WithoutDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// The loaded module; LibExit and dlclose when it goes.
class Module {
public:
    explicit Module(const QString& path)
    {
        handle_ = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            throw std::runtime_error(std::string("não foi possível carregar o módulo: ") + dlerror());
        // Without a display nobody could close the module's error dialog:
        // its errors come back to the host, which prints them.
        if (WithoutDisplay() && Has("NE_ErrosAoChamador"))
            Export<ErrorsToCallerExport>("NE_ErrosAoChamador")(true);
    }
    ~Module()
    {
        if (synced_) {
            Export<LibExitExport>("LibExit")();
            const QString error = ReportedError();
            if (!error.isEmpty())
                Err() << "Erro ao encerrar o módulo: " << error << Qt::endl;
        }
        dlclose(handle_);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    template <typename F>
    F Export(const char* name) const
    {
        void* symbol = dlsym(handle_, name);
        if (!symbol)
            throw std::runtime_error(std::string("o módulo não exporta ") + name);
        return reinterpret_cast<F>(symbol);
    }
    bool Has(const char* name) const { return dlsym(handle_, name) != nullptr; }

    // Calls an export. The module lets no exception out; the error the
    // call reported, if any, is raised here as the host's own.
    template <typename F, typename... Args>
    auto Call(const char* name, Args... args) const
    {
        if constexpr (std::is_void_v<std::invoke_result_t<F, Args...>>) {
            Export<F>(name)(args...);
            ThrowReportedError();
        } else {
            auto result = Export<F>(name)(args...);
            ThrowReportedError();
            return result;
        }
    }

    void DBSync(ne::data::Connection& connection)
    {
        Call<DBSyncExport>("DBSync", static_cast<void*>(nullptr), &connection, static_cast<void*>(nullptr));
        synced_ = true;
    }

private:
    QString ReportedError() const
    {
        return Has("NE_UltimoErro") ? QString::fromUtf8(Export<LastErrorExport>("NE_UltimoErro")()) : QString();
    }
    void ThrowReportedError() const
    {
        const QString error = ReportedError();
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
    }

    void* handle_ = nullptr;
    bool synced_ = false;
};

void PrintSessionReport(const Module& module)
{
    Out() << QString::fromUtf8(module.Call<SessionReportExport>("NE_EstadoSessao")) << Qt::endl;
}

[[noreturn]] void Fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// Without a screen the workbench cannot be used, but its picture shows the
// user on a server what the window holds: it is opened modeless, painted
// offscreen and written to `path`.
int PictureOfTheWorkbench(const Module& module, const QString& path)
{
    Err() << "Não há tela (DISPLAY ou WAYLAND_DISPLAY) para abrir a bancada; numa sessão gráfica, com ssh -X "
             "ou com xvfb-run, o comando workbench abre a janela."
          << Qt::endl;
    module.Call<WorkbenchExport>("Ex_F_Nota_Entrada_Novo", static_cast<void*>(nullptr), false);
    QWidget* workbench = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("F_Nota_Entrada_Novo") && window->isVisible())
            workbench = window;
    if (!workbench)
        Fail(QStringLiteral("A bancada de notas não foi aberta pelo módulo."));
    QApplication::processEvents();
    if (!workbench->grab().save(path, "PNG"))
        Fail(QStringLiteral("Não foi possível gravar a imagem da bancada em %1.").arg(path));
    workbench->close();
    Out() << "Imagem da bancada \"Notas Entrada\" gravada em " << QFileInfo(path).absoluteFilePath() << "."
          << Qt::endl;
    return 0;
}

// The e-document manager as the enterprise application's modules open it:
// the documents listed under the entry's IN-list key with the module's own
// routine, then the entry on the manager of the company's road. Without a
// screen the window is painted into a picture and closed.
int OpenEdocManager(const Module& module, const ne::host::CommandLine& line)
{
    using ClearListExport = void (*)(int);
    using ListExport = void (*)(int, double);
    using ManagerExport = int (*)(const char*, double, int, const char*, void (*)(const char*));
    const int key = ne::host::EdocListKey(line.edocEntrada);
    int document = 0;
    if (key > 0) {
        module.Call<ClearListExport>("NE_LimpaClausulaIn", key);
        for (const qlonglong listed : line.edocDocumentos)
            module.Call<ListExport>("NE_InsereClausulaIn", key, double(listed));
    } else {
        document = int(line.edocDocumentos.front());
    }
    const QByteArray picture =
        WithoutDisplay() ? (line.screenshot.isEmpty() ? QByteArrayLiteral("gerenciador-edoc.png") : line.screenshot.toUtf8())
                         : QByteArray();
    const QByteArray entry = line.edocEntrada.toUtf8();
    const int shown = module.Call<ManagerExport>("NE_GerenciadorEdoc", entry.constData(), double(line.company), document,
                                                 picture.constData(),
                                                 [](const char* text) { Out() << QString::fromUtf8(text) << Qt::endl; });
    if (!shown) {
        Err() << "O gerenciador e-Doc não foi aberto: nenhum dos documentos dados está entre os que a entrada "
              << line.edocEntrada << " gerencia." << Qt::endl;
        return 1;
    }
    return 0;
}

// Where a report command's pages go: 1 a PDF, 2 the journal, 3 a printer,
// with the file or printer named.
struct ReportTarget {
    int kind;
    QByteArray name;
};

ReportTarget ReportTargetOf(const ne::host::CommandLine& line)
{
    if (!line.pdf.isEmpty())
        return {1, line.pdf.toUtf8()};
    if (!line.journal.isEmpty())
        return {2, line.journal.toUtf8()};
    return {3, line.printer.toUtf8()};
}

// Every file the command will write is checked before anything runs, so a
// wrong path costs no session and no half-done print.
void RefuseUnwritableOutputs(const ne::host::CommandLine& line, const QString& screenshot)
{
    using ne::host::Command;
    for (const QString& output : {line.pdf, line.text, line.journal}) {
        const QString problem = output.isEmpty() ? QString() : ne::host::OutputFileProblem(output);
        if (!problem.isEmpty())
            Fail(QStringLiteral("Não é possível gravar a saída da impressão: %1.").arg(problem));
    }
    if ((line.command == Command::Workbench || line.command == Command::Edoc) && WithoutDisplay()) {
        const QString problem = ne::host::OutputFileProblem(
            line.command == Command::Edoc && line.screenshot.isEmpty() ? QStringLiteral("gerenciador-edoc.png") : screenshot);
        if (!problem.isEmpty())
            Fail(QStringLiteral("Não é possível gravar a imagem %1: %2.")
                     .arg(line.command == Command::Edoc ? QStringLiteral("do gerenciador e-Doc") : QStringLiteral("da bancada"),
                          problem));
    }
}

int InitialiseDatabase(ne::host::HostDatabase& database)
{
    if (database.Initialised()) {
        Err() << "O banco de dados já está criado." << Qt::endl;
        return 1;
    }
    database.Initialise();
    Out() << "Banco de dados criado com os dados de demonstração." << Qt::endl;
    return 0;
}

int ChooseEdocRoad(ne::host::HostDatabase& database, const ne::host::CommandLine& line)
{
    if (!database.ChooseEdocRoad(line.company, line.edocServidor))
        Fail(QStringLiteral("A empresa %1 não tem parâmetros de NF-e (VORNA_NFE.PARAMETROS).").arg(line.company));
    Out() << "Empresa " << line.company << ": os documentos eletrônicos saem "
          << (line.edocServidor ? "pelo Manager e-Doc do servidor." : "pelos componentes fiscais, direto à SEFAZ.")
          << Qt::endl;
    return 0;
}

int WriteDocumentModel(const Module& module, const ne::host::CommandLine& line)
{
    using DocumentExport = int (*)(double, const char*, const char*);
    const QByteArray params = line.params.join(u'\n').toUtf8();
    const QByteArray folder = line.outputFolder.toUtf8();
    const int written = module.Call<DocumentExport>("NE_GravaDocumentoModelo", double(line.model), params.constData(),
                                                    folder.constData());
    Out() << written << " documento(s) do modelo " << line.model << " gravado(s) em " << line.outputFolder << "."
          << Qt::endl;
    return written > 0 ? 0 : 1;
}

int PrintStubList(const Module& module, const ne::host::CommandLine& line)
{
    using StubListExport = int (*)(int, int, const char*, int, const char*);
    const ReportTarget target = ReportTargetOf(line);
    const QByteArray date = line.date.toUtf8();
    const int pages = module.Call<StubListExport>("NE_RelacaoCanhotos", line.company, int(line.loadList),
                                                  date.constData(), target.kind, target.name.constData());
    Out() << "Relação de canhotos do romaneio " << line.loadList << ": " << pages << " página(s)." << Qt::endl;
    return pages > 0 ? 0 : 1;
}

int PrintLoadLists(const Module& module, const ne::host::CommandLine& line)
{
    using LoadListExport = int (*)(int, const char*, const char*, int, int, const char*);
    const ReportTarget target = ReportTargetOf(line);
    const QByteArray date = line.date.toUtf8();
    QStringList numbers;
    for (const qlonglong loadList : line.loadLists)
        numbers << QString::number(loadList);
    const QByteArray loadLists = numbers.join(u',').toUtf8();
    const int pages = module.Call<LoadListExport>(line.dotMatrix ? "NE_RomaneioMatricial" : "NE_RomaneioCarregamento",
                                                  line.company, date.constData(), loadLists.constData(),
                                                  line.reportOptions, target.kind, target.name.constData());
    Out() << (line.dotMatrix ? "Romaneio matricial" : "Romaneio para carregamento") << " de "
          << numbers.join(QStringLiteral(", ")) << ": " << pages << " página(s)." << Qt::endl;
    return pages > 0 ? 0 : 1;
}

int PrintCertificate(const Module& module, const ne::host::CommandLine& line)
{
    using CertificateExport = int (*)(double, int, const char*);
    const QByteArray journal = line.journal.toUtf8();
    const int pages = module.Call<CertificateExport>("NE_ImprimeCertificado", double(line.certificateNote),
                                                     line.certificateType, journal.constData());
    Out() << (line.certificateType == 0 ? "Guia de trânsito" : "Certificado sanitário") << " da nota "
          << line.certificateNote << ": " << pages << " página(s)." << Qt::endl;
    return pages > 0 ? 0 : 1;
}

int OpenTripMonitoring(const Module& module, const ne::host::CommandLine& line)
{
    using TripExport = int (*)(int, double, const char*);
    const QByteArray picture =
        WithoutDisplay() ? (line.screenshot.isEmpty() ? QByteArrayLiteral("viagem.png") : line.screenshot.toUtf8()) : QByteArray();
    const int ran = module.Call<TripExport>("NE_MonitoramentoViagem", 0, double(line.tripLoadList), picture.constData());
    if (ran && !picture.isEmpty())
        Out() << "Imagem da janela gravada em " << QString::fromUtf8(picture) << Qt::endl;
    return ran ? 0 : 1;
}

int OpenLabelTransfer(const Module& module, const ne::host::CommandLine& line)
{
    if (WithoutDisplay())
        Fail(QStringLiteral("O comando etiquetas abre a janela de transferência: rode-o numa sessão gráfica "
                            "ou com xvfb-run."));
    using TransferExport = int (*)(double, double);
    const int finalizada = module.Call<TransferExport>("NE_TransferenciaEtiquetas", double(line.originOrder),
                                                       double(line.destinationOrder));
    Out() << "Transferência de etiquetas do pedido " << line.originOrder << " para " << line.destinationOrder
          << (finalizada ? ": o pedido de origem ficou sem caixas." : ": restam caixas no pedido de origem.")
          << Qt::endl;
    return 0;
}

int WriteNFeText(const Module& module, const ne::host::CommandLine& line)
{
    using TextExport = int (*)(double, const char*, void (*)(const char*));
    const QByteArray kind = line.nfeKind.toUtf8();
    const int written = module.Call<TextExport>("NE_TextoNFe", double(line.nfeNote), kind.constData(),
                                                [](const char* text) { Out() << QString::fromUtf8(text) << Qt::endl; });
    return written > 0 ? 0 : 1;
}

int RunCouponRoad(const Module& module, const ne::host::CommandLine& line)
{
    // Nobody watches: the coupon's tape is the command's output.
    using CupomExport = int (*)(const char*, const char*, void (*)(const char*, int));
    const QByteArray operacao = line.cupomOperacao.toUtf8();
    const QByteArray argumentos = line.cupomArgumentos.join(u'\n').toUtf8();
    const int emitido = module.Call<CupomExport>("NE_CupomEdoc", operacao.constData(), argumentos.constData(),
                                                 [](const char* texto, int) { Out() << QString::fromUtf8(texto) << Qt::endl; });
    return emitido == 1 ? 0 : 1;
}

int OpenWorkbench(const Module& module, const QString& screenshot)
{
    PrintSessionReport(module);
    if (WithoutDisplay())
        return PictureOfTheWorkbench(module, screenshot);
    module.Call<WorkbenchExport>("Ex_F_Nota_Entrada_Novo", static_cast<void*>(nullptr), true);
    return 0;
}

// print: the layout's export with the host's print engine and the invoice
// key; the engine's job goes to the files and the printer asked for.
int PrintInvoice(const Module& module, ne::host::HostDatabase& database, const ne::host::CommandLine& line)
{
    ne::report::TextPrintEngine engine;
    engine.PrinterName = line.printer;
    engine.PrintToPrinter = !line.printer.isEmpty();
    engine.OnError = [](const QString& message) { Err() << message << Qt::endl; };
    if (WithoutDisplay()) {
        // Nobody to answer the set-up dialog or close the preview: the
        // printer stays as set, the pages go to the files.
        engine.SetupDialog = [] { return true; };
        engine.PreviewHandler = [](const std::vector<ne::report::PageModel>&) {};
    }
    // The owner stands where the workbench would, on the invoice: its client
    // and carrier are what some layouts print.
    QObject owner;
    ne::data::Params params;
    params.CreateParam(ne::data::ftFloat, QStringLiteral("CHAVE")).SetAsFloat(double(line.key));
    const std::vector<QVariant> invoice = database.Db().SelectRow(
        QStringLiteral("SELECT CODIGO_CLIENTE, SEQUENCIAL_TRANSPORTADORA FROM VORNA_MAT.NOTA_ENTRADA "
                       "WHERE SEQUENCIAL_NOTA_ENTRADA = :CHAVE"),
        params);
    if (!invoice.empty()) {
        owner.setProperty("CODIGO_CLIENTE", invoice[0].toDouble());
        owner.setProperty("SEQUENCIAL_TRANSPORTADORA", invoice[1].toDouble());
    }
    const QByteArray layout = line.layout.toUtf8();
    module.Call<PrintExport>(layout.constData(), &owner, static_cast<void*>(&engine), double(line.key));
    if (!line.pdf.isEmpty())
        engine.SavePdf(line.pdf);
    if (!line.text.isEmpty())
        engine.SavePlainText(line.text);
    if (!line.journal.isEmpty())
        engine.SaveJournal(line.journal);
    if (engine.ClosedJobs() == 0)
        Out() << "Nenhuma página impressa para a nota " << line.key << "." << Qt::endl;
    else
        Out() << "Nota " << line.key << " impressa no layout " << line.layout << " (" << engine.PageCount()
              << " página(s))." << Qt::endl;
    return 0;
}

// The commands that need the module, once it is loaded and synchronised.
int RunModuleCommand(const Module& module, ne::host::HostDatabase& database, const ne::host::CommandLine& line,
                     const QString& screenshot)
{
    using ne::host::Command;
    switch (line.command) {
    case Command::Status:
        PrintSessionReport(module);
        return 0;
    case Command::ReportDocument:
        return WriteDocumentModel(module, line);
    case Command::ReportStubs:
        return PrintStubList(module, line);
    case Command::ReportLoadLists:
        return PrintLoadLists(module, line);
    case Command::ReportCertificate:
        return PrintCertificate(module, line);
    case Command::Trip:
        return OpenTripMonitoring(module, line);
    case Command::Etiquetas:
        return OpenLabelTransfer(module, line);
    case Command::NFeTexto:
        return WriteNFeText(module, line);
    case Command::Cupom:
        return RunCouponRoad(module, line);
    case Command::Edoc:
        return OpenEdocManager(module, line);
    case Command::Workbench:
        return OpenWorkbench(module, screenshot);
    case Command::Print:
    default:  // init-db, gerenciador and help end before the module loads
        return PrintInvoice(module, database, line);
    }
}

int Run(const ne::host::CommandLine& line)
{
    using ne::host::Command;
    using WhenMissing = ne::host::HostDatabase::WhenMissing;
    const QString screenshot = line.screenshot.isEmpty() ? QStringLiteral("notas-entrada.png") : line.screenshot;
    RefuseUnwritableOutputs(line, screenshot);
    const ne::host::HostSettings settings = ne::host::HostSettings::Load();
    const bool embedded = line.serverName.isEmpty();
    ne::host::HostDatabase database(embedded ? ne::host::EmbeddedDatabaseName() : line.serverName, settings,
                                    embedded || line.command == Command::InitDb ? WhenMissing::Create
                                                                                : WhenMissing::Refuse);
    if (line.command == Command::InitDb)
        return InitialiseDatabase(database);
    if (!database.Initialised()) {
        if (!embedded)
            Fail(QStringLiteral("O banco de dados não foi criado: rode init-db antes."));
        database.Initialise();
    }
    if (line.command == Command::Gerenciador)
        return ChooseEdocRoad(database, line);
    if (line.command == Command::Print && !database.InvoiceExists(line.key))
        Fail(QStringLiteral("A nota de entrada %1 não existe neste banco de dados.").arg(line.key));

    // The module first: a host that cannot load it leaves no session rows.
    Module module(ModulePath(line));
    database.PrepareSession(settings);
    database.WriteSessionRows(settings);
    module.DBSync(database.Connection());
    return RunModuleCommand(module, database, line, screenshot);
}

// The platform the command runs on, set before the application exists: a
// command that shows nothing, or one that would show windows where there is
// no screen, runs offscreen.
void ChoosePlatform(ne::host::ScreenUse use)
{
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    const bool screenPlatform = chosen.isEmpty() || chosen.startsWith("xcb") || chosen.startsWith("wayland");
    const bool hasScreen = !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
    if (use == ne::host::ScreenUse::None || (screenPlatform && !hasScreen))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Qt's offscreen platform answers every raise of a window with a warning of
// its own; without a screen nothing is stacked anyway, so that warning is no
// news for the user. Everything else Qt says goes on as before.
QtMessageHandler g_qtMessages = nullptr;

void QtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support raise()"))
        return;
    g_qtMessages(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    ne::host::CommandLine line;
    try {
        line = ne::host::ParseCommandLine(args);
    } catch (const ne::host::UsageError& error) {
        std::fprintf(stderr, "%s\n%s", error.what(), ne::host::kUsage);
        return 2;
    }
    if (line.command == ne::host::Command::Help) {
        std::fputs(ne::host::kHelp, stdout);
        return 0;
    }
    if (const QString warning = ne::host::DbPasswordWarning(line); !warning.isEmpty())
        std::fprintf(stderr, "%s\n", warning.toUtf8().constData());
    ChoosePlatform(ne::host::UsesScreen(line));
    g_qtMessages = qInstallMessageHandler(QtMessage);

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("notaentrada-host"));
    try {
        return Run(line);
    } catch (const std::exception& error) {
        Err() << "Erro: " << QString::fromUtf8(error.what()) << Qt::endl;
        return 1;
    }
}
