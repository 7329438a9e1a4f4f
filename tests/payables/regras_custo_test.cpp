// The cost split's rules on their own: rows that add up after rounding, who
// may change a distribution, an invoice's payable whose rows come from the
// invoice, the shortest due term of a cost line, and the payee's texts.
#include "payables/regras_custo_titulo.h"
#include "support/decimal_text.h"

#include <gtest/gtest.h>

namespace ne::payables {
namespace {

using ne::testing::D;

TEST(RateioConfere, ComparesInCents)
{
    EXPECT_TRUE(RateioConfere(D("600.00") + D("400.004"), D("1000.00")));
    EXPECT_FALSE(RateioConfere(D("600.00") + D("399.99"), D("1000.00")));
    EXPECT_TRUE(RateioConfere(D("333.335"), D("333.34"))) << "half a cent rounds up";
    EXPECT_FALSE(RateioConfere(Decimal(), D("0.01")));
}

TEST(VerificaPermissao, ApprovedPayablesNeedTheirOwnRightExceptForecasts)
{
    using P = PermissaoDistribuicao;
    struct Caso {
        std::optional<int> permite;
        std::optional<int> aprovados;
        bool aprovacao;
        const char* situacao;
        const char* origem;
        P esperado;
    };
    const Caso casos[] = {
        {1, 1, true, "A", "M", P::Permitida},
        {0, 1, false, "N", "M", P::SemPermissao},
        {std::nullopt, 1, false, "N", "M", P::SemPermissao},  // no employee row
        {1, 0, true, "A", "M", P::SemPermissaoAprovados},
        {1, 0, true, "V", "D", P::SemPermissaoAprovados},
        {1, 0, true, "A", "P", P::Permitida},                // a forecast
        {1, 0, true, "N", "M", P::Permitida},                // not approved yet
        {1, 0, false, "A", "M", P::Permitida},               // approval not in use
        {1, std::nullopt, true, "A", "M", P::Permitida},
    };
    for (const Caso& c : casos) {
        DireitosDistribuicao d;
        d.permiteAlterar = c.permite;
        d.alteraAprovados = c.aprovados;
        d.aprovacaoEmUso = c.aprovacao;
        d.situacaoAprovacao = QString::fromLatin1(c.situacao);
        d.origem = QString::fromLatin1(c.origem);
        EXPECT_EQ(VerificaPermissao(d), c.esperado) << c.situacao << c.origem;
    }
}

TEST(CustoBloqueadoPelaNota, OnlyInvoicePayablesFromTheCostStartDateOn)
{
    const QDate inicio(2024, 3, 1);
    struct Caso {
        bool daNota;
        const char* origemTitulo;
        const char* origemNota;
        QDate inicio;
        QDate entrada;
        bool esperado;
    };
    const Caso casos[] = {
        {true, "M", "M", inicio, QDate(2024, 3, 1), true},
        {true, "M", "M", inicio, QDate(2024, 2, 29), false},
        {true, "M", "M", QDate(), QDate(2024, 3, 5), false},  // setting off
        {true, "M", "M", inicio, QDate(), false},
        {true, "D", "M", inicio, QDate(2024, 3, 5), false},
        {true, "M", "X", inicio, QDate(2024, 3, 5), false},
        {false, "M", "M", inicio, QDate(2024, 3, 5), false},
    };
    for (const Caso& c : casos) {
        CustoDaNota custo{c.daNota, QString::fromLatin1(c.origemTitulo), QString::fromLatin1(c.origemNota), c.inicio,
                          c.entrada};
        EXPECT_EQ(CustoBloqueadoPelaNota(custo), c.esperado) << c.origemTitulo << c.entrada.toString().toStdString();
    }
}

TEST(PrazoMinimoVencimento, TheCommitmentsTermWinsSettledOrNot)
{
    EXPECT_EQ(PrazoMinimoVencimento(10, false, std::nullopt), 10);
    EXPECT_EQ(PrazoMinimoVencimento(10, true, std::nullopt), 0) << "a settled payable";
    EXPECT_EQ(PrazoMinimoVencimento(10, true, 5), 5);
    EXPECT_EQ(PrazoMinimoVencimento(10, false, 0), 0);
    EXPECT_EQ(PrazoMinimoVencimento(std::nullopt, false, 5), 5) << "no company row";
    EXPECT_EQ(PrazoMinimoVencimento(std::nullopt, false, std::nullopt), 0);
}

TEST(VencimentoAlemDoPermitido, CountsDaysFromTheEmission)
{
    const QDate emissao(2024, 3, 1);
    EXPECT_TRUE(VencimentoAlemDoPermitido(30, emissao, QDate(2024, 4, 5)));
    EXPECT_FALSE(VencimentoAlemDoPermitido(30, emissao, QDate(2024, 3, 31)));
    EXPECT_FALSE(VencimentoAlemDoPermitido(0, emissao, QDate(2030, 1, 1))) << "no limit";
}

TEST(Favorecido, TextsAndTheRateAPayableKeeps)
{
    EXPECT_EQ(ComDigito(QStringLiteral("3344"), QString()), QStringLiteral("3344-"));
    EXPECT_EQ(ComDigito(QStringLiteral("55120"), QStringLiteral("7")), QStringLiteral("55120-7"));
    EXPECT_EQ(RotuloDocumento(QStringLiteral("J")), QStringLiteral("CNPJ"));
    EXPECT_EQ(RotuloDocumento(QStringLiteral("F")), QStringLiteral("CPF"));
    EXPECT_EQ(RotuloDocumento(QStringLiteral("X")), QStringLiteral("CPF"));
    EXPECT_EQ(CambioDoTitulo(QStringLiteral("T"), D("5.1"), D("4.9")), D("5.1")) << "the exchange contract's rate";
    EXPECT_EQ(CambioDoTitulo(QStringLiteral("M"), D("5.1"), D("4.9")), D("4.9"));
    EXPECT_FALSE(CambioDoTitulo(QStringLiteral("M"), D("5.1"), std::nullopt).has_value());
}

TEST(AdiantamentoVinculavel, AdvancesOnceSettledContractsAlways)
{
    EXPECT_TRUE(AdiantamentoVinculavel(QStringLiteral("A"), true));
    EXPECT_FALSE(AdiantamentoVinculavel(QStringLiteral("A"), false));
    EXPECT_TRUE(AdiantamentoVinculavel(QStringLiteral("T"), false));
}

} // namespace
} // namespace ne::payables
