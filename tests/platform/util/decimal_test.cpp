#include "platform/util/decimal.h"
#include "platform/util/format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <iomanip>
#include <random>
#include <stdexcept>
#include <type_traits>

namespace ne {

// Readable failure messages.
void PrintTo(const Decimal& value, std::ostream* out) { *out << value.ToString().toStdString(); }

namespace {

Decimal D(const char16_t* text) { return Decimal::Parse(text); }

TEST(Decimal, ParseAndPrintExactly)
{
    const struct {
        const char16_t* text;
        const char16_t* printed;
    } cases[] = {
        {u"1234.56", u"1234.56"},
        {u"-0.5", u"-0.5"},
        {u"+3", u"3"},
        {u"0.000", u"0"},
        {u"-0", u"0"},
        {u"  12.30  ", u"12.3"},
        {u".5", u"0.5"},
        {u"5.", u"5"},
        {u"1000000000000000.123456", u"1000000000000000.123456"},
        {u"999999999999999999.9999999999", u"999999999999999999.9999999999"},
        // past the tenth decimal: half-even
        {u"0.00000000005", u"0"},
        {u"0.00000000015", u"0.0000000002"},
        {u"0.000000000051", u"0.0000000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(D(c.text).ToString(), QString::fromUtf16(c.printed));
    }
    EXPECT_EQ(Decimal::Parse(u"1,5", u',').ToString(), u"1.5");
}

TEST(Decimal, MalformedTextIsRefused)
{
    for (const char16_t* bad : {u"", u"-", u".", u"1.2.3", u"1e5", u"abc", u"1 000", u"1,5", u"1000000000000000000",
                                u"--1", u"0x10"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_FALSE(Decimal::TryParse(bad).has_value());
        EXPECT_THROW(Decimal::Parse(bad), EConvertError);
    }
}

TEST(Decimal, SumsAreExactWhereDoublesDrift)
{
    EXPECT_EQ(D(u"0.1") + D(u"0.2"), D(u"0.3"));
    Decimal total;
    for (int i = 0; i < 1000; ++i)
        total += D(u"0.01");
    EXPECT_EQ(total, Decimal(10));
    EXPECT_EQ((D(u"1000000000000000") + D(u"0.000001")).ToString(), u"1000000000000000.000001");
    EXPECT_EQ(D(u"5") - D(u"7.25"), D(u"-2.25"));
    EXPECT_EQ(-D(u"1.5"), D(u"-1.5"));
}

TEST(Decimal, ProductsAndQuotientsRoundHalfUpAtTheTenthDecimal)
{
    const struct {
        const char16_t *a, *b, *product, *quotient;
    } cases[] = {
        {u"1.5", u"2.25", u"3.375", u"0.6666666667"},
        {u"-1.5", u"2", u"-3", u"-0.75"},
        {u"123456789.123", u"1000", u"123456789123", u"123456.789123"},
        {u"0.00001", u"0.00001", u"0.0000000001", u"1"},
        {u"0.000005", u"0.00001", u"0.0000000001", u"0.5"},
        {u"1", u"3", u"3", u"0.3333333333"},
        {u"-2", u"3", u"-6", u"-0.6666666667"},
        {u"2", u"-3", u"-6", u"-0.6666666667"},
        {u"-1.5", u"-2", u"3", u"0.75"},
        {u"100", u"0.0000000001", u"0.00000001", u"1000000000000"},
        {u"1000000000", u"100000000", u"100000000000000000", u"10"},
        {u"12.3456789", u"98765.4321", u"1219326.3111263527", u"0.000125"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.a).toStdString() + " , " + QString::fromUtf16(c.b).toStdString());
        EXPECT_EQ((D(c.a) * D(c.b)).ToString(), QString::fromUtf16(c.product));
        EXPECT_EQ((D(c.a) / D(c.b)).ToString(), QString::fromUtf16(c.quotient));
    }
}

TEST(Decimal, OverflowAndDivisionByZeroThrow)
{
    EXPECT_THROW(D(u"1000000000") * D(u"1000000000"), std::overflow_error);
    EXPECT_NO_THROW(D(u"999999999") * D(u"999999999.1"));
    EXPECT_THROW(D(u"999999999999999999") + Decimal(1), std::overflow_error);
    EXPECT_THROW(D(u"1000000000") / D(u"0.000000001"), std::overflow_error);
    EXPECT_THROW(Decimal(1) / Decimal(0), std::domain_error);
    EXPECT_THROW(Decimal(1000000000000000000LL), std::overflow_error);
}

TEST(Decimal, RoundingModes)
{
    const struct {
        const char16_t* value;
        int places;
        const char16_t *halfUp, *halfEven, *truncate;
    } cases[] = {
        {u"2.345", 2, u"2.35", u"2.34", u"2.34"},
        {u"2.355", 2, u"2.36", u"2.36", u"2.35"},
        {u"2.349", 2, u"2.35", u"2.35", u"2.34"},
        {u"-2.345", 2, u"-2.35", u"-2.34", u"-2.34"},
        {u"-2.349", 2, u"-2.35", u"-2.35", u"-2.34"},
        {u"2.5", 0, u"3", u"2", u"2"},
        {u"3.5", 0, u"4", u"4", u"3"},
        {u"1250", -2, u"1300", u"1200", u"1200"},
        {u"0.125", 2, u"0.13", u"0.12", u"0.12"},
        {u"0.0000000001", 2, u"0", u"0", u"0"},
        {u"1.23", 10, u"1.23", u"1.23", u"1.23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.value).toStdString() + " places " + std::to_string(c.places));
        EXPECT_EQ(D(c.value).Round(c.places, RoundingMode::HalfUp).ToString(), QString::fromUtf16(c.halfUp));
        EXPECT_EQ(D(c.value).Round(c.places, RoundingMode::HalfEven).ToString(), QString::fromUtf16(c.halfEven));
        EXPECT_EQ(D(c.value).Round(c.places, RoundingMode::Truncate).ToString(), QString::fromUtf16(c.truncate));
    }
    EXPECT_EQ(D(u"2.5").ToString(2), u"2.50");
    EXPECT_EQ(D(u"2.345").ToString(2, u','), u"2,35");
    EXPECT_EQ(D(u"-0.001").ToString(2), u"0.00");
    EXPECT_EQ(D(u"7").ToString(0), u"7");
    EXPECT_EQ(D(u"-7.9").TruncToInt(), -7);
}

TEST(Decimal, DoublesConvertThroughTheirShortestText)
{
    EXPECT_EQ(Decimal::FromDouble(0.1).ToString(), u"0.1");
    EXPECT_EQ(Decimal::FromDouble(1.005).ToString(), u"1.005");
    EXPECT_EQ(Decimal::FromDouble(0.1 + 0.2).ToString(), u"0.3");
    EXPECT_EQ(Decimal::FromDouble(-2.5).ToString(), u"-2.5");
    EXPECT_EQ(Decimal::FromDouble(1e17).ToString(), u"100000000000000000");
    EXPECT_EQ(Decimal::FromDouble(1e-12).ToString(), u"0");
    EXPECT_THROW(Decimal::FromDouble(std::nan("")), std::invalid_argument);
    EXPECT_THROW(Decimal::FromDouble(1e18), std::overflow_error);
    EXPECT_EQ(D(u"1234.56").ToDouble(), 1234.56);
    EXPECT_EQ(D(u"-0.1").ToDouble(), -0.1);
}

// Amounts of few decimals convert without writing their text: the result
// must be the text's all the same, for the amounts themselves, for the
// doubles next to them (whose shortest text is long) and for the largest
// amounts, which convert through the text.
TEST(Decimal, DoublesOfEveryMagnitudeConvertAsTheirText)
{
    const auto text = [](double value) {
        char buffer[512];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        return Decimal::Parse(QString::fromLatin1(buffer, written.ptr - buffer));
    };
    std::mt19937_64 random(20240305);
    for (int i = 0; i < 200000; ++i) {
        const long long digits = static_cast<long long>(random() >> (4 + random() % 60));
        const double value = (i % 2 ? -1.0 : 1.0) * double(digits) / std::pow(10.0, double(random() % 12));
        if (std::fabs(value) >= 1e17)
            continue;
        for (const double candidate : {value, std::nextafter(value, 1e18), std::nextafter(value, -1e18)}) {
            const Decimal converted = Decimal::FromDouble(candidate);
            ASSERT_EQ(converted, text(candidate)) << std::setprecision(17) << candidate;
            const std::string shown = converted.ToString().toStdString();
            double read = 0;
            std::from_chars(shown.data(), shown.data() + shown.size(), read);
            ASSERT_EQ(converted.ToDouble(), read) << shown;
        }
    }
}

// A binary fraction never becomes a decimal by accident (1.5 would turn into 1).
static_assert(!std::is_convertible_v<double, Decimal>);
static_assert(std::is_convertible_v<int, Decimal> && std::is_convertible_v<unsigned long long, Decimal>);

TEST(Decimal, Comparisons)
{
    EXPECT_EQ(D(u"1.50"), D(u"1.5"));
    EXPECT_LT(D(u"-2"), D(u"-1.99"));
    EXPECT_GT(D(u"0.0000000001"), Decimal());
    EXPECT_EQ(D(u"-3.2").Abs(), D(u"3.2"));
    EXPECT_EQ(D(u"-3.2").Sign(), -1);
    EXPECT_TRUE(D(u"0.00").IsZero());
}

std::vector<Decimal> Ds(std::initializer_list<const char16_t*> texts)
{
    std::vector<Decimal> values;
    for (const char16_t* text : texts)
        values.push_back(D(text));
    return values;
}

TEST(Distribute, PartsAddUpToTheTotal)
{
    EXPECT_EQ(Distribute(100, Ds({u"1", u"1", u"1"}), 2), Ds({u"33.34", u"33.33", u"33.33"}));
    EXPECT_EQ(Distribute(100, Ds({u"1", u"1", u"1"}), 2, RemainderTo::Last), Ds({u"33.33", u"33.33", u"33.34"}));
    // Cost split by percentages: the largest share takes the missing cent.
    EXPECT_EQ(Distribute(D(u"1234.56"), Ds({u"50.5", u"30.25", u"19.25"}), 2),
              Ds({u"623.46", u"373.45", u"237.65"}));
    // Both halves round up: the remainder takes a cent back.
    EXPECT_EQ(Distribute(D(u"0.05"), Ds({u"1", u"1"}), 2), Ds({u"0.02", u"0.03"}));
    EXPECT_EQ(Distribute(-100, Ds({u"1", u"1", u"1"}), 2, RemainderTo::Last), Ds({u"-33.33", u"-33.33", u"-33.34"}));
    EXPECT_EQ(Distribute(10, Ds({u"3", u"7"}), 0), Ds({u"3", u"7"}));
    EXPECT_EQ(Distribute(10, Ds({u"1", u"9", u"9"}), 0), Ds({u"1", u"4", u"5"}));  // the first of the largest gives
}

TEST(Distribute, SharesAreRoundedOnceFromTheirExactValue)
{
    // 0.01 x 0.4999999999 = 0.004999999999: below half a cent, although it is
    // 0.0050000000 at ten decimals.
    EXPECT_EQ(Distribute(D(u"0.01"), Ds({u"0.4999999999", u"0.5000000001"}), 2), Ds({u"0", u"0.01"}));
    // Large amounts by large weights: the products exceed the decimal range, the shares do not.
    EXPECT_EQ(Distribute(D(u"999999999999999.99"), Ds({u"12345.6789", u"98765.4321"}), 2),
              Ds({u"111111110211111.11", u"888888889788888.88"}));
}

TEST(Distribute, RandomSplitsAlwaysAddUp)
{
    std::mt19937 random(20240305);
    std::uniform_int_distribution<long long> cents(-10'000'000, 10'000'000);
    std::uniform_int_distribution<int> weight(0, 10'000), count(1, 12), places(0, 4);
    for (int round = 0; round < 500; ++round) {
        const Decimal total = Decimal(cents(random)) / Decimal(100);
        std::vector<Decimal> weights(static_cast<size_t>(count(random)));
        for (Decimal& w : weights)
            w = Decimal(weight(random)) / Decimal(1000);
        weights.back() += Decimal(1);  // never all zero
        const int p = places(random);
        for (RemainderTo to : {RemainderTo::Largest, RemainderTo::Last}) {
            const std::vector<Decimal> parts = Distribute(total, weights, p, to);
            Decimal sum;
            for (const Decimal& part : parts)
                sum += part;
            ASSERT_EQ(sum, total) << total.ToString().toStdString();
        }
    }
}

TEST(Distribute, DegenerateInputs)
{
    EXPECT_EQ(Distribute(0, Ds({u"0", u"0"}), 2), Ds({u"0", u"0"}));
    EXPECT_TRUE(Distribute(0, {}, 2).empty());
    EXPECT_THROW(Distribute(10, {}, 2), std::invalid_argument);
    EXPECT_THROW(Distribute(10, Ds({u"1", u"-1"}), 2), std::invalid_argument);
    EXPECT_THROW(Distribute(10, Ds({u"0", u"0"}), 2), std::invalid_argument);
}

} // namespace
} // namespace ne
