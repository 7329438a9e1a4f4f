#include "printing/documents/imprime_documento.h"

#include "core/routine_query.h"
#include "platform/data/query.h"
#include "platform/office/office_suite.h"
#include "platform/ui/controls.h"
#include "platform/util/abort.h"
#include "support/office_files.h"
#include "support/spool_double.h"
#include "support/stand_in_db.h"
#include "modelos_teste.h"
#include "support/ui_testing.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ne;
using namespace ne::printing;
namespace of = ne::testing;

namespace {

// The user must be set and the models stored before a test loads one, and the form is made last.
// Models 7101 and 7104 are in folder 10, which the user's group reaches; 7102 is in folder 20,
// which it does not.
class ImprimeDocumentoTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_.Conn().Session().userName = QStringLiteral("DEMO");
        Executa("INSERT INTO VORNA.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) VALUES (1, 'DEMO')");
        // The commitment term over the load lists given one a line.
        CriaModelo(7101, 10, "D", of::MakeDocx(of::DocxParagraph({"Termo do romaneio <<ROMA", "NEIO>>"})));
        // ORDEM does double duty: 41 places the parameter and is also the key under which its
        // lines go into CLAUSULA_IN. The query below reads CHAVE = 41, so the two numbers must
        // change together.
        Executa("INSERT INTO VORNA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, TAMANHO, ORDEM) "
                "VALUES (7101, 'SEQUENCIAL_ROMANEIO', 'Romaneios', 'LISTA DE VALORES', 120, 41)");
        Executa("INSERT INTO VORNA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, TAMANHO, ORDEM) "
                "VALUES (7101, 'EMISSAO', 'Emissão', 'Data', 80, 2)");
        Executa("INSERT INTO VORNA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, TAMANHO, ORDEM, "
                "VALOR_DEFAULT) VALUES (7101, 'OBS', 'Observação', 'CARACTER', 200, 1, 'sem observação')");
        // An internal parameter belongs to the model but must get no control on the form.
        Executa("INSERT INTO VORNA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, ORDEM, "
                "PARAMETRO_INTERNO) VALUES (7101, 'INTERNO', 'Interno', 'CARACTER', 9, 1)");
        // Returns one row per line of the list. The alias ROMANEIO matches the mark in the model,
        // which is split over two runs of text on purpose.
        Executa("INSERT INTO VORNA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
                "COMANDO_SQL) VALUES (1, 7101, 'ROMANEIOS', "
                "'SELECT CARACTER AS ROMANEIO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 41 ORDER BY CARACTER')");
        CriaModelo(7102, 20, "D", of::MakeDocx(of::DocxParagraph({"reservado"})));
        CriaModelo(7104, 10, "D", of::MakeOdt(of::OdtParagraph({"sem parâmetros"})));
        office::SetDocumentOpener([this](const QString& path) {
            abertos_ << path;
            return true;
        });
        ui::App();  // the application object the window lives in
        form_ = ui::MakeForm<TF_ImprimeDocumento>();
    }
    void TearDown() override {
        // Closing the form comes first; the opener captures the fixture and must not remain
        // installed after it.
        form_.reset();
        office::SetDocumentOpener({});
    }

    static void Executa(const QString& sql) { test::Executa(sql); }
    // Every type but R gets the name termo.docx, from which the copies are named, such as
    // termo0.docx.
    static void CriaModelo(int id, int pasta, const QString& tipo, const QByteArray& arquivo) {
        test::CriaModeloDocumento(id, pasta, tipo, tipo == "R" ? QString() : QStringLiteral("termo.docx"), arquivo);
    }
    static QStringList ClausulaIn(int chave) { return test::LinhasClausulaIn(chave); }

    test::StandInDb db_;
    ui::testing::ScriptedDialogs dialogs_;
    QStringList abertos_;
    ui::FormPtr<TF_ImprimeDocumento> form_;
};

// Two lines in the list must give two rows and two opened copies. SEM_CONTROLE is no parameter of
// the model, and passing it must not disturb the run.
TEST_F(ImprimeDocumentoTest, HeadlessListValuesBecomeRowsUnderTheParametersOrderAndOneCopyEach) {
    Executa("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (41, 'de antes')");
    dialogs_.Expect("Processo Concluído!");
    form_->VisualizaDocumentoSemTela({{"SEQUENCIAL_ROMANEIO", "7101\n7102"}, {"SEM_CONTROLE", 1}}, form_->B_Visualiza, 7101);
    // The row 'de antes' stored beforehand is gone: the list replaces what was under its key
    // instead of adding to it.
    EXPECT_EQ(ClausulaIn(41), (QStringList{"7101", "7102"}));
    ASSERT_EQ(abertos_.size(), 2);
    EXPECT_EQ(QFileInfo(abertos_[0]).fileName(), "termo0.docx");
    // The query sorts by CARACTER, so the second copy is the one of 7102.
    EXPECT_TRUE(QString::fromUtf8(of::ZipEntry(of::ReadFileBytes(abertos_[1]), "word/document.xml")).contains("7102"));
    EXPECT_EQ(form_->CopiasDaUltimaExecucao(), abertos_);
    // Releasing the form, as its caller does, removes the run's copies.
    form_.reset();
    EXPECT_FALSE(QFileInfo::exists(abertos_[0]));
}

// Model 7102 exists, but the user gets the same message as for one not found. After the warning
// EAbort is thrown, so a caller without a window does not carry on as if the document had been
// printed.
TEST_F(ImprimeDocumentoTest, AModelOfAnotherGroupIsNotFoundAndTheHeadlessCallerIsStopped) {
    dialogs_.Expect("Atenção! Documento não localizado. Por favor verifique.");
    EXPECT_THROW(form_->ImprimeDocumentoSemTela({}, form_->B_Imprime, 7102), ne::EAbort);
    EXPECT_TRUE(abertos_.isEmpty());
    EXPECT_EQ(dialogs_.Seen().back().type, ui::mtWarning);
}

TEST_F(ImprimeDocumentoTest, NoModelTypedAsksForOne) {
    dialogs_.Expect("Informe um modelo antes !!!");
    form_->B_VisualizaClick(form_->B_Visualiza);
    EXPECT_EQ(dialogs_.Seen().back().caption, ".:: Advertência ::.");
    EXPECT_EQ(dialogs_.Seen().back().type, ui::mtWarning);
}

TEST_F(ImprimeDocumentoTest, ParameterControlsFollowTheirTypeAndInternalOnesHaveNone) {
    form_->edtDocumento->SetText("7101");
    // The exit handler is called directly and nothing is typed, so the test sets the text and
    // NovoDocumento itself.
    form_->NovoDocumento = "7101";
    form_->edtDocumentoExit();
    EXPECT_EQ(form_->lblDocumento->Caption(), "Modelo 7101");
    auto* obs = form_->gbParametros->findChild<ui::Edit*>("OBS");
    ASSERT_NE(obs, nullptr);
    // The control starts with the VALOR_DEFAULT stored for the parameter.
    EXPECT_EQ(obs->Text(), "sem observação");
    EXPECT_NE(form_->gbParametros->findChild<ui::DateEdit*>("EMISSAO"), nullptr);
    EXPECT_NE(form_->gbParametros->findChild<ui::Memo*>("SEQUENCIAL_ROMANEIO"), nullptr);
    EXPECT_EQ(form_->gbParametros->findChild<QWidget*>("INTERNO"), nullptr);
    // Three rows of 25 and a memo's further 28.
    EXPECT_EQ(form_->gbParametros->Height(), 25 + 3 * 25 + 28);
    // Valores is keyed by parameter name, and the date field holds a valid date although no
    // default was stored for it.
    EXPECT_TRUE(form_->Valores().value("EMISSAO").toDateTime().isValid());

    // The same number again keeps the controls; another model rebuilds them.
    obs->SetText("mudado");
    form_->edtDocumentoExit();
    // A rebuild would have brought back "sem observação", so the changed text proves that the
    // controls were kept.
    EXPECT_EQ(form_->gbParametros->findChild<ui::Edit*>("OBS")->Text(), "mudado");
    form_->edtDocumento->SetText("7104");
    form_->NovoDocumento = "7104";
    form_->edtDocumentoExit();
    // Model 7104 has no parameters, which leaves only the base of 25; the controls of 7101 no
    // longer count.
    EXPECT_EQ(form_->gbParametros->Height(), 25);
    EXPECT_EQ(form_->height(), 145);
}

TEST_F(ImprimeDocumentoTest, AMissingModelFileAtOutputTimeIsReported) {
    form_->edtDocumento->SetText("7104");
    form_->NovoDocumento = "7104";
    form_->edtDocumentoExit();
    // The model is deleted after it was loaded into the form, so the failure can only come when it
    // is read again for output.
    Executa("DELETE FROM VORNA.MODELO_DOCUMENTO WHERE ID_MODELO_DOCUMENTO = 7104");
    dialogs_.Expect("Problemas ao buscar o modelo. Verifique o cadastro de modelos!");
    form_->B_VisualizaClick(form_->B_Visualiza);
    EXPECT_EQ(dialogs_.Seen().back().type, ui::mtError);
}

} // namespace
