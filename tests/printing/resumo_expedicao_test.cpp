// The product summary of the load lists printed together: the title lists
// them, the grand total follows the last section printed, a section without
// products shrinks to a thin header, the line sections only when asked, and
// the units set aside for restricting customers.
#include "printing/resumo_expedicao.h"
#include "printing/rel_expedicao.h"
#include "printing/relatorios_expedicao.h"
#include "hoje.h"

#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/report/page_sink.h"
#include "platform/report/report.h"
#include "platform/ui/controls.h"
#include "support/report_pdf.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

namespace ne::printing {
namespace {

using teste::Hoje;

class ResumoExpedicao : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_.Conn().Session().userName = QStringLiteral("DEMO");
        ui::App();
    }

    // The load lists printed together, as the loading report leaves them:
    // the IN list with key 0 and the stock set aside for the day.
    void Imprimindo(const std::vector<int>& romaneios)
    {
        core::LimpaClausulaIn(0);
        for (const int numero : romaneios)
            core::InsereClausulaIn(0, numero);
        CalculaEstoqueEmbarque(1, QDate::currentDate(), QDate::currentDate());
    }

    static QStringList Textos(report::Report& resumo)
    {
        report::PageCollector coletor;
        resumo.Render(coletor);
        QStringList textos;
        for (const report::PageModel& pagina : coletor.TakePages())
            textos += pagina.Texts();
        return textos;
    }

    void Executa(const QString& sql)
    {
        data::Query q;
        q.SetDatabase(&db_.Db());
        q.SQL().SetText(sql);
        q.ExecSQL();
    }

    test::StandInDb db_;
    ui::testing::ScriptedDialogs dialogos_;
};

// The manager's run of three load lists ends with their summary, titled
// with the three numbers in the order the search lists them (newest first).
TEST_F(ResumoExpedicao, TheTitleListsEveryLoadListPrintedTogether)
{
    const QString caminho = report::test::OutputPath(QStringLiteral("resumo_tres_romaneios.txt"));
    ASSERT_GT(ImprimeRomaneioCarregamento({1, Hoje(), {7101, 7102, 7103}, {}, {SaidaRelatorio::Tipo::Diario, caminho, {}}}),
              0);
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QString diario = QString::fromUtf8(arquivo.readAll());
    EXPECT_TRUE(diario.contains(QStringLiteral("Romaneio (s)\n7103, 7102, 7101\n"))) << diario.toStdString();
}

// Boxes only: no pieces section, the grand total right after the boxes'
// footer; the line sections only with their box ticked. The restricted
// units are what was set aside for the customer who restricts the line.
TEST_F(ResumoExpedicao, WithoutPiecesTheTotalFollowsTheBoxesAndLinesOnlyWhenAsked)
{
    Imprimindo({7101, 7103});
    for (const bool porLinha : {false, true}) {
        SCOPED_TRACE(porLinha);
        TF_Relatorio_Resumo_Expedicao resumo(QStringLiteral("7101,7103"), porLinha);
        const QStringList textos = Textos(resumo);
        EXPECT_FALSE(textos.contains(QStringLiteral("Total Peças:")));
        const qsizetype caixas = textos.indexOf(QStringLiteral("Total Caixas:"));
        ASSERT_GE(caixas, 0) << textos.join(u'|').toStdString();
        // The boxes' footer: 55 picanha and 55 alcatra; 70 of them for the
        // customer who restricts the line (orders 71011 and 71031).
        EXPECT_EQ(textos.mid(caixas + 1, 4),
                  (QStringList{QStringLiteral("110"), QStringLiteral("2.090,000"), QStringLiteral("70"),
                               QStringLiteral("1.310,000")}));
        EXPECT_EQ(textos.value(caixas + 5), QStringLiteral("Total:"));
        EXPECT_EQ(textos.value(caixas + 6), QStringLiteral("110,00"));
        EXPECT_EQ(textos.contains(QStringLiteral("Resumo por Linha de Produto")), porLinha);
        EXPECT_EQ(textos.contains(QStringLiteral("CORTES BOVINOS")), porLinha);
    }
}

// Pieces only: the boxes' headings go and their header shrinks to 5 pixels;
// the pieces' header, with rows, stays 79 pixels high.
TEST_F(ResumoExpedicao, WithoutBoxesTheirHeadingsGoAndTheHeaderShrinks)
{
    Executa(QStringLiteral(R"(INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, CODIGO_EMPRESA)
        VALUES (7160, TRUNC(SYSDATE), 1))"));
    Executa(QStringLiteral(R"(INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE,
        DATA_PEDIDO, SEQUENCIAL_ROMANEIO, SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_REPRESENTANTE, SITUACAO)
        VALUES (71601, 1, 7102, TRUNC(SYSDATE), 7160, 1, 1, 'A'))"));
    Executa(QStringLiteral(R"(INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO,
        SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE, EXPEDIDO) VALUES (716011, 71601, 74, 12, 'L', 0))"));
    Imprimindo({7160});
    TF_Relatorio_Resumo_Expedicao resumo(QStringLiteral("7160"), false);
    const report::Band* cabecalho = nullptr;
    const report::Band* cabecalhoPecas = nullptr;
    for (const report::Band* banda : resumo.AllBands()) {
        if (banda->Name() == u"QRSubDetailCaixaHeader")
            cabecalho = banda;
        if (banda->Name() == u"QRSubDetailPecaHeader")
            cabecalhoPecas = banda;
    }
    ASSERT_NE(cabecalho, nullptr);
    ASSERT_NE(cabecalhoPecas, nullptr);
    EXPECT_NEAR(cabecalho->Height(), 5 * 25.4 / 96, 0.001);
    // A section with rows keeps its full header of 79 pixels.
    EXPECT_NEAR(cabecalhoPecas->Height(), 79 * 25.4 / 96, 0.001);
    for (const auto& item : cabecalho->Items())
        EXPECT_FALSE(item->Enabled()) << item->Name().toStdString();
    const QStringList textos = Textos(resumo);
    report::test::RenderPdf(resumo, report::test::OutputPath(QStringLiteral("resumo_expedicao_pecas.pdf")));
    EXPECT_FALSE(textos.contains(QStringLiteral("Caixa")));
    EXPECT_TRUE(textos.contains(QStringLiteral("Peça")));
    const qsizetype pecas = textos.indexOf(QStringLiteral("Total Peças:"));
    ASSERT_GE(pecas, 0);
    EXPECT_EQ(textos.value(pecas + 1), QStringLiteral("12"));
}

} // namespace
} // namespace ne::printing
