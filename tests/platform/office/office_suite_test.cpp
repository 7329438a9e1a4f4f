/*
 * Checks the way of a filled document from conversion to the printer. FillCopies makes the copy,
 * ConvertDocument has an outside office program turn it into another format, a PrintSpool takes
 * the result, and WaitForJob follows the job to its end. Failures of the program are played by
 * small scripts named through NE_SOFFICE, and the states of a job by SpoolDouble. Tests that need
 * the real suite or a private print scheduler skip themselves where these are not available.
 */
#include "platform/office/office_fill.h"
#include "platform/office/office_suite.h"
#include "platform/office/print_spool.h"

#include "support/cups_privado.h"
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
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace ne::office;
using namespace ne::testing;
namespace of = ne::testing;
using ne::report::test::PdfPageCount;
using ne::report::test::PdfPageText;

namespace {

// Looks along PATH only and does not consult NE_SOFFICE, so tests relying on it need soffice
// installed.
bool HaveRealSoffice() { return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty(); }

TEST(OfficeSuite, WithoutSofficeFillingStillWorksButConversionSaysNoSoftware) {
    QTemporaryDir empty;
    // The program can come from PATH or from the setting, so both are emptied to make the result
    // the same on a machine with soffice.
    ScopedEnv path("PATH", empty.path().toLocal8Bit());
    ScopedEnv setting("NE_SOFFICE", "");
    EXPECT_EQ(DetectaSoftware(), "NENHUM");

    const QStringList copies = FillCopies(MakeOdt(OdtParagraph({"<<NOME>>"})), ModelFormat::Odt, "d.odt",
                                          {FillRow{{"NOME", "Ana"}}}, empty.path());
    ASSERT_EQ(copies.size(), 1);
    try {
        ConvertDocument(copies[0], "pdf", empty.path(), empty.filePath("perfil"));
        // Reached only if no exception came; without it, a conversion that wrongly succeeds would
        // pass.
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
        // PATH is left alone here. On a machine with soffice, NENHUM thus also shows that a wrong
        // setting does not fall back to the installed program.
        ScopedEnv setting("NE_SOFFICE", folder.filePath("nao-existe").toLocal8Bit());
        EXPECT_EQ(DetectaSoftware(), "NENHUM");
    }
}

TEST(OfficeSuite, AConversionThatHangsIsKilledAtTheTimeoutWithItsChildren) {
    QTemporaryDir folder;
    // The script writes the process id of its child here, so the test can look for that child
    // after the script itself is gone.
    const QString pidFile = folder.filePath("filho.pid");
    // Like soffice, the script starts the real program as a child.
    const QString fake = of::WriteExecutable(folder.path(), "soffice",
                                     "sleep 60 &\necho $! > '" + pidFile.toLocal8Bit() + "'\nwait\n");
    ScopedEnv setting("NE_SOFFICE", fake.toLocal8Bit());
    QElapsedTimer clock;
    clock.start();
    // The input file does not exist, which does not matter as the script ignores its arguments.
    // The limit is 800 ms.
    EXPECT_THROW(ConvertDocument(folder.filePath("x.docx"), "pdf", folder.filePath("saida"), folder.filePath("perfil"), 800),
                 EOfficeError);
    // Far above the limit to allow for a loaded machine, yet far below the 60 s that the child
    // would sleep.
    EXPECT_LT(clock.elapsed(), 8000);
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const pid_t child = static_cast<pid_t>(pid.readAll().trimmed().toInt());
    // toInt gives 0 for an empty or broken file, and a search for that id would find no process
    // and pass wrongly.
    ASSERT_GT(child, 0);
    // Killed means gone or a zombie waiting to be reaped; a loaded machine
    // may take a moment to deliver the signal.
    const auto state = [child] {
        // Linux removes this file with the process, so an empty result means that the process is
        // gone.
        QFile stat(QString("/proc/%1/stat").arg(child));
        return stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
    };
    const auto killed = [&] {
        const QByteArray now = state();
        // The state letter follows the command name in parentheses, as in "4711 (sleep) Z 1", so
        // the closing bracket belongs to the search.
        return now.isEmpty() || now.contains(") Z ");
    };
    const QDeadlineTimer deadline(5000);
    while (!killed() && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(killed()) << "the suite's child outlived the timeout: " << state().toStdString();
}

// The setting is in seconds and the result in milliseconds: 5 gives 5000, and an empty setting
// counts as none.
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
    // The apostrophe, accents and ampersand must survive both the XML and the conversion to PDF.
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
        // One row gives one copy under the model's own name. The two models have different names,
        // so they can share the folder.
        const QStringList copies = FillCopies(m.model, m.format, m.name, {row}, folder.path());
        const QString pdf = ConvertDocument(copies[0], "pdf", folder.filePath("pdf"), folder.filePath("perfil"));
        // Line breaks and repeated spaces depend on the PDF's layout; simplified turns them into
        // single spaces before the search.
        const QString text = PdfPageText(pdf, 1).simplified();
        EXPECT_TRUE(text.contains("Maria D'Ávila & Filhos")) << text.toStdString();
        EXPECT_TRUE(text.contains("Ponta Grossa")) << text.toStdString();
        EXPECT_FALSE(text.contains("<<")) << text.toStdString();
    }
}

// The filling works on DOCX and ODT, so a model in an older format is converted first and filled
// afterwards, the reverse of the order used for a PDF.
TEST(OfficeSuite, TheRealSuiteTurnsALegacyModelIntoDocx) {
    if (!HaveRealSoffice())
        GTEST_SKIP() << "soffice is not installed (scripts/install-deps.sh installs it)";
    QTemporaryDir folder;
    const QString rtf = of::WriteFileBytes(folder.filePath("termo.rtf"),
                                           "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0 Termo de <<NOME>>.\\par}");
    const QString docx = ConvertDocument(rtf, "docx", folder.filePath("docx"), folder.filePath("perfil"));
    const QByteArray bytes = ReadFileBytes(docx);
    // Tells the format from the bytes, as a result that merely has the right file extension would
    // make the filling below meaningless.
    ASSERT_EQ(DetectModelFormat(bytes), ModelFormat::Docx);
    const QStringList copies = FillCopies(bytes, ModelFormat::Docx, "termo.docx", {FillRow{{"NOME", "Ana"}}}, folder.path());
    EXPECT_TRUE(ZipEntry(ReadFileBytes(copies[0]), "word/document.xml").contains("Ana"));
}

TEST(OfficeSuite, TheOpenerCanBeReplaced) {
    QStringList opened;
    // The opener stays set beyond this call and refers to the local list, so it has to be taken
    // out again before the test ends.
    SetDocumentOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    EXPECT_TRUE(OpenDocument("/tmp/x.odt"));
    SetDocumentOpener({});
    EXPECT_EQ(opened, QStringList{"/tmp/x.odt"});
}

using ne::testing::SpoolDouble;

// Job 8 has no entry in the double and so counts as finished, while job 7 stays pending in the
// same queue. Waiting for an empty queue would run into the 5 s limit.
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
    // The arguments after the job are the limit in ms, the question whether to cancel, and the
    // pause between checks. With 300 and 50 there is time for about six checks; more than two are
    // required.
    EXPECT_EQ(WaitForJob(spool, "fila", 3, 300, {}, 50), WaitResult::TimedOut);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_GT(spool.checks, 2);
    // The job is withdrawn on a timeout, so that it does not print later after the user was told
    // it failed.
    EXPECT_EQ(spool.cancelled, QList<int>{3});
}

TEST(PrintSpoolWait, CancelStopsTheWaitAndTheJob) {
    SpoolDouble spool;
    spool.states[3] = JobState::Pending;
    int asked = 0;
    // The question is answered with yes at the fourth time, when asked reaches 4. The limit of 60
    // s is far off, so only the cancelling can end the wait.
    EXPECT_EQ(WaitForJob(spool, "fila", 3, 60000, [&] { return ++asked > 3; }, 10), WaitResult::Cancelled);
    EXPECT_EQ(spool.cancelled, QList<int>{3});
}

// A failed job has ended as well, so a wait that only asks whether the job is over would report it
// as done.
TEST(PrintSpoolWait, AnAbortedJobIsAnErrorNotASuccess) {
    SpoolDouble spool;
    spool.states[3] = JobState::Failed;
    EXPECT_THROW(WaitForJob(spool, "fila", 3, 1000, {}, 10), EOfficeError);
}

// The private scheduler of the test, its queue writing each job to a folder.
class PrivateCups : public ::testing::Test {
protected:
    // A skip or a failed ASSERT here keeps the test body from running, so the bodies can count on
    // a running scheduler. An empty text from Inicia means success.
    void SetUp() override {
        if (!cups_.PodeRodar())
            GTEST_SKIP() << "a private CUPS scheduler needs cupsd and root";
        const QString erro = cups_.Inicia();
        ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
    }

    CupsPrivado cups_;
    QTemporaryDir dir_;
};

TEST_F(PrivateCups, AConvertedCopyIsPrintedAndWeWaitForOurJobId) {
    if (!HaveRealSoffice())
        GTEST_SKIP() << "soffice is not installed (scripts/install-deps.sh installs it)";
    PrintSpool& spool = CupsSpool();
    EXPECT_TRUE(spool.Printers().contains(CupsPrivado::Fila()));
    const QStringList copies = FillCopies(MakeDocx(DocxParagraph({"Termo de <<NO", "ME>>"})), ModelFormat::Docx,
                                          "termo.docx", {FillRow{{"NOME", "Joana Prado"}}}, dir_.filePath("copias"));
    const QString pdf = ConvertDocument(copies[0], "pdf", dir_.filePath("pdf"), dir_.filePath("perfil"));
    // Asks for two copies through the job itself. The printed PDF still has one page below, and
    // the number arrives separately as the job's copies.
    const int job = spool.Submit(CupsPrivado::Fila(), pdf, 2, "termo.docx");
    EXPECT_GT(job, 0);
    // Waits for the id that Submit returned, with checks every 100 ms for at most 20 s. The output
    // is read only after Done, when the queue has written it.
    EXPECT_EQ(WaitForJob(spool, CupsPrivado::Fila(), job, 20000, {}, 100), WaitResult::Done);
    const QString printed = cups_.Arquivo(job, "pdf");
    ASSERT_TRUE(QFileInfo::exists(printed));
    EXPECT_EQ(PdfPageCount(printed), 1);
    EXPECT_TRUE(PdfPageText(printed, 1).contains("Joana Prado"));
    EXPECT_EQ(ReadFileBytes(cups_.Arquivo(job, "copies")).trimmed(), "2");
}

TEST_F(PrivateCups, AnUnknownPrinterIsAnErrorShown) {
    QTemporaryDir folder;
    // The file exists, so the error can be put down to the queue's name. It must come from Submit
    // itself, before there is a job to wait for.
    const QString pdf = of::WriteFileBytes(folder.filePath("x.pdf"), "%PDF-1.4\n");
    EXPECT_THROW(CupsSpool().Submit("nao-existe", pdf, 1, "x"), EOfficeError);
}

} // namespace
