#include "platform/util/decimal.h"
#include "platform/util/format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ne {
namespace {

struct FloatCase {
    const char16_t* mask;
    double value;
    const char16_t* expected;
};

TEST(FormatFloat, MasksOfScreensAndReports)
{
    const FloatCase cases[] = {
        {u"#,##0.00", 1234.5, u"1.234,50"},
        {u"#,##0.00", 0, u"0,00"},
        {u"#,##0.00", 0.5, u"0,50"},
        {u"#,##0.00", 999.999, u"1.000,00"},
        {u"#,##0.00", -1234.567, u"-1.234,57"},
        {u"###,###,##0.00", 1234567.891, u"1.234.567,89"},
        {u"###,###,##0.00", 12.3, u"12,30"},
        {u",0.00", 1234567.5, u"1.234.567,50"},
        {u",0.00", 123, u"123,00"},
        {u"0.00", 1234.5, u"1234,50"},
        {u"#,###,###,##0.0000", 1234.56789, u"1.234,5679"},
        {u"###,##0.0000000", 0.1234567, u"0,1234567"},
        {u"###,##0.0000000", 123456.1, u"123.456,1000000"},
        {u"#,##0", 1e15, u"1.000.000.000.000.000"},
        {u"00", 5, u"05"},
        {u"00", 123, u"123"},
        {u"000000", 42, u"000042"},
        {u"000000", 42.5, u"000043"},
        {u"#0.0", 0.04, u"0,0"},
        {u"0%", 5, u"5%"},
        {u"0.##", 1.999, u"2"},
        {u"0.##", 1.5, u"1,5"},
        {u"#", 0, u""},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.mask).toStdString() + " " + std::to_string(c.value));
        EXPECT_EQ(FormatFloat(c.mask, c.value), QString::fromUtf16(c.expected));
    }
}

TEST(FormatFloat, OptionalDecimalsDropTheSeparatorAndLeadingZero)
{
    EXPECT_EQ(FormatFloat(u"#.## Mb", 1.5), u"1,5 Mb");
    EXPECT_EQ(FormatFloat(u"#.## Mb", 2), u"2 Mb");
    EXPECT_EQ(FormatFloat(u"#.## Mb", 0.5), u",5 Mb");
    EXPECT_EQ(FormatFloat(u"#.## Mb", 1536.256), u"1536,26 Mb");
}

TEST(FormatFloat, HalvesRoundAwayFromZeroOnTheDecimalValue)
{
    const FloatCase cases[] = {
        {u"0.00", 0.125, u"0,13"},   {u"0.00", -0.125, u"-0,13"}, {u"0.00", 1.005, u"1,01"},
        {u"0.00", 2.675, u"2,68"},   {u"0", 2.5, u"3"},           {u"0", 3.5, u"4"},
        {u"0", -2.5, u"-3"},         {u"0.00", 0.1 + 0.2, u"0,30"}, {u"0.00", -0.001, u"0,00"},
        {u"0.0", 9.96, u"10,0"},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.mask).toStdString() + " " + std::to_string(c.value));
        EXPECT_EQ(FormatFloat(c.mask, c.value), QString::fromUtf16(c.expected));
    }
}

TEST(FormatFloat, SectionsAndLiterals)
{
    const FloatCase cases[] = {
        {u"#,##0.00;(#,##0.00)", -1234.5, u"(1.234,50)"},
        {u"#,##0.00;(#,##0.00)", 1234.5, u"1.234,50"},
        {u"#,##0.00;(#,##0.00);'zero'", 0, u"zero"},
        {u"#,##0.00;(#,##0.00);'zero'", 0.001, u"0,00"},  // zero section only for zero itself
        {u"0.00;;'nada'", -1, u"-1,00"},                   // empty negative section: the first one
        {u"'R$ '#,##0.00", 10, u"R$ 10,00"},
        {u"\"Total: \"0", 7, u"Total: 7"},
        {u"0' kg'", 12.4, u"12 kg"},
        {u"'a;b' 0", 3, u"a;b 3"},  // a quoted ';' separates nothing
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.mask).toStdString() + " " + std::to_string(c.value));
        EXPECT_EQ(FormatFloat(c.mask, c.value), QString::fromUtf16(c.expected));
    }
}

TEST(FormatFloat, Scientific)
{
    EXPECT_EQ(FormatFloat(u"0.00E+00", 1234.5), u"1,23E+03");
    EXPECT_EQ(FormatFloat(u"0.0E-00", 0.00012), u"1,2E-04");
    EXPECT_EQ(FormatFloat(u"0.0E-00", 12), u"1,2E01");
    EXPECT_EQ(FormatFloat(u"0.00E+00", 9.999), u"1,00E+01");
}

TEST(FormatFloat, SpecialValuesAndEmptyMask)
{
    EXPECT_EQ(FormatFloat(u"0.00", std::nan("")), u"NAN");
    EXPECT_EQ(FormatFloat(u"0.00", -INFINITY), u"-INF");
    EXPECT_EQ(FormatFloat(u"", 1234.5), u"1234,5");
}

TEST(FormatFloat, DecimalIsFormattedFromItsExactDigits)
{
    // 17 significant digits: a double would lose the last ones.
    EXPECT_EQ(FormatFloat(u"#,##0.00", Decimal::Parse(u"12345678901234.565")), u"12.345.678.901.234,57");
    EXPECT_EQ(FormatFloat(u"0.00", Decimal::Parse(u"-0.005")), u"-0,01");
    EXPECT_EQ(FormatFloat(u"#,##0.00;(#,##0.00)", Decimal::Parse(u"-1500")), u"(1.500,00)");
    EXPECT_EQ(FormatFloat(u"", Decimal::Parse(u"2.50")), u"2,5");
}

TEST(FormatFloat, FollowsTheSettingsGiven)
{
    TFormatSettings us = TFormatSettings::Brazilian();
    us.DecimalSeparator = u'.';
    us.ThousandSeparator = u',';
    EXPECT_EQ(FormatFloat(u"#,##0.00", 1234.5, us), u"1,234.50");
}

TEST(FloatToStr, ShortestTextOfFifteenDigits)
{
    const struct {
        double value;
        const char16_t* expected;
    } cases[] = {
        {0.1 + 0.2, u"0,3"}, {1234.5, u"1234,5"}, {-0.5, u"-0,5"},   {100, u"100"},
        {0, u"0"},           {1e20, u"1E20"},      {1.5e-7, u"1,5E-7"}, {0.0001, u"0,0001"},
        {1e15, u"1E15"},     {123456789012345.0, u"123456789012345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FloatToStr(c.value), QString::fromUtf16(c.expected));
    }
}

TEST(StrToFloat, CommaDecimalAndErrors)
{
    EXPECT_DOUBLE_EQ(StrToFloat(u"1234,56"), 1234.56);
    EXPECT_DOUBLE_EQ(StrToFloat(u"  -1,5 "), -1.5);
    EXPECT_DOUBLE_EQ(StrToFloat(u"+2"), 2);
    EXPECT_DOUBLE_EQ(StrToFloat(u",5"), 0.5);
    EXPECT_DOUBLE_EQ(StrToFloat(u"1,5E3"), 1500);
    for (const char16_t* bad : {u"1.234,56", u"1.5", u"abc", u"", u"-", u"1,5E", u"1 5", u"0x10"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        double ignored = 0;
        EXPECT_FALSE(TryStrToFloat(bad, ignored));
        EXPECT_THROW(StrToFloat(bad), EConvertError);
    }
    EXPECT_DOUBLE_EQ(StrToFloatDef(u"x", 7), 7);
    try {
        StrToFloat(u"abc");
        FAIL();
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), u"'abc' não é um valor de ponto flutuante válido");
    }
}

TEST(StrToInt, SignsBlanksAndRange)
{
    EXPECT_EQ(StrToInt(u"42"), 42);
    EXPECT_EQ(StrToInt(u" -7 "), -7);
    EXPECT_EQ(StrToInt(u"+3"), 3);
    EXPECT_EQ(StrToInt(u"9223372036854775807"), 9223372036854775807LL);
    for (const char16_t* bad : {u"9223372036854775808", u"1,5", u"", u"-", u"12a", u"1 2"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_THROW(StrToInt(bad), EConvertError);
        EXPECT_EQ(StrToIntDef(bad, -1), -1);
    }
}

TEST(Rounding, RoundToGoesToEvenSimpleRoundToAwayFromZero)
{
    const struct {
        double value;
        int digit;
        double roundTo, simpleRoundTo;
    } cases[] = {
        {0.125, -2, 0.12, 0.13},  {0.135, -2, 0.14, 0.14},   {2.675, -2, 2.68, 2.68},
        {-0.125, -2, -0.12, -0.13}, {1.005, -2, 1.0, 1.01},  {2.5, 0, 2, 3},
        {3.5, 0, 4, 4},           {-2.5, 0, -2, -3},         {1250, 2, 1200, 1300},
        {1350, 2, 1400, 1400},    {1234, 2, 1200, 1200},     {0.1 + 0.2, -2, 0.3, 0.3},
        {0.004, -2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " digit " + std::to_string(c.digit));
        EXPECT_EQ(RoundTo(c.value, c.digit), c.roundTo);
        EXPECT_EQ(SimpleRoundTo(c.value, c.digit), c.simpleRoundTo);
    }
}

} // namespace
} // namespace ne
