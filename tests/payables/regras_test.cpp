// The payable's rules on their own: instalment numbers and due dates, the
// last instalment's remainder, the carrier plan's split, the net amount of a
// day, the receipt's charges and texts, the name of an opened attachment.
#include "payables/regras_titulo_pagar.h"
#include "support/decimal_text.h"

#include <gtest/gtest.h>

namespace ne::payables {
namespace {

using ne::testing::D;

QStringList Textos(const std::vector<QString>& v)
{
    return QStringList(v.begin(), v.end());
}

TEST(NumerosParcelas, FollowTheNumberOfThePayable)
{
    struct Caso {
        const char* origem;
        int quantidade;
        QStringList esperado;
    };
    const Caso casos[] = {
        {"123-1", 2, {"123-2", "123-3"}},
        {"123/1/2024", 2, {"123-2/2024", "123-3/2024"}},
        {"123-", 1, {"123-2"}},
        {"NF-A", 2, {"NF-1", "NF-2"}},
        {"123-01", 1, {"123-2"}},
        // A plain number continues as its own instalment 1, never "-124".
        {"123", 2, {"123-2", "123-3"}},
        {"4521/1", 1, {"4521-2"}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Textos(NumerosParcelas(QString::fromLatin1(c.origem), c.quantidade)), c.esperado) << c.origem;
}

TEST(VencimentosParcelas, EachModeSpreadsTheDueDates)
{
    const QDate fimJaneiro(2024, 1, 31);
    using V = std::vector<QDate>;
    EXPECT_EQ(VencimentosParcelas(ModoPrazo::ProjecaoDias, QDate(2024, 1, 15), 2, 30),
              (V{QDate(2024, 2, 14), QDate(2024, 3, 15)}));
    EXPECT_EQ(VencimentosParcelas(ModoPrazo::DiaFixo, fimJaneiro, 2, 30),
              (V{QDate(2024, 2, 29), QDate(2024, 3, 31)}));
    EXPECT_EQ(VencimentosParcelas(ModoPrazo::DataFixa, fimJaneiro, 3, 30), (V{fimJaneiro, fimJaneiro, fimJaneiro}));
    // The day typed is the day of the month, the month's last day where it has fewer.
    EXPECT_EQ(VencimentosParcelas(ModoPrazo::DiaFixo, QDate(2024, 1, 10), 3, 0, 30),
              (V{QDate(2024, 2, 29), QDate(2024, 3, 30), QDate(2024, 4, 30)}));
    EXPECT_EQ(VencimentosParcelas(ModoPrazo::DiaFixo, QDate(2024, 1, 10), 1, 0, 5), (V{QDate(2024, 2, 5)}));
    EXPECT_EQ(SomaMeses(QDate(2023, 2, 28), 1), QDate(2023, 3, 31));
    EXPECT_EQ(SomaMeses(QDate(2024, 3, 30), -1), QDate(2024, 2, 29));
}

TEST(LeQuantidade, TakesOnlyAWholeCount)
{
    EXPECT_EQ(LeQuantidade(QStringLiteral(" 3 ")), 3);
    for (const char* ruim : {"", "abc", "2,5", "-1", "0", "1000", "1e2"})
        EXPECT_FALSE(LeQuantidade(QString::fromLatin1(ruim))) << ruim;
}

TEST(ValorUltimaParcela, TakesWhatTheInvoiceStillLacks)
{
    // invoice 1000.00, payable 333.33: the sum already holds the earlier instalments
    EXPECT_EQ(ValorUltimaParcela(D("333.33"), D("1000"), D("666.66")), D("333.34"));
    EXPECT_EQ(ValorUltimaParcela(D("333.33"), D("1000"), D("999.99")), D("0.01"));
    EXPECT_EQ(ValorUltimaParcela(D("333.33"), D("1000"), D("1000")), D("333.33"));
    EXPECT_EQ(ValorUltimaParcela(D("333.33"), D("1000"), D("1200")), D("333.33"));
    // Dust below half a cent is no remainder.
    EXPECT_EQ(ValorUltimaParcela(D("333.33"), D("1000"), D("999.996")), D("333.33"));
}

TEST(ValoresPlanoFrete, SplitsByPercentageTheLastTakingTheRemainder)
{
    using V = std::vector<Decimal>;
    EXPECT_EQ(ValoresPlanoFrete(D("1000"), D("0"), {D("30"), D("30"), D("40")}), (V{D("300"), D("300"), D("400")}));
    EXPECT_EQ(ValoresPlanoFrete(D("0.25"), D("0"), {D("50"), D("50")}), (V{D("0.12"), D("0.13")}));
    EXPECT_EQ(ValoresPlanoFrete(D("1000"), D("0"), {D("33.3333"), D("33.3333"), D("33.3334")}),
              (V{D("333.33"), D("333.33"), D("333.34")}));
    // Withheld taxes are borne once by the plan.
    const V comRetencao = ValoresPlanoFrete(D("1000"), D("15.004"), {D("30"), D("30"), D("40")});
    EXPECT_EQ(comRetencao, (V{D("295.5"), D("295.5"), D("394")}));
    EXPECT_EQ(ValoresPlanoFrete(D("500"), D("0"), {D("100")}), (V{D("500")}));
}

TEST(ValorLiquido, ChargesAndDiscountsOfTheDay)
{
    DadosValorLiquido t;
    t.valor = D("1000");
    t.multa = D("20");
    t.moraDiaria = D("1.5");
    t.vencimentoOriginal = QDate(2024, 3, 13);  // a Wednesday
    EXPECT_EQ(ValorLiquido(t, QDate(2024, 3, 13)), D("1000"));
    EXPECT_EQ(ValorLiquido(t, QDate(2024, 3, 17)), D("1026"));  // fine + 4 days

    DadosValorLiquido fimDeSemana = t;
    fimDeSemana.vencimentoOriginal = QDate(2024, 3, 16);  // Saturday, paid Monday
    EXPECT_EQ(ValorLiquido(fimDeSemana, QDate(2024, 3, 18)), D("1000"));

    DadosValorLiquido desconto;
    desconto.valor = D("1000");
    desconto.desconto = D("5");
    desconto.descontoPercentual = true;
    desconto.dataDesconto = QDate(2024, 3, 10);
    desconto.vencimentoOriginal = QDate(2024, 3, 20);
    desconto.descontoDiario = D("2");
    desconto.taxaBoleto = D("3.5");
    EXPECT_EQ(ValorLiquido(desconto, QDate(2024, 3, 10)), D("933.5"));  // − 50 − 20 + 3.50
    EXPECT_EQ(ValorLiquido(desconto, QDate(2024, 3, 11)), D("985.5"));  // − 18 + 3.50
    desconto.abatimento = D("100");
    EXPECT_EQ(ValorLiquido(desconto, QDate(2024, 3, 10)), D("853.5"));  // abated: the discount only
    desconto.baixado = true;
    EXPECT_EQ(ValorLiquido(desconto, QDate(2024, 3, 10)), D("0"));

    DadosValorLiquido juros;
    juros.valor = D("100");
    juros.valorJuros = D("7");
    juros.vencimentoOriginal = QDate(2024, 3, 20);
    EXPECT_EQ(ValorLiquido(juros, QDate(2024, 3, 1)), D("107"));
    EXPECT_EQ(MultaPorPercentual(D("1000"), D("2.5")), D("25"));
}

TEST(EncargosDoRecibo, ByTheDaysFromTheFirstDueDate)
{
    const QDate vencimento(2024, 5, 10);
    const EncargosRecibo atrasado = EncargosDoRecibo(D("10"), D("0.5"), D("1"), vencimento, QDate(2024, 5, 14));
    EXPECT_EQ(atrasado.multa, D("10"));
    EXPECT_EQ(atrasado.mora, D("2"));
    EXPECT_EQ(atrasado.descontoDiario, D("0"));
    const EncargosRecibo adiantado = EncargosDoRecibo(D("10"), D("0.5"), D("1"), vencimento, QDate(2024, 5, 7));
    EXPECT_EQ(adiantado.multa, D("0"));
    EXPECT_EQ(adiantado.mora, D("0"));
    EXPECT_EQ(adiantado.descontoDiario, D("3"));
}

TEST(ValorPorExtenso, WritesReaisAndCentavos)
{
    struct Caso {
        const char* valor;
        const char* texto;
    };
    const Caso casos[] = {
        {"0", "zero reais"},
        {"0.01", "um centavo"},
        {"1", "um real"},
        {"2.5", "dois reais e cinquenta centavos"},
        {"100", "cem reais"},
        {"101", "cento e um reais"},
        {"1000", "mil reais"},
        {"1200", "mil e duzentos reais"},
        {"1234.56", "mil, duzentos e trinta e quatro reais e cinquenta e seis centavos"},
        {"21015", "vinte e um mil e quinze reais"},
        {"1000000", "um milhão de reais"},
        {"2500000.99", "dois milhões e quinhentos mil reais e noventa e nove centavos"},
        {"333.335", "trezentos e trinta e três reais e trinta e quatro centavos"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ValorPorExtenso(D(c.valor)), QString::fromUtf8(c.texto)) << c.valor;
}

TEST(DataRecibo, TheDayOfPaymentOrToday)
{
    const QDate hoje(2026, 12, 16);
    EXPECT_EQ(DataRecibo(QDate(2024, 3, 5), hoje), QStringLiteral("5 de março de 2024"));
    EXPECT_EQ(DataRecibo(QDate(), hoje), QStringLiteral("16 de dezembro de 2026"));
    EXPECT_EQ(DataRecibo(QDate(1969, 12, 31), hoje), QStringLiteral("16 de dezembro de 2026"));
    EXPECT_EQ(DataRecibo(hoje.addDays(3651), hoje), QStringLiteral("16 de dezembro de 2026"));
}

TEST(NomeArquivoTemporario, ReplacesOnlyTheNameNotTheExtensionText)
{
    EXPECT_EQ(NomeArquivoTemporario(QStringLiteral("Nota fiscal 12.3.pdf")), QStringLiteral("Nota_fiscal_12_3.pdf"));
    EXPECT_EQ(NomeArquivoTemporario(QStringLiteral("pdf.relatorio.pdf")), QStringLiteral("pdf_relatorio.pdf"));
    EXPECT_EQ(NomeArquivoTemporario(QStringLiteral("../a:b|c")), QStringLiteral("_._a_b_c"));
    EXPECT_EQ(NomeArquivoTemporario(QStringLiteral("conta")), QStringLiteral("conta"));
    EXPECT_EQ(NomeArquivoTemporario(QStringLiteral("conta.pdf 2.pdf")), QStringLiteral("conta_2.pdf"));
    EXPECT_EQ(NomeArquivoTemporario(QStringLiteral("a.b.pdf")), NomeArquivoTemporario(QStringLiteral("a b.pdf")));
}

TEST(LinhasLiquidado, FollowTheCurrenciesSettledIn)
{
    struct Caso {
        const char* nome;
        MoedasLiquidacao moedas;
        const char* primeira;  // nullptr: hidden
        const char* segunda;
    };
    const Caso casos[] = {
        {"nothing abroad", {"", 0, "", ""}, nullptr, nullptr},
        {"the configuration's currency", {"US$", 0, "", ""}, "US$", nullptr},
        {"counted by payment currency, none yet", {"US$", 1, "", ""}, nullptr, nullptr},
        {"one payment currency", {"US$", 0, "€", ""}, "€", nullptr},
        {"two payment currencies", {"", 1, "US$", "€"}, "US$", "€"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const LinhasLiquidadoEstrangeiro linhas = LinhasLiquidado(c.moedas);
        EXPECT_EQ(linhas.primeira, c.primeira != nullptr);
        EXPECT_EQ(linhas.segunda, c.segunda != nullptr);
        if (c.primeira)
            EXPECT_EQ(linhas.cifraPrimeira, QString::fromUtf8(c.primeira));
        if (c.segunda)
            EXPECT_EQ(linhas.cifraSegunda, QString::fromUtf8(c.segunda));
    }
    // Counted by the configuration, its currency's total unless it is nothing.
    EXPECT_EQ(LiquidadoEstrangeiro(0, D("40"), D("10")), D("40"));
    EXPECT_EQ(LiquidadoEstrangeiro(0, D("0"), D("10")), D("10"));
    EXPECT_EQ(LiquidadoEstrangeiro(1, D("40"), D("10")), D("10"));
}

} // namespace
} // namespace ne::payables
