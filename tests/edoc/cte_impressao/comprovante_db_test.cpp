// The delivery receipt of the demo's 27-item NF-e 7780, the notes that may
// not print, and the options dialog by mouse.
#include "edoc/cte_impressao/comprovante_entrega.h"

#include "platform/data/connection.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "support/report_pdf.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace ne::edoc::cte_impressao {
namespace {

class ComprovanteTest : public ::testing::Test {
protected:
    ComprovanteTest() { ui::App(); }

    std::vector<report::PageModel> Paginas(int linhas)
    {
        std::vector<report::PageModel> paginas;
        ImprimeComprovante({7780}, linhas, true, [&paginas](report::Report& relatorio, bool imprimir) {
            EXPECT_FALSE(imprimir) << "previewed";
            paginas = report::test::RenderPages(relatorio);
            return true;
        });
        return paginas;
    }

    test::StandInDb standIn;
};

TEST_F(ComprovanteTest, TwentySevenItemsMakeThreePagesOfThirteenEachInTwoCopiesWithTheTotalsOnTheLast)
{
    // Each sheet holds the page's two copies.
    const std::vector<report::PageModel> paginas = Paginas(13);
    ASSERT_EQ(paginas.size(), 3u);
    for (size_t i = 0; i < paginas.size(); ++i) {
        SCOPED_TRACE(i);
        const QStringList textos = paginas[i].Texts();
        EXPECT_EQ(textos.count(QStringLiteral("Página %1/3").arg(i + 1)), 2);
        EXPECT_TRUE(textos.contains(QStringLiteral("1a. Via")) && textos.contains(QStringLiteral("2a. Via")));
        const bool ultima = i == 2;
        const QString todos = textos.join(u'\n');
        EXPECT_EQ(todos.contains(QStringLiteral("Recebemos de Casa de Carnes Trevo Ltda (77.807.780/0001-00) a importância de R$ ")),
                  ultima);
        EXPECT_EQ(todos.contains(QStringLiteral("Itens: 27")), ultima);
        EXPECT_EQ(todos.contains(QStringLiteral("continua na próxima página")), !ultima);
    }
    EXPECT_TRUE(paginas[0].Texts().join(u'\n').contains(QStringLiteral("CORTE BOVINO 13")));
    EXPECT_FALSE(paginas[0].Texts().join(u'\n').contains(QStringLiteral("CORTE BOVINO 14")));
    EXPECT_TRUE(paginas[2].Texts().join(u'\n').contains(QStringLiteral("CORTE BOVINO 27")));

    const QString pdf = report::test::OutputPath(QStringLiteral("comprovante_entrega.pdf"));
    ImprimeComprovante({7780}, 13, false, [&pdf](report::Report& relatorio, bool) {
        report::test::RenderPdf(relatorio, pdf);
        return true;
    });
    EXPECT_EQ(report::test::PdfPageCount(pdf), 3);

    // The last page follows the lines a page holds.
    const std::vector<PaginaComprovante> de5 = PaginasComprovante({7780}, 5);
    ASSERT_EQ(de5.size(), 6u);
    EXPECT_EQ(de5.back().quebraFinal, 6);
    EXPECT_EQ(de5.back().inicio, 26);
}

TEST_F(ComprovanteTest, OnlyNotesNeitherAuthorisedNorCancelledInTheNormalFormAreHeldBack)
{
    const std::vector<NotaComprovante> notas{
        {1, QStringLiteral("101"), QStringLiteral("A"), 1}, {2, QStringLiteral("102"), QStringLiteral("G"), 1},
        {3, QStringLiteral("103"), QStringLiteral("C"), 1}, {4, QStringLiteral("104"), QStringLiteral("P"), 5},
        {5, QStringLiteral("105"), QStringLiteral("D"), 1}};
    EXPECT_EQ(NotasSemAutorizacao(notas), (QStringList{"102", "105"}));
}

TEST_F(ComprovanteTest, TheOptionsDialogWantsAnOptionAndTellsPrintFromPreview)
{
    ui::testing::ScriptedPrompts prompts;
    prompts.ExpectForm(QStringLiteral("Impressão Comprovantes"));
    ui::testing::WhileModal([] {
        auto* form = qobject_cast<ui::Form*>(QApplication::activeModalWidget());
        {
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Não foi selecionado uma opção para impressão!"));
            ui::testing::ClickButton(form, QStringLiteral("B_Visualiza"));
            dialogs.VerifyDone();
        }
        EXPECT_TRUE(form->isVisible()) << "the dialog stays open";
        auto* romaneio = ui::testing::Find<ui::CheckBox>(form, QStringLiteral("cbxRomaneioExpedicao"));
        QTest::mouseClick(romaneio, Qt::LeftButton, {}, QPoint(6, romaneio->height() / 2));
        ui::testing::ClickButton(form, QStringLiteral("B_Imprime"));
    });
    const std::optional<OpcoesComprovantes> opcoes = PerguntaOpcoesComprovantes(nullptr, prompts);
    ASSERT_TRUE(opcoes.has_value());
    EXPECT_TRUE(opcoes->romaneioExpedicao);
    EXPECT_FALSE(opcoes->comprovanteEntrega);
    EXPECT_FALSE(opcoes->visualiza);
}

} // namespace
} // namespace ne::edoc::cte_impressao
