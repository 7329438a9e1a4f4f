/*
 * Fills a document model once per row of its query, then previews, prints or saves the copies as
 * PDF, and checks what reaches the opener, the print queue and the user. The fixture stores a
 * query with two rows, so a full run makes two copies. The tests vary the surroundings: no office
 * suite, a script in its place, no printers, or a job that never finishes. The opener, the queue
 * and the dialogs are replaced by recorders, which have to be set up before the run they observe.
 */
#include "printing/documents/documento_office.h"

#include "core/routine_query.h"
#include "platform/data/query.h"
#include "platform/office/office_suite.h"
#include "support/office_files.h"
#include "support/scoped_env.h"
#include "support/spool_double.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ne;
using namespace ne::printing;
namespace of = ne::testing;

namespace {

const char* const kSemSoftware = "Não existe nenhum Software necessário para visualizar o documento!";

// A declaration model over two rows of the IN-list table.
class DocumentoOfficeTest : public ::testing::Test {
protected:
    // Two rows under key 8 mean two copies. The model's query sorts by name, so Ana's copy comes
    // first and Bruno's last.
    void SetUp() override {
        core::ConsultaDataBase("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (8, 'Ana')")->ExecSQL();
        core::ConsultaDataBase("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (8, 'Bruno')")->ExecSQL();
        auto q = core::ConsultaDataBase(
            "INSERT INTO VORNA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, COMANDO_SQL) "
            "VALUES (1, 7201, 'PESSOAS', 'SELECT CARACTER AS NOME FROM VORNA.CLAUSULA_IN WHERE CHAVE = 8 ORDER BY CARACTER')");
        q->ExecSQL();
        modelo_.id = 7201;
        modelo_.descricao = "Declaração";
        modelo_.tipo = "D";
        modelo_.nomeArquivo = "declaracao.odt";
        // The field name is split over two pieces of text, as an editor may store it, so filling
        // has to join the pieces before it can recognise <<NOME>>.
        modelo_.modelo = of::MakeOdt(of::OdtParagraph({"Declaro que <<NO", "ME>> recebeu."}));
        office::SetDocumentOpener([this](const QString& path) {
            abertos_ << path;
            return true;
        });
    }
    // The opener is set globally and its lambda holds this, so it must be taken out before the
    // fixture is destroyed.
    void TearDown() override { office::SetDocumentOpener({}); }

    test::StandInDb db_;
    ModeloDocumento modelo_;
    QStringList abertos_;
    ui::testing::ScriptedDialogs dialogs_;
};

TEST_F(DocumentoOfficeTest, PreviewWithoutTheSuiteOpensEveryFilledCopyAndTheFolderGoesWithTheRun) {
    QTemporaryDir vazio;
    // PATH leads to an empty folder, so an installed suite is not found there and the result does
    // not depend on the machine.
    of::ScopedEnv path("PATH", vazio.path().toLocal8Bit());
    of::ScopedEnv soffice("NE_SOFFICE", "");
    dialogs_.Expect("Processo Concluído!");
    QString pasta;
    {
        // The run owns the folder of its copies. The inner block ends its life, and the path is
        // kept outside so that the folder's removal can be checked.
        ExecucaoOffice execucao;
        pasta = execucao.Pasta();
        EXPECT_TRUE(execucao.Visualiza(modelo_, {}));
        ASSERT_EQ(abertos_.size(), 2);
        // The last copy keeps the model's file name and the one before it gets a number, so two
        // rows give declaracao0.odt and declaracao.odt.
        EXPECT_EQ(QFileInfo(abertos_[0]).fileName(), "declaracao0.odt");
        EXPECT_EQ(QFileInfo(abertos_[1]).fileName(), "declaracao.odt");
        EXPECT_EQ(QFileInfo(abertos_[0]).absolutePath(), QFileInfo(pasta).absoluteFilePath());
        EXPECT_TRUE(of::ZipEntry(of::ReadFileBytes(abertos_[1]), "content.xml").contains("Bruno"));
    }
    EXPECT_FALSE(QFileInfo::exists(pasta));
    EXPECT_EQ(dialogs_.Seen().back().caption, ".:: Aviso ::.");
}

TEST_F(DocumentoOfficeTest, PrintAndLegacyModelsWithoutTheSuiteSayThereIsNoSoftware) {
    QTemporaryDir vazio;
    of::ScopedEnv path("PATH", vazio.path().toLocal8Bit());
    of::ScopedEnv soffice("NE_SOFFICE", "");
    of::SpoolDouble spool;
    dialogs_.Expect(kSemSoftware).Expect(kSemSoftware);
    ExecucaoOffice execucao;
    EXPECT_FALSE(execucao.Imprime(modelo_, {}, ImpressoraPadrao, spool));
    ModeloDocumento legado = modelo_;
    // Only the content differs from modelo_, while the name still ends in .odt. The model is
    // therefore recognised as a legacy one by its bytes, and unlike an ODT it can't be previewed
    // without the suite.
    legado.modelo = "{\\rtf1 <<NOME>>}";
    EXPECT_FALSE(execucao.Visualiza(legado, {}));
    EXPECT_TRUE(spool.jobs.isEmpty());
    EXPECT_TRUE(abertos_.isEmpty());
    EXPECT_EQ(dialogs_.Seen().front().caption, ".:: Advertência ::.");
    EXPECT_EQ(dialogs_.Seen().front().type, ui::mtError);
}

// A stand-in suite whose conversion writes "PDF of <input>" where the suite
// puts its PDF: the copy saved is the one converted.
TEST_F(DocumentoOfficeTest, WithoutPrintersEachCopyIsOfferedAsAPdfToSave) {
    QTemporaryDir pasta;
    // The script skips arguments up to --outdir, then takes the folder from $2 and the input from
    // $3. For declaracao0.odt it writes declaracao0.pdf with the text "PDF of declaracao0.odt".
    of::ScopedEnv soffice("NE_SOFFICE", of::WriteExecutable(pasta.path(), "soffice",
        "while [ \"$1\" != --outdir ]; do shift; done\n"
        "base=$(basename \"$3\"); printf 'PDF of %s' \"$base\" > \"$2/${base%.*}.pdf\"\n").toLocal8Bit());
    of::SpoolDouble spool;
    spool.printers.clear();
    const QString primeira = pasta.filePath("primeira.pdf");
    // The four answers serve two runs of two copies each. The first run ends at the cancelled
    // dialog, returns false and shows no final message, so the one "Processo Concluído!" belongs
    // to the second run.
    dialogs_.ExpectFile(ui::DialogRequest::Kind::SaveFile, {primeira})
        .ExpectFile(ui::DialogRequest::Kind::SaveFile, {})  // the second is cancelled: the run stops there
        .ExpectFile(ui::DialogRequest::Kind::SaveFile, {pasta.filePath("outra.pdf")})
        .ExpectFile(ui::DialogRequest::Kind::SaveFile, {pasta.filePath("ultima.pdf")})
        .Expect("Processo Concluído!");
    ExecucaoOffice execucao;
    bool perguntou = false;
    const auto pergunta = [&](const QStringList&, const QString&) {
        perguntou = true;
        return std::optional<EscolhaImpressao>();
    };
    EXPECT_FALSE(execucao.Imprime(modelo_, {}, pergunta, spool));
    EXPECT_EQ(of::ReadFileBytes(primeira), "PDF of declaracao0.odt");
    EXPECT_TRUE(execucao.Imprime(modelo_, {}, pergunta, spool, "b"));
    EXPECT_TRUE(of::ReadFileBytes(pasta.filePath("ultima.pdf")).startsWith("PDF of declaracao"));
    EXPECT_FALSE(perguntou) << "no printer to choose";
    EXPECT_TRUE(spool.jobs.isEmpty());
    EXPECT_EQ(dialogs_.Seen()[0].value, "declaracao0.pdf");
}

TEST_F(DocumentoOfficeTest, EachCopyIsConvertedAndPrintedAndAStuckJobStopsAtTheBound) {
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "soffice is not installed (scripts/install-deps.sh installs it)";
    of::ScopedEnv espera("NE_PRINT_WAIT", "1");
    of::SpoolDouble spool;
    // The double numbers its jobs from 1, so this is the first copy's job, the same one found in
    // cancelled at the end.
    spool.states[1] = office::JobState::Pending;  // the first never leaves the queue
    dialogs_.Expect("não terminou em 1 segundos").Expect("Processo Concluído!");
    ExecucaoOffice execucao;
    // The stuck job is cancelled after the one-second bound and the run goes on to the second
    // copy, so the result is still true. The chosen queue and the 2 copies hold for the jobs of
    // the run.
    EXPECT_TRUE(execucao.Imprime(modelo_, {}, [](const QStringList& impressoras, const QString& padrao) {
        EXPECT_EQ(impressoras, QStringList{"fila"});
        EXPECT_EQ(padrao, "fila");
        return std::optional<EscolhaImpressao>(EscolhaImpressao{"fila", 2});
    }, spool));
    ASSERT_EQ(spool.jobs.size(), 2);
    EXPECT_EQ(spool.jobs[0].title, "declaracao0.odt");
    EXPECT_EQ(spool.jobs[1].title, "declaracao.odt");
    EXPECT_EQ(spool.jobs[1].copies, 2);
    EXPECT_TRUE(spool.jobs[1].pdf.endsWith("declaracao.pdf"));
    EXPECT_EQ(spool.cancelled, QList<int>{1});
}

} // namespace
