// The document printing window driven as a user does: the model typed, its
// parameters searched with their buttons and F3, the description of a
// searched text, the report previewed.
#include "printing/documents/imprime_documento.h"

#include "forms/pesquisa_global.h"
#include "modelos_teste.h"
#include "platform/report/preview.h"
#include "platform/ui/controls.h"
#include "support/report_pdf.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

using namespace ne;
using namespace ne::printing;
using ui::testing::ClickButton;
using ui::testing::PressKey;
using ui::testing::ReplaceText;
using ui::testing::WhileModal;

namespace {

// Shows a real window and drives it by keys and clicks, so it must be the active one for focus and
// Tab to work. The model of the second test is stored before the window is made.
class ImprimeDocumentoJanelaTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_.Conn().Session().userName = QStringLiteral("DEMO");
        ui::App();
        // The search dialog is a global shared by the tests: it is created once and found again by
        // those that follow.
        if (!forms::F_PesquisaGlobal5)
            ui::Form::CreateForm(forms::F_PesquisaGlobal5, nullptr);
        // A plate searched by its load list, beside the demo's commitment term.
        test::CriaModeloDocumento(7401, 30, "R", {}, "<relatorio><banda tipo=\"detalhe\" altura=\"5\"/></relatorio>");
        // The parameter points to its search by id 74011, the query stored next, and
        // PESQUISA_DESCRICAO = 1 gives it a description label.
        test::Executa("INSERT INTO VORNA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, TAMANHO, "
                      "ORDEM, PESQUISA_DESCRICAO, ID_MODELO_DOCUMENTO_QUERY) "
                      "VALUES (7401, 'ROMANEIO', 'Romaneio', 'CARACTER', 80, 1, 1, 74011)");
        // The first column bears the parameter's own name and supplies its value; the second, the
        // plate, is what the label shows.
        test::Executa("INSERT INTO VORNA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
                      "COMANDO_SQL, PESQUISA) VALUES (74011, 7401, 'PESQ', "
                      "'SELECT R.SEQUENCIAL_ROMANEIO AS ROMANEIO, R.PLACA_VEICULO AS PLACA FROM VORNA_VEN.ROMANEIO R', 1)");
        form_ = ui::MakeForm<TF_ImprimeDocumento>();
        form_->Show();
        ui::testing::Activate(form_.get());
    }

    // Leaving the field with Tab is what loads the model. Pending events are then processed so
    // that the parameter controls exist before a test looks for them.
    void AbreModelo(const QString& numero) {
        ReplaceText(form_.get(), "edtDocumento", numero);
        PressKey(form_.get(), Qt::Key_Tab);
        QApplication::processEvents();
    }

    // The search dialog shows the load lists; the user picks one.
    static void EscolheRomaneio(double romaneio) {
        // Must be called before the click or key that opens the search, since that call does not
        // return until the dialog is closed. The action is left waiting and runs while the dialog
        // is open.
        WhileModal([romaneio] {
            forms::TF_PesquisaGlobal5& lista = *forms::F_PesquisaGlobal5;
            // If the row is missing the check fails but OK is still pressed, so the dialog closes
            // and the test does not hang.
            EXPECT_TRUE(lista.Query->Locate(QStringLiteral("ROMANEIO"), romaneio));
            ClickButton(&lista, QStringLiteral("B_OK"));
        });
    }
    // The window comes back to the front once the search closes.
    void Volta() { ui::testing::Activate(form_.get()); }

    test::StandInDb db_;
    ui::testing::ScriptedDialogs dialogs_;
    ui::FormPtr<TF_ImprimeDocumento> form_;
};

TEST_F(ImprimeDocumentoJanelaTest, AListIsFilledByItsSearchButtonAndF3AndThePreviewShowsIt) {
    AbreModelo("9001");
    EXPECT_EQ(form_->lblDocumento->Caption(), "Termo de Compromisso");
    // Controls are found by name: the parameter's name for its field, with psq in front for the
    // search button and lblPsq for the description.
    auto* lista = ui::testing::Find<ui::Memo>(form_->gbParametros, "SEQUENCIAL_ROMANEIO");
    ASSERT_NE(lista, nullptr);
    ASSERT_NE(ui::testing::Find<QWidget>(form_->gbParametros, "psqSEQUENCIAL_ROMANEIO"), nullptr);
    // A list has no description label.
    EXPECT_EQ(form_->gbParametros->findChild<QWidget*>("lblPsqSEQUENCIAL_ROMANEIO"), nullptr);

    EscolheRomaneio(7102);
    ClickButton(form_->gbParametros, "psqSEQUENCIAL_ROMANEIO");
    Volta();
    EXPECT_EQ(lista->Lines(), QStringList{"7102"});
    // Focus is back in the list, and F3 depends on it: the key searches for the field that has the
    // focus.
    EXPECT_TRUE(lista->hasFocus());
    EscolheRomaneio(7101);
    PressKey(form_.get(), Qt::Key_F3);
    Volta();
    // A second search adds a line instead of replacing the first, and the order of picking is
    // kept: 7102 and then 7101.
    EXPECT_EQ(lista->Lines(), (QStringList{"7102", "7101"}));
    ui::testing::Screenshot(form_.get(), "imprime_documento_termo");

    QString visto;
    const report::ScreenDevice antes = report::SetScreenDevice([&](report::Report& relatorio) {
        // Gathers the drawn text of every page, with a space after each item so that neighbouring
        // items do not run into one number.
        for (const report::PageModel& pagina : report::test::RenderPages(relatorio))
            for (const report::DrawnItem& item : pagina.items)
                visto += item.text + QStringLiteral(" ");
    });
    ClickButton(form_.get(), "B_Visualiza");
    report::SetScreenDevice(antes);
    // 71021 was never picked, so it has to come from the data the report read for the lists.
    EXPECT_TRUE(visto.contains("7101") && visto.contains("7102") && visto.contains("71021")) << visto.toStdString();
}

TEST_F(ImprimeDocumentoJanelaTest, ASearchedTextShowsItsDescriptionAndAQuoteIsOnlyText) {
    AbreModelo("7401");
    auto* descricao = ui::testing::Find<ui::Label>(form_->gbParametros, "lblPsqROMANEIO");
    ASSERT_NE(descricao, nullptr);
    EscolheRomaneio(7101);
    ClickButton(form_->gbParametros, "psqROMANEIO");
    Volta();
    EXPECT_EQ(ui::testing::Find<ui::Edit>(form_->gbParametros, "ROMANEIO")->Text(), "7101");
    // The label shows the plate of load list 7101, taken from the second column of the search.
    EXPECT_EQ(descricao->Caption(), "QJT4E51");

    // Typed by hand and left with Tab: the description follows; a quote is
    // compared as text and matches nothing.
    ReplaceText(form_->gbParametros, "ROMANEIO", "7103");
    PressKey(form_.get(), Qt::Key_Tab);
    EXPECT_EQ(descricao->Caption(), "MHX9A10");
    ReplaceText(form_->gbParametros, "ROMANEIO", "D'Ávila");
    PressKey(form_.get(), Qt::Key_Tab);
    // With no match the label is emptied; the plate of the value typed before, MHX9A10, must not
    // stay beside the new text.
    EXPECT_EQ(descricao->Caption(), "");
    ReplaceText(form_->gbParametros, "ROMANEIO", "");
    PressKey(form_.get(), Qt::Key_Tab);
    EXPECT_EQ(descricao->Caption(), "");
}

} // namespace
