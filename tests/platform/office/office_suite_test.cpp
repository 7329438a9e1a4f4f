#include "platform/office/office_fill.h"
#include "platform/office/office_suite.h"
#include "platform/office/print_spool.h"

#include "support/office_files.h"
#include "support/scoped_env.h"
#include "support/spool_double.h"
#include "support/report_pdf.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace ne::office;
using namespace ne::testing;
namespace of = ne::testing;
using ne::report::test::PdfPageCount;
using ne::report::test::PdfPageText;

namespace {

bool HaveRealSoffice() { return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty(); }

TEST(OfficeSuite, WithoutSofficeFillingStillWorksButConversionSaysNoSoftware) {
    QTemporaryDir empty;
    ScopedEnv path("PATH", empty.path().toLocal8Bit());
    ScopedEnv setting("NE_SOFFICE", "");
    EXPECT_EQ(DetectaSoftware(), "NENHUM");

    const QStringList copies = FillCopies(MakeOdt(OdtParagraph({"<<NOME>>"})), ModelFormat::Odt, "d.odt",
                                          {FillRow{{"NOME", "Ana"}}}, empty.path());
    ASSERT_EQ(copies.size(), 1);
    try {
        ConvertDocument(copies[0], "pdf", empty.path(), empty.filePath("perfil"));
        FAIL() << "converted without a suite";
    } catch (const EOfficeError& error) {
        EXPECT_EQ(error.Message(), "Não existe nenhum Software necessário para visualizar o documento!");
    }
}

TEST(OfficeSuite, TheSettingNamesTheProgramAndOnlyAnExecutableCounts) {
    QTemporaryDir folder;
    const QString fake = of::WriteExecutable(folder.path(), "meu-soffice", "exit 0\n");
    {
        ScopedEnv setting("NE_SOFFICE", fake.toLocal8Bit());
        EXPECT_EQ(SofficeProgram(), fake);
        EXPECT_EQ(DetectaSoftware(), "OPENOFFICE");
    }
    {
        ScopedEnv setting("NE_SOFFICE", folder.filePath("nao-existe").toLocal8Bit());
        EXPECT_EQ(DetectaSoftware(), "NENHUM");
    }
}

TEST(OfficeSuite, AConversionThatHangsIsKilledAtTheTimeoutWithItsChildren) {
    QTemporaryDir folder;
    const QString pidFile = folder.filePath("filho.pid");
    // Like soffice, the script starts the real program as a child.
    const QString fake = of::WriteExecutable(folder.path(), "soffice",
                                     "sleep 60 &\necho $! > '" + pidFile.toLocal8Bit() + "'\nwait\n");
    ScopedEnv setting("NE_SOFFICE", fake.toLocal8Bit());
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(ConvertDocument(folder.filePath("x.docx"), "pdf", folder.filePath("saida"), folder.filePath("perfil"), 800),
                 EOfficeError);
    EXPECT_LT(clock.elapsed(), 8000);
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const pid_t child = static_cast<pid_t>(pid.readAll().trimmed().toInt());
    ASSERT_GT(child, 0);
    // Killed means gone or a zombie waiting to be reaped; a loaded machine
    // may take a moment to deliver the signal.
    const auto state = [child] {
        QFile stat(QString("/proc/%1/stat").arg(child));
        return stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
    };
    const auto killed = [&] {
        const QByteArray now = state();
        return now.isEmpty() || now.contains(") Z ");
    };
    const QDeadlineTimer deadline(5000);
    while (!killed() && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(killed()) << "the suite's child outlived the timeout: " << state().toStdString();
}

TEST(OfficeSuite, TheTimeoutSettingDefaultsToAMinute) {
    {
        ScopedEnv setting("NE_OFFICE_TIMEOUT", "");
        EXPECT_EQ(ConversionTimeoutMs(), 60000);
    }
    ScopedEnv setting("NE_OFFICE_TIMEOUT", "5");
    EXPECT_EQ(ConversionTimeoutMs(), 5000);
}

TEST(OfficeSuite, TheRealSuiteConvertsFilledDocxAndOdtToPdfWithTheValues) {
    if (!HaveRealSoffice())
        GTEST_SKIP() << "soffice is not installed (scripts/install-deps.sh installs it)";
    QTemporaryDir folder;
    const FillRow row{{"NOME", "Maria D'Ávila & Filhos"}, {"CIDADE", "Ponta Grossa"}};
    const struct {
        QByteArray model;
        ModelFormat format;
        const char* name;
    } models[] = {
        {MakeDocx(DocxParagraph({"Contratante: <<NO", "ME>>", " em <<CIDADE>>"})), ModelFormat::Docx, "contrato.docx"},
        {MakeOdt(OdtParagraph({"Declarante: <<NOME>>", " em <<CIDADE>>"})), ModelFormat::Odt, "declaracao.odt"},
    };
    for (const auto& m : models) {
        SCOPED_TRACE(m.name);
        const QStringList copies = FillCopies(m.model, m.format, m.name, {row}, folder.path());
        const QString pdf = ConvertDocument(copies[0], "pdf", folder.filePath("pdf"), folder.filePath("perfil"));
        const QString text = PdfPageText(pdf, 1).simplified();
        EXPECT_TRUE(text.contains("Maria D'Ávila & Filhos")) << text.toStdString();
        EXPECT_TRUE(text.contains("Ponta Grossa")) << text.toStdString();
        EXPECT_FALSE(text.contains("<<")) << text.toStdString();
    }
}

TEST(OfficeSuite, TheRealSuiteTurnsALegacyModelIntoDocx) {
    if (!HaveRealSoffice())
        GTEST_SKIP() << "soffice is not installed (scripts/install-deps.sh installs it)";
    QTemporaryDir folder;
    const QString rtf = of::WriteFileBytes(folder.filePath("termo.rtf"),
                                           "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0 Termo de <<NOME>>.\\par}");
    const QString docx = ConvertDocument(rtf, "docx", folder.filePath("docx"), folder.filePath("perfil"));
    const QByteArray bytes = ReadFileBytes(docx);
    ASSERT_EQ(DetectModelFormat(bytes), ModelFormat::Docx);
    const QStringList copies = FillCopies(bytes, ModelFormat::Docx, "termo.docx", {FillRow{{"NOME", "Ana"}}}, folder.path());
    EXPECT_TRUE(ZipEntry(ReadFileBytes(copies[0]), "word/document.xml").contains("Ana"));
}

TEST(OfficeSuite, TheOpenerCanBeReplaced) {
    QStringList opened;
    SetDocumentOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    EXPECT_TRUE(OpenDocument("/tmp/x.odt"));
    SetDocumentOpener({});
    EXPECT_EQ(opened, QStringList{"/tmp/x.odt"});
}

using ne::testing::SpoolDouble;

TEST(PrintSpoolWait, OnlyOurJobCountsNotOthersInTheQueue) {
    SpoolDouble spool;
    spool.states[7] = JobState::Pending;  // someone else's, stuck
    EXPECT_EQ(WaitForJob(spool, "fila", 8, 5000, {}, 10), WaitResult::Done);
    EXPECT_TRUE(spool.cancelled.isEmpty());
}

TEST(PrintSpoolWait, AJobThatNeverEndsStopsAtTheBoundAndIsWithdrawn) {
    SpoolDouble spool;
    spool.states[3] = JobState::Pending;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(WaitForJob(spool, "fila", 3, 300, {}, 50), WaitResult::TimedOut);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_GT(spool.checks, 2);
    EXPECT_EQ(spool.cancelled, QList<int>{3});
}

TEST(PrintSpoolWait, CancelStopsTheWaitAndTheJob) {
    SpoolDouble spool;
    spool.states[3] = JobState::Pending;
    int asked = 0;
    EXPECT_EQ(WaitForJob(spool, "fila", 3, 60000, [&] { return ++asked > 3; }, 10), WaitResult::Cancelled);
    EXPECT_EQ(spool.cancelled, QList<int>{3});
}

TEST(PrintSpoolWait, AnAbortedJobIsAnErrorNotASuccess) {
    SpoolDouble spool;
    spool.states[3] = JobState::Failed;
    EXPECT_THROW(WaitForJob(spool, "fila", 3, 1000, {}, 10), EOfficeError);
}

// A CUPS scheduler of the test's own on a loopback port, with one queue
// whose backend writes each job into a folder.
class PrivateCups : public ::testing::Test {
protected:
    void SetUp() override {
        const QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"});
        if (cupsd.isEmpty() || ::geteuid() != 0 || !QFileInfo::exists("/usr/lib/cups/daemon/cups-exec"))
            GTEST_SKIP() << "a private CUPS scheduler needs cupsd and root";
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port_ = probe.serverPort();
        probe.close();
        const QString root = dir_.path();
        for (const char* sub : {"spool", "tmp", "cache", "state", "log", "out", "bin/backend"})
            QDir().mkpath(QDir(root).filePath(sub));
        QFile::link("/usr/lib/cups/daemon", QDir(root).filePath("bin/daemon"));
        const QString backend = QDir(root).filePath("bin/backend/nefile");
        QFile script(backend);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "if [ $# -eq 0 ]; then echo 'direct nefile \"Unknown\" \"Arquivo\"'; exit 0; fi\n"
                     "dir=${DEVICE_URI#nefile:}\n"
                     "echo \"$4\" > \"$dir/job-$1.copies\"\n"
                     "if [ -n \"$6\" ]; then cat \"$6\" > \"$dir/job-$1.pdf\"; else cat > \"$dir/job-$1.pdf\"; fi\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        WriteFile("cups-files.conf", QString("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                                             "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                             "PageLog %1/log/page_log\nServerBin %1/bin\nSandboxing Relaxed\n").arg(root));
        WriteFile("cupsd.conf", QString("Listen 127.0.0.1:%1\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                        "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                                    .arg(port_));
        scheduler_.setProgram(cupsd);
        scheduler_.setArguments({"-f", "-c", QDir(root).filePath("cupsd.conf"), "-s", QDir(root).filePath("cups-files.conf")});
        scheduler_.start();
        ASSERT_TRUE(scheduler_.waitForStarted());
        server_ = QString("127.0.0.1:%1").arg(port_).toLatin1();
        cupsSetServer(server_.constData());
        QElapsedTimer clock;
        clock.start();
        int rc = -1;
        while (clock.elapsed() < 10000) {
            rc = QProcess::execute("lpadmin", {"-h", QString::fromLatin1(server_), "-p", "nefila", "-E", "-v",
                                               "nefile:" + QDir(root).filePath("out")});
            if (rc == 0)
                break;
            QThread::msleep(200);
        }
        ASSERT_EQ(rc, 0) << "lpadmin could not create the queue";
    }

    void TearDown() override {
        cupsSetServer(nullptr);
        if (scheduler_.state() != QProcess::NotRunning) {
            scheduler_.terminate();
            if (!scheduler_.waitForFinished(5000)) {
                scheduler_.kill();
                scheduler_.waitForFinished(2000);
            }
        }
    }

    void WriteFile(const QString& name, const QString& text) {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    QTemporaryDir dir_;
    QProcess scheduler_;
    quint16 port_ = 0;
    QByteArray server_;
};

TEST_F(PrivateCups, AConvertedCopyIsPrintedAndWeWaitForOurJobId) {
    if (!HaveRealSoffice())
        GTEST_SKIP() << "soffice is not installed (scripts/install-deps.sh installs it)";
    PrintSpool& spool = CupsSpool();
    EXPECT_TRUE(spool.Printers().contains("nefila"));
    const QStringList copies = FillCopies(MakeDocx(DocxParagraph({"Termo de <<NO", "ME>>"})), ModelFormat::Docx,
                                          "termo.docx", {FillRow{{"NOME", "Joana Prado"}}}, dir_.filePath("copias"));
    const QString pdf = ConvertDocument(copies[0], "pdf", dir_.filePath("pdf"), dir_.filePath("perfil"));
    const int job = spool.Submit("nefila", pdf, 2, "termo.docx");
    EXPECT_GT(job, 0);
    EXPECT_EQ(WaitForJob(spool, "nefila", job, 20000, {}, 100), WaitResult::Done);
    const QString printed = dir_.filePath(QString("out/job-%1.pdf").arg(job));
    ASSERT_TRUE(QFileInfo::exists(printed));
    EXPECT_EQ(PdfPageCount(printed), 1);
    EXPECT_TRUE(PdfPageText(printed, 1).contains("Joana Prado"));
    EXPECT_EQ(ReadFileBytes(dir_.filePath(QString("out/job-%1.copies").arg(job))).trimmed(), "2");
}

TEST_F(PrivateCups, AnUnknownPrinterIsAnErrorShown) {
    QTemporaryDir folder;
    const QString pdf = of::WriteFileBytes(folder.filePath("x.pdf"), "%PDF-1.4\n");
    EXPECT_THROW(CupsSpool().Submit("nao-existe", pdf, 1, "x"), EOfficeError);
}

} // namespace
