// Which entry-tax rule serves an item: the priority levels of each tax, the
// "0 matches empty" rule, the validity window and the choice among rules.
#include "entry_invoice/tax_rules/regras_imposto_entrada.h"

#include <gtest/gtest.h>

namespace {

using namespace ne::entry_invoice;
using std::nullopt;

// One call of NivelRegraIcms: the criteria stored on the rule, the three arguments taken from the
// item and the level expected back.
struct CasoIcms {
    const char* nome;
    CriteriosRegraIcms regra;
    int natureza, enquadramento, classificacao;
    // 1 is the closest match and 8 the catch-all; 0 means the rule does not serve the item at all.
    int nivel;
};

TEST(RegraIcms, EachLevelAndTheEmptyColumns)
{
    // Criteria run nature, regime, NCM, like the arguments. A filled column that differs rules the
    // rule out, while an empty one or a stored 0 only lowers its level: {1, 0, 7} against 1, 2, 7
    // gives level 3.
    const CasoIcms casos[] = {
        {"all three equal", {1.0, 2.0, 7.0}, 1, 2, 7, 1},
        {"nature and regime, empty NCM", {1.0, 2.0, nullopt}, 1, 2, 7, 2},
        {"nature and NCM, regime stored 0", {1.0, 0.0, 7.0}, 1, 2, 7, 3},
        {"regime and NCM, empty nature", {nullopt, 2.0, 7.0}, 1, 2, 7, 4},
        {"nature only", {1.0, nullopt, nullopt}, 1, 2, 7, 5},
        {"NCM only", {nullopt, nullopt, 7.0}, 1, 2, 7, 6},
        {"regime only", {0.0, 2.0, 0.0}, 1, 2, 7, 7},
        {"nothing set", {nullopt, nullopt, nullopt}, 1, 2, 7, 8},
        {"another NCM", {1.0, 2.0, 8.0}, 1, 2, 7, 0},
        {"another nature", {3.0, nullopt, nullopt}, 1, 2, 7, 0},
        // "= arg" never matches an empty column, "0" matches both 0 and empty.
        {"arguments 0, stored 0 counts as equal", {0.0, 0.0, 0.0}, 0, 0, 0, 1},
        {"arguments 0, empty only as 0", {nullopt, nullopt, nullopt}, 0, 0, 0, 8},
        {"arguments 0, empty nature", {nullopt, 0.0, 0.0}, 0, 0, 0, 4},
    };
    for (const auto& c : casos)
        EXPECT_EQ(NivelRegraIcms(c.regra, c.natureza, c.enquadramento, c.classificacao), c.nivel) << c.nome;
}

// The partner never rules a rule out here. With an equal NCM, partner 300 against 102 still gives
// level 2, the same as no partner; only a different NCM gives 0.
TEST(RegraIpi, EntityBeatsClassificationBeatsEmpty)
{
    struct Caso {
        const char* nome;
        CriteriosRegraIpi regra;
        int nivel;
    } casos[] = {
        {"NCM and partner", {7.0, 102.0}, 1},
        {"NCM, no partner", {7.0, nullopt}, 2},
        {"NCM, another partner", {7.0, 300.0}, 2},
        {"empty NCM", {nullopt, 300.0}, 3},
        {"NCM stored 0", {0.0, nullopt}, 3},
        {"another NCM", {8.0, 102.0}, 0},
    };
    for (const auto& c : casos)
        EXPECT_EQ(NivelRegraIpi(c.regra, 7, 102), c.nivel) << c.nome;
}

TEST(RegraPisCofins, EmptyRegimeAndEntityCountAsZero)
{
    // Only the classification is filled, so the next three results depend on how an empty regime
    // or entity compares with the argument. Unlike ICMS, empty equals an argument of 0 here.
    const CriteriosRegraPisCofins vazia{7.0, nullopt, nullopt};
    EXPECT_EQ(NivelRegraPisCofins(vazia, 7, 0, 0), 1) << "regime and entity arguments 0";
    EXPECT_EQ(NivelRegraPisCofins(vazia, 7, 0, 102), 2) << "only the regime argument 0";
    EXPECT_EQ(NivelRegraPisCofins(vazia, 7, 2, 102), 4) << "neither";
    EXPECT_EQ(NivelRegraPisCofins({7.0, 2.0, 102.0}, 7, 2, 102), 1);
    // Level 3 is partner without regime; level 2 above is regime without partner.
    EXPECT_EQ(NivelRegraPisCofins({7.0, nullopt, 102.0}, 7, 2, 102), 3);
    EXPECT_EQ(NivelRegraPisCofins({7.0, 1.0, 5.0}, 7, 2, 102), 4);
    // An empty classification goes straight to the catch-all level 5, whatever the regime and
    // partner hold; the last case below gives 5 even though both of them match.
    EXPECT_EQ(NivelRegraPisCofins({nullopt, 1.0, 5.0}, 7, 2, 102), 5);
    EXPECT_EQ(NivelRegraPisCofins({8.0, 2.0, 102.0}, 7, 2, 102), 0);
    // A material without classification: a rule stored with 0 still matches
    // its regime and partner before the catch-all level.
    EXPECT_EQ(NivelRegraPisCofins({0.0, 2.0, 102.0}, 0, 2, 102), 1);
    // Classification 0 equals the argument 0, so this is level 4, classification only, and not the
    // catch-all.
    EXPECT_EQ(NivelRegraPisCofins({0.0, 1.0, 5.0}, 0, 2, 102), 4);
    EXPECT_EQ(NivelRegraPisCofins({nullopt, 2.0, 102.0}, 0, 2, 102), 5);
}

TEST(VigenciaRegraTest, BoundsAreDaysAndEmptyBoundsAreOpen)
{
    // Both bounds belong to the period: 30 June is still valid and 1 July is not. A null QDate
    // leaves its side open.
    const QDate inicio(2025, 1, 1), fim(2025, 6, 30);
    struct Caso {
        VigenciaRegra vigencia;
        QDate entrada;
        bool vigente;
    } casos[] = {
        {{inicio, fim}, fim, true},
        {{inicio, fim}, fim.addDays(1), false},
        {{inicio, fim}, inicio, true},
        {{inicio, fim}, inicio.addDays(-1), false},
        {{QDate(), fim}, QDate(1990, 1, 1), true},
        {{inicio, QDate()}, QDate(2090, 1, 1), true},
        {{}, QDate(2025, 3, 3), true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(VigenteEm(c.vigencia, c.entrada), c.vigente) << c.entrada.toString(Qt::ISODate).toStdString();
}

TEST(EscolheRegraTest, LowestValidLevelFirstOfEqualLevels)
{
    // EscolheRegra returns a position in the list, not a level or a key, and -1 when no entry can
    // serve on the day.
    const QDate hoje(2025, 5, 5);
    const VigenciaRegra vencida{QDate(2020, 1, 1), QDate(2024, 12, 31)};
    // Levels 8, 1, 3: the lowest sits at position 1.
    EXPECT_EQ(EscolheRegra({{8, {}}, {1, {}}, {3, {}}}, hoje), 1) << "whatever the key order";
    // Validity is weighed before the level: the expired level 1 at position 0 loses to the
    // catch-all at position 1.
    EXPECT_EQ(EscolheRegra({{1, vencida}, {8, {}}}, hoje), 1) << "an expired rule does not win";
    EXPECT_EQ(EscolheRegra({{2, {}}, {2, {}}}, hoje), 0);
    // Level 0 means no match, so it must not win as the lowest number; the other entry is expired,
    // which leaves none.
    EXPECT_EQ(EscolheRegra({{0, {}}, {1, vencida}}, hoje), -1);
    EXPECT_EQ(EscolheRegra({}, hoje), -1);
}

TEST(ImpostoAutomatico, ReturnsNeverAndTheStartDayItself)
{
    // The start carries a time of 15:30, yet an entry on that day already counts, because only the
    // dates are compared.
    const QVariant inicio = QDateTime(QDate(2024, 1, 1), QTime(15, 30));
    EXPECT_TRUE(AplicaImpostoEntradaAutomatico(false, inicio, QDate(2024, 1, 1)));
    EXPECT_FALSE(AplicaImpostoEntradaAutomatico(false, inicio, QDate(2023, 12, 31)));
    // The first argument marks a return, which stays out of the automatic taxes even after the
    // start date.
    EXPECT_FALSE(AplicaImpostoEntradaAutomatico(true, inicio, QDate(2024, 5, 1)));
    EXPECT_FALSE(AplicaImpostoEntradaAutomatico(false, QVariant(), QDate(2024, 5, 1)));
}

TEST(RetornoRegra, ElementZeroSaysWhetherARuleWasFound)
{
    // A lookup that finds nothing returns a single 0, and an empty list counts the same; a found
    // rule has its key, here 12, in front.
    EXPECT_FALSE(RegraEncontrada({QVariant(0)}));
    EXPECT_FALSE(RegraEncontrada({}));
    EXPECT_TRUE(RegraEncontrada({QVariant(12), QVariant(1)}));
    // Reading past the end of a short result gives a null value, so callers can ask for position 8
    // of a one-element list.
    EXPECT_TRUE(ElementoRegra({QVariant(0)}, 8).isNull());
}

} // namespace
