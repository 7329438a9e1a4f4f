// The stand-in host end to end: it creates a database, hands its connection
// to the module it loads and prints the handshake; it refuses whatever it
// cannot use with a clear message and a non-zero status; and the module
// shows the host every export it is called through.
#include "support/office_files.h"
#include "support/stand_in_db.h"
#include "support/test_paths.h"
#include "fakes/manager_servidor_fake.h"

#include "platform/data/connection.h"
#include "server/demo_documents.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <unistd.h>

namespace {

struct HostRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Offscreen: what the tests of windows run on. NoScreen: a terminal without
// a display, as on a server.
enum class Screen { Offscreen, NoScreen };

// How long one host run may take before it counts as hung: init-db builds the
// whole demo database, which under the sanitizers on a two-core machine
// running other tests beside it takes well over a minute.
constexpr int kHostRunLimitMs = 240000;

// `environmentChanges`: variables set for this run, or left out when empty.
HostRun Host(const QStringList& args, Screen screen = Screen::Offscreen,
             const std::map<QString, QString>& environmentChanges = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NE_PASSWORD", "senha-da-sessao-42");
    for (const auto& [name, value] : environmentChanges)
        value.isEmpty() ? environment.remove(name) : environment.insert(name, value);
    environment.insert("NE_MODULE", ne::testing::ModulePath());
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(name);
    if (screen == Screen::Offscreen)
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    // A login session has its runtime folder; without one Qt says so on
    // every start, which is the session's business and not the host's.
    static const QTemporaryDir runtime;
    if (!environment.contains("XDG_RUNTIME_DIR"))
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
    process.setProcessEnvironment(environment);
    process.start(ne::testing::HostPath(), args);
    bool finished = false;
    if (QCoreApplication::instance()) {
        // A fake the test started answers the host on this thread's events.
        QDeadlineTimer limit(kHostRunLimitMs);
        // The host may end while the events are processed: waitForFinished
        // then answers false for a process that has already finished.
        while (!(finished = process.waitForFinished(10) || process.state() == QProcess::NotRunning) &&
               !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } else {
        finished = process.waitForFinished(kHostRunLimitMs);
    }
    EXPECT_TRUE(finished) << args.join(' ').toStdString();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void ExpectHandshake(const HostRun& run)
{
    EXPECT_TRUE(run.out.contains("PASSWORD=***")) << run.out.toStdString();
    EXPECT_FALSE((run.out + run.err).contains("senha-da-sessao-42"));
    EXPECT_TRUE(run.out.contains("DEFAULT COMPANY=1")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Idioma: 1 (português)"));
    EXPECT_TRUE(run.out.contains("Empresa atual: 1 - FRIGORÍFICO SERRA AZUL LTDA"));
    EXPECT_TRUE(run.out.contains(QRegularExpression("Data/hora do servidor: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d")));
}

bool OnPostgres()
{
    return ne::test::TestBackend() == ne::test::Backend::PostgreSQL;
}

// A database on the test server that no one has made yet; dropped at the end.
class NewServerDatabase {
public:
    NewServerDatabase()
        : name_(QStringLiteral("ne_host_%1_%2").arg(::getpid()).arg(QRandomGenerator::global()->generate() % 100000))
    {
    }
    ~NewServerDatabase()
    {
        try {
            ne::data::Connection::Connect(TestServer(), {}, {})
                ->Execute(("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)").toStdString(), {});
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
    QString ServerName() const { return TestServer() + QStringLiteral(" dbname=") + name_; }
    // Every later session on it logs each statement with its values.
    void LogEveryStatement() const
    {
        ne::data::Connection::Connect(TestServer(), {}, {})
            ->Execute(("ALTER DATABASE " + name_ + " SET log_statement = 'all'").toStdString(), {});
    }

private:
    static QString TestServer() { return QString::fromLocal8Bit(qgetenv("NE_TEST_PG")); }

    QString name_;
};

TEST(Host, InitDbCreatesTheDatabaseAndStatusShowsTheHandshakeWithoutAScreen)
{
    QTemporaryDir folder;
    std::unique_ptr<NewServerDatabase> server;
    QString db = "sqlite:" + folder.filePath("host.db");
    if (OnPostgres()) {
        server = std::make_unique<NewServerDatabase>();
        db = server->ServerName();
    }
    const HostRun init = Host({"--db", db, "init-db"}, Screen::NoScreen);
    ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    const HostRun again = Host({"--db", db, "init-db"}, Screen::NoScreen);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("já está criado"));

    // With every statement logged, the handshake's passwords stay out of the
    // server's log all the same.
    QFile serverLog(qEnvironmentVariable("NE_PG_DIR", QStringLiteral("/tmp/notaentrada-pg")) +
                    QStringLiteral("/server.log"));
    qint64 logStart = -1;
    if (OnPostgres()) {
        server->LogEveryStatement();
        if (serverLog.open(QIODevice::ReadOnly))
            logStart = serverLog.size();
    }

    const HostRun status = Host({"--db", db, "status"}, Screen::NoScreen);
    EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
    ExpectHandshake(status);
    EXPECT_FALSE(status.err.contains("Aviso")) << status.err.toStdString();

    if (OnPostgres()) {
        // The server trusts the test user and ignores the password; the
        // status must not show it, nor the connection string's own, and it
        // warns that a password on the command line is seen by others.
        const HostRun withPassword = Host({"--db", db + " password='segredo na conexao'", "status"});
        EXPECT_EQ(withPassword.exitCode, 0) << withPassword.err.toStdString();
        EXPECT_FALSE((withPassword.out + withPassword.err).contains("segredo")) << withPassword.out.toStdString();
        EXPECT_TRUE(withPassword.out.contains("password=***")) << withPassword.out.toStdString();
        EXPECT_TRUE(withPassword.err.contains("Aviso: a senha dada em --db")) << withPassword.err.toStdString();
        EXPECT_TRUE(withPassword.err.contains("NE_PASSWORD")) << withPassword.err.toStdString();
        if (logStart >= 0) {
            serverLog.seek(logStart);
            const QString logged = QString::fromUtf8(serverLog.readAll());
            EXPECT_TRUE(logged.contains("VORNA_SESSION")) << "the statements are logged";
            EXPECT_FALSE(logged.contains("senha-da-sessao-42"));
            EXPECT_FALSE(logged.contains("segredo na conexao"));
        }
    }

    // Without a screen the workbench says so and leaves a picture of its
    // window; with one it opens the window modally (driven by the
    // workbench's own tests).
    const QString picture = folder.filePath("bancada.png");
    const HostRun workbench = Host({"--db", db, "workbench", "--screenshot", picture}, Screen::NoScreen);
    EXPECT_EQ(workbench.exitCode, 0) << workbench.err.toStdString();
    // Only the host's own lines: no message of the module's answered
    // unseen, no warning of Qt's offscreen platform.
    const QStringList errLines = workbench.err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(errLines.size(), 1) << workbench.err.toStdString();
    EXPECT_TRUE(errLines[0].startsWith("Não há tela (DISPLAY ou WAYLAND_DISPLAY)")) << workbench.err.toStdString();
    EXPECT_TRUE(errLines[0].contains("xvfb-run"));
    EXPECT_TRUE(workbench.out.trimmed().endsWith("gravada em " + picture + ".")) << workbench.out.toStdString();
    ExpectHandshake(workbench);
    const QImage image(picture);
    EXPECT_GE(image.width(), 800);
    EXPECT_GE(image.height(), 400);

    // Every export prints its layout: the demo's products-and-services
    // invoice on Solbrek's form, whose preview is on, goes to the file
    // without a screen.
    const HostRun print = Host({"--db", db, "print", "ex_imprime_nota_entrada_solbrek", "9106", "--pdf",
                                folder.filePath("n.pdf")},
                               Screen::NoScreen);
    EXPECT_EQ(print.exitCode, 0) << print.err.toStdString();
    EXPECT_TRUE(QFileInfo(folder.filePath("n.pdf")).size() > 0);
}

// On a server that asks for the password, each place the host takes it from
// other than the command line works: the environment, the ini file and
// libpq's password file.
TEST(Host, OnAServerThePasswordComesFromTheSettingsOrLibpqsFile)
{
    if (!OnPostgres())
        GTEST_SKIP() << "servers only";
    NewServerDatabase server;
    ASSERT_EQ(Host({"--db", server.ServerName(), "init-db"}).exitCode, 0);
    const QString role = QStringLiteral("ne_h40_%1").arg(::getpid());
    const QString password = QStringLiteral("pw-%1-sessao").arg(QRandomGenerator::global()->generate());
    {
        auto admin = ne::data::Connection::Connect(QString::fromLocal8Bit(qgetenv("NE_TEST_PG")), {}, {});
        admin->Execute("DO $$ BEGIN CREATE ROLE ne_senha_obrigatoria NOLOGIN; "
                       "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$",
                       {});
        admin->Execute(QStringLiteral("CREATE ROLE %1 LOGIN SUPERUSER PASSWORD '%2' IN ROLE ne_senha_obrigatoria")
                           .arg(role, password)
                           .toStdString(),
                       {});
    }
    QTemporaryDir folder;
    QDir(folder.path()).mkpath("config/notaentrada");
    QFile ini(folder.filePath("config/notaentrada/notaentrada.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[session]\nuser=%1\npassword=%2\n").arg(role, password).toUtf8());
    ini.close();
    QFile pgpass(folder.filePath("pgpass"));
    ASSERT_TRUE(pgpass.open(QIODevice::WriteOnly));
    pgpass.write(QStringLiteral("*:*:*:%1:%2\n").arg(role, password).toUtf8());
    pgpass.close();
    pgpass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const QString emptyConfig = folder.filePath("nothing");
    const QString asRole = server.ServerName() + " user=" + role;
    const struct {
        const char* name;
        QString db;
        std::map<QString, QString> environment;
        int exitCode;
    } cases[] = {
        {"environment", server.ServerName(), {{"NE_USER", role}, {"NE_PASSWORD", password}, {"XDG_CONFIG_HOME", emptyConfig}}, 0},
        {"ini file", server.ServerName(), {{"NE_USER", ""}, {"NE_PASSWORD", ""}, {"XDG_CONFIG_HOME", folder.filePath("config")}}, 0},
        {"password file", asRole, {{"NE_USER", ""}, {"NE_PASSWORD", ""}, {"XDG_CONFIG_HOME", emptyConfig}, {"PGPASSFILE", pgpass.fileName()}}, 0},
        {"none", asRole, {{"NE_USER", ""}, {"NE_PASSWORD", ""}, {"XDG_CONFIG_HOME", emptyConfig}, {"PGPASSFILE", folder.filePath("none")}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun run = Host({"--db", c.db, "status"}, Screen::NoScreen, c.environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (c.exitCode == 0)
            EXPECT_TRUE(run.out.contains("USER NAME=" + role.toUpper())) << run.out.toStdString();
        EXPECT_FALSE((run.out + run.err).contains(password));
        EXPECT_FALSE(run.err.contains("Aviso")) << run.err.toStdString();
    }
    ne::data::Connection::Connect(QString::fromLocal8Bit(qgetenv("NE_TEST_PG")), {}, {})
        ->Execute(("DROP ROLE IF EXISTS " + role).toStdString(), {});
}

// The database a host test runs on: a clone of the run's stand-in database,
// which holds what init-db fills (init-db itself has a test of its own, so the
// other commands need not fill a database each).
struct HostDatabase {
    QTemporaryDir folder;
    ne::test::StandInDb standIn;
    QString db = standIn.ServerName();
};

TEST(Host, PrintsAnInvoiceThroughItsExportIntoTheFilesAskedFor)
{
    HostDatabase base;
    ASSERT_FALSE(base.db.isEmpty());
    const QString& db = base.db;
    QTemporaryDir& folder = base.folder;
    const QString pdf = folder.filePath("nota.pdf");
    const QString text = folder.filePath("nota.txt");
    const QString journal = folder.filePath("nota.journal");
    const HostRun print = Host({"--db", db, "print", "ex_imprime_nota_entrada_marqueb", "9001", "--pdf", pdf,
                                "--text", text, "--journal", journal});
    ASSERT_EQ(print.exitCode, 0) << print.err.toStdString();
    EXPECT_TRUE(print.out.contains("Nota 9001 impressa no layout ex_imprime_nota_entrada_marqueb (1 página(s))."))
        << print.out.toStdString();
    auto read = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    };
    // The demo invoice's number at line 4, column 117 of the Marqueb form.
    EXPECT_TRUE(QString::fromUtf8(read(journal)).contains("1:4:117 expandido |004521|\n"));
    EXPECT_EQ(QString::fromUtf8(read(text)).split('\n').value(3).mid(116, 6), "004521");
    EXPECT_TRUE(read(pdf).startsWith("%PDF"));

    // The invoice is marked as printed: HastmerCP shows its own number now,
    // not the company's next one.
    const HostRun hastmer = Host({"--db", db, "print", "ex_imprime_nota_entrada_hastmerCP", "9001", "--journal", journal});
    ASSERT_EQ(hastmer.exitCode, 0) << hastmer.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(read(journal)).contains("1:4:144 comp12 |004521|\n"));
}

// Runs statements on the database the host uses, with the given parameters.
void RunOn(const QString& db, const QString& sql, const std::map<QString, QVariant>& values = {})
{
    auto connection = ne::data::Connection::Connect(db, {}, {});
    ne::data::Database database;
    database.SetDatabaseName("Checker_Base");
    database.AdoptHandle(connection.get());
    ne::data::Params params;
    for (const auto& [name, value] : values) {
        params.CreateParam(value.typeId() == QMetaType::QByteArray ? ne::data::ftBlob : ne::data::ftString, name)
            .SetValue(value);
    }
    database.ExecSQL(sql, params);
    database.ReleaseHandle();
}

// The demo's two open load lists of today, as the e-document manager prints
// them: the loading report with its summary, then on the dot-matrix engine.
TEST(Host, ReportRomaneioPrintsTheLoadListsOnTheBandReportAndTheDotMatrixEngine)
{
    HostDatabase base;
    ASSERT_FALSE(base.db.isEmpty());
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    if (OnPostgres()) {
        // On a server the session user is the login's: the dispatch floor's
        // employee record of that user sees every region.
        const HostRun status = Host({"--db", base.db, "status"});
        const QString user = QRegularExpression("USER NAME=(\\S+)").match(status.out).captured(1).toUpper();
        ASSERT_FALSE(user.isEmpty()) << status.out.toStdString();
        RunOn(base.db, "INSERT INTO VORNA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, VISUALIZAR_REGIOES) "
                       "VALUES (99, 'EXPEDIÇÃO', :USUARIO, 1)",
              {{"USUARIO", user}});
    }
    auto read = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(file.readAll());
    };
    const QString pages = base.folder.filePath("romaneio.txt");
    const HostRun report = Host({"--db", base.db, "report", "romaneio", "1", today, "7101", "7102", "--journal", pages,
                                 "--opcoes", "preferencias"});
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    EXPECT_TRUE(report.out.contains(QRegularExpression("Romaneio para carregamento de 7101, 7102: \\d+ página\\(s\\).")))
        << report.out.toStdString();
    for (const char* text : {"Expedição - Romaneio:", "SIF ñ Permitidos", "Romaneio (s)\n7102, 7101\n"})
        EXPECT_TRUE(read(pages).contains(QString::fromUtf8(text))) << text;

    const QString journal = base.folder.filePath("romaneio.journal");
    const HostRun dotMatrix =
        Host({"--db", base.db, "report", "romaneio-matricial", "1", today, "7101", "7102", "--journal", journal});
    ASSERT_EQ(dotMatrix.exitCode, 0) << dotMatrix.err.toStdString();
    EXPECT_TRUE(dotMatrix.out.contains("Romaneio matricial de 7101, 7102: 3 página(s).")) << dotMatrix.out.toStdString();
    EXPECT_TRUE(read(journal).contains("1:3:25 expandido |Expedição - Romaneio: 7101|\n"));
    const QString pdf = base.folder.filePath("romaneio.pdf");
    ASSERT_EQ(Host({"--db", base.db, "report", "romaneio-matricial", "1", today, "7102", "--pdf", pdf}).exitCode, 0);
    EXPECT_TRUE(read(pdf).startsWith("%PDF"));

    // A day without those load lists prints nothing and says why.
    const HostRun none = Host({"--db", base.db, "report", "romaneio", "1", "01/01/2020", "7101", "--pdf", pdf + "2"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("É necessário selecionar o(s) romaneio(s)")) << none.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf + "2"));
}

TEST(Host, ReportDocumentoWritesTheFilledCopiesOfAModelIntoTheFolder)
{
    HostDatabase base;
    ASSERT_FALSE(base.db.isEmpty());
    const QString& db = base.db;
    QTemporaryDir& folder = base.folder;
    // The session user the host hands over belongs to the model's document group.
    const HostRun status = Host({"--db", db, "status"});
    const QString user = QRegularExpression("USER NAME=(\\S+)").match(status.out).captured(1).toUpper();
    ASSERT_FALSE(user.isEmpty()) << status.out.toStdString();
    RunOn(db, "INSERT INTO VORNA.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) VALUES (1, :USUARIO)",
          {{"USUARIO", user}});
    RunOn(db, "INSERT INTO VORNA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, NOME_ARQUIVO, MODELO, "
              "ID_GRUPO_DOCUMENTO_PASTA) VALUES (7301, 'Declaração', 'D', 'declaracao.odt', :MODELO, 10)",
          {{"MODELO", ne::testing::MakeOdt(ne::testing::OdtParagraph({"Romaneio <<ROMANEIO>>"}))}});
    RunOn(db, "INSERT INTO VORNA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, TAMANHO, ORDEM) "
              "VALUES (7301, 'ROMANEIOS', 'Romaneios', 'LISTA DE VALORES', 100, 51)");
    RunOn(db, "INSERT INTO VORNA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, COMANDO_SQL) "
              "VALUES (1, 7301, 'DADOS', 'SELECT CARACTER AS ROMANEIO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 51 ORDER BY 1')");
    const QString out = folder.filePath("saida");
    QDir().mkpath(out);
    const HostRun run = Host({"--db", db, "report", "documento", "7301", "--param", "ROMANEIOS=88", "--param",
                              "ROMANEIOS=99", "--saida", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("2 documento(s) do modelo 7301 gravado(s)")) << run.out.toStdString();
    EXPECT_TRUE(ne::testing::ZipEntry(ne::testing::ReadFileBytes(QDir(out).filePath("declaracao0.odt")), "content.xml")
                    .contains("Romaneio 88"));
    EXPECT_TRUE(ne::testing::ZipEntry(ne::testing::ReadFileBytes(QDir(out).filePath("declaracao.odt")), "content.xml")
                    .contains("Romaneio 99"));

    // A model of another group is not found, and nothing is written.
    const HostRun refused = Host({"--db", db, "report", "documento", "7399", "--saida", out});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.err.contains("Atenção! Documento não localizado.")) << refused.err.toStdString();
}

TEST(Host, ReportTemplatesGiveAPdfAndCertificatesNeedTheirRoutine)
{
    HostDatabase base;
    ASSERT_FALSE(base.db.isEmpty());
    const QString& db = base.db;
    const HostRun status = Host({"--db", db, "status"});
    const QString user = QRegularExpression("USER NAME=(\\S+)").match(status.out).captured(1).toUpper();
    ASSERT_FALSE(user.isEmpty()) << status.out.toStdString();
    // The demo's commitment term, for the session user's group.
    // One name per use of the user: PostgreSQL would type a shared parameter as both text and varchar.
    RunOn(db, "INSERT INTO VORNA.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) SELECT 3, :USUARIO FROM DUAL "
              "WHERE NOT EXISTS (SELECT 1 FROM VORNA.GRUPO_DOCUMENTO_USUARIO WHERE ID_GRUPO_DOCUMENTO = 3 AND USUARIO = :JA_USUARIO)",
          {{"USUARIO", user}, {"JA_USUARIO", user}});
    const QString out = base.folder.filePath("termo");
    QDir().mkpath(out);
    const HostRun run = Host({"--db", db, "report", "documento", "9001", "--param", "SEQUENCIAL_ROMANEIO=7102", "--saida", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("1 documento(s) do modelo 9001 gravado(s)")) << run.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath("termo_compromisso.pdf")));

    // No customer routine is compiled in: the certificate says so and fails.
    const QString journal = base.folder.filePath("certificado.journal");
    const HostRun certificate = Host({"--db", db, "report", "certificado", "64211", "certificado", "--journal", journal});
    EXPECT_NE(certificate.exitCode, 0);
    EXPECT_TRUE(certificate.err.contains("Não foi possível executar a impressão do(s) certificado(s) sanitário!"))
        << certificate.err.toStdString();
    const HostRun unknown = Host({"--db", db, "report", "certificado", "99", "guia", "--journal", journal});
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_TRUE(unknown.err.contains("Nota de saída 99 não encontrada.")) << unknown.err.toStdString();
}

TEST(Host, ViagemShowsTheTripFormOfALoadListOrItsPicture)
{
    HostDatabase base;
    ASSERT_FALSE(base.db.isEmpty());
    const QString picture = base.folder.filePath("viagem.png");
    const HostRun run = Host({"--db", base.db, "viagem", "7401", "--screenshot", picture}, Screen::NoScreen);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QImage(picture).width() > 700) << run.out.toStdString();
    const HostRun unknown = Host({"--db", base.db, "viagem", "99", "--screenshot", picture}, Screen::NoScreen);
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_TRUE(unknown.err.contains("Romaneio 99 não encontrado.")) << unknown.err.toStdString();
    EXPECT_NE(Host({"--db", base.db, "viagem"}).exitCode, 0);
}

TEST(Host, NfeTextoWritesTheEmittersFileOfAnInvoiceOrSaysWhyNot)
{
    HostDatabase base;
    ASSERT_FALSE(base.db.isEmpty());
    {
        auto connection = ne::data::Connection::Connect(base.db, {}, {});
        ne::data::Database database;
        database.SetDatabaseName("Checker_Base");
        database.AdoptHandle(connection.get());
        ne::data::Params params;
        params.CreateParam(ne::data::ftString, "PASTA").SetAsString(base.folder.path());
        database.ExecSQL("UPDATE VORNA_VEN.PARAMETROS SET PASTA_DESTINO_NFE = :PASTA WHERE CODIGO_EMPRESA = 1", params);
        database.ReleaseHandle();
    }
    const HostRun run = Host({"--db", base.db, "nfe-texto", "9751"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList files = QDir(base.folder.path()).entryList({"NFe_7511-7511_*.txt"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(run.out.contains(QDir(base.folder.path()).filePath(files.front()) + " gerado com sucesso!"))
        << run.out.toStdString();

    const HostRun semCep = Host({"--db", base.db, "nfe-texto", "--tipo", "es", "9752"});
    EXPECT_EQ(semCep.exitCode, 1);
    EXPECT_TRUE(semCep.out.contains("Não foi gerado arquivo NF-e para a nota: Nota: 000007512, Série: 001, "
                                    "Destinatário: 7501 - Olaria Boa Vista Ltda"))
        << semCep.out.toStdString();
    const HostRun compraGado = Host({"--db", base.db, "nfe-texto", "--tipo", "FE", "9800"});
    EXPECT_EQ(compraGado.exitCode, 0) << compraGado.err.toStdString();
    EXPECT_EQ(QDir(base.folder.path()).entryList({"NFe_9800-9800_*.txt"}, QDir::Files).size(), 1);
    const HostRun outroTipo = Host({"--db", base.db, "nfe-texto", "--tipo", "NP", "9751"});
    EXPECT_NE(outroTipo.exitCode, 0);
    EXPECT_TRUE(outroTipo.err.contains("Função não disponível: texto NF-e do tipo NP")) << outroTipo.err.toStdString();
}

TEST(Host, GerenciadorSendsACompanysDocumentsThroughTheManagerServerOrTheComponents)
{
    HostDatabase base;
    const auto mensageiro = [&](int empresa) {
        ne::data::Params p;
        p.CreateParam(ne::data::ftFloat, "EMPRESA").SetAsFloat(empresa);
        return base.standIn.Db()
            .SelectRow("SELECT MENSAGEIRO FROM VORNA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA", p)
            .front()
            .toString();
    };
    const HostRun componentes = Host({"--db", base.db, "gerenciador", "2", "componentes"});
    ASSERT_EQ(componentes.exitCode, 0) << componentes.err.toStdString();
    EXPECT_TRUE(componentes.out.contains("Empresa 2: os documentos eletrônicos saem pelos componentes fiscais"))
        << componentes.out.toStdString();
    EXPECT_EQ(mensageiro(2), "N");
    const std::string antes = mensageiro(1).toStdString();
    const HostRun servidor = Host({"--db", base.db, "gerenciador", "2", "servidor"});
    ASSERT_EQ(servidor.exitCode, 0) << servidor.err.toStdString();
    EXPECT_TRUE(servidor.out.contains("Empresa 2: os documentos eletrônicos saem pelo Manager e-Doc do servidor."));
    EXPECT_EQ(mensageiro(2), "M");
    EXPECT_EQ(mensageiro(1).toStdString(), antes);
}

// The e-document manager as the enterprise application's modules open it,
// on each entry and both roads of company 1: the demo's documents open the
// window (without a display, its picture); a document the entry does not
// know is refused with the window's own warning and no window.
TEST(Host, EdocOpensEachEntryOfTheManagerOnBothRoadsAndRefusesAnUnknownDocument)
{
    HostDatabase base;
    ASSERT_FALSE(base.db.isEmpty());
    // As init-db leaves the demo: each company's manager named (none
    // listens; the window says so in its log).
    ne::server::LigaDemoAosServicos(base.standIn.Db(), base.folder.path());
    const QString proprio = "Nenhum documento eletrônico (Próprio) a ser gerenciado";
    struct Entry {
        const char* name;
        QStringList documents;
        QString refusal;  // "": the entry refuses without a word
    };
    const Entry entries[] = {
        {"romaneio", {"9061"}, ""},
        {"cte", {"7601", "7701", "7706"}, proprio},
        {"viagem", {"7620"}, "Nenhum documento eletrônico a ser gerenciado"},
        {"mdfe", {"8050", "8051", "8070"}, proprio},
        {"nfse", {"52001", "52004"}, proprio},
        {"nfe", {"1"}, proprio},
        {"dfe", {"9000401"}, proprio},
        {"ordem-compra", {"9000301"}, proprio},
    };
    for (const char* road : {"servidor", "componentes"}) {
        ASSERT_EQ(Host({"--db", base.db, "gerenciador", "1", road}).exitCode, 0);
        for (const Entry& e : entries) {
            SCOPED_TRACE(std::string(road) + " " + e.name);
            const QString picture = base.folder.filePath(QStringLiteral("%1-%2.png").arg(road, e.name));
            const HostRun opened =
                Host(QStringList{"--db", base.db, "edoc", e.name} + e.documents + QStringList{"--screenshot", picture},
                     Screen::NoScreen);
            EXPECT_EQ(opened.exitCode, 0) << opened.err.toStdString();
            EXPECT_TRUE(opened.out.contains("Imagem do gerenciador e-Doc gravada em")) << opened.out.toStdString();
            EXPECT_GT(QImage(picture).width(), 700);

            const HostRun refused = Host({"--db", base.db, "edoc", e.name, "99", "--screenshot", picture + ".99"},
                                         Screen::NoScreen);
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_TRUE(refused.err.contains("O gerenciador e-Doc não foi aberto")) << refused.err.toStdString();
            if (!e.refusal.isEmpty())
                EXPECT_TRUE(refused.err.contains(e.refusal)) << refused.err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(picture + ".99"));
        }
    }
    // The manager's NF-e entry answers the note's situation to its caller.
    const HostRun nfe = Host({"--db", base.db, "edoc", "nfe", "1", "--screenshot", base.folder.filePath("nfe.png")},
                             Screen::NoScreen);
    EXPECT_TRUE(nfe.out.contains("Nota 1: situação A - AUTORIZADA")) << nfe.out.toStdString();
    // Load lists and CT-e keep their IN-list keys apart: the load list's
    // key is left empty behind the entry.
    EXPECT_EQ(ne::test::Rows(base.standIn.Db(), "SELECT COUNT(*) FROM VORNA.CLAUSULA_IN WHERE CHAVE = 14"),
              QStringList{"0"});
}

TEST(Host, CupomRunsTheCouponsRoadWithoutAUser)
{
    HostDatabase base;
    ASSERT_FALSE(base.db.isEmpty());
    // A coupon already in processing is not sent again: the tape says why,
    // before any request.
    const HostRun run = Host({"--db", base.db, "cupom", "envia", "8207", "--empresa", "1", "--pdv", "1"},
                             Screen::NoScreen);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Atenção! Somente é permitido enviar NFCe em Digitação!")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("demo")) << "no secret on the tape";

    // A coupon in typing is not cancelled: the warning on the tape, before any request.
    const HostRun cancela = Host({"--db", base.db, "cupom", "cancela", "8201", "--justificativa", "Cliente desistiu"},
                                 Screen::NoScreen);
    EXPECT_EQ(cancela.exitCode, 1) << cancela.err.toStdString();
    EXPECT_TRUE(cancela.out.contains("Somente é permitido cancelar uma nota fiscal de consumidor eletrônica"))
        << cancela.out.toStdString();
}

// Through the manager the point of sale's parameters name: the demo's coupons
// issued as NFC-e and NF-e, the component path's 8250 among them, and one in
// processing resolved; the tape on standard output, no secret on it.
TEST(Host, CupomIssuesResolvesAndResendsTheDemosCouponsThroughTheManager)
{
    HostDatabase base;
    ASSERT_FALSE(base.db.isEmpty());
    static int argc = 1;
    static char name[] = "ne_test_host";
    static char* argv[] = {name, nullptr};
    static QCoreApplication events(argc, argv);
    const QString password = "pdv-s3nh@";
    ne::test::ManagerServidorFake manager("11222333000181", "SERRA_AZUL", "demo", password);
    RunOn(base.db, "UPDATE VORNA_PDV.PARAMETROS SET EDOC_HOST = :HOST, EDOC_PORTA = :PORTA, EDOC_SENHA = :SENHA "
                   "WHERE CODIGO_EMPRESA = 1",
          {{"HOST", manager.Host()}, {"PORTA", manager.Porta()}, {"SENHA", password}});
    auto column = [&](int coupon, const QString& name) {
        ne::data::Params params;
        params.CreateParam(ne::data::ftInteger, "ID").SetAsInteger(coupon);
        return base.standIn.Db()
            .SelectRow("SELECT " + name + " FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID", params)
            .front()
            .toString();
    };
    ne::test::DocumentoManager pending;
    pending.chave = column(8207, "CHAVE_ACESSO");
    pending.protocolo = "342260000008207";
    pending.dtAutorizacao = "19/12/2026 10:20:30";
    pending.cupom = true;
    pending.pendenteAte = 1;  // in processing when asked first, authorised once resolved
    manager.Adiciona(pending);

    struct Case {
        QStringList args;
        int coupon;
        const char* family;  // of the lot sent; "" none
    };
    const Case cases[] = {
        {{"envia", "8201"}, 8201, "nfce"},
        {{"reenvia", "8202", "--tipo", "nfe", "--usuario", "CAIXA1"}, 8202, "nfe"},
        {{"reenvia", "8250", "--origem", "thread"}, 8250, "nfce"},
        {{"resolve", "8207"}, 8207, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const qsizetype lots = manager.LotesNFe().size();
        const HostRun run = Host(QStringList{"--db", base.db, "cupom"} + c.args, Screen::NoScreen);
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(column(c.coupon, "SITUACAO"), "A");
        EXPECT_EQ(manager.LotesNFe().size(), lots + (*c.family ? 1 : 0));
        if (*c.family && manager.LotesNFe().size() > lots)
            EXPECT_EQ(manager.LotesNFe().back().familia, QString::fromLatin1(c.family));
        EXPECT_FALSE((run.out + run.err).contains(password)) << "no secret on the tape or in an error";
        for (const char* kept : {"LOG_OPERACAO_VENDA", "TXT2", "XML_SEFAZ", "RETORNO_SEFAZ"})
            EXPECT_FALSE(column(c.coupon, kept).contains(password)) << kept;
    }
}

TEST(Host, CupomCfeGivesUpOnASilentSatAfterTheLimitAndLeavesTheCoupon)
{
    HostDatabase base;
    ASSERT_FALSE(base.db.isEmpty());
    // A SAT manager that takes the connection and never answers.
    QTcpServer silencioso;
    ASSERT_TRUE(silencioso.listen(QHostAddress::LocalHost));
    auto connection = ne::data::Connection::Connect(base.db, {}, {});
    ne::data::Database database;
    database.SetDatabaseName("Checker_Base");
    database.AdoptHandle(connection.get());
    ne::data::Params porta;
    porta.CreateParam(ne::data::ftString, "PORTA").SetAsString(QString::number(silencioso.serverPort()));
    database.ExecSQL("UPDATE VORNA_PDV.PDV SET SAT_PORTA = :PORTA WHERE SEQUENCIAL_PDV = 8401", porta);
    const HostRun run = Host({"--db", base.db, "cupom", "reenvia", "8401", "--tipo", "cfe", "--pdv", "8401"},
                             Screen::NoScreen,
                             {{"NE_SAT_CNPJ", "84848484000108"}, {"NE_SAT_GRUPO", "LOJA_SAT"}, {"NE_SAT_USUARIO", "caixa"},
                              {"NE_SAT_SENHA", "s@t-do-caixa"}, {"NE_MANAGER_TEMPO_LIMITE_MS", "1500"},
                              {"NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1"}});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("não respondeu no tempo limite (1.5 s)")) << run.out.toStdString();
    EXPECT_FALSE((run.out + run.err).contains("s@t-do-caixa")) << "no secret on the tape";
    ne::data::Params cupom;
    EXPECT_EQ(database.SelectRow("SELECT SITUACAO FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = 8401", cupom).front().toString(),
              "D");
    database.ReleaseHandle();

    // The points of sale's emission type needs no SAT and no manager.
    const HostRun tipo = Host({"--db", base.db, "cupom", "tipo-emissao", "--tipo-emissao", "9", "--pdv", "8401",
                               "--motivo", "Sem internet", "--data", "19/12/2026 14:30:00", "--usuario", "CAIXA1"},
                              Screen::NoScreen);
    EXPECT_EQ(tipo.exitCode, 0) << (tipo.out + tipo.err).toStdString();
    database.AdoptHandle(connection.get());
    EXPECT_EQ(database
                  .SelectRow("SELECT COUNT(*) FROM VORNA_PDV.PDV_LOG_TIPO_EMISSAO L JOIN VORNA_PDV.PDV P "
                             "ON P.SEQUENCIAL_PDV = L.SEQUENCIAL_PDV AND P.TIPO_EMISSAO = 9 "
                             "WHERE L.SEQUENCIAL_PDV BETWEEN 8401 AND 8403",
                             cupom)
                  .front()
                  .toInt(),
              3);
    database.ReleaseHandle();

    const HostRun semId = Host({"--db", base.db, "cupom", "cancela", "8401"}, Screen::NoScreen);
    EXPECT_EQ(semId.exitCode, 2);
    EXPECT_TRUE(semId.err.contains("cupom cancela pede --justificativa")) << semId.err.toStdString();
}

int SessionRowsLeft(const QString& db)
{
    auto connection = ne::data::Connection::Connect(db, {}, {});
    ne::data::Database database;
    database.SetDatabaseName("Checker_Base");
    database.AdoptHandle(connection.get());
    ne::data::Params none;
    const int rows = database.SelectRow("SELECT COUNT(*) FROM VORNA.VORNA_SESSION", none).front().toInt();
    database.ReleaseHandle();
    return rows;
}

TEST(Host, RefusesWhatItCannotUseSayingWhy)
{
    HostDatabase base;
    const QString& db = base.db;
    QTemporaryDir& folder = base.folder;
    const QString pdf = folder.filePath("nota.pdf");
    const QString notADatabase = folder.filePath("notas.txt");
    QFile text(notADatabase);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("isto não é um banco de dados\n");
    text.close();
    const QString solbrek = "ex_imprime_nota_entrada_solbrek";

    struct Case {
        QStringList args;
        int exitCode;
        QString says;
        Screen screen = Screen::Offscreen;
    };
    const Case cases[] = {
        // What the user typed.
        {{"frobnicate"}, 2, "comando desconhecido: frobnicate"},
        {{"--bogus", "status"}, 2, "opção desconhecida: --bogus"},
        {{"--db", db, "status", "extra"}, 2, "argumentos a mais: extra"},
        {{"--db", db, "init-db", "agora"}, 2, "argumentos a mais: agora"},
        {{"--db", db, "print", solbrek, "1", "2", "--pdf", pdf}, 2, "argumentos a mais: 2"},
        {{"--db", db, "status", "--pdf", pdf}, 2, "--pdf só vale para o comando print"},
        {{"--db", db, "init-db", "--printer", "laser"}, 2, "--printer só vale para o comando print"},
        {{"--db", db, "--db", db, "status"}, 2, "--db foi dado mais de uma vez"},
        {{"--db"}, 2, "falta o valor de --db"},
        {{"--db", db, "etiquetas", "48101"}, 2, "etiquetas pede ORIGEM DESTINO"},
        {{"--db", db, "etiquetas", "48101", "x"}, 2, "o pedido deve ser um número inteiro positivo, não \"x\""},
        {{"--db", db, "etiquetas", "48101", "48102"}, 1, "O comando etiquetas abre a janela de transferência"},
        {{"--db", db, "nfe-texto"}, 2, "nfe-texto pede a CHAVE da nota"},
        {{"--db", db, "gerenciador", "1"}, 2, "gerenciador pede EMPRESA servidor|componentes"},
        {{"--db", db, "gerenciador", "1", "nuvem"}, 2, "gerenciador pede EMPRESA servidor|componentes"},
        {{"--db", db, "gerenciador", "1", "servidor", "agora"}, 2, "argumentos a mais: agora"},
        {{"--db", db, "gerenciador", "99", "servidor"}, 1, "A empresa 99 não tem parâmetros de NF-e"},
        {{"--db", db, "edoc"}, 2, "edoc pede a ENTRADA"},
        {{"--db", db, "edoc", "boleto", "1"}, 2, "entrada do gerenciador e-Doc desconhecida: boleto"},
        {{"--db", db, "edoc", "romaneio"}, 2, "edoc romaneio pede o número do documento"},
        {{"--db", db, "edoc", "nfe", "1", "2"}, 2, "edoc nfe abre um documento só"},
        {{"--db", db, "edoc", "cte", "7601", "x"}, 2, "o documento deve ser um número inteiro positivo, não \"x\""},
        {{"--db", db, "edoc", "cte", "9999999999"}, 2, "o documento deve ser um número inteiro positivo"},
        {{"--db", db, "edoc", "cte", "7601", "--empresa", "um"}, 2, "--empresa deve ser o CODIGO_EMPRESA"},
        {{"--db", db, "edoc", "cte", "7601", "--pdv", "1"}, 2, "edoc só aceita --empresa e --screenshot"},
        {{"--db", db, "status", "--tipo", "ES"}, 2, "--tipo só vale para o comando nfe-texto"},
        {{"--db", db, "cupom", "apaga", "8201"}, 2, "operação do cupom desconhecida: apaga"},
        {{"--db", db, "cupom", "envia", "8201", "--forma", "9"}, 2, "--forma de contingência pede --motivo"},
        {{"--db", db, "cupom", "cancela", "8301"}, 2, "cupom cancela pede --justificativa"},
        {{"--db", db, "cupom", "email", "8301"}, 2, "cupom email pede --emails"},
        {{"--db", db, "cupom", "inutiliza", "1", "x", "9", "--justificativa", "erro"}, 2, "SERIE INICIAL FINAL"},
        {{"--db", db, "status", "--pdv", "1"}, 2, "só valem para o comando cupom"},
        {{"--module", "", "status"}, 2, "--module vazio"},
        {{"print", solbrek, "--pdf", pdf}, 2, "print pede LAYOUT CHAVE e ao menos uma saída"},
        {{"print", solbrek, "1"}, 2, "print pede LAYOUT CHAVE e ao menos uma saída"},
        {{"--db", db, "print", "abort", "1", "--pdf", pdf}, 2, "layout desconhecido: abort"},
        {{"--db", db, "print", "LibExit", "1", "--pdf", pdf}, 2, "ex_imprime_nota_entrada_lumbrask"},
        {{"--db", db, "print", "DBSync", "1", "--pdf", pdf}, 2, "os layouts de impressão são:"},
        {{"--db", db, "print", solbrek, "um", "--pdf", pdf}, 2, "CHAVE deve ser o SEQUENCIAL_NOTA_ENTRADA"},
        {{"--db", db, "print", solbrek, "-1", "--pdf", pdf}, 2, "CHAVE deve ser o SEQUENCIAL_NOTA_ENTRADA"},
        {{"--db", db, "print", solbrek, "1", "--pdf", ""}, 2, "--pdf vazio"},
        {{"--db", db, "report", "romaneio", "1", "31/02/2026", "7101", "--pdf", pdf}, 2, "DATA deve ser uma data"},
        {{"--db", db, "report", "romaneio-matricial", "1", "01/02/2026", "--pdf", pdf}, 2,
         "report romaneio-matricial pede EMPRESA DATA ROMANEIO..."},
        {{"--db", db, "report", "romaneio", "1", "01/02/2026", "71x", "--pdf", pdf}, 2, "ROMANEIO deve ser o número"},
        {{"--db", db, "report", "romaneio", "1", "01/02/2026", "7101"}, 2, "report romaneio pede uma saída só"},
        {{"--db", db, "report", "romaneio", "1", "01/02/2026", "7101", "--pdf", pdf, "--opcoes", "tudo"}, 2,
         "--opcoes: opção desconhecida \"tudo\""},
        {{"--db", db, "print", solbrek, "1", "--pdf", pdf, "--opcoes", "preferencias"}, 2,
         "--opcoes só vale para report romaneio"},
        // The connection the user named.
        {{"--db", "", "status"}, 2, "--db vazio"},
        {{"--db", "sqlite:", "status"}, 2, "--db sqlite: sem o caminho do arquivo"},
        {{"--db", "mysql://h/notaentrada", "status"}, 2, "esquema desconhecido \"mysql:\""},
        {{"--db", "notaentrada", "status"}, 2, "não é sqlite:ARQUIVO nem uma cadeia de conexão"},
        {{"--db", "host=127.0.0.1 port", "status"}, 2, "falta \"=\" depois de \"port\""},
        {{"--db", "host=127.0.0.1 passwrd=x", "status"}, 2, "opção desconhecida \"passwrd\""},
        {{"--db", "host='127.0.0.1 password=segredo-1", "status"}, 2, "aspas simples abertas e não fechadas"},
        {{"--db", "host=127.0.0.1 password=segredo 2", "status"}, 2, "falta \"=\" depois de uma palavra"},
        {{"--db", "postgresql://u:segredo-3@127.0.0.1:5432/db?sslmode", "status"}, 2, "não tem \"=\""},
        {{"--db", "sqlite:" + notADatabase, "status"}, 1, "O arquivo " + notADatabase + " não é um banco de dados SQLite"},
        {{"--db", "sqlite:" + folder.path(), "status"}, 1, "é uma pasta, não um banco de dados SQLite"},
        {{"--db", "sqlite:" + folder.filePath("none.db"), "status"}, 1, "none.db não existe: rode init-db antes"},
        // What print would write and read.
        {{"--db", db, "print", solbrek, "424242", "--pdf", pdf}, 1, "A nota de entrada 424242 não existe"},
        {{"--db", db, "print", solbrek, "1", "--pdf", "/nenhuma-pasta/n.pdf"}, 1, "a pasta /nenhuma-pasta não existe"},
        {{"--db", db, "print", solbrek, "1", "--pdf", folder.path()}, 1, "é uma pasta"},
        {{"--db", db, "print", solbrek, "1", "--pdf", pdf, "--journal", "/nenhuma-pasta/n.journal"}, 1,
         "a pasta /nenhuma-pasta não existe"},
        // What the host runs on.
        {{"--db", db, "--module", folder.filePath("nenhum.so"), "status"}, 1, "não foi possível carregar o módulo"},
        {{"--db", db, "status", "--screenshot", pdf}, 2, "--screenshot só vale para os comandos workbench, viagem e edoc"},
        {{"--db", db, "workbench", "--screenshot", "/nenhuma-pasta/b.png"}, 1, "a pasta /nenhuma-pasta não existe",
         Screen::NoScreen},
    };
    for (const Case& c : cases) {
        const std::string line = c.args.join(' ').toStdString();
        const HostRun run = Host(c.args, c.screen);
        EXPECT_EQ(run.exitCode, c.exitCode) << line << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << line << "\n" << run.err.toStdString();
        EXPECT_FALSE((run.out + run.err).contains("segredo")) << line;
        EXPECT_TRUE(run.out.isEmpty()) << line << "\n" << run.out.toStdString();
    }
    // Refusals write nothing: no PDF, no database for a name that had none,
    // no session row (the missing module was found before any was written).
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(QFile::exists(folder.filePath("none.db")));
    EXPECT_EQ(SessionRowsLeft(db), 0);
}

TEST(Module, ExportsEveryEntryPointOfTheHost)
{
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", ne::testing::ModulePath()});
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList exported;
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n')) {
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        if (parts.size() == 3 && parts[1] == "T")
            exported << parts[2];
    }
    const QStringList expected = {
        "DBSync", "Ex_F_Nota_Entrada_Novo", "LibExit",
        "ex_ImpressaoNotaEntradaTolvarine", "ex_imprime_nota_entrada_solbrek",
        "ex_ImpressaoNotaEntradaGrelvinport", "ex_imprime_nota_entrada_fenwarth",
        "ex_ImprimeNotaEntradaFenwarthNovo", "ex_imprime_nota_entrada_marqueb",
        "ex_imprime_nota_entrada_marqueb_continuo", "ex_imprime_nota_entrada_marqueb_eastmere",
        "ex_imprime_nota_entrada_marqueb_southvale", "ex_imprime_nota_entrada_marqueb_northbay",
        "ex_imprime_nota_entrada_marqueb_westfold", "ex_imprime_nota_entrada_hastmerCP",
        "ex_imprime_nota_entrada_dulvano", "ex_imprime_nota_entrada_krennal", "ex_ImprimeNotaEntradaOstiva",
        "ex_imprime_nota_entrada_pandrel", "ex_imprime_nota_entrada_tevrin", "ex_imprime_nota_entrada_lumbrask"};
    for (const QString& name : expected)
        EXPECT_TRUE(exported.contains(name)) << name.toStdString();
    // Nothing else of the module's C++ is visible to the host, but the
    // stand-in host's own status, error hand-over, document filling and
    // dispatch reports, the box transfer, the point of sale's coupons and the
    // e-document manager's entries with the IN-list they read.
    const QStringList standInHost{"NE_EstadoSessao", "NE_ErrosAoChamador", "NE_UltimoErro", "NE_GravaDocumentoModelo",
                                  "NE_RelacaoCanhotos", "NE_RomaneioCarregamento", "NE_RomaneioMatricial",
                                  "NE_ImprimeCertificado", "NE_MonitoramentoViagem",
                                  "NE_TransferenciaEtiquetas", "NE_TextoNFe", "NE_CupomEdoc",
                                  "NE_LimpaClausulaIn", "NE_InsereClausulaIn", "NE_GerenciadorEdoc"};
    for (const QString& name : exported)
        EXPECT_TRUE(expected.contains(name) || standInHost.contains(name)) << name.toStdString();
}

} // namespace
