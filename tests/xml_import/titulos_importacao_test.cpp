/*
 * Checks how an imported document becomes rows of due date and value, and how an advance is taken
 * off them. Rows come either from the document itself, through TitulosDoDocumento, or from a
 * percentage plan, through ParcelasDoPlano. Compensa then nets an advance against existing rows,
 * while ParcelasDoPlano receives the advance as an argument. Values are compared as two-decimal
 * text.
 */
#include "xml_import/titulos_importacao.h"

#include "amostras.h"

#include <gtest/gtest.h>

namespace ne::xml_import {
namespace {

Decimal D(const char* texto) { return Decimal::Parse(QString::fromLatin1(texto)); }

// A row without a value reads "vazio", which keeps it distinct from a row worth 0.00.
std::vector<QString> Valores(const std::vector<LinhaTitulo>& linhas)
{
    std::vector<QString> valores;
    for (const LinhaTitulo& linha : linhas)
        valores.push_back(linha.valor ? linha.valor->ToString(2) : QStringLiteral("vazio"));
    return valores;
}

TEST(TitulosImportacao, DuplicatesOfTheReformSampleNettedOnceInDueDateOrder)
{
    xml::Document documento(testing::Amostra("nfe-4.00-ibs-cbs.xml"));
    const std::vector<LinhaTitulo> linhas = TitulosDoDocumento(LeDocumento(documento, TipoDocumento::NFe));
    // Stops the test here on a wrong count, since the indexing below would run past the end.
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(Valores(linhas), (std::vector<QString>{"54915.05", "54915.05", "54916.71"}));
    EXPECT_EQ(linhas[0].vencimento, QDate(2023, 12, 31));
    EXPECT_EQ(linhas[2].vencimento, QDate(2024, 1, 20));
    EXPECT_EQ(linhas[1].numeroDuplicata, "002");
    EXPECT_EQ(linhas[0].aprovado, 0);

    EXPECT_EQ(Valores(Compensa(linhas, D("100.00"))), (std::vector<QString>{"54815.05", "54915.05", "54916.71"}));
}

TEST(TitulosImportacao, AnAdvanceSpansRowsByDueDateAndNoRowGoesBelowZero)
{
    // The later due date comes first on purpose: the advance must follow the dates, while the
    // result keeps the input order.
    const std::vector<LinhaTitulo> linhas{{"2", QDate(2024, 5, 10), D("150.00")},
                                          {"1", QDate(2024, 4, 10), D("100.00")}};
    struct Caso {
        const char* adiantamento;
        std::vector<QString> esperado;
    };
    // With 120.00, the April row's 100.00 is used up and the row dropped, then the remaining 20.00
    // leaves 130.00 in May. An advance above the 250.00 total leaves no rows.
    const std::vector<Caso> casos{
        {"0", {"150.00", "100.00"}},
        {"30.00", {"150.00", "70.00"}},
        {"100.00", {"150.00"}},
        {"120.00", {"130.00"}},
        {"300.00", {}},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(Valores(Compensa(linhas, D(caso.adiantamento))), caso.esperado) << caso.adiantamento;
}

TEST(TitulosImportacao, BillOfACTe)
{
    DocumentoImportado cte;
    cte.tipo = TipoDocumento::CTe;
    cte.NumeroNota = "8";
    cte.DataEmissao = "27/03/2024";
    EXPECT_TRUE(TitulosDoDocumento(cte).empty()) << "no cobr/fat, no row";

    cte.temFatura = true;
    cte.faturaVOrig = "500.00";
    cte.primeiroVComp = "80.00";
    std::vector<LinhaTitulo> linhas = TitulosDoDocumento(cte);
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(Valores(linhas), std::vector<QString>{"500.00"});
    EXPECT_EQ(linhas[0].numeroDuplicata, "8");
    EXPECT_EQ(linhas[0].vencimento, QDate(2024, 3, 27));

    // A blank faturaVOrig falls back to primeiroVComp; with both blank the row still exists, but
    // without a value.
    cte.faturaVOrig = " ";
    EXPECT_EQ(Valores(TitulosDoDocumento(cte)), std::vector<QString>{"80.00"});
    cte.primeiroVComp.clear();
    EXPECT_EQ(Valores(TitulosDoDocumento(cte)), std::vector<QString>{"vazio"});
}

// Shares of 30, 30 and 40 percent, due 0, 30 and 60 days after issue.
std::vector<ParcelaPlano> Plano(const QString& criterio)
{
    return {{1, D("30"), 0, 3, criterio}, {2, D("30"), 30, 3, criterio}, {3, D("40"), 60, 3, criterio}};
}

TEST(TitulosImportacao, FreightPlanShares)
{
    const QDate emissao(2024, 3, 27);
    const auto plano = [&](const QString& criterio, const char* adiantamento, RegraPlano regra) {
        return ParcelasDoPlano(Plano(criterio), D("100.01"), D(adiantamento), emissao, QStringLiteral("99"), regra);
    };
    std::vector<LinhaTitulo> linhas = plano(QStringLiteral("S"), "0", RegraPlano::Criterio);
    // 30% of 100.01 is 30.003, rounded to 30.00; the last row takes what remains, 100.01 - 60.00 =
    // 40.01.
    EXPECT_EQ(Valores(linhas), (std::vector<QString>{"30.00", "30.00", "40.01"}));
    EXPECT_EQ(linhas[0].aprovado, 1);
    EXPECT_EQ(linhas[1].aprovado, 0);
    EXPECT_EQ(linhas[2].vencimento, emissao.addDays(60));
    EXPECT_EQ(linhas[0].numeroDuplicata, "99");

    linhas = plano(QStringLiteral("T"), "0", RegraPlano::Criterio);
    // Here the last row is its own share, 40.004 rounded to 40.00, so the rows add up to one cent
    // less than the total.
    EXPECT_EQ(Valores(linhas), (std::vector<QString>{"30.00", "30.00", "40.00"}));
    EXPECT_EQ(linhas[0].aprovado, 0);

    // The category's rebuild keeps an advance row and nets it as the load does.
    linhas = plano(QStringLiteral("T"), "0", RegraPlano::Sempre);
    EXPECT_EQ(Valores(linhas), (std::vector<QString>{"30.00", "30.00", "40.01"}));
    EXPECT_EQ(linhas[0].aprovado, 1);
    // The advance comes off the total before the split: 30% of 90.01 gives 27.00, and the last row
    // gets 90.01 - 54.00 = 36.01. Compensa would instead have reduced the earliest row alone.
    EXPECT_EQ(Valores(plano(QStringLiteral("T"), "10.00", RegraPlano::Sempre)),
              (std::vector<QString>{"27.00", "27.00", "36.01"}));

    // Percentages over 100: the last instalment's negative remainder is left out.
    const std::vector<ParcelaPlano> excesso{{1, D("60"), 0, 3, "S"}, {2, D("60"), 30, 3, "S"}, {3, D("10"), 60, 3, "S"}};
    EXPECT_EQ(Valores(ParcelasDoPlano(excesso, D("100"), D("0"), emissao, "1", RegraPlano::Sempre)),
              (std::vector<QString>{"60.00", "60.00"}));
    // A single instalment: the whole total, not approved.
    linhas = ParcelasDoPlano({{1, D("100"), 0, 1, "S"}}, D("100.01"), D("0"), emissao, "1", RegraPlano::Sempre);
    EXPECT_EQ(Valores(linhas), std::vector<QString>{"100.01"});
    EXPECT_EQ(linhas[0].aprovado, 0);
}

} // namespace
} // namespace ne::xml_import
