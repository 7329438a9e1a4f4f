#pragma once
// Exact decimal numbers for money and quantities: instalments, cost splits,
// tax shares and totals are summed, split and rounded in this type, so that
// cents never drift the way binary doubles do.
//
// Fixed point: a 128-bit integer counting units of 10^-10. Values up to
// 10^18 in magnitude with 10 decimals are exact; a result outside that range
// throws std::overflow_error instead of wrapping.
#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ne {

enum class RoundingMode {
    HalfUp,    // ties away from zero: 0.125 -> 0.13, -0.125 -> -0.13
    HalfEven,  // ties to the even neighbour (banker's): 0.125 -> 0.12, 0.135 -> 0.14
    Truncate,  // toward zero: 0.129 -> 0.12, -0.129 -> -0.12
};

// Which part takes the rounding remainder in Distribute.
enum class RemainderTo {
    Largest,  // the part of the largest weight (the first one of equal weights)
    Last,     // the last part
};

class Decimal {
public:
    static constexpr int Scale = 10;  // decimal places held

    constexpr Decimal() = default;
    // Integers convert implicitly, so `Decimal total = 0;` and `price * 3` read naturally.
    Decimal(int value);
    Decimal(long value);
    Decimal(long long value);
    Decimal(unsigned value);
    Decimal(unsigned long value);
    Decimal(unsigned long long value);
    // Never silently from a binary fraction (`Decimal x = 1.5` would not be
    // exact and would otherwise become 1): use FromDouble or Parse.
    Decimal(double) = delete;
    Decimal(float) = delete;

    // Rounded half-even to 10 places from the shortest text that reads back as
    // the same double (0.1 becomes exactly 0.1). NaN or infinity throw
    // std::invalid_argument; out of range throws std::overflow_error.
    static Decimal FromDouble(double value);
    // Nearest double.
    double ToDouble() const;

    // "-1234.5678": optional sign, digits, at most one decimal separator (the
    // one given), surrounding blanks allowed; no thousands separators, no
    // exponent. More than 10 decimals are rounded half-even. Empty optional
    // when the text is not such a number.
    static std::optional<Decimal> TryParse(QStringView text, QChar decimalSeparator = u'.');
    // The same, throwing EConvertError (format.h) naming the text.
    static Decimal Parse(QStringView text, QChar decimalSeparator = u'.');

    // Shortest exact text, '.' as separator, no trailing zeros: "1234.5", "-0.01", "0".
    QString ToString() const;
    // Exactly `places` decimals (0..10), rounded half-up: ToString(2) of 2.5 = "2.50".
    QString ToString(int places, QChar decimalSeparator = u'.') const;

    // To `places` decimals (0..10); negative places round to tens, hundreds...
    Decimal Round(int places, RoundingMode mode = RoundingMode::HalfUp) const;
    // Integer part toward zero.
    long long TruncToInt() const;

    Decimal Abs() const;
    int Sign() const;  // -1, 0, 1
    bool IsZero() const { return units_ == 0; }

    Decimal operator-() const;
    Decimal& operator+=(const Decimal& other);
    Decimal& operator-=(const Decimal& other);
    // Product rounded half-up to 10 places.
    Decimal& operator*=(const Decimal& other);
    // Quotient rounded half-up to 10 places; division by zero throws std::domain_error.
    Decimal& operator/=(const Decimal& other);

    friend Decimal operator+(Decimal a, const Decimal& b) { return a += b; }
    friend Decimal operator-(Decimal a, const Decimal& b) { return a -= b; }
    friend Decimal operator*(Decimal a, const Decimal& b) { return a *= b; }
    friend Decimal operator/(Decimal a, const Decimal& b) { return a /= b; }
    friend bool operator==(const Decimal&, const Decimal&) = default;
    friend std::strong_ordering operator<=>(const Decimal&, const Decimal&) = default;

    // For formatting: the digits of the absolute value without leading zeros
    // (empty for zero), and how many of them are decimals (up to 10, trailing
    // zeros of the decimals removed).
    struct Digits {
        bool negative = false;
        std::string digits;
        int decimals = 0;
    };
    Digits ToDigits() const;

private:
    friend std::vector<Decimal> Distribute(const Decimal&, const std::vector<Decimal>&, int, RemainderTo);
    using Units = __int128;
    static Decimal FromUnits(Units units);
    Units units_ = 0;
};

// Splits `total` in proportion to `weights`, each part rounded half-up to
// `places` decimals, the remainder (total minus the rounded parts) added to
// one part, so that the parts add up to `total` exactly.
// Distribute(100, {1, 1, 1}, 2) = {33.34, 33.33, 33.33} with RemainderTo::Largest
// and {33.33, 33.33, 33.34} with RemainderTo::Last.
// Weights may be negative but must not add up to zero (std::invalid_argument),
// except that a zero total splits into zeros whatever the weights. No weights
// give no parts (std::invalid_argument when the total is not zero).
std::vector<Decimal> Distribute(const Decimal& total, const std::vector<Decimal>& weights, int places,
                                RemainderTo remainderTo = RemainderTo::Largest);

} // namespace ne
