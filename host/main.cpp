// notaentrada-host: the stand-in of the enterprise application that loads the
// incoming-invoice module. It opens the database, leaves the session rows the
// module reads, loads the module with dlopen as the application does, calls
// DBSync with its connection and then the export the user asked for.
//
//   notaentrada-host [--db CONNECTION] [--module PATH] [COMMAND]
//     workbench (default)          the handshake, then the workbench
//     print LAYOUT KEY [--pdf F] [--text F] [--journal F] [--printer NAME]
//                                  one invoice in a customer layout
//     init-db                      creates the database with the demo data
//     status                       what the module adopted at the handshake
#include "host_session.h"

#include "platform/data/params.h"
#include "platform/report/text_print.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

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

struct CommandLine {
    QString serverName;
    QString modulePath;
    QString command = QStringLiteral("workbench");
    QStringList arguments;
    QString pdf;
    QString text;
    QString journal;
    QString printer;
};

const char* const kUsage =
    "uso: notaentrada-host [--db CONEXAO] [--module ARQUIVO] [workbench | print LAYOUT CHAVE [--pdf ARQUIVO] "
    "[--text ARQUIVO] [--journal ARQUIVO] [--printer IMPRESSORA] | init-db | status]\n";

CommandLine Parse(const QStringList& args)
{
    CommandLine line;
    bool commandSeen = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                throw std::invalid_argument(("falta o valor de " + arg).toStdString());
            return args[++i];
        };
        if (arg == QLatin1String("--db"))
            line.serverName = value();
        else if (arg == QLatin1String("--module"))
            line.modulePath = value();
        else if (arg == QLatin1String("--pdf"))
            line.pdf = value();
        else if (arg == QLatin1String("--text"))
            line.text = value();
        else if (arg == QLatin1String("--journal"))
            line.journal = value();
        else if (arg == QLatin1String("--printer"))
            line.printer = value();
        else if (arg.startsWith(QLatin1String("--")))
            throw std::invalid_argument(("opção desconhecida: " + arg).toStdString());
        else if (!commandSeen) {
            line.command = arg;
            commandSeen = true;
        } else
            line.arguments << arg;
    }
    static const QStringList commands = {QStringLiteral("workbench"), QStringLiteral("print"),
                                         QStringLiteral("init-db"), QStringLiteral("status")};
    if (!commands.contains(line.command))
        throw std::invalid_argument(("comando desconhecido: " + line.command).toStdString());
    const bool anyOutput =
        !line.pdf.isEmpty() || !line.text.isEmpty() || !line.journal.isEmpty() || !line.printer.isEmpty();
    if (line.command == QLatin1String("print") && (line.arguments.size() != 2 || !anyOutput))
        throw std::invalid_argument("print pede LAYOUT CHAVE e ao menos uma saída: --pdf, --text, --journal ou --printer");
    return line;
}

QString ModulePath(const CommandLine& line)
{
    if (!line.modulePath.isEmpty())
        return line.modulePath;
    const QByteArray fromEnvironment = qgetenv("NE_MODULE");
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/../libnotaentrada.so");
    if (QFileInfo::exists(beside))
        return beside;
    return QStringLiteral(NE_MODULE_DEFAULT_PATH);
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

int Run(const CommandLine& line)
{
    const ne::host::HostSettings settings = ne::host::HostSettings::Load();
    const bool embedded = line.serverName.isEmpty();
    ne::host::HostDatabase database(embedded ? ne::host::EmbeddedDatabaseName() : line.serverName, settings);

    if (line.command == QLatin1String("init-db")) {
        if (database.Initialised()) {
            Err() << "O banco de dados já está criado." << Qt::endl;
            return 1;
        }
        database.Initialise();
        Out() << "Banco de dados criado com os dados de demonstração." << Qt::endl;
        return 0;
    }
    if (!database.Initialised()) {
        if (!embedded) {
            Err() << "O banco de dados não foi criado: rode init-db antes." << Qt::endl;
            return 1;
        }
        database.Initialise();
    }

    database.PrepareSession(settings);
    database.WriteSessionRows(settings);

    Module module(ModulePath(line));
    module.DBSync(database.Connection());

    if (line.command == QLatin1String("status")) {
        PrintSessionReport(module);
        return 0;
    }
    if (line.command == QLatin1String("workbench")) {
        PrintSessionReport(module);
        module.Call<WorkbenchExport>("Ex_F_Nota_Entrada_Novo", static_cast<void*>(nullptr), true);
        return 0;
    }
    // print: the layout's export with the host's print engine and the
    // invoice key; the engine's job goes to the files and the printer asked for.
    const QByteArray layout = line.arguments[0].toUtf8();
    bool numeric = false;
    const double key = line.arguments[1].toDouble(&numeric);
    if (!numeric)
        throw std::invalid_argument("CHAVE deve ser o SEQUENCIAL_NOTA_ENTRADA da nota");
    if (!module.Has(layout.constData()))
        throw std::invalid_argument(("layout desconhecido: " + line.arguments[0]).toStdString());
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
    params.CreateParam(ne::data::ftFloat, QStringLiteral("CHAVE")).SetAsFloat(key);
    const std::vector<QVariant> invoice = database.Db().SelectRow(
        QStringLiteral("SELECT CODIGO_CLIENTE, SEQUENCIAL_TRANSPORTADORA FROM VORNA_MAT.NOTA_ENTRADA "
                       "WHERE SEQUENCIAL_NOTA_ENTRADA = :CHAVE"),
        params);
    if (!invoice.empty()) {
        owner.setProperty("CODIGO_CLIENTE", invoice[0].toDouble());
        owner.setProperty("SEQUENCIAL_TRANSPORTADORA", invoice[1].toDouble());
    }
    module.Call<PrintExport>(layout.constData(), &owner, static_cast<void*>(&engine), key);
    if (!line.pdf.isEmpty())
        engine.SavePdf(line.pdf);
    if (!line.text.isEmpty())
        engine.SavePlainText(line.text);
    if (!line.journal.isEmpty())
        engine.SaveJournal(line.journal);
    if (engine.ClosedJobs() == 0)
        Out() << "Nenhuma página impressa para a nota " << line.arguments[1] << "." << Qt::endl;
    else
        Out() << "Nota " << line.arguments[1] << " impressa no layout " << line.arguments[0] << " ("
              << engine.PageCount() << " página(s))." << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("notaentrada-host"));
    try {
        return Run(Parse(QCoreApplication::arguments()));
    } catch (const std::invalid_argument& error) {
        Err() << error.what() << Qt::endl << kUsage;
        return 2;
    } catch (const std::exception& error) {
        Err() << "Erro: " << QString::fromUtf8(error.what()) << Qt::endl;
        return 1;
    }
}
