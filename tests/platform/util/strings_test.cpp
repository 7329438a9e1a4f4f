#include "platform/util/strings.h"

#include <gtest/gtest.h>

namespace ne {
namespace {

TEST(Strings, CaseInsensitiveComparisons)
{
    EXPECT_TRUE(SameText(u"Nota_Entrada", u"NOTA_ENTRADA"));
    EXPECT_TRUE(SameText(u"ação", u"AÇÃO"));
    EXPECT_FALSE(SameText(u"nota", u"notas"));
    EXPECT_LT(CompareText(u"abc", u"ABD"), 0);
    EXPECT_EQ(CompareText(u"abc", u"ABC"), 0);
    EXPECT_TRUE(StartsText(u"vorna_", u"VORNA_MAT.NOTA"));
    EXPECT_TRUE(EndsText(u".XML", u"nota.xml"));
    EXPECT_TRUE(ContainsText(u"erro CTB_ONLINE no lote", u"ctb_online"));
}

TEST(Strings, TrimRemovesBlanksAndControlCharacters)
{
    EXPECT_EQ(Trim(u"\t a b \r\n"), u"a b");
    EXPECT_EQ(TrimLeft(u"  a "), u"a ");
    EXPECT_EQ(TrimRight(u"  a \n"), u"  a");
    EXPECT_EQ(Trim(u" \t "), u"");
}

TEST(Strings, ReplaceSplitJoin)
{
    EXPECT_EQ(ReplaceAll(u"aAa", u"a", u"b"), u"bAb");
    EXPECT_EQ(ReplaceAll(u"x", u"", u"y"), u"x");
    EXPECT_EQ(ReplaceAll(u"/* Clausula WHERE */", u"WHERE", u"WHERE a = 1"), u"/* Clausula WHERE a = 1 */");
    EXPECT_EQ(Split(u"a;;b;", u";"), (QStringList{u"a"_qs, QString(), u"b"_qs, QString()}));
    EXPECT_TRUE(Split(u"", u";").isEmpty());
    EXPECT_EQ(Split(u"a||b", u"||"), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(Join({u"a"_qs, u"b"_qs, u"c"_qs}, u", "), u"a, b, c");
}

} // namespace
} // namespace ne
