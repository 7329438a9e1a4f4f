// The arithmetic of the item's distribution, batches, asset locations and
// CIAP parcels, as tables of cases.
#include "entry_invoice/item/distribuicao_regras.h"
#include "support/decimal_text.h"

#include <gtest/gtest.h>

namespace {

using namespace ne;
using namespace ne::entry_invoice;

using ne::testing::D;

struct CasoSaldo {
    const char* nome;
    const char* saldo;
    const char* valor;
    bool cabe;
};

TEST(DistribuicaoRegras, ARowFitsTheBalanceComparedInEvenCents)
{
    const CasoSaldo casos[] = {
        {"equal to the cent", "100.00", "100.00", true},
        {"one cent more", "100.00", "100.01", false},
        {"a half rounds down to the even cent on the row", "100.00", "100.005", true},
        {"a half rounds up to the even cent on the row", "100.01", "100.015", false},
        {"the balance's half rounds up to even", "100.015", "100.02", true},
        {"the balance's half rounds down to even", "100.025", "100.03", false},
        {"a negative balance takes nothing", "-5.00", "0.01", false},
    };
    for (const CasoSaldo& c : casos)
        EXPECT_EQ(LinhaCabeNoSaldo(D(c.saldo), D(c.valor)), c.cabe) << c.nome;
}

TEST(DistribuicaoRegras, TheRowBalanceAddsIpiAndStAndDeductsTheOtherRows)
{
    // 1 000 goods + 10 expenses + 50 IPI + 20 freight + 15 ST, 600 already in other rows.
    EXPECT_EQ(SaldoDaLinha({D("1000"), D("10"), D("50"), D("20"), D("15")}, D("600")), D("495"));
}

struct CasoBase {
    const char* nome;
    BaseDistribuicao item;
    const char* distribuido;
    const char* aDistribuir;
};

TEST(DistribuicaoRegras, WhatIsLeftToDistributeDeductsTheDiscountShareOnlyWithoutItemDiscounts)
{
    const CasoBase casos[] = {
        {"no invoice discount", {D("300"), D("10"), D("5"), D("300"), D("0"), D("900"), D("0")}, "0", "315"},
        // 100 x 300 / 900 = 33.333... -> 33.33
        {"the item's share of the invoice discount",
         {D("300"), D("0"), D("0"), D("300"), D("100"), D("900"), D("0")}, "0", "266.67"},
        // 0.05 x 100 / 200 = 0.025 -> 0.03 (halves away from zero, as the server rounds)
        {"the share rounds half away from zero",
         {D("100"), D("0"), D("0"), D("100"), D("0.05"), D("200"), D("0")}, "0", "99.97"},
        {"an item discount anywhere keeps the share",
         {D("300"), D("0"), D("0"), D("300"), D("100"), D("900"), D("0.01")}, "0", "300"},
        {"a zero invoice total keeps the share", {D("300"), D("0"), D("0"), D("300"), D("100"), D("0"), D("0")},
         "0", "300"},
        {"the stored rows are deducted", {D("300"), D("0"), D("0"), D("300"), D("0"), D("300"), D("0")}, "120.5",
         "179.5"},
        {"rows above a lowered item leave a negative rest",
         {D("100"), D("0"), D("0"), D("100"), D("0"), D("100"), D("0")}, "150", "-50"},
    };
    for (const CasoBase& c : casos)
        EXPECT_EQ(ADistribuir(c.item, D(c.distribuido)), D(c.aDistribuir)) << c.nome;
}

TEST(DistribuicaoRegras, AddingIsRefusedOnlyWhenEverythingWasDistributed)
{
    EXPECT_TRUE(SemSaldoParaDistribuir(D("0"), D("315")));
    EXPECT_FALSE(SemSaldoParaDistribuir(D("0"), D("0"))) << "an item of value 0 still takes a row";
    EXPECT_FALSE(SemSaldoParaDistribuir(D("-50"), D("150"))) << "a negative rest opens the dialog";
    EXPECT_FALSE(SemSaldoParaDistribuir(D("0.01"), D("314.99")));
}

TEST(DistribuicaoRegras, EachLocationGivesItsCostObjectToItsOwnAssetsOnly)
{
    using Obj = std::optional<QVariant>;
    const std::vector<Obj> tres = ObjetosCustoDosBens({{10, 2}, {20, 0}, {30, 1}}, 4);
    ASSERT_EQ(tres.size(), 4u);
    EXPECT_EQ(tres[0], Obj(QVariant(10)));
    EXPECT_EQ(tres[1], Obj(QVariant(10)));
    EXPECT_EQ(tres[2], Obj(QVariant(30))) << "the location of quantity 0 takes no asset";
    EXPECT_FALSE(tres[3]) << "an asset past every location keeps its own";
    const std::vector<Obj> poucos = ObjetosCustoDosBens({{10, 5}}, 2);
    EXPECT_EQ(poucos, (std::vector<Obj>{QVariant(10), QVariant(10)})) << "the walk ends with the assets";
    EXPECT_EQ(ObjetosCustoDosBens({{20, 0}}, 2), (std::vector<Obj>{std::nullopt, std::nullopt}));
}

TEST(DistribuicaoRegras, ABatchRowNeedsQuantityValidityAndFactoryNumberUnlessBeingAdded)
{
    const QDateTime agora(QDate(2026, 12, 16), QTime(9, 0));
    const QDateTime amanha = agora.addDays(1);
    struct Caso {
        const char* nome;
        LinhaLote linha;
        bool adicionando;
        const char* coluna;  // nullptr: accepted
    } casos[] = {
        {"a complete row", {D("5"), amanha, QStringLiteral("L1")}, false, nullptr},
        {"zero quantity", {D("0"), amanha, QStringLiteral("L1")}, false, "Qtde"},
        {"no validity", {D("5"), {}, QStringLiteral("L1")}, false, "Validade"},
        {"no factory batch", {D("5"), amanha, QStringLiteral(" ")}, false, "N° Lote Fábrica"},
        {"validity now is not after now", {D("5"), agora, QStringLiteral("L1")}, false, "Validade"},
        {"while adding, an empty row passes", {D("0"), {}, {}}, true, nullptr},
        {"without the item, refused even while adding", {D("0"), {}, {}, false}, true, ""},
    };
    for (const Caso& c : casos) {
        const auto recusa = VerificaLinhaLote(c.linha, agora, c.adicionando);
        EXPECT_EQ(recusa.has_value(), c.coluna != nullptr) << c.nome;
        if (recusa && c.coluna) {
            EXPECT_EQ(recusa->coluna, QString::fromUtf8(c.coluna)) << c.nome;
        }
    }
}

TEST(DistribuicaoRegras, CiapParcelsMatchCountAndCreditAtFourDecimals)
{
    const Decimal parcela = ValorParcelaCiap(D("100"), kParcelasCiapPadrao);
    EXPECT_EQ(parcela.Round(6), D("2.083333"));
    struct Caso {
        const char* nome;
        int informadas, gravadas;
        const char* soma;
        ConferenciaCiap resultado;
    } casos[] = {
        {"48 parcels adding up", 48, 48, "100.0000", ConferenciaCiap::Confere},
        {"a sum off below the fourth decimal", 48, 48, "99.99996", ConferenciaCiap::Confere},
        {"a sum off at the fourth decimal", 48, 48, "99.9999", ConferenciaCiap::SomaDiverge},
        {"none generated", 48, 0, "0", ConferenciaCiap::SemParcelas},
        {"fewer rows than the count", 48, 47, "100", ConferenciaCiap::QuantidadeDiverge},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ConfereParcelasCiap(D("100"), c.informadas, c.gravadas, D(c.soma)), c.resultado) << c.nome;
}

} // namespace
