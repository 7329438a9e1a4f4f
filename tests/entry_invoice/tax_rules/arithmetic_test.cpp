// The item arithmetic: each rounding at its halves, the goods value and unit
// price, the taxes by class, the special-regime exemption, the cost of one
// row and the unit cost over a chain of complement invoices.
#include "entry_invoice/tax_rules/calculo_item.h"
#include "support/decimal_text.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace ne::entry_invoice;
using ne::Decimal;

using ne::testing::D;

TEST(Arredondamentos, HalvesAwayFromZeroOrToEven)
{
    struct Caso {
        const char* valor;
        const char* longeDoZero;
        const char* par;
    } casos[] = {
        {"2.675", "2.68", "2.68"}, {"2.665", "2.67", "2.66"}, {"0.125", "0.13", "0.12"},
        {"-0.125", "-0.13", "-0.12"}, {"10.005", "10.01", "10.00"}, {"1.0049", "1.00", "1.00"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Arredonda2(D(c.valor)), D(c.longeDoZero)) << c.valor;
        EXPECT_EQ(RedondaValores(D(c.valor)), D(c.par)) << c.valor;
    }
}

TEST(TotalItemTest, PriceTimesQuantityLessDiscount)
{
    // Unit price 10, quantity 3, 10 %: gross 30.00, goods value 27.00.
    TotalItem t = CalculaTotalItem({D("10"), D("3"), D("10"), D("0")});
    EXPECT_EQ(t.bruto, D("30"));
    ASSERT_TRUE(t.valorMercadoria);
    EXPECT_EQ(*t.valorMercadoria, D("27"));
    EXPECT_FALSE(t.descontoExcedido);

    // The gross goes through the rounding it is given (the server's in the form).
    t = CalculaTotalItem({D("1.115"), D("1"), D("0"), D("0.005")},
                         [](const Decimal& v, int casas) { return v.Round(casas, ne::RoundingMode::HalfEven); });
    EXPECT_EQ(t.bruto, D("1.12"));
    EXPECT_EQ(*t.valorMercadoria, D("1.115"));

    // A discount value above the gross: warned, set to 0, goods value = gross.
    t = CalculaTotalItem({D("10"), D("3"), D("0"), D("31")});
    EXPECT_TRUE(t.descontoExcedido);
    EXPECT_EQ(*t.valorMercadoria, D("30"));

    // Nothing to value: the goods value stays as it is.
    EXPECT_FALSE(CalculaTotalItem({D("0"), D("3"), D("0"), D("0")}).valorMercadoria);
}

TEST(TotalItemTest, UnitPriceFromTheGoodsValue)
{
    // 90 / 0.9 / 3, not rounded.
    auto preco = CalculaValorUnitarioItem(D("90"), {D("0"), D("3"), D("10"), D("0")});
    ASSERT_TRUE(preco);
    EXPECT_EQ(*preco, D("33.3333333333"));
    preco = CalculaValorUnitarioItem(D("95"), {D("0"), D("2"), D("0"), D("5")});
    EXPECT_EQ(*preco, D("50"));
    EXPECT_FALSE(CalculaValorUnitarioItem(D("90"), {D("12"), D("3"), D("0"), D("0")})) << "a price is kept";
    EXPECT_FALSE(CalculaValorUnitarioItem(D("0"), {D("0"), D("3"), D("0"), D("0")}));
    try {
        CalculaValorUnitarioItem(D("90"), {D("0"), D("0"), D("0"), D("0")});
        FAIL() << "a zero quantity must be refused";
    } catch (const ECalculoItem& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), kQuantidadeZeroValorUnitario);
    }
}

TEST(ImpostosPorClasse, BasesAndValuesByTaxType)
{
    EntradaImpostos e;
    e.mercadoria = D("1000");
    e.despesas = D("50");
    e.desconto = D("20");
    e.frete = D("30");
    e.valorIpi = D("40");
    e.aliquotaIpi = D("5");
    e.aliquotaPis = D("1.65");
    e.aliquotaCofins = D("7.6");
    e.aliquotaIss = D("2");
    const AtualizaImpostos tudo{true, true, true, true, true, true, true};

    e.tipoIpi = 1;
    e.tipoPisCofins = 1;
    ResultadoImpostos r = CalculaImpostosPorClasse(e, tudo);
    EXPECT_EQ(*r.baseIpi, D("1060"));
    EXPECT_EQ(*r.valorIpi, D("53"));
    EXPECT_EQ(*r.basePis, D("1060"));
    EXPECT_EQ(*r.valorPis, D("17.49"));
    EXPECT_EQ(*r.baseCofins, D("1060")) << "no highlighted ICMS: the COFINS base follows the PIS base";
    EXPECT_EQ(*r.valorCofins, D("80.56"));
    EXPECT_EQ(*r.baseIss, D("1030"));
    EXPECT_EQ(*r.valorIss, D("20.6"));
    EXPECT_FALSE(r.aliquotaIpi);

    // Without the discount in the taxes: IPI and ISS keep it, PIS/COFINS not.
    e.naoConsideraDesconto = true;
    r = CalculaImpostosPorClasse(e, tudo);
    EXPECT_EQ(*r.baseIpi, D("1080"));
    EXPECT_EQ(*r.baseIss, D("1050"));
    EXPECT_EQ(*r.basePis, D("1060"));
    e.naoConsideraDesconto = false;

    // An untaxed IPI puts the IPI value itself into its base; untaxed PIS/COFINS clear everything.
    e.tipoIpi = 3;
    e.tipoPisCofins = 2;
    r = CalculaImpostosPorClasse(e, tudo);
    EXPECT_EQ(*r.baseIpi, D("1100"));
    EXPECT_EQ(*r.aliquotaIpi, D("0"));
    EXPECT_EQ(*r.valorIpi, D("0"));
    EXPECT_EQ(*r.aliquotaPis, D("0"));
    EXPECT_EQ(*r.valorCofins, D("0"));

    // Nothing asked: nothing written; a complement invoice keeps its PIS/COFINS base.
    r = CalculaImpostosPorClasse(e, {});
    EXPECT_FALSE(r.baseIpi || r.valorIpi || r.basePis || r.baseIss || r.valorIss);
    e.tipoPisCofins = 1;
    e.notaComplemento = true;
    e.basePis = D("500");
    r = CalculaImpostosPorClasse(e, {.basePisCofins = true, .valorPis = true});
    EXPECT_FALSE(r.basePis);
    EXPECT_EQ(*r.valorPis, D("8.25"));

    // Under a supplier's injunction the bases without the highlighted ICMS
    // are written whatever was asked, a complement invoice's too.
    e.icmsDestacado = true;
    e.basesSemIcms = BasesPisCofins{D("880"), D("870")};
    for (const AtualizaImpostos& pedido : {AtualizaImpostos{}, AtualizaImpostos{.basePisCofins = true, .valorPis = true}}) {
        r = CalculaImpostosPorClasse(e, pedido);
        ASSERT_TRUE(r.basePis && r.baseCofins);
        EXPECT_EQ(*r.basePis, D("880"));
        EXPECT_EQ(*r.baseCofins, D("870"));
    }
    EXPECT_EQ(*r.valorPis, D("14.52")) << "the value on the base the injunction leaves";
}

TEST(ImpostosPorClasse, CreditBoxesFollowTheCodes)
{
    struct Caso {
        int creditaIcms, creditaIpi, tipoIcms, st, tipoIpi, tipoPis, incide;
        CreditosPorSituacao esperado;
    } casos[] = {
        {1, 1, 1, 0, 1, 1, 1, {true, false, true, true, true}},
        {0, 1, 1, 1, 1, 1, 0, {false, true, true, false, false}},
        {1, 0, 2, 0, 1, 3, 1, {false, false, false, false, false}},
    };
    for (const auto& c : casos) {
        const auto r = MarcaCreditosPorSituacao(c.creditaIcms, c.creditaIpi, c.tipoIcms, c.st, c.tipoIpi,
                                                c.tipoPis, c.incide);
        EXPECT_EQ(r.icms, c.esperado.icms);
        EXPECT_EQ(r.icmsSt, c.esperado.icmsSt);
        EXPECT_EQ(r.ipi, c.esperado.ipi);
        EXPECT_EQ(r.pis, c.esperado.pis);
        EXPECT_EQ(r.cofins, c.esperado.cofins);
    }
}

TEST(RegimeEspecial, ExemptionSplitRoundedToTheEvenCent)
{
    IcmsRegimeEspecial r = CalculaIcmsRegimeEspecial(D("1000"), D("12"), D("10"));
    EXPECT_EQ(r.valorIcms, D("108"));
    EXPECT_EQ(r.valorDesonerado, D("12"));
    // ICMS 9.995 and exempted 0.005: halves of a cent go to the even cent.
    r = CalculaIcmsRegimeEspecial(D("100"), D("10"), D("0.05"));
    EXPECT_EQ(r.valorIcms, D("10"));
    EXPECT_EQ(r.valorDesonerado, D("0"));
    r = CalculaIcmsRegimeEspecial(D("10.25"), D("10"), D("0"));  // 1.025 -> 1.02
    EXPECT_EQ(r.valorIcms, D("1.02"));
    EXPECT_EQ(r.valorDesonerado, D("0"));
}

LinhaCusto Linha(const char* mercadoria, const char* quantidade)
{
    LinhaCusto l;
    l.valorMercadoria = D(mercadoria);
    l.quantidadeUnd = D(quantidade);
    l.totalProdutosNota = D(mercadoria);
    return l;
}

TEST(CustoLinha, SharesCreditsAndAdditions)
{
    LinhaCusto l = Linha("1000", "10");
    l.descontosNota = D("100");
    l.despesasNota = D("50");
    l.totalProdutosNota = D("2000");  // the row is half of the invoice
    l.frete = D("10.005");
    l.valorIpi = D("50");
    l.aliquotaIpi = D("5");
    l.creditaIpi = true;
    l.aliquotaIcms = D("12");
    l.creditaIcms = true;
    // 1000 + 50 - 50 (IPI credit) - 114 (ICMS on 1000 - 50) - 50 + 25 + 10.01
    EXPECT_EQ(CustoLinhaItem(l), D("871.01"));

    // A base reduced to nothing credits the ICMS of the unreduced value.
    LinhaCusto r = Linha("100", "1");
    r.creditaIcms = true;
    r.aliquotaIcms = D("12");
    r.reducaoIcms = D("100");
    EXPECT_EQ(CustoLinhaItem(r), D("88"));

    // The retained ST counts only without an ST value of the invoice.
    LinhaCusto st = Linha("100", "1");
    st.creditaIcmsSt = true;
    st.valorIcmsStRetido = D("7");
    EXPECT_EQ(CustoLinhaItem(st), D("107"));
    st.valorIcmsSt = D("3");
    EXPECT_EQ(CustoLinhaItem(st), D("103"));

    // No products total: no discount or expense share, the rest still counts.
    LinhaCusto semTotal = Linha("100", "1");
    semTotal.totalProdutosNota = D("0");
    semTotal.descontosNota = D("30");
    semTotal.frete = D("5");
    EXPECT_EQ(CustoLinhaItem(semTotal), D("105"));
}

// A chain of invoices by key: complement links forward, rows by invoice.
struct Cadeia {
    std::map<double, double> complementoDe;  // invoice -> the invoice that complements it
    std::map<double, LinhaCusto> linhas;
    int passos = 0;

    FontesCusto Fontes()
    {
        auto nota = [](double s) { return NotaCadeia{s, 1, 102, 0}; };
        return {
            [this, nota](const NotaCadeia& n) -> std::optional<NotaCadeia> {
                ++passos;
                auto it = complementoDe.find(n.sequencial);
                return it == complementoDe.end() ? std::nullopt : std::optional(nota(it->second));
            },
            [this, nota](const NotaCadeia& n) -> std::optional<NotaCadeia> {
                ++passos;
                for (const auto& [origem, complemento] : complementoDe)
                    if (complemento == n.sequencial)
                        return nota(origem);
                return std::nullopt;
            },
            [this](const NotaCadeia& n) -> std::optional<LinhaCusto> {
                auto it = linhas.find(n.sequencial);
                return it == linhas.end() ? std::nullopt : std::optional(it->second);
            },
        };
    }
};

TEST(CustoUnitario, OverTheComplementChain)
{
    Cadeia c;
    c.linhas[1] = Linha("1000", "10");
    EXPECT_EQ(CustoUnitarioCadeia({1, 1, 102, 0}, c.Fontes()), D("100")) << "one invoice, one item";

    c.linhas[1] = Linha("1000", "0");
    EXPECT_EQ(CustoUnitarioCadeia({1, 1, 102, 0}, c.Fontes()), D("1000")) << "no quantity divides by 1";

    // A price complement (quantity 0) of the first invoice: the whole chain over the first quantity.
    c.linhas[1] = Linha("1000", "10");
    c.linhas[2] = Linha("200", "0");
    c.complementoDe[1] = 2;
    EXPECT_EQ(CustoUnitarioCadeia({2, 1, 102, 0}, c.Fontes()), D("120"));
    EXPECT_EQ(CustoUnitarioCadeia({1, 1, 102, 0}, c.Fontes()), D("120"));
}

TEST(CustoUnitario, ACycleEndsAtTheFirstRepeat)
{
    Cadeia c;
    c.linhas[1] = Linha("1000", "10");
    c.linhas[2] = Linha("200", "0");
    c.complementoDe[1] = 2;
    c.complementoDe[2] = 1;  // each complements the other
    const Decimal custo = CustoUnitarioCadeia({1, 1, 102, 0}, c.Fontes());
    EXPECT_LT(c.passos, 10);
    // Each invoice is costed once, over the quantity of the last one reached.
    EXPECT_EQ(custo, D("120"));
}

} // namespace
