// When an item's IBS/CBS are computed again and what its total IBS is.
#include "entry_invoice/tax_rules/reforma_tributaria.h"

#include <gtest/gtest.h>

namespace {

using namespace ne::entry_invoice;
using ne::Decimal;

TEST(ReformaTributaria, ChangeTestComparesFourPlacesAndSkipsNullsExceptOnANewItem)
{
    struct Caso {
        const char* oQue;
        // The value now comes first and the value before the edit second.
        std::vector<std::pair<QVariant, QVariant>> valores;
        bool novo, esperado;
    };
    // A default QVariant is null. In an existing item a null on either side makes the pair count
    // as unchanged.
    const QVariant nulo;
    for (const Caso& c : std::vector<Caso>{
             {"equal values", {{100.0, 100.0}, {5.0, 5.0}}, false, false},
             {"a changed goods value", {{100.0, 100.0}, {5.5, 5.0}}, false, true},
             {"a difference below four places", {{100.00001, 100.0}}, false, false},
             {"a value before the edit that is null", {{100.0, nulo}}, false, false},
             {"a value now null", {{nulo, 100.0}}, false, false},
             // A new item has nothing computed yet: it is always computed.
             {"a new item with null values before", {{100.0, nulo}}, true, true},
             {"a new item with nothing changed", {{100.0, 100.0}}, true, true},
         })
        EXPECT_EQ(ValoresIbsCbsAlterados(c.valores, c.novo), c.esperado) << c.oQue;
    // The size and the first column are pinned, so adding, removing or moving a column to the
    // front must be done here too.
    EXPECT_EQ(ColunasQueAlteramIbsCbs().size(), 18u);
    EXPECT_EQ(ColunasQueAlteramIbsCbs().front(), QStringLiteral("BASE_CALCULO_IBS_CBS"));
}

TEST(ReformaTributaria, TotalIbsIsTheSumOfTheItemsPartsOnceOneIsTyped)
{
    // The computed 1.50 differs on purpose from 2.00 + 0.25 = 2.25, so the result shows which
    // source was used.
    const Decimal calculado = Decimal::Parse(u"1.50"), uf = Decimal::Parse(u"2.00"), mun = Decimal::Parse(u"0.25");
    // One released part is enough to drop the computed total, and the sum then takes both parts,
    // including the one that was not released.
    for (auto [ufLiberado, munLiberado, esperado] :
         {std::tuple{false, false, "1.50"}, {true, false, "2.25"}, {false, true, "2.25"}, {true, true, "2.25"}})
        EXPECT_EQ(ValorIbsDoItem(calculado, ufLiberado, munLiberado, uf, mun), Decimal::Parse(QString::fromLatin1(esperado)))
            << ufLiberado << munLiberado;
}

} // namespace
