// An expense item's value split over cost lines by shares.
#include "xml_import/rateio_custo.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace ne::xml_import {
namespace {

QStringList Texto(const std::vector<Decimal>& valores)
{
    QStringList t;
    for (const Decimal& v : valores)
        t << v.ToString(2);
    return t;
}

Decimal Valor(const char* texto) { return Decimal::Parse(QString::fromLatin1(texto)); }

// An item split over lines weighed as given, and the lines expected.
struct Caso {
    const char* nome;
    ValoresDoItem item;
    std::vector<Decimal> pesos;
    QStringList esperado;
};

TEST(RateioCusto, TheLinesAddUpToTheItemWhateverTheRounding)
{
    const Caso casos[] = {
        {"60/40 with a discount", {Valor("100"), Valor("10")}, {Valor("60"), Valor("40")}, {"54.00", "36.00"}},
        {"thirds", {Valor("100")}, {Valor("30"), Valor("30"), Valor("30")}, {"33.33", "33.33", "33.34"}},
        // Each term rounded apart would give 0.34 + 0.34 + 0.33 for the freight
        // and the IPI: the last line keeps the item's total.
        {"thirds of every term",
         {Valor("10.01"), Valor("0.01"), Valor("0.01"), Valor("1.01"), Valor("1.01"), Valor("0.01")},
         {Valor("1"), Valor("1"), Valor("1")},
         {"4.02", "4.02", "4.00"}},
        {"one line takes it all", {Valor("100"), Valor("10"), Valor("5")}, {Valor("7")}, {"95.00"}},
        {"no weight", {Valor("100")}, {Decimal(), Decimal()}, {"0.00", "0.00"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::vector<Decimal> linhas = RateiaPorPesos(c.item, c.pesos);
        EXPECT_EQ(Texto(linhas), c.esperado);
        if (!c.esperado.isEmpty() && c.esperado.front() != u"0.00") {
            Decimal soma;
            for (const Decimal& l : linhas)
                soma = soma + l;
            EXPECT_EQ(soma.ToString(2), c.item.Total().ToString(2));
        }
    }
}

// The earlier forms split the goods alone, each line by its own share.
TEST(RateioCusto, TheGoodsSplitLeavesTaxesOutAndRoundsEachLineHalfToEven)
{
    const Caso casos[] = {
        {"requests of 300 and 100 with a discount", {Valor("1000"), Valor("10")}, {Valor("300"), Valor("100")},
         {"742.50", "247.50"}},
        {"IPI and withheld ST stay out",
         {Valor("100"), Valor("0"), Valor("4"), Valor("6"), Valor("15"), Valor("7")},
         {Valor("1")},
         {"110.00"}},
        {"a half cent goes to the even cent", {Valor("1")}, {Valor("1"), Valor("7")}, {"0.12", "0.88"}},
        {"thirds are not evened out", {Valor("100")}, {Valor("1"), Valor("1"), Valor("1")}, {"33.33", "33.33", "33.33"}},
        {"no weight", {Valor("100")}, {Decimal(), Decimal()}, {"0.00", "0.00"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(Texto(RateiaMercadoriaPorPesos(c.item, c.pesos)), c.esperado);
    }
}

} // namespace
} // namespace ne::xml_import
