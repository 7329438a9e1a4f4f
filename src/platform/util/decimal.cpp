#include "platform/util/decimal.h"

#include "platform/util/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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
// Magnitudes must stay below 10^18 units of one, so that every intermediate
// product below fits in 128 bits.
constexpr Units Limit = Pow10(18 + Decimal::Scale);

[[noreturn]] void ThrowOverflow() { throw std::overflow_error("Valor decimal fora do limite (10^18)"); }

Units CheckRange(Units units)
{
    if (units >= Limit || units <= -Limit)
        ThrowOverflow();
    return units;
}

Units Magnitude(Units value) { return value < 0 ? -value : value; }

// numerator / divisor (divisor > 0) rounded as asked.
Units DivideRounded(Units numerator, Units divisor, RoundingMode mode)
{
    Units quotient = numerator / divisor;
    const Units remainder = Magnitude(numerator % divisor);
    const Units twice = remainder * 2;  // remainder < divisor <= 10^28: no overflow
    bool awayFromZero = false;
    switch (mode) {
    case RoundingMode::HalfUp:
        awayFromZero = twice >= divisor;
        break;
    case RoundingMode::HalfEven:
        awayFromZero = twice > divisor || (twice == divisor && quotient % 2 != 0);
        break;
    case RoundingMode::Truncate:
        break;
    }
    if (awayFromZero && remainder != 0)
        quotient += numerator < 0 ? -1 : 1;
    return quotient;
}

std::string ToDigitString(Units magnitude)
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

Decimal Decimal::FromDouble(double value)
{
    if (!std::isfinite(value))
        throw std::invalid_argument("Valor decimal de um número não finito");
    if (std::fabs(value) >= 1e18)
        ThrowOverflow();
    // The shortest fixed-point text that reads back as the same double: 0.1 is "0.1", not 0.1000000000000000055.
    char buffer[512];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc())
        ThrowOverflow();
    return Parse(QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer)));
}

double Decimal::ToDouble() const
{
    const std::string text = ToString().toStdString();
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

std::optional<Decimal> Decimal::TryParse(QStringView text, QChar decimalSeparator)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    auto isDigit = [&](qsizetype at) { return at < text.size() && text[at] >= u'0' && text[at] <= u'9'; };

    Units whole = 0;
    int digitCount = 0;
    for (; isDigit(i); ++i, ++digitCount) {
        whole = whole * 10 + (text[i].unicode() - u'0');
        if (whole >= Pow10(18))
            return std::nullopt;
    }
    Units fraction = 0;
    int fractionDigits = 0;
    // Digits past the tenth decimal decide the rounding only: the first of
    // them, and whether any later one is not zero.
    int firstDropped = 0;
    bool restNonZero = false;
    if (i < text.size() && text[i] == decimalSeparator) {
        for (++i; isDigit(i); ++i, ++digitCount) {
            const int digit = text[i].unicode() - u'0';
            if (fractionDigits < Scale) {
                fraction = fraction * 10 + digit;
                ++fractionDigits;
            } else if (fractionDigits == Scale) {
                firstDropped = digit;
                ++fractionDigits;
            } else if (digit != 0) {
                restNonZero = true;
            }
        }
    }
    if (digitCount == 0 || i != text.size())
        return std::nullopt;

    Units units = whole * One + fraction * Pow10(Scale - std::min(fractionDigits, Scale));
    const bool roundUp = firstDropped > 5 || (firstDropped == 5 && (restNonZero || units % 2 != 0));
    if (roundUp)
        ++units;
    if (units >= Limit)
        return std::nullopt;
    return FromUnits(negative ? -units : units);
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
    return FromUnits(DivideRounded(units_, step, mode) * step);
}

long long Decimal::TruncToInt() const { return static_cast<long long>(units_ / One); }

Decimal Decimal::Abs() const { return FromUnits(Magnitude(units_)); }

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
    // (qa*S + ra)(qb*S + rb)/S = qa*qb*S + qa*rb + ra*qb + ra*rb/S, all terms of one
    // sign when worked on magnitudes, each one fitting in 128 bits.
    const Units a = Magnitude(units_), b = Magnitude(other.units_);
    const Units qa = a / One, ra = a % One, qb = b / One, rb = b % One;
    const Units wholeProduct = qa * qb;  // < 10^36
    if (wholeProduct >= Pow10(18))
        ThrowOverflow();
    const Units magnitude =
        wholeProduct * One + qa * rb + ra * qb + DivideRounded(ra * rb, One, RoundingMode::HalfUp);
    const bool negative = (units_ < 0) != (other.units_ < 0);
    units_ = CheckRange(negative ? -magnitude : magnitude);
    return *this;
}

Decimal& Decimal::operator/=(const Decimal& other)
{
    if (other.units_ == 0)
        throw std::domain_error("Divisão decimal por zero");
    const Units a = Magnitude(units_), b = Magnitude(other.units_);
    const Units quotient = a / b;
    if (quotient >= Pow10(18))
        ThrowOverflow();
    // remainder < b < 10^28, so remainder * 10^10 < 10^38 fits.
    const Units magnitude = quotient * One + DivideRounded((a % b) * One, b, RoundingMode::HalfUp);
    const bool negative = (units_ < 0) != (other.units_ < 0);
    units_ = CheckRange(negative ? -magnitude : magnitude);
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
        parts.push_back((total * weight / weightSum).Round(places));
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
