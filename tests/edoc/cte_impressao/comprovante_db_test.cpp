// The delivery receipt of the demo's 27-item NF-e 7780, the notes that may
// not print, and the options dialog by mouse.
#include "edoc/cte_impressao/comprovante_entrega.h"

#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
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
        EXPECT_TRUE(todos.contains(QStringLiteral("Título 7780/2")) && todos.contains(QStringLiteral("R$ 4.200,00")))
            << "the note's titles on every page";
        EXPECT_EQ(textos.count(QStringLiteral("Recibo de Pagamento: Assinatura / Data do Pagamento")), ultima ? 2 : 0);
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

// The demo's fuel note 9603 sells by the litre and the kilo, without
// volumes: each line is worth its quantity times its unit value, and the
// total is the note's 13.950,00.
TEST_F(ComprovanteTest, AnItemWithoutVolumesIsWorthItsOwnQuantity)
{
    std::vector<report::PageModel> paginas;
    ImprimeComprovante({9000603}, 13, true, [&paginas](report::Report& relatorio, bool) {
        paginas = report::test::RenderPages(relatorio);
        return true;
    });
    ASSERT_FALSE(paginas.empty());
    const QString todos = paginas.back().Texts().join(u'\n');
    EXPECT_TRUE(todos.contains(QStringLiteral("Valor Total: R$ 13.950,00"))) << todos.toStdString();
    EXPECT_TRUE(todos.contains(QStringLiteral("6.000,00"))) << "1000 L of diesel at 6,00";
}

// A company that does not collect on delivery prints no payment receipt.
TEST_F(ComprovanteTest, ThePaymentReceiptFollowsTheSalesParameter)
{
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET IMPRIME_RECIBO_PGTO_ENTREGA = 0 "
                                        "WHERE CODIGO_EMPRESA = 1"));
    const std::vector<report::PageModel> paginas = Paginas(13);
    ASSERT_EQ(paginas.size(), 3u);
    EXPECT_FALSE(paginas[2].Texts().contains(QStringLiteral("Recibo de Pagamento: Assinatura / Data do Pagamento")));
}

// The order's slaughter lots follow the receipts on a page of their own, and
// then the payment receipt stays off.
TEST_F(ComprovanteTest, TheOrdersSlaughterLotsFollowOnAPageOfTheirOwnInPlaceOfThePaymentReceipt)
{
    data::Database& db = standIn.Db();
    db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 7800 WHERE SEQUENCIAL_NOTA_SAIDA = 7780"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                              "SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (7800, 7800, 7801, 12)"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_LOTE, DATA_ABATE, CODIGO_SIF) "
                              "VALUES (7800, 'L7800', DATE '2026-12-10', 4567)"));
    for (const char* lote : {"(7800, 7800, 7800, 5, 120.5)", "(7801, 7800, 7800, 7, 130.25)"})
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO_LOTE, "
                                  "SEQUENCIAL_ITEM_PEDIDO, ID_LOTE_ENTRADA, QUANTIDADE, PESO) VALUES ") +
                   QString::fromLatin1(lote));
    const std::vector<report::PageModel> paginas = Paginas(13);
    ASSERT_EQ(paginas.size(), 4u);
    const QString ultima = paginas[3].Texts().join(u'\n');
    EXPECT_TRUE(ultima.contains(QStringLiteral("RASTREABILIDADE")));
    EXPECT_TRUE(ultima.contains(
        QStringLiteral("Lote L7800   Abate 10/12/2026   SIF 4567   Produto 7801   Quantidade 12   Peso 250,750")))
        << ultima.toStdString();
    EXPECT_FALSE(paginas[2].Texts().contains(QStringLiteral("Recibo de Pagamento: Assinatura / Data do Pagamento")));
}

// The stub list: a block per note with its customer, load list and the key
// as a bar code; notes not found give no report.
TEST_F(ComprovanteTest, TheStubListHasABlockPerNoteWithItsKey)
{
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = "
                                        "'42261211222333000181550010000077801000077806' WHERE ID_NOTA_FISCAL = 7780"));
    std::vector<report::PageModel> paginas;
    const auto saida = [&paginas](report::Report& relatorio, bool imprimir) {
        EXPECT_TRUE(imprimir);
        paginas = report::test::RenderPages(relatorio);
        return true;
    };
    ASSERT_TRUE(ImprimeRelacaoCanhotos({7780}, false, saida));
    ASSERT_EQ(paginas.size(), 1u);
    const QStringList textos = paginas[0].Texts();
    EXPECT_TRUE(textos.contains(QStringLiteral("RELAÇÃO DE CANHOTOS")));
    EXPECT_TRUE(textos.contains(QStringLiteral("Casa de Carnes Trevo Ltda")));
    EXPECT_TRUE(textos.contains(QStringLiteral("NF-e Nº 7780  Série 1")));
    EXPECT_TRUE(textos.contains(QStringLiteral("4226 1211 2223 3300 0181 5500 1000 0077 8010 0007 7806")));
    EXPECT_NE(paginas[0].FindByName(QStringLiteral("ppBarrasChave")), nullptr);
    const QString pdf = report::test::OutputPath(QStringLiteral("relacao_canhotos.pdf"));
    ImprimeRelacaoCanhotos({7780}, false, [&pdf](report::Report& relatorio, bool) {
        report::test::RenderPdf(relatorio, pdf);
        return true;
    });
    EXPECT_TRUE(report::test::PdfPageText(pdf, 1).contains(QStringLiteral("Casa de Carnes Trevo Ltda")));
    paginas.clear();
    EXPECT_FALSE(ImprimeRelacaoCanhotos({999999}, true, saida));
    EXPECT_TRUE(paginas.empty());
}

TEST_F(ComprovanteTest, OnlyNotesNeitherAuthorisedNorCancelledInTheNormalFormAreHeldBack)
{
    const std::vector<NotaComprovante> notas{
        {1, QStringLiteral("101"), QStringLiteral("A"), 1}, {2, QStringLiteral("102"), QStringLiteral("G"), 1},
        {3, QStringLiteral("103"), QStringLiteral("C"), 1}, {4, QStringLiteral("104"), QStringLiteral("P"), 5},
        {5, QStringLiteral("105"), QStringLiteral("D"), 1},
        // An order category that issues documents without fiscal validity
        // prints whatever SEFAZ said.
        {6, QStringLiteral("106"), QStringLiteral("D"), 1, true}};
    EXPECT_EQ(NotasSemAutorizacao(notas), (QStringList{"102", "105"}));
}

TEST_F(ComprovanteTest, TheCategoryOfTheNotesExitNoteSaysWhetherItHasFiscalValidity)
{
    data::Database& db = standIn.Db();
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                              "GERA_DOC_SEM_VALIDADE_FISCAL) VALUES (7790, 'AMOSTRA', 1)"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                              "SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_CATEGORIA_PEDIDO) VALUES (7790, 1, 7790, 'D', 7790, 7790)"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                              "SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_CATEGORIA_PEDIDO) VALUES (7791, 1, 7791, 'D', 7791, 1)"));
    EXPECT_TRUE(CategoriaSemValidadeFiscal(7790));
    EXPECT_FALSE(CategoriaSemValidadeFiscal(7791)) << "a category that says nothing has fiscal validity";
    EXPECT_FALSE(CategoriaSemValidadeFiscal(999999)) << "a note without exit note";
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
        ui::testing::Screenshot(form, QStringLiteral("edoc_impressao_comprovantes"));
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
