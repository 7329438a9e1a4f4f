// The stand-in host end to end: it creates a database, hands its connection
// to the module it loads and prints the handshake; and the module shows the
// host every export it is called through.
#include "support/stand_in_db.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct HostRun {
    int exitCode = -1;
    QString out;
    QString err;
};

HostRun Host(const QStringList& args)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NE_PASSWORD", "senha-da-sessao-42");
    environment.insert("NE_MODULE", NE_MODULE_PATH);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(NE_HOST_PATH, args);
    EXPECT_TRUE(process.waitForFinished(60000)) << args.join(' ').toStdString();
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

TEST(Host, InitDbThenStatusShowsTheHandshake)
{
    QString db;
    std::unique_ptr<ne::test::StandInDb> postgres;
    QTemporaryDir folder;
    if (qgetenv("NE_TEST_BACKEND") == "postgres") {
        // The server's databases are made by the test support; the host
        // reads one made the same way as init-db makes it.
        postgres = std::make_unique<ne::test::StandInDb>();
        db = postgres->ServerName();
    } else {
        db = "sqlite:" + folder.filePath("host.db");
        const HostRun init = Host({"--db", db, "init-db"});
        EXPECT_EQ(init.exitCode, 0) << init.err.toStdString();
        const HostRun again = Host({"--db", db, "init-db"});
        EXPECT_EQ(again.exitCode, 1);
        EXPECT_TRUE(again.err.contains("já está criado"));
    }
    const HostRun status = Host({"--db", db, "status"});
    EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
    ExpectHandshake(status);

    // The workbench command opens the workbench window modally; the window
    // itself is driven by the workbench's own tests.

    const HostRun print = Host({"--db", db, "print", "ex_imprime_nota_entrada_solbrek", "1", "--pdf", folder.filePath("n.pdf")});
    EXPECT_EQ(print.exitCode, 1);
    EXPECT_TRUE(print.err.contains("Função não disponível: layout de impressão ImprimeNotaEntradaSolbrek"))
        << print.err.toStdString();
}

TEST(Host, PrintsAnInvoiceThroughItsExportIntoTheFilesAskedFor)
{
    QString db;
    std::unique_ptr<ne::test::StandInDb> postgres;
    QTemporaryDir folder;
    if (qgetenv("NE_TEST_BACKEND") == "postgres") {
        postgres = std::make_unique<ne::test::StandInDb>();
        db = postgres->ServerName();
    } else {
        db = "sqlite:" + folder.filePath("host.db");
        ASSERT_EQ(Host({"--db", db, "init-db"}).exitCode, 0);
    }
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

    EXPECT_EQ(Host({"--db", db, "print", "ex_imprime_nota_entrada_marqueb", "9001"}).exitCode, 2);
}

TEST(Host, UnknownDatabaseAndBadArgumentsAreRefused)
{
    QTemporaryDir folder;
    const HostRun missing = Host({"--db", "sqlite:" + folder.filePath("none.db"), "status"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("init-db")) << missing.err.toStdString();
    EXPECT_EQ(Host({"frobnicate"}).exitCode, 2);
    EXPECT_EQ(Host({"print", "ex_imprime_nota_entrada_solbrek"}).exitCode, 2);
}

TEST(Module, ExportsEveryEntryPointOfTheHost)
{
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", NE_MODULE_PATH});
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
    // stand-in host's own status and error hand-over.
    const QStringList standInHost{"NE_EstadoSessao", "NE_ErrosAoChamador", "NE_UltimoErro"};
    for (const QString& name : exported)
        EXPECT_TRUE(expected.contains(name) || standInHost.contains(name)) << name.toStdString();
}

} // namespace
