/*
 * Turns numbers and dates into text under masks, and such text back into values. A double or
 * Decimal first becomes a string of decimal digits with an exponent; rounding works on that
 * string, then the mask section chosen by sign and zero is measured in one pass and filled in a
 * second. Date masks are walked run by run, and elements that stand for a whole settings format
 * walk that format in turn, to a bounded depth. Parsing rests on the TryStrTo... routines, which
 * answer false on refusal; the throwing and defaulting forms wrap them. Overloads without a
 * settings argument use the one shared object behind FormatSettings().
 */
#include "platform/util/format.h"

#include "platform/util/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace ne {

// std::runtime_error stores bytes, so the message is kept as UTF-8 and Message() decodes it the
// same way; accented text survives the round trip.
EConvertError::EConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString EConvertError::Message() const { return QString::fromStdString(what()); }

// Built on the first call and handed out by mutable reference: a change made by one caller alters
// the result of later calls that take no settings. Only the construction is synchronised by the
// language, not later reads and writes.
TFormatSettings& FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

// ===== decimal digits ========================================================

namespace {

// A number as decimal digits: value = 0.digits x 10^exponent. The digits have
// no leading or trailing zeros; zero has none.
struct Digits {
    bool negative = false;
    std::string digits;
    // Where the point falls, counted from the start of the digits: "1234" with exponent 2 is
    // 12.34, and "5" with exponent -1 is 0.05.
    int exponent = 0;

    bool IsZero() const { return digits.empty(); }
    // Must run after the digits change, since rounding relies on there being no trailing zeros.
    // Each leading zero removed moves the point: "0012" with exponent 4 becomes "12" with exponent
    // 2, both 12. Trailing zeros go without touching the exponent, and the sign stays even for
    // zero.
    void Normalize()
    {
        const size_t first = digits.find_first_not_of('0');
        if (first == std::string::npos) {
            digits.clear();
            exponent = 0;
            return;
        }
        digits.erase(0, first);
        exponent -= static_cast<int>(first);
        // A non-zero digit was found above, so the search from the end finds one too and the +1
        // cannot wrap.
        digits.erase(digits.find_last_not_of('0') + 1);
    }
};

// The double's value to 15 significant digits: what the classic formatting
// works from, so binary noise below that never shows.
Digits DigitsOf(double value)
{
    Digits d;
    // signbit also sees the sign of -0.0, which comes back with no digits but still marked
    // negative. Callers must have dealt with NaN and infinity, whose printed text has no exponent
    // to cut at.
    d.negative = std::signbit(value);
    if (value == 0)
        return d;
    char buffer[40];
    // One digit before the point and 14 after it make the 15 significant digits: 0.1 + 0.2 prints
    // as 3.00000000000000e-01 and ends up as the single digit "3" with exponent 0.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));  // d.dddddddddddddde+XX
    const std::string text(buffer);
    const size_t e = text.find('e');
    d.digits = text.substr(0, 1) + text.substr(2, e - 2);
    // Scientific text has its point after the first digit, Digits has it before, hence the one
    // added.
    d.exponent = std::stoi(text.substr(e + 1)) + 1;
    d.Normalize();
    return d;
}

// Keeps every digit of the Decimal, with no cut at 15. The exponent is the digit count less the
// decimals: 1234.5 has five digits and one decimal, so 4; 0.05 has one digit and two decimals, so
// -1. Normalize is still needed because ToDigits leaves the zeros of whole numbers, such as
// "1200".
Digits DigitsOf(const Decimal& value)
{
    const Decimal::Digits exact = value.ToDigits();
    Digits d;
    d.negative = exact.negative;
    d.digits = exact.digits;
    d.exponent = static_cast<int>(exact.digits.size()) - exact.decimals;
    d.Normalize();
    return d;
}

// Goes through text such as "0.125e1" for 1.25 and lets from_chars find the nearest double, which
// avoids the extra error of multiplying by powers of ten and does not depend on the locale.
double ToDouble(const Digits& d)
{
    if (d.IsZero())
        return d.negative ? -0.0 : 0.0;
    const std::string text = (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.exponent);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

// Keep `decimals` digits after the decimal point (negative: round to tens,
// hundreds...). Ties go away from zero, or to the even digit.
void RoundDigits(Digits& d, int decimals, bool tiesToEven = false)
{
    // The number of leading digits that survive, and so the index of the first one dropped. 12.345
    // is "12345" with exponent 2; to two decimals that keeps 4 and the digit at index 4, the '5',
    // decides.
    const long keep = static_cast<long>(d.exponent) + decimals;
    if (d.IsZero() || keep >= static_cast<long>(d.digits.size()))
        return;
    // The value is below a tenth of the last place kept, so it can only become zero: 0.004 to one
    // decimal has keep -1. A keep of 0 goes on, since 0.7 to no decimals must still become 1.
    if (keep < 0) {
        d.digits.clear();
        d.Normalize();
        return;
    }
    const char first = d.digits[static_cast<size_t>(keep)];
    // With no trailing zeros in the digits, a '5' in last position is exactly half; with anything
    // after it, the value is above half and goes up in both modes.
    const bool tie = first == '5' && static_cast<size_t>(keep) + 1 == d.digits.size();
    bool up = first >= '5';
    // With nothing kept, the digit before is an implied zero, which is even, so 0.5 goes down to
    // 0.
    if (tie && tiesToEven)
        up = keep > 0 && (d.digits[static_cast<size_t>(keep) - 1] - '0') % 2 == 1;
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        long i = keep - 1;
        // Carries through the nines. 9.99 to one decimal keeps "99", which turns to "00"; the loop
        // runs off the front, a '1' is inserted and the exponent grows to 2, giving 10.
        for (; i >= 0 && d.digits[static_cast<size_t>(i)] == '9'; --i)
            d.digits[static_cast<size_t>(i)] = '0';
        if (i >= 0) {
            ++d.digits[static_cast<size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    d.Normalize();
}

// ===== number masks ==========================================================

QList<QStringView> SplitSections(QStringView mask)
{
    // A ';' inside quotes does not split. The result has at least one section, so callers may read
    // index 0 unchecked, and empty sections are kept in place: "0.00;;-" gives three. The sections
    // are views into the mask and live no longer than its text.
    QList<QStringView> sections;
    qsizetype start = 0;
    QChar quote;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections.append(mask.mid(start, i - start));
            start = i + 1;
        }
    }
    sections.append(mask.mid(start));
    return sections;
}

// An E with no sign right after it is not an exponent and is printed as ordinary text.
bool IsExponentAt(QStringView section, qsizetype i)
{
    return (section[i] == u'E' || section[i] == u'e') && i + 1 < section.size() &&
           (section[i + 1] == u'+' || section[i + 1] == u'-');
}

// What a section asks for: counted over the characters outside quotes.
struct SectionLayout {
    int integerPlaceholders = 0;
    int minIntegerDigits = 0;  // from the first '0' of the integer part up to the point
    int minDecimals = 0;       // up to the last '0' after the point
    int maxDecimals = 0;       // every placeholder after the point
    bool thousands = false;
    bool scientific = false;
    bool exponentPlus = false;  // E+ shows the sign of positive exponents too
    int exponentDigits = 0;
    bool hasPlaceholders() const { return integerPlaceholders + maxDecimals > 0; }
};

// The measuring pass, which must read quotes, points and exponents as Render does or the counts
// will not fit the digits emitted. "#,##0.00#" gives 4 integer placeholders, at least 1 integer
// digit, 2 to 3 decimals, and grouping.
SectionLayout Analyse(QStringView section)
{
    SectionLayout layout;
    bool afterPoint = false;
    int firstZero = -1;  // index among the integer placeholders
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++layout.maxDecimals;
                // Counts up to this zero, so a '#' standing before it becomes mandatory as well:
                // "0.#0" asks for two decimals.
                if (c == u'0')
                    layout.minDecimals = layout.maxDecimals;
            } else {
                if (c == u'0' && firstZero < 0)
                    firstZero = layout.integerPlaceholders;
                ++layout.integerPlaceholders;
            }
        } else if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            layout.thousands = true;
        } else if (IsExponentAt(section, i)) {
            layout.scientific = true;
            layout.exponentPlus = section[i + 1] == u'+';
            // The zeros give the least width of the exponent. Counting ends here, so nothing after
            // the exponent changes the layout.
            for (i += 2; i < section.size() && section[i] == u'0'; ++i)
                ++layout.exponentDigits;
            break;
        }
    }
    // Everything from the first '0' on is mandatory, whichever sign follows: "0##" asks for three
    // digits.
    if (firstZero >= 0)
        layout.minIntegerDigits = layout.integerPlaceholders - firstZero;
    return layout;
}

// Fills a section's placeholders with the prepared digits.
QString Render(QStringView section, const SectionLayout& layout, const QString& integerDigits,
               const QString& fractionDigits, const QString& exponentText, const TFormatSettings& settings)
{
    QString out;
    const int n = static_cast<int>(integerDigits.size());
    auto emitIntegerDigit = [&](int index) {  // index into integerDigits, with grouping
        out += integerDigits[index];
        // Grouping goes by distance from the right end, not by where the comma stands in the mask:
        // 1234567 gets its separators after the first and the fourth digit.
        const int fromRight = n - 1 - index;
        if (layout.thousands && fromRight > 0 && fromRight % 3 == 0)
            out += settings.ThousandSeparator;
    };
    auto emitAllIntegerDigitsUpTo = [&](int end) {
        for (int i = 0; i < end; ++i)
            emitIntegerDigit(i);
    };
    // Digits beyond the integer placeholders go before the first one; with no
    // integer placeholder at all, before the decimal point.
    const int extra = std::max(0, n - layout.integerPlaceholders);
    int placeholder = 0;
    int fractionIndex = 0;
    bool afterPoint = false;
    bool extraDone = false;
    auto emitExtra = [&] {
        if (!extraDone)
            emitAllIntegerDigitsUpTo(extra);
        extraDone = true;
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"' || c == u'\'') {
            // A quoted text is copied without its quotes; when the quote is never closed, it runs
            // to the end of the section.
            const qsizetype close = section.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? section.size() : close;
            out += section.mid(i + 1, end - i - 1);
            i = end;
        } else if ((c == u'0' || c == u'#') && !afterPoint) {
            emitExtra();
            // Aligns digits and placeholders at the right. For 12 under "####" the first two
            // indexes are -2 and -1 and print nothing. For 123 under "0" the two extra digits have
            // just gone out and this single placeholder gets index 2, the '3'.
            const int index = placeholder++ - (layout.integerPlaceholders - n);
            if (index >= 0)
                emitIntegerDigit(index);
        } else if ((c == u'0' || c == u'#') && afterPoint) {
            // Placeholders beyond the prepared decimals print nothing, which is how a trailing '#'
            // disappears.
            if (fractionIndex < fractionDigits.size())
                out += fractionDigits[fractionIndex];
            ++fractionIndex;
        } else if (c == u'.' && !afterPoint) {
            // Covers a mask with no integer placeholder: 12.5 under ".00" must show its 12 before
            // the separator.
            emitExtra();
            afterPoint = true;
            // No decimals, no separator: 5 under "0.##" is "5", without a dangling point.
            if (!fractionDigits.isEmpty())
                out += settings.DecimalSeparator;
        } else if (c == u',') {
            // grouping only
        } else if (IsExponentAt(section, i)) {
            emitExtra();
            out += c;
            out += exponentText;
            for (i += 2; i < section.size() && section[i] == u'0'; ++i) {
            }
            // The inner loop stops on the first character after the zeros and the outer loop will
            // advance once more, so one step back keeps that character from being lost.
            --i;
        } else {
            out += c;
        }
    }
    emitExtra();
    return out;
}

// Takes the digits by value because it rounds and rescales them; the caller's copy stays usable
// for deciding on the minus. The sign is ignored here.
QString FormatSection(QStringView section, Digits value, const TFormatSettings& settings)
{
    const SectionLayout layout = Analyse(section);
    if (!layout.hasPlaceholders())  // a text of its own, such as a zero section "'zero'"
        return Render(section, layout, QString(), QString(), QString(), settings);
    QString integerDigits, fractionDigits, exponentText;
    // Positions outside the stored digits are the zeros that Normalize removed: 1200 is "12" with
    // exponent 4, so positions 2 and 3 read as zero, and 0.05 reads a zero at position -1 before
    // its '5'.
    auto digitAt = [&](long position) {  // 0-based position among the digits, zero outside
        return position >= 0 && position < static_cast<long>(value.digits.size())
                   ? QChar(value.digits[static_cast<size_t>(position)])
                   : QChar(u'0');
    };
    if (layout.scientific) {
        // Scale so that the number has as many integer digits as the mask
        // (at least one), round, and scale again when rounding carried (9.99 -> 10.0).
        const int integerCount = std::max(1, layout.integerPlaceholders);
        int exponent = 0;
        if (!value.IsZero()) {
            // 1234.5 under "0.00E+00" has exponent 4 and one integer digit, so 3 goes to the
            // exponent text and 1.2345 is rounded to 1.23, giving "1.23E+03".
            exponent = value.exponent - integerCount;
            value.exponent = integerCount;
            RoundDigits(value, layout.maxDecimals);
            // Nothing is added unless rounding carried. 9.99 under "0.0E+0" rounds to 10, whose
            // exponent is 2 instead of 1; the extra one moves into the exponent text and the
            // number is set back to 1.0, giving "1.0E+1".
            exponent += value.exponent - integerCount;
            value.exponent = integerCount;
        }
        const QString digits =
            QString::number(std::abs(exponent)).rightJustified(std::max(layout.exponentDigits, 1), u'0');
        exponentText = (exponent < 0 ? u"-"_qs : (layout.exponentPlus ? u"+"_qs : QString())) + digits;
    } else {
        RoundDigits(value, layout.maxDecimals);
    }
    // Integer digits sit at positions 0 .. exponent-1 of the digits, the decimals after them.
    for (int i = 0; i < value.exponent; ++i)
        integerDigits += digitAt(i);
    if (integerDigits.size() < layout.minIntegerDigits)
        integerDigits = integerDigits.rightJustified(layout.minIntegerDigits, u'0');
    // The first argument is how many decimals the rounded number really has, negative when it ends
    // in integer zeros. The clamp brings it within the mask: 1.5 under "0.00##" has one and shows
    // two, "1.50".
    const int decimals = std::clamp(static_cast<int>(value.digits.size()) - value.exponent, layout.minDecimals,
                                    layout.maxDecimals);
    for (int i = 0; i < decimals; ++i)
        fractionDigits += digitAt(value.exponent + i);
    return Render(section, layout, integerDigits, fractionDigits, exponentText, settings);
}

// Sections are for positive, negative and zero values, and a missing or empty one falls back to
// the first. The zero section is chosen before rounding, so 0.001 under "0.00;;-" shows "0.00" and
// not the dash.
QString FormatDigits(QStringView mask, const Digits& value, const TFormatSettings& settings)
{
    const QList<QStringView> sections = SplitSections(mask);
    auto usable = [&](int index) { return index < sections.size() && !sections[index].isEmpty(); };
    Digits magnitude = value;
    magnitude.negative = false;
    if (value.IsZero() && usable(2))
        return FormatSection(sections[2], magnitude, settings);
    // The negative section receives the magnitude and must show the sign itself: -5 under
    // "0.00;(0.00)" is "(5.00)".
    if (value.negative && !value.IsZero() && usable(1))
        return FormatSection(sections[1], magnitude, settings);
    QString text = FormatSection(sections[0], magnitude, settings);
    // The first section shows a negative value with a leading minus, unless it rounds to zero.
    Digits rounded = magnitude;
    RoundDigits(rounded, Analyse(sections[0]).maxDecimals);
    if (value.negative && !rounded.IsZero())
        text.prepend(u'-');
    return text;
}

} // namespace

// NaN and infinity are answered first, since DigitsOf can only read finite values. An empty mask
// means the general form of FloatToStr.
QString FormatFloat(QStringView mask, double value, const TFormatSettings& settings)
{
    if (std::isnan(value))
        return u"NAN"_qs;
    if (std::isinf(value))
        return value < 0 ? u"-INF"_qs : u"INF"_qs;
    if (mask.isEmpty())
        return FloatToStr(value, settings);
    return FormatDigits(mask, DigitsOf(value), settings);
}

QString FormatFloat(QStringView mask, double value) { return FormatFloat(mask, value, FormatSettings()); }

QString FormatFloat(QStringView mask, const Decimal& value, const TFormatSettings& settings)
{
    // The exact text comes with a '.' whatever the settings say, so only the separator needs
    // replacing.
    if (mask.isEmpty())
        return value.ToString().replace(u'.', settings.DecimalSeparator);
    return FormatDigits(mask, DigitsOf(value), settings);
}

QString FormatFloat(QStringView mask, const Decimal& value) { return FormatFloat(mask, value, FormatSettings()); }

QString FloatToStr(double value, const TFormatSettings& settings)
{
    if (std::isnan(value))
        return u"NAN"_qs;
    if (std::isinf(value))
        return value < 0 ? u"-INF"_qs : u"INF"_qs;
    const Digits d = DigitsOf(value);
    if (d.IsZero())
        return u"0"_qs;
    QString text = d.negative ? u"-"_qs : QString();
    const QString digits = QString::fromLatin1(d.digits.data(), static_cast<qsizetype>(d.digits.size()));
    // Plain notation covers exponents -3 to 15: 0.0001 is written out while 0.00001 becomes 1E-5,
    // and 1E15 is the first power of ten shown with an exponent. The text shows one less than the
    // stored exponent because its point stands after the first digit.
    if (d.exponent > 15 || d.exponent < -3) {
        text += digits[0];
        if (digits.size() > 1)
            text += settings.DecimalSeparator + digits.mid(1);
        text += u'E' + QString::number(d.exponent - 1);
    } else if (d.exponent <= 0) {
        // The zeros between the point and the digits are the negated exponent: 0.05 has exponent
        // -1 and gets one.
        text += u'0' + QString(settings.DecimalSeparator) + QString(-d.exponent, u'0') + digits;
    } else if (d.exponent >= digits.size()) {
        text += digits + QString(d.exponent - digits.size(), u'0');
    } else {
        text += digits.left(d.exponent) + settings.DecimalSeparator + digits.mid(d.exponent);
    }
    return text;
}

QString FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

// ===== number parsing =========================================================

namespace {

// The throwing and the defaulting forms of each TryStrTo... routine.
template <typename T, typename TryParse>
T ParsedOrThrow(TryParse tryParse, QStringView text, const char16_t* message)
{
    // The caller names T, since it cannot be deduced from the arguments. The error quotes the text
    // as it was given, blanks included, because the parsers trim only their own view of it.
    T result{};
    if (!tryParse(text, result))
        throw EConvertError(QString::fromUtf16(message).arg(text));
    return result;
}

// Parses into a local, so whatever a refused parse may have written is dropped and the caller gets
// the default untouched.
template <typename T, typename TryParse>
T ParsedOrDefault(TryParse tryParse, QStringView text, T defaultValue)
{
    T result{};
    return tryParse(text, result) ? result : defaultValue;
}

constexpr const char16_t* NotAFloat = u"'%1' não é um valor de ponto flutuante válido";
constexpr const char16_t* NotAnInteger = u"'%1' não é um valor inteiro válido";
constexpr const char16_t* NotADate = u"'%1' não é uma data válida";
constexpr const char16_t* NotADateTime = u"'%1' não é uma data e hora válida";

} // namespace

// Copies the text into plain ASCII, with '.' in place of the settings separator, and lets
// from_chars convert it free of the locale. Thousands separators are refused: with ',' as decimal
// separator, "1.234,5" stops at the '.' and fails the end check.
bool TryStrToFloat(QStringView text, double& result, const TFormatSettings& settings)
{
    text = text.trimmed();
    std::string plain;
    qsizetype i = 0;
    auto take = [&](auto accept) {
        int count = 0;
        while (i < text.size() && accept(text[i])) {
            plain += static_cast<char>(text[i].unicode());
            ++i;
            ++count;
        }
        return count;
    };
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    auto isSign = [](QChar c) { return c == u'+' || c == u'-'; };
    if (i < text.size() && isSign(text[i]))
        plain += static_cast<char>(text[i++].unicode());
    int mantissaDigits = take(isDigit);
    if (i < text.size() && text[i] == settings.DecimalSeparator) {
        plain += '.';
        ++i;
        mantissaDigits += take(isDigit);
    }
    // One digit on either side of the separator is enough, so ",5" and "5," pass where ',' is the
    // separator, but a lone separator or sign does not.
    if (mantissaDigits == 0)
        return false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && isSign(text[i]))
            plain += static_cast<char>(text[i++].unicode());
        // An exponent letter must be followed by digits: "1e" and "1e+" are refused.
        if (take(isDigit) == 0)
            return false;
    }
    if (i != text.size())
        return false;
    const char* begin = plain.data() + (plain[0] == '+' ? 1 : 0);  // from_chars takes no '+'
    const auto [end, error] = std::from_chars(begin, plain.data() + plain.size(), result);
    // Also false when the number is beyond a double's range, such as "1e999".
    return error == std::errc() && end == plain.data() + plain.size();
}

bool TryStrToFloat(QStringView text, double& result) { return TryStrToFloat(text, result, FormatSettings()); }

double StrToFloat(QStringView text, const TFormatSettings& settings)
{
    return ParsedOrThrow<double>([&](QStringView t, double& r) { return TryStrToFloat(t, r, settings); }, text,
                                 NotAFloat);
}

double StrToFloat(QStringView text) { return StrToFloat(text, FormatSettings()); }

double StrToFloatDef(QStringView text, double defaultValue)
{
    // qOverload picks the two-argument form, the one that reads the shared settings.
    return ParsedOrDefault<double>(qOverload<QStringView, double&>(TryStrToFloat), text, defaultValue);
}

// Accepts blanks around, one sign in first position and decimal digits. The '+' is checked but not
// copied, because from_chars does not take it.
bool TryStrToInt(QStringView text, long long& result)
{
    text = text.trimmed();
    std::string plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool sign = i == 0 && (c == u'-' || c == u'+');
        if (!sign && (c < u'0' || c > u'9'))
            return false;
        if (c != u'+')
            plain += static_cast<char>(c.unicode());
    }
    // Empty here means blank text or a lone '+'.
    if (plain.empty() || plain == "-")
        return false;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), result);
    // A value outside the range of long long is reported as an error by from_chars, so it is
    // refused and does not wrap.
    return error == std::errc() && end == plain.data() + plain.size();
}

long long StrToInt(QStringView text) { return ParsedOrThrow<long long>(TryStrToInt, text, NotAnInteger); }

long long StrToIntDef(QStringView text, long long defaultValue)
{
    return ParsedOrDefault<long long>(TryStrToInt, text, defaultValue);
}

// ===== rounding ===============================================================

namespace {
double RoundDouble(double value, int digit, bool tiesToEven)
{
    if (!std::isfinite(value))
        return value;
    Digits d = DigitsOf(value);
    // The digit argument is a power of ten, the opposite sign of a count of decimals: -2 keeps two
    // decimals and 2 rounds to hundreds.
    RoundDigits(d, -digit, tiesToEven);
    return ToDouble(d);
}
} // namespace

// Ties go to the even digit: 2.5 to digit 0 is 2, where SimpleRoundTo gives 3.
double RoundTo(double value, int digit) { return RoundDouble(value, digit, true); }

double SimpleRoundTo(double value, int digit) { return RoundDouble(value, digit, false); }

// ===== date formatting =======================================================

namespace {

QString TwoDigits(int value) { return QString::number(value).rightJustified(2, u'0'); }

// True when an am/pm marker follows in the mask, which turns hours to the 12-hour clock.
bool HasAmPmAfter(QStringView mask, qsizetype from)
{
    // Quoted text is skipped, so a marker inside quotes does not change the clock. The search runs
    // from the given position to the end, so a marker standing before the hour has no effect on
    // it.
    QChar quote;
    for (qsizetype i = from; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'a' || c == u'A') {
            const QStringView rest = mask.mid(i);
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive) || rest.startsWith(u"a/p", Qt::CaseInsensitive) ||
                rest.startsWith(u"ampm", Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

// Declared ahead because the day, time and "c" elements expand to whole formats and call back into
// it.
void AppendDateTime(QString& out, QStringView mask, TDateTime value, const TFormatSettings& settings, int depth);

// m, mm, mmm, mmmm: the month's number, two digits, short and long name.
void AppendMonth(QString& out, qsizetype count, int month, const TFormatSettings& settings)
{
    if (count == 1)
        out += QString::number(month);
    else if (count == 2)
        out += TwoDigits(month);
    else if (count == 3)
        out += settings.ShortMonthNames[month - 1];
    else
        out += settings.LongMonthNames[month - 1];
}

// d to dddd: the day and the weekday's names; ddddd and dddddd the short
// and long date formats.
void AppendDay(QString& out, qsizetype count, int day, TDateTime value, const TFormatSettings& settings, int depth)
{
    const int dayOfWeek = DayOfWeek(value);  // 1 = Sunday
    if (count == 1)
        out += QString::number(day);
    else if (count == 2)
        out += TwoDigits(day);
    else if (count == 3)
        out += settings.ShortDayNames[dayOfWeek - 1];
    else if (count == 4)
        out += settings.LongDayNames[dayOfWeek - 1];
    else if (count == 5)
        AppendDateTime(out, settings.ShortDateFormat, value, settings, depth + 1);
    else
        AppendDateTime(out, settings.LongDateFormat, value, settings, depth + 1);
}

// am/pm, a/p or ampm at the start of `rest`; answers how many mask
// characters it took (one when `rest` is a plain "a").
qsizetype AppendMeridian(QString& out, QStringView rest, int hour, const TFormatSettings& settings)
{
    const bool pm = hour >= 12;
    if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
        // Copies the letters out of the mask itself, so their case follows the mask: "AM/PM" gives
        // "PM" and "am/pm" gives "pm". Only "ampm" uses the settings' strings.
        out += rest.mid(pm ? 3 : 0, 2);
        return 5;
    }
    if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
        out += rest[pm ? 2 : 0];
        return 3;
    }
    if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
        out += pm ? settings.TimePMString : settings.TimeAMString;
        return 4;
    }
    // A plain "a" is literal text; taking a single character leaves the rest of the run to be
    // looked at again, as a marker may start there.
    out += rest[0];
    return 1;
}

// One run of the same mask letter (or separator), `count` long at `i`;
// answers how many mask characters it took.
qsizetype AppendElement(QString& out, QStringView mask, qsizetype i, qsizetype count, QChar element, TDateTime value,
                        const DateParts& p, const TFormatSettings& settings, int depth)
{
    switch (element.unicode()) {
    case u'Y':
        out += count <= 2 ? TwoDigits(p.year % 100) : QString::number(p.year).rightJustified(4, u'0');
        break;
    case u'M':
        AppendMonth(out, count, p.month, settings);
        break;
    case u'D':
        AppendDay(out, count, p.day, value, settings, depth);
        break;
    case u'H': {
        int hour = p.hour;
        // On the 12-hour clock midnight and noon both read 12: hour 0 becomes 12, and 13 becomes
        // 1.
        if (HasAmPmAfter(mask, i + count)) {
            hour %= 12;
            if (hour == 0)
                hour = 12;
        }
        out += count == 1 ? QString::number(hour) : TwoDigits(hour);
        break;
    }
    case u'N':
        out += count == 1 ? QString::number(p.minute) : TwoDigits(p.minute);
        break;
    case u'S':
        out += count == 1 ? QString::number(p.second) : TwoDigits(p.second);
        break;
    case u'Z':
        out += count == 1 ? QString::number(p.millisecond) : QString::number(p.millisecond).rightJustified(3, u'0');
        break;
    case u'T':
        AppendDateTime(out, count == 1 ? settings.ShortTimeFormat : settings.LongTimeFormat, value, settings, depth + 1);
        break;
    case u'C':
        AppendDateTime(out, settings.ShortDateFormat, value, settings, depth + 1);
        // A value at exactly midnight shows the date alone.
        if (TimeOf(value) != 0) {
            out += u' ';
            AppendDateTime(out, settings.LongTimeFormat, value, settings, depth + 1);
        }
        break;
    case u'A':
        // A marker mixes letters, so the run length says nothing about it and the meridian routine
        // reports what it consumed.
        return AppendMeridian(out, mask.mid(i), p.hour, settings);
    case u'/':
        out += QString(count, settings.DateSeparator);
        break;
    case u':':
        out += QString(count, settings.TimeSeparator);
        break;
    default:
        // Taken from the mask and not from the element, which is in upper case, so literal letters
        // keep their case.
        out += mask.mid(i, count);
        break;
    }
    return count;
}

void AppendDateTime(QString& out, QStringView mask, TDateTime value, const TFormatSettings& settings, int depth)
{
    // The caller's mask is depth 0 and two levels of nested formats are expanded; a third adds
    // nothing. Without this, a short date format containing "ddddd" or "c" would recurse without
    // end.
    if (depth > 2)  // a settings format naming itself
        return;
    const DateParts p = DecodeDateTime(value);
    // The last letter element met. Separators and quoted text leave it alone, so in "hh:mm" the m
    // still follows the hour and means minutes; it is then stored as N, and a later "mm" is the
    // month again.
    QChar lastToken;
    for (qsizetype i = 0; i < mask.size();) {
        const QChar c = mask[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype close = mask.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? mask.size() : close;
            out += mask.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const QChar token = c.toUpper();
        qsizetype count = 1;
        // Runs are matched without regard to case, so "Mm" is one run of two.
        while (i + count < mask.size() && mask[i + count].toUpper() == token)
            ++count;
        QChar element = token;
        if (token >= u'A' && token <= u'Z') {
            // "m" after an hour is the minutes.
            if (token == u'M' && lastToken == u'H')
                element = u'N';
            lastToken = element;
        }
        // Advances by at least one character whatever the element, which is what ends the loop.
        i += AppendElement(out, mask, i, count, element, value, p, settings, depth);
    }
}

} // namespace

QString FormatDateTime(QStringView mask, TDateTime value, const TFormatSettings& settings)
{
    QString out;
    // An empty mask acts as "c": the short date, then the long time unless the time is zero.
    AppendDateTime(out, mask.isEmpty() ? QStringView(u"c") : mask, value, settings, 0);
    return out;
}

QString FormatDateTime(QStringView mask, TDateTime value) { return FormatDateTime(mask, value, FormatSettings()); }

QString DateToStr(TDateTime value) { return FormatDateTime(FormatSettings().ShortDateFormat, value); }

QString TimeToStr(TDateTime value) { return FormatDateTime(FormatSettings().LongTimeFormat, value); }

QString DateTimeToStr(TDateTime value) { return FormatDateTime(u"c", value); }

// ===== date parsing ===========================================================

namespace {

// Reads an unsigned number of at most maxDigits digits at `i`; -1 when there is none.
int ReadNumber(QStringView text, qsizetype& i, int maxDigits, int* digitCount = nullptr)
{
    // Moves `i` past the digits it reads and leaves any beyond the maximum in place, where the
    // caller's check for a separator or the end will refuse them. The small maximum also keeps the
    // int from overflowing.
    int value = 0, digits = 0;
    while (i < text.size() && digits < maxDigits && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10 + (text[i].unicode() - u'0');
        ++i;
        ++digits;
    }
    if (digitCount)
        *digitCount = digits;
    return digits == 0 ? -1 : value;
}

int CurrentYear() { return QDate::currentDate().year(); }

int ExpandTwoDigitYear(int year, const TFormatSettings& settings)
{
    // Places the year in the hundred years starting at the base. In 2024 with a window of 50 the
    // base is 1974: 80 becomes 1980, and 30 first becomes 1930, falls below the base and moves to
    // 2030. A window of 0 means the current century.
    const int centuryBase = CurrentYear() - settings.TwoDigitYearCenturyWindow;
    year += centuryBase / 100 * 100;
    if (settings.TwoDigitYearCenturyWindow > 0 && year < centuryBase)
        year += 100;
    return year;
}

// The order of day, month and year in the short date format ("DMY" for dd/mm/yyyy).
QString DateOrder(const TFormatSettings& settings)
{
    QString order;
    for (QChar c : settings.ShortDateFormat) {
        const QChar u = c.toUpper();
        // Only the first appearance of each letter counts, so "yyyy-mm-dd" gives "YMD". A format
        // lacking one of the three falls back to day, month, year.
        if ((u == u'D' || u == u'M' || u == u'Y') && !order.contains(u))
            order += u;
    }
    return order.size() == 3 ? order : u"DMY"_qs;
}

// Reads two or three numbers joined by the date separator and leaves `i` on the first character
// after them, so the caller decides whether more may follow. A trailing separator, as in "10/05/",
// is refused.
bool ParseDatePart(QStringView text, qsizetype& i, const TFormatSettings& settings, TDateTime& result)
{
    int numbers[3] = {0, 0, 0};
    int digitCounts[3] = {0, 0, 0};
    int found = 0;
    for (; found < 3; ++found) {
        if (found > 0) {
            if (i >= text.size() || text[i] != settings.DateSeparator)
                break;
            ++i;
        }
        numbers[found] = ReadNumber(text, i, 4, &digitCounts[found]);
        if (numbers[found] < 0)
            return false;
    }
    if (found < 2)
        return false;
    QString order = DateOrder(settings);
    int year = CurrentYear(), month = 0, day = 0;
    // With two numbers the year stays the current one and the others keep their order: "DMY"
    // becomes "DM".
    if (found == 2)
        order.remove(u'Y');
    for (int k = 0; k < found; ++k) {
        const QChar which = order[k];
        if (which == u'Y') {
            year = numbers[k];
            // Judged by digits typed, not by value: "24" is expanded to a century, while "0024"
            // stays year 24.
            if (digitCounts[k] <= 2)
                year = ExpandTwoDigitYear(year, settings);
        } else if (digitCounts[k] > 2) {
            // A day or month of three or four digits is refused, so a year typed first fails under
            // a day-first format.
            return false;
        } else if (which == u'M') {
            month = numbers[k];
        } else {
            day = numbers[k];
        }
    }
    return TryEncodeDate(year, month, day, result);
}

// Reads hours and minutes, then optionally seconds, a fraction and an am/pm marker, leaving `i`
// after the last thing taken.
bool ParseTimePart(QStringView text, qsizetype& i, const TFormatSettings& settings, TDateTime& result)
{
    int parts[3] = {0, 0, 0};
    int found = 0;
    for (; found < 3; ++found) {
        if (found > 0) {
            if (i >= text.size() || text[i] != settings.TimeSeparator)
                break;
            ++i;
        }
        parts[found] = ReadNumber(text, i, 2);
        if (parts[found] < 0)
            return false;
    }
    if (found < 2)
        return false;
    int millisecond = 0;
    if (found == 3 && i < text.size() && (text[i] == u'.' || text[i] == settings.DecimalSeparator)) {
        ++i;
        int digits = 0;
        millisecond = ReadNumber(text, i, 3, &digits);
        if (millisecond < 0)
            return false;
        // The digits are a fraction of a second and not a count, so they are scaled to
        // thousandths: ".5" is 500 and ".05" is 50.
        for (; digits < 3; ++digits)
            millisecond *= 10;
    }
    while (i < text.size() && text[i] == u' ')
        ++i;
    int hour = parts[0];
    const QStringView rest = text.mid(i);
    const bool am = rest.startsWith(settings.TimeAMString, Qt::CaseInsensitive);
    const bool pm = rest.startsWith(settings.TimePMString, Qt::CaseInsensitive);
    if (am || pm) {
        // With a marker the hour must be on the 12-hour clock. The remainder by 12 then makes 12
        // AM hour 0 and 12 PM hour 12.
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (pm ? 12 : 0);
        i += (pm ? settings.TimePMString : settings.TimeAMString).size();
    }
    return TryEncodeTime(hour, parts[1], parts[2], millisecond, result);
}

} // namespace

bool TryStrToDate(QStringView text, TDateTime& result, const TFormatSettings& settings)
{
    text = text.trimmed();
    qsizetype i = 0;
    TDateTime date = 0;
    // The whole text must be used up, so a date followed by a time is refused here; the result is
    // written only on success.
    if (!ParseDatePart(text, i, settings, date) || i != text.size())
        return false;
    result = date;
    return true;
}

bool TryStrToDate(QStringView text, TDateTime& result) { return TryStrToDate(text, result, FormatSettings()); }

TDateTime StrToDate(QStringView text, const TFormatSettings& settings)
{
    return ParsedOrThrow<TDateTime>([&](QStringView t, TDateTime& r) { return TryStrToDate(t, r, settings); },
                                    text, NotADate);
}

TDateTime StrToDate(QStringView text) { return StrToDate(text, FormatSettings()); }

TDateTime StrToDateDef(QStringView text, TDateTime defaultValue)
{
    return ParsedOrDefault<TDateTime>(qOverload<QStringView, TDateTime&>(TryStrToDate), text, defaultValue);
}

// Accepts a date, a time, or a date and a time with at least one blank between them. As with the
// date alone, the result is untouched when the text is refused.
bool TryStrToDateTime(QStringView text, TDateTime& result, const TFormatSettings& settings)
{
    text = text.trimmed();
    qsizetype i = 0;
    TDateTime date = 0, time = 0;
    // A text holding only a time is a time on day 0, as the classic routine reads it.
    const bool timeOnly = !text.contains(settings.DateSeparator) && text.contains(settings.TimeSeparator);
    if (!timeOnly) {
        if (!ParseDatePart(text, i, settings, date))
            return false;
        if (i < text.size()) {
            if (text[i] != u' ')
                return false;
            while (i < text.size() && text[i] == u' ')
                ++i;
        }
    }
    // A date with nothing after it skips this and keeps time 0. Anything the time part leaves
    // unread fails the check that follows.
    if (i < text.size() && !ParseTimePart(text, i, settings, time))
        return false;
    if (i != text.size())
        return false;
    result = ComposeDateTime(date, time);
    return true;
}

bool TryStrToDateTime(QStringView text, TDateTime& result)
{
    return TryStrToDateTime(text, result, FormatSettings());
}

TDateTime StrToDateTime(QStringView text, const TFormatSettings& settings)
{
    return ParsedOrThrow<TDateTime>([&](QStringView t, TDateTime& r) { return TryStrToDateTime(t, r, settings); },
                                    text, NotADateTime);
}

TDateTime StrToDateTime(QStringView text) { return StrToDateTime(text, FormatSettings()); }

TDateTime StrToDateTimeDef(QStringView text, TDateTime defaultValue)
{
    // The cast-like qOverload selects the parser that uses the shared settings, so this form
    // follows changes made to them.
    return ParsedOrDefault<TDateTime>(qOverload<QStringView, TDateTime&>(TryStrToDateTime), text, defaultValue);
}

} // namespace ne
