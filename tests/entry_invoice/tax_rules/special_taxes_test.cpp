// The special taxes of an item as tables of cases: the ICMS exemption by
// method, the monophasic fuel ICMS by CST group with the taxable-unit
// conversions, the CT-e DIFAL split, the two-place cut, the PIS/COFINS
// bases without ICMS, the social-security totals and the importers' cost of
// a row.
#include "entry_invoice/tax_rules/calculo_item.h"
#include "entry_invoice/tax_rules/desoneracao_icms.h"
#include "entry_invoice/tax_rules/difal_partilha.h"
#include "entry_invoice/tax_rules/icms_monofasico.h"
#include "entry_invoice/tax_rules/retencoes_item.h"
#include "support/decimal_text.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace ne::entry_invoice;
using ne::Decimal;
using Acao = Desoneracao::Acao;

using ne::testing::D;

// The first helper divides a net goods value by the part the rate leaves and takes the net value
// off again, so the result is the tax that had been removed from the price. The second does the
// same with a reduced base.
TEST(Desoneracao, GrossUpOfTheGoodsValue)
{
    // 900 / (1 - 0.10) = 1000, and 1000 - 900 = 100.
    EXPECT_EQ(GrossUpDesoneracao(D("900"), D("10")), D("100"));
    // (1 - 0.18 x 0.5) x 1000 / 0.82 - 1000, not rounded.
    EXPECT_LT((GrossUpReduzidoDesoneracao(D("1000"), D("18"), D("50")) - D("109.7560975610")).Abs(), D("0.0000001"));
    // At 100 % the divisor 1 - 1 is zero, so the helper has to throw instead of dividing.
    EXPECT_THROW(GrossUpDesoneracao(D("900"), D("100")), ECalculoItem) << "a whole rate has no gross-up";
}

TEST(Desoneracao, ByMethodSuframaAndEligibility)
{
    // The figures are picked so that both formulas meet: the gross-up of 900 at 10 % is 100 and so
    // is 10 % of the base of 1000. The value column therefore cannot tell which formula ran; the
    // action, the reason and comAjuste do that. A change to one of these numbers changes the
    // expected value of several cases.
    ItemDesoneracao base;
    base.aliquota = D("10");
    base.mercadoria = D("900");
    base.base = D("1000");
    base.tipoTributacao = 2;
    base.resolucaoSefaz = 1;
    base.exigeBeneficio = base.possuiBeneficio = true;
    // Each case holds only what differs from the common item, as a function that alters it,
    // followed by the four results expected.
    struct Caso {
        const char* nome;
        std::function<void(ItemDesoneracao&)> ajusta;
        Acao acao;
        const char* valor;
        int motivo;
        bool comAjuste;
    } casos[] = {
        {"public body without SUFRAMA", [](auto& i) { i.metodo = "METODO_M"; i.orgaoPublico = true; },
         Acao::Suframa, "100", kMotivoOrgaoPublico, false},
        {"SUFRAMA valid on the entry date", [](auto& i) { i.metodo = "METODO_H"; i.suframa = i.suframaValida = true; },
         Acao::Suframa, "100", kMotivoSuframa, false},
        {"SUFRAMA expired, public body",
         [](auto& i) { i.metodo = "METODO_M"; i.suframa = true; i.orgaoPublico = true; }, Acao::Suframa, "100",
         kMotivoSuframa, false},
        {"SUFRAMA expired: the tax type decides", [](auto& i) { i.metodo = "METODO_M"; i.suframa = true; },
         Acao::Grava, "100", kMotivoOutros, true},
        {"M, taxed without resolution: rate on the base",
         [](auto& i) { i.metodo = "METODO_M"; i.tipoTributacao = 1; i.resolucaoSefaz = 0; }, Acao::Grava, "100",
         kMotivoOutros, false},
        {"E without resolution keeps the columns", [](auto& i) { i.metodo = "METODO_E"; i.resolucaoSefaz = 0; },
         Acao::Nada, "0", 0, false},
        {"E, taxed and deferred: gross-up",
         [](auto& i) { i.metodo = "METODO_E"; i.tipoTributacao = 1; i.diferimento = 1; }, Acao::Grava, "100",
         kMotivoOutros, true},
        {"E, taxed, neither deferred nor reduced", [](auto& i) { i.metodo = "METODO_E"; i.tipoTributacao = 1; },
         Acao::Nada, "0", 0, false},
        {"O with a SUFRAMA registration", [](auto& i) { i.metodo = "METODO_O"; i.suframa = true; }, Acao::Nada, "0",
         0, false},
        {"no benefit demanded clears a value",
         [](auto& i) { i.metodo = "METODO_E"; i.exigeBeneficio = false; i.valorAtual = D("5"); }, Acao::Limpa, "0",
         0, false},
        {"no benefit demanded, nothing to clear", [](auto& i) { i.metodo = "METODO_P"; i.exigeBeneficio = false; },
         Acao::Nada, "0", 0, false},
        {"an unknown method", [](auto& i) { i.metodo = "metodo_m"; }, Acao::Nada, "0", 0, false},
    };
    for (const Caso& c : casos) {
        // The item is copied afresh for each case, so what one case sets never reaches the next.
        ItemDesoneracao item = base;
        c.ajusta(item);
        const Desoneracao d = CalculaDesoneracao(item);
        EXPECT_EQ(d.acao, c.acao) << c.nome;
        EXPECT_EQ(d.valor, D(c.valor)) << c.nome;
        EXPECT_EQ(d.motivo, c.motivo) << c.nome;
        EXPECT_EQ(d.comAjuste, c.comAjuste) << c.nome;
    }
    // With half of the base reduced, (1 - 0.10 x 0.5) x 900 / 0.90 - 900 = 50, no longer the 100
    // of the table, so this does tell the reduced gross-up from the plain one.
    ItemDesoneracao reduzida = base;
    reduzida.metodo = "METODO_E";
    reduzida.tipoTributacao = 1;
    reduzida.tipoReducao = 1;
    reduzida.reducao = D("50");
    EXPECT_EQ(CalculaDesoneracao(reduzida).valor, GrossUpReduzidoDesoneracao(D("900"), D("10"), D("50")));
    // The tax type still asks for a reduction but its percentage is zero. The stored 3 gives the
    // calculation something to clear.
    reduzida.reducao = D("0");
    reduzida.valorAtual = D("3");
    EXPECT_EQ(CalculaDesoneracao(reduzida).acao, Acao::Limpa) << "a reducing CST without reduction clears";
}

TEST(Monofasico, QuantityInTheTaxableUnit)
{
    // KG to TON divides by 1000 and KG to G multiplies by 1000. Pairs without a conversion, an
    // empty taxable unit among them, return the quantity as it came; L to M3 is such a pair, so
    // 1000 stays 1000. A negative quantity gives zero, converted or not.
    struct Caso {
        const char* tributavel;
        const char* unidade;
        const char* quantidade;
        const char* esperada;
    } casos[] = {
        {"L", "L", "10", "10"},     {"L", "l", "5", "5"},       {"TON", "KG", "2500", "2.5"},
        {"TON", "KG", "0", "0"},    {"TON", "KG", "-5", "0"},   {"G", "KG", "2", "2000"},
        {"KG", "MC", "7", "7"},     {"KG", "MC", "-7", "0"},    {"", "KG", "7", "7"},
        {"M3", "L", "1000", "1000"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(QuantidadeUnidadeTributavel(c.tributavel, c.unidade, D(c.quantidade)), D(c.esperada))
            << c.tributavel << "/" << c.unidade << " " << c.quantidade;
}

TEST(Monofasico, ValuesByGroup)
{
    // One item serves all the groups below and keeps what earlier steps set, so the order of the
    // steps matters: the mixture index raised to 100 for the refusal is still there for groups 53
    // and 61, which calculate regardless.
    ItemMonofasico i;
    i.quantidadeTributavel = D("1000");
    i.aliquota = D("1.2571");
    i.adRemRetencao = D("1.2571");
    i.adRemRetido = D("1.1");
    i.indiceMistura = D("27");
    i.icmsDiferido = D("40");
    i.produtoAnp = "420102005";

    // Group 02 taxes the whole quantity: 1000 x 1.2571 = 1257.10.
    i.grupo = "02";
    ItemMonofasico r = CalculaIcmsMonofasico(i);
    EXPECT_EQ(r.base, D("1000"));
    EXPECT_EQ(r.valorIcms, D("1257.1"));

    // Group 15 splits the quantity by the mixture index: 27 % of 1000, that is 270, goes to the
    // retention and 730 stays as the own base. 730 x 1.2571 = 917.683, rounded to 917.68.
    i.grupo = "15";
    r = CalculaIcmsMonofasico(i);
    EXPECT_EQ(r.base, D("730"));
    EXPECT_EQ(r.valorIcms, D("917.68"));
    EXPECT_EQ(r.qBcMonoReten, D("270"));
    // 1.2571 x 270 = 339.417, of which the destination's 30 %.
    for (const char* destino : {"30", "0.3"}) {
        // The share may come as a percentage or as a fraction, and 30 and 0.3 must give the same
        // 101.83.
        i.percentualDestino = D(destino);
        EXPECT_EQ(CalculaIcmsMonofasico(i).vIcmsMonoReten, D("101.83")) << destino;
    }
    // 339.417 x 0.02 = 6.788, rounded to 6.79. A 2 read as a fraction would give 678.83.
    i.percentualDestino = D("2");
    EXPECT_EQ(CalculaIcmsMonofasico(i).vIcmsMonoReten, D("6.79")) << "2 is 2 %, not twice the value";
    i.produtoAnp = "320102001";
    EXPECT_EQ(CalculaIcmsMonofasico(i).vIcmsMonoReten, D("339.42")) << "no destination share for this fuel";
    // A mixture of 100 % would leave no own quantity in group 15, and the calculation refuses it.
    i.indiceMistura = D("100");
    EXPECT_THROW(CalculaIcmsMonofasico(i), ECalculoItem);

    // Group 53 works out the full value and then takes off the deferred part: 1000 x 1.5 = 1500,
    // 40 % of it is 600, and 900 remains as the ICMS.
    i.grupo = "53";
    i.aliquota = D("1.5");
    r = CalculaIcmsMonofasico(i);
    EXPECT_EQ(r.vIcmsMonoOp, D("1500"));
    EXPECT_EQ(r.vIcmsMonoDif, D("600"));
    EXPECT_EQ(r.valorIcms, D("900"));

    // Group 61 carries only tax retained earlier, 1000 x 1.1 = 1100. The base and the value start
    // at 5 to prove that they are reset and not merely left at zero.
    i.grupo = "61";
    i.base = i.valorIcms = D("5");
    r = CalculaIcmsMonofasico(i);
    EXPECT_EQ(r.base, D("0"));
    EXPECT_EQ(r.valorIcms, D("0"));
    EXPECT_EQ(r.qBcMonoRet, D("1000"));
    EXPECT_EQ(r.vIcmsMonoRet, D("1100"));
}

TEST(Monofasico, ReleasedValuesSurviveTheCalculation)
{
    // The quantity and the typed base differ on purpose: 480 x 1.47 = 705.60, whereas the quantity
    // of 500 would give 735.
    ItemMonofasico i;
    i.grupo = "02";
    i.quantidadeTributavel = D("500");
    i.aliquota = D("1.47");
    i.base = D("480");
    i.baseLiberada = true;
    EXPECT_EQ(CalculaIcmsMonofasico(i).valorIcms, D("705.6")) << "the value of the typed base";
    // Once the value is released as well, the typed 1 wins over the product of base and rate.
    i.valorLiberado = true;
    i.valorIcms = D("1");
    EXPECT_EQ(CalculaIcmsMonofasico(i).valorIcms, D("1"));
}

TEST(Monofasico, RatesLoadedByGroup)
{
    // Every rate is filled in whatever the group, so a zero in a result comes from the choice made
    // for the group and not from missing input.
    AliquotasMonofasico a;
    a.adRem = D("1.2571");
    a.reducao = D("10");
    a.adRemRetencao = D("0.12345");
    a.adRemRetido = D("1.1");
    a.motivoReducao = 1;
    a.diferimento = D("40");
    a.percentualDestino = D("30");
    a.indiceMistura = D("27");
    // Gathers the column and value pairs into a map. Reading an absent column with [] inserts a
    // default Decimal, so absence has to be tested with count, and a size has to be taken before
    // any such read.
    auto colunas = [&](bool monofasico, const char* grupo) {
        std::map<QString, Decimal> m;
        for (const auto& [coluna, valor] : ColunasMonofasicoPorGrupo(monofasico, grupo, a))
            m[coluna] = valor;
        return m;
    };
    // Outside the monophasic regime the columns are still returned, with neutral values, so that
    // rates of an earlier classification are overwritten. The reduction reason then is 9, not 0.
    auto nenhum = colunas(false, "15");
    EXPECT_EQ(nenhum.size(), 12u);
    EXPECT_EQ(nenhum["ICMS"], D("0"));
    EXPECT_EQ(nenhum["MOTREDADREM"], D("9"));
    EXPECT_EQ(nenhum["PERCENTUAL_DESTINO"], D("0"));
    auto retencao = colunas(true, "15");
    EXPECT_EQ(retencao["ICMS"], D("1.1314")) << "1.2571 less 10 %, to four places";
    // 0.12345 lies exactly halfway between two four-place values and goes up to 0.1235.
    EXPECT_EQ(retencao["ADREMICMSRETEN"], D("0.1235"));
    EXPECT_EQ(retencao["MOTREDADREM"], D("1"));
    EXPECT_EQ(retencao["PERCENTUAL_INDICE_MISTURA"], D("27"));
    EXPECT_EQ(retencao.count("QBCMONORETEN"), 0u) << "the quantities are computed, not loaded";
    EXPECT_EQ(colunas(true, "53")["ICMS_DIFERIDO"], D("40"));
    // Group 61 takes the retained rate, and its own ICMS rate is zero although adRem is filled.
    auto retido = colunas(true, "61");
    EXPECT_EQ(retido["ADREMICMSRET"], D("1.1"));
    EXPECT_EQ(retido["ICMS"], D("0"));
}

TEST(DifalCteTest, SplitBetweenTerminusAndOrigin)
{
    // The database's base is the ICMS base; its value the rate difference on it.
    const FuncoesDifal funcoes{[](const ValoresDifal& v) { return v.mercadoria; },
                               [](const ValoresDifal& v, const Decimal& b) { return v.diferencial * b / Decimal(100); }};
    // The same document is altered step by step, so each block inherits the rates and shares of
    // the one before.
    DifalCte d;
    d.forma = "U";
    d.base = d.mercadoria = D("1000");
    d.aliquotaDestino = D("18");
    d.aliquotaInterestadual = D("12");
    // Form U uses the goods value itself as the base: 1000 x (18 - 12) % = 60. The results are
    // dereferenced because they can also be unset, as the last case shows.
    PartilhaDifal p = CalculaDifalPartilha(d, funcoes);
    EXPECT_EQ(p.percentualPartilha, D("100")) << "an empty share is all the terminus'";
    EXPECT_EQ(*p.baseDestino, D("1000"));
    EXPECT_EQ(*p.valorDestino, D("60"));
    EXPECT_EQ(*p.valorInicio, D("0"));

    d.reducaoDestino = D("10");
    p = CalculaDifalPartilha(d, funcoes);
    EXPECT_EQ(*p.baseDestino, D("1000")) << "the stored base stays unreduced";
    EXPECT_EQ(*p.valorDestino, D("42")) << "18 % of 900 less the origin's 120";

    // Form D takes the origin's tax out and grosses up by the terminus rate plus the poverty rate:
    // 1000 - 120 = 880, and 880 / (1 - 0.18 - 0.02) = 1100. The two values together make 100,
    // which is 20 % of 1100 less the origin's 120.
    d.forma = "D";
    d.reducaoDestino = D("0");
    d.percentualPobreza = D("2");
    p = CalculaDifalPartilha(d, funcoes);
    EXPECT_EQ(*p.baseDestino, D("1100")) << "880 over 0.80";
    EXPECT_EQ(*p.valorPobreza, D("20"));
    EXPECT_EQ(*p.valorDestino, D("80"));
    EXPECT_EQ(*p.valorInicio, D("0"));

    // 100 % plus 5 % exceeds the whole, so 1 - 1.05 is negative and the calculation throws.
    d.aliquotaDestino = D("100");
    d.percentualPobreza = D("5");
    EXPECT_THROW(CalculaDifalPartilha(d, funcoes), ECalculoItem) << "no base is left to gross up";
    // 98 % plus 2 % makes exactly 1 and a zero divisor; with the terminus rate alone the divisor
    // is 0.02.
    d.aliquotaDestino = D("98");
    d.percentualPobreza = D("2");
    EXPECT_NO_THROW(CalculaDifalPartilha(d, funcoes)) << "J of 1 falls back to the terminus rate";

    // A missing terminus rate is reported through the flag besides clearing the value.
    d.aliquotaDestino = D("0");
    p = CalculaDifalPartilha(d, funcoes);
    EXPECT_TRUE(p.faltaAliquotaDestino);
    EXPECT_EQ(*p.valorDestino, D("0"));
    d.aliquotaDestino = D("18");
    d.aliquotaInterestadual = D("0");
    p = CalculaDifalPartilha(d, funcoes);
    EXPECT_FALSE(p.faltaAliquotaDestino) << "a missing interstate rate clears silently";
    d.aliquotaInterestadual = D("12");
    // Unset differs from zero here: a caller can tell values to be left alone from values to be
    // cleared.
    d.mercadoria = D("0");
    EXPECT_FALSE(CalculaDifalPartilha(d, funcoes).valorDestino) << "no goods value, the values stay";
}

TEST(Retencoes, CutToTwoPlaces)
{
    // The cut goes towards zero, so -1.239 becomes -1.23 and not -1.24. 0.29 guards against binary
    // fractions, where 0.29 x 100 falls just short of 29 and would be cut to 0.28.
    for (auto [valor, esperado] : {std::pair{"12.3456", "12.34"}, {"-1.239", "-1.23"}, {"0.29", "0.29"},
                                   {"33.3333", "33.33"}, {"-1.23", "-1.23"}})
        EXPECT_EQ(TruncaDuasCasas(D(valor)), D(esperado)) << valor;
}

TEST(Retencoes, PisCofinsBasesWithoutIcms)
{
    // 1000 + 50 - 30 + 20 = 1040.
    BasesPisCofins b =
        CalculaBasePisCofins(D("1000"), D("50"), D("30"), D("20"), D("120"), D("10"), {true, false, false, true});
    // The flags act on each tax separately: PIS loses the 120 and COFINS only the 10.
    EXPECT_EQ(b.pis, D("920"));
    EXPECT_EQ(b.cofins, D("1030"));
    // 1000 - 2000 would be negative, and both bases stop at zero.
    b = CalculaBasePisCofins(D("1000"), D("0"), D("0"), D("0"), D("2000"), D("0"), {true, true, false, false});
    EXPECT_EQ(b.pis, D("0")) << "never below zero";
    EXPECT_EQ(b.cofins, D("0"));
}

TEST(Retencoes, SocialSecurityTotalsMayBeNegative)
{
    // 110 - 20 - 30 = 60 and 40 - 50 = -10. The negative part is not raised to zero, so it lowers
    // the general total to 50.
    const TotaisPrevidencia t = TotalizaPrevidencia({D("110"), D("20"), D("30"), D("40"), D("50")});
    EXPECT_EQ(t.principal, D("60"));
    EXPECT_EQ(t.adicional, D("-10"));
    EXPECT_EQ(t.geral, D("50"));
}

TEST(CustoImportador, CutShareAndIcmsOnTheGrossValue)
{
    // The share is taken on the value before the discount: (90 + 10) / 300. The importers' rule
    // cuts it to 33.33 % before applying it to the expenses, which is where the three cents
    // between 333.33 and 333.30 come from.
    LinhaCusto l;
    l.quantidadeUnd = D("1");
    l.valorMercadoria = D("90");
    l.valorDesconto = D("10");
    l.totalProdutosNota = D("300");  // a share of 33.333...%
    l.despesasNota = D("1000");
    l.aliquotaIcms = D("10");
    l.creditaIcms = true;
    l.valorDifal = D("7");
    // 100 + 333.33 of the expenses - 9.00 of ICMS on 90.
    EXPECT_EQ(CustoLinhaItem(l), D("424.33"));
    // 100 + 333.30 of the expenses on a 33.33 % share - 10.00 of ICMS on 100
    // + the DIFAL, which the importers add even when the item does not.
    EXPECT_EQ(CustoLinhaItem(l, RegraCusto::Importador), D("430.30"));
    // The flag changes only the item form, 424.33 + 7 = 431.33. The importers' cost had the 7 in
    // it already, so it must not move.
    l.creditaDifal = true;
    EXPECT_EQ(CustoLinhaItem(l, RegraCusto::Importador), D("430.30"));
    EXPECT_EQ(CustoLinhaItem(l), D("431.33")) << "the item form adds it only when it is to be added";
}

} // namespace
