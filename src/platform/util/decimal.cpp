#include "platform/util/decimal.h"

#include "platform/util/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace ne {

namespace {

using Units = __int128;

constexpr Units Pow10(int n)
{
    Units result = 1;
    for (int i = 0; i < n; ++i)
        result *= 10;
    return result;
}

constexpr Units One = Pow10(Decimal::Scale);
// Magnitudes stay below 10^18 (10^28 units, under 2^94), so that the product
// of two of them fits the 256-bit intermediate of MulDiv.
constexpr Units Limit = Pow10(18 + Decimal::Scale);

[[noreturn]] void ThrowOverflow() { throw std::overflow_error("Valor decimal fora do limite (10^18)"); }

Units CheckRange(Units units)
{
    if (units >= Limit || units <= -Limit)
        ThrowOverflow();
    return units;
}

using U128 = unsigned __int128;

U128 Magnitude(Units value) { return static_cast<U128>(value < 0 ? -value : value); }

struct U256 {
    U128 high = 0, low = 0;
};

U256 Multiply(U128 a, U128 b)
{
    constexpr U128 mask = ~std::uint64_t{0};
    const U128 a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
    const U128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const U128 middle = (p00 >> 64) + (p01 & mask) + (p10 & mask);
    return {p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64), (p00 & mask) | (middle << 64)};
}

// a * b / divisor, exact up to the last unit, then rounded as asked (on the
// magnitude, so half-up goes away from zero). Divisors stay below 2^126.
Units MulDiv(Units a, Units b, Units divisor, RoundingMode mode)
{
    const U128 d = Magnitude(divisor);
    const U256 n = Multiply(Magnitude(a), Magnitude(b));
    if (n.high >= d)  // the quotient would not fit in 128 bits
        ThrowOverflow();
    // Long division, one bit at a time; the remainder stays below d < 2^126.
    U128 remainder = n.high, quotient = 0;
    for (int bit = 127; bit >= 0; --bit) {
        remainder = (remainder << 1) | ((n.low >> bit) & 1);
        quotient <<= 1;
        if (remainder >= d) {
            remainder -= d;
            quotient |= 1;
        }
    }
    bool up = false;
    switch (mode) {
    case RoundingMode::HalfUp:
        up = remainder * 2 >= d && remainder != 0;
        break;
    case RoundingMode::HalfEven:
        up = remainder * 2 > d || (remainder * 2 == d && (quotient & 1) != 0);
        break;
    case RoundingMode::Truncate:
        break;
    }
    quotient += up ? 1 : 0;
    if (quotient >= static_cast<U128>(Limit))
        ThrowOverflow();
    const bool negative = ((a < 0) != (b < 0)) != (divisor < 0);
    const Units result = static_cast<Units>(quotient);
    return negative ? -result : result;
}

std::string ToDigitString(U128 magnitude)
{
    if (magnitude == 0)
        return "0";
    std::string digits;
    while (magnitude > 0) {
        digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// The units of "-1234.5678" in `text` (characters read through `at`, of
// which there are `size`, surrounding blanks already removed); empty when the
// text is not such a number. Shared by the parse of a user's text and of a
// double's shortest digits, which must not pay for a QString.
template <typename At>
std::optional<Units> ParseUnits(qsizetype size, At at, char16_t decimalSeparator)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < size && (at(i) == u'-' || at(i) == u'+'))
        negative = at(i++) == u'-';
    auto isDigit = [&](qsizetype pos) { return pos < size && at(pos) >= u'0' && at(pos) <= u'9'; };

    Units whole = 0;
    int digitCount = 0;
    for (; isDigit(i); ++i, ++digitCount) {
        whole = whole * 10 + (at(i) - u'0');
        if (whole >= Pow10(18))
            return std::nullopt;
    }
    Units fraction = 0;
    int fractionDigits = 0;
    // Digits past the tenth decimal decide the rounding only: the first of
    // them, and whether any later one is not zero.
    int firstDropped = 0;
    bool restNonZero = false;
    if (i < size && at(i) == decimalSeparator) {
        for (++i; isDigit(i); ++i, ++digitCount) {
            const int digit = at(i) - u'0';
            if (fractionDigits < Decimal::Scale) {
                fraction = fraction * 10 + digit;
                ++fractionDigits;
            } else if (fractionDigits == Decimal::Scale) {
                firstDropped = digit;
                ++fractionDigits;
            } else if (digit != 0) {
                restNonZero = true;
            }
        }
    }
    if (digitCount == 0 || i != size)
        return std::nullopt;

    Units units = whole * One + fraction * Pow10(Decimal::Scale - std::min(fractionDigits, Decimal::Scale));
    const bool roundUp = firstDropped > 5 || (firstDropped == 5 && (restNonZero || units % 2 != 0));
    if (roundUp)
        ++units;
    if (units >= Limit)
        return std::nullopt;
    return negative ? -units : units;
}

constexpr double PowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
constexpr long long IntegerPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                            1000000000, 10000000000};
static_assert(std::size(PowersOfTen) == Decimal::Scale + 1 && std::size(IntegerPowersOfTen) == Decimal::Scale + 1);
// Integers of smaller magnitude than 2^53 are exact doubles.
constexpr Units ExactInDouble = Units(1) << 53;

// Amounts read from the database are cents and rates of a few decimals: the
// double of one is m / 10^k for the fewest decimals k whose quotient is the
// double itself, and that m x 10^-k is then its shortest text, found without
// writing it. Up to 2^50 the product value x 10^k is near enough its integer
// for rounding to find it and to leave no second candidate. Empty when no
// k up to 10 gives the double back (0.1 + 0.2) or the digits are too many.
std::optional<Units> FewDecimalsUnits(double value)
{
    for (int k = 0; k <= Decimal::Scale; ++k) {
        const double scaled = value * PowersOfTen[k];
        if (std::fabs(scaled) >= 0x1p50)
            return std::nullopt;
        const double digits = std::nearbyint(scaled);
        if (digits / PowersOfTen[k] == value)
            return static_cast<Units>(static_cast<long long>(digits)) * IntegerPowersOfTen[Decimal::Scale - k];
    }
    return std::nullopt;
}

} // namespace

Decimal Decimal::FromUnits(Units units)
{
    Decimal result;
    result.units_ = CheckRange(units);
    return result;
}

Decimal::Decimal(int value) : Decimal(static_cast<long long>(value)) {}

Decimal::Decimal(long value) : Decimal(static_cast<long long>(value)) {}

Decimal::Decimal(long long value) : units_(CheckRange(static_cast<Units>(value) * One)) {}

Decimal::Decimal(unsigned value) : Decimal(static_cast<long long>(value)) {}

Decimal::Decimal(unsigned long value) : Decimal(static_cast<unsigned long long>(value)) {}

Decimal::Decimal(unsigned long long value) : units_(CheckRange(static_cast<Units>(value) * One)) {}

Decimal Decimal::FromDouble(double value)
{
    if (!std::isfinite(value))
        throw std::invalid_argument("Valor decimal de um número não finito");
    if (std::fabs(value) >= 1e18)
        ThrowOverflow();
    if (const auto units = FewDecimalsUnits(value))
        return FromUnits(*units);
    // The shortest fixed-point text that reads back as the same double: 0.1 is "0.1", not 0.1000000000000000055.
    char buffer[512];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc())
        ThrowOverflow();
    const auto units = ParseUnits(
        static_cast<qsizetype>(end - buffer), [&buffer](qsizetype i) { return char16_t(buffer[i]); }, u'.');
    if (!units)
        ThrowOverflow();
    return FromUnits(*units);
}

double Decimal::ToDouble() const
{
    // An amount of a few decimals: its digits and the power of ten that
    // scales them are both exact doubles, so their quotient is the nearest
    // double to the amount, as reading its text would give. Amounts under
    // 10^8 are counted in 64 bits, the rest split at the decimal point.
    long long digits = 0;
    int decimals = Scale;
    if (units_ > -ExactInDouble * 1024 && units_ < ExactInDouble * 1024) {
        digits = static_cast<long long>(units_);
        for (; decimals > 0 && digits % 10 == 0; --decimals)
            digits /= 10;
    } else {
        const Units whole = units_ / One;
        long long fraction = static_cast<long long>(units_ - whole * One);
        for (; decimals > 0 && fraction % 10 == 0; --decimals)
            fraction /= 10;
        // Only where the digits stay exact in a double; the product is not
        // formed otherwise, since it could pass 64 bits.
        const long long limite = ExactInDouble / IntegerPowersOfTen[decimals];
        if (whole <= -limite || whole >= limite)
            decimals = -1;
        else
            digits = static_cast<long long>(whole) * IntegerPowersOfTen[decimals] + fraction;
    }
    if (decimals >= 0 && digits > -ExactInDouble && digits < ExactInDouble)
        return static_cast<double>(digits) / PowersOfTen[decimals];
    const std::string text = ToString().toStdString();
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

std::optional<Decimal> Decimal::TryParse(QStringView text, QChar decimalSeparator)
{
    text = text.trimmed();
    const auto units =
        ParseUnits(text.size(), [text](qsizetype i) { return text[i].unicode(); }, decimalSeparator.unicode());
    if (!units)
        return std::nullopt;
    return FromUnits(*units);
}

Decimal Decimal::Parse(QStringView text, QChar decimalSeparator)
{
    if (auto value = TryParse(text, decimalSeparator))
        return *value;
    throw EConvertError(QStringLiteral("'%1' não é um valor decimal válido").arg(text));
}

Decimal::Digits Decimal::ToDigits() const
{
    Digits result;
    result.negative = units_ < 0;
    std::string all = ToDigitString(Magnitude(units_));
    result.decimals = Scale;
    while (result.decimals > 0 && all.size() > 1 && all.back() == '0') {
        all.pop_back();
        --result.decimals;
    }
    if (all == "0") {
        result.decimals = 0;
        return result;  // zero: no digits
    }
    result.digits = all;
    return result;
}

namespace {

// digits x 10^-decimals written with exactly `places` decimals (places >= decimals).
QString WriteFixed(const Decimal::Digits& d, int places, QChar separator)
{
    std::string digits = d.digits;
    digits.append(static_cast<size_t>(places - d.decimals), '0');
    if (digits.size() <= static_cast<size_t>(places))
        digits.insert(0, static_cast<size_t>(places) + 1 - digits.size(), '0');
    QString text = QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
    if (places > 0)
        text.insert(text.size() - places, separator);
    if (d.negative)
        text.prepend(u'-');
    return text;
}

} // namespace

QString Decimal::ToString() const
{
    const Digits d = ToDigits();
    return WriteFixed(d, d.decimals, u'.');
}

QString Decimal::ToString(int places, QChar decimalSeparator) const
{
    places = std::clamp(places, 0, Scale);
    Digits d = Round(places).ToDigits();
    return WriteFixed(d, places, decimalSeparator);
}

Decimal Decimal::Round(int places, RoundingMode mode) const
{
    if (places >= Scale)
        return *this;
    if (places < -18)
        return Decimal();
    const Units step = Pow10(Scale - places);
    return FromUnits(MulDiv(units_, 1, step, mode) * step);
}

long long Decimal::TruncToInt() const { return static_cast<long long>(units_ / One); }

Decimal Decimal::Abs() const { return FromUnits(units_ < 0 ? -units_ : units_); }

int Decimal::Sign() const { return units_ < 0 ? -1 : (units_ > 0 ? 1 : 0); }

Decimal Decimal::operator-() const { return FromUnits(-units_); }

Decimal& Decimal::operator+=(const Decimal& other)
{
    units_ = CheckRange(units_ + other.units_);
    return *this;
}

Decimal& Decimal::operator-=(const Decimal& other)
{
    units_ = CheckRange(units_ - other.units_);
    return *this;
}

Decimal& Decimal::operator*=(const Decimal& other)
{
    units_ = MulDiv(units_, other.units_, One, RoundingMode::HalfUp);
    return *this;
}

Decimal& Decimal::operator/=(const Decimal& other)
{
    if (other.units_ == 0)
        throw std::domain_error("Divisão decimal por zero");
    units_ = MulDiv(units_, One, other.units_, RoundingMode::HalfUp);
    return *this;
}

std::vector<Decimal> Distribute(const Decimal& total, const std::vector<Decimal>& weights, int places,
                                RemainderTo remainderTo)
{
    if (total.IsZero())
        return std::vector<Decimal>(weights.size());
    if (weights.empty())
        throw std::invalid_argument("Distribuição de um valor sem pesos");
    Decimal weightSum;
    for (const Decimal& weight : weights)
        weightSum += weight;
    if (weightSum.IsZero())
        throw std::invalid_argument("Distribuição de um valor por pesos de soma zero");

    std::vector<Decimal> parts;
    parts.reserve(weights.size());
    Decimal distributed;
    for (const Decimal& weight : weights) {
        // The exact share, cut after the tenth decimal and then rounded half-up:
        // what is cut can never turn a half, so this is the share rounded once.
        const Decimal share = Decimal::FromUnits(
            MulDiv(total.units_, weight.units_, weightSum.units_,
                   places >= Decimal::Scale ? RoundingMode::HalfUp : RoundingMode::Truncate));
        parts.push_back(share.Round(places));
        distributed += parts.back();
    }
    size_t target = parts.size() - 1;
    if (remainderTo == RemainderTo::Largest) {
        target = 0;
        for (size_t i = 1; i < weights.size(); ++i)
            if (weights[i].Abs() > weights[target].Abs())
                target = i;
    }
    parts[target] += total - distributed;
    return parts;
}

} // namespace ne
