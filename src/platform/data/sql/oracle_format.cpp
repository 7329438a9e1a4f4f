#include "platform/data/sql/oracle_format.h"

#include "platform/util/decimal.h"
#include "platform/util/tdatetime.h"

#include <cmath>
#include <stdexcept>

namespace ne::data::sql {

namespace {

constexpr QChar DecimalSeparator = u',';
constexpr QChar GroupSeparator = u'.';

const char* const ShortMonths[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                                   "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
const char* const LongMonths[] = {"JANEIRO", "FEVEREIRO", "MARÇO",    "ABRIL",   "MAIO",     "JUNHO",
                                  "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
const char* const ShortDays[] = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SÁB"};
const char* const LongDays[] = {"DOMINGO", "SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA",
                                "QUINTA-FEIRA", "SEXTA-FEIRA", "SÁBADO"};

// Names follow the case of the mask: MON -> JAN, Mon -> Jan, mon -> jan.
QString CaseLike(const QString& upperName, QStringView maskToken)
{
    if (maskToken.size() >= 2 && maskToken[0].isUpper() && maskToken[1].isLower()) {
        return upperName.left(1) + upperName.mid(1).toLower();
    }
    if (maskToken[0].isLower())
        return upperName.toLower();
    return upperName;
}

std::optional<Decimal> ToDecimal(double value)
{
    try {
        return Decimal::FromDouble(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool StartsWithToken(QStringView text, int pos, const char* token)
{
    int k = 0;
    for (; token[k]; ++k) {
        if (pos + k >= text.size() || text[pos + k].toUpper() != QLatin1Char(token[k]))
            return false;
    }
    return true;
}

QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString OracleNumberText(double value)
{
    QString text;
    if (const auto d = ToDecimal(value))
        text = d->ToString();
    else
        text = QString::number(value, 'g', 15);
    text.replace(u'.', DecimalSeparator);
    if (text.startsWith(QLatin1String("0,")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0,")))
        text.remove(1, 1);
    return text;
}

bool IsNumberMask(QStringView mask)
{
    QStringView m = mask;
    if (m.size() >= 2 && m.left(2).compare(u"FM", Qt::CaseInsensitive) == 0)
        m = m.mid(2);
    bool digit = false;
    for (QChar c : m) {
        const QChar u = c.toUpper();
        if (u == u'9' || u == u'0')
            digit = true;
        else if (!QStringView(u"GD.,$SL").contains(u))
            return false;
    }
    return digit;
}

QString FormatNumber(double value, QStringView maskText)
{
    QString mask = maskText.toString().toUpper();
    bool fillMode = false;
    if (mask.startsWith(QLatin1String("FM"))) {
        fillMode = true;
        mask = mask.mid(2);
    }
    int decimalAt = -1;
    for (int i = 0; i < mask.size(); ++i) {
        if (mask[i] == u'D' || mask[i] == u'.') {
            decimalAt = i;
            break;
        }
    }
    const QString intMask = decimalAt < 0 ? mask : mask.left(decimalAt);
    const QString fracMask = decimalAt < 0 ? QString() : mask.mid(decimalAt + 1);
    int fracDigits = 0;
    for (QChar c : fracMask)
        fracDigits += (c == u'9' || c == u'0') ? 1 : 0;
    int intDigits = 0;
    for (QChar c : intMask)
        intDigits += (c == u'9' || c == u'0') ? 1 : 0;

    const double rounded = RoundNumber(std::fabs(value), fracDigits);
    QString plain = QString::number(rounded, 'f', fracDigits);
    QString intPart = fracDigits > 0 ? plain.section(u'.', 0, 0) : plain;
    const QString fracPart = fracDigits > 0 ? plain.section(u'.', 1, 1) : QString();
    const bool negative = value < 0 && rounded != 0;
    if (intPart == u"0" && (fracDigits > 0 || intMask.contains(u'0')))
        intPart.clear();  // Oracle writes ,50 and 05 (from the mask's zeros)
    if (intPart.size() > intDigits)
        return QString(mask.size() + 1, u'#');
    if (intPart.isEmpty() && fracDigits == 0 && !intMask.contains(u'0'))
        intPart = QStringLiteral("0");

    // Integer part right to left: digits, then zeros from the mask's first 0,
    // blanks before it; a group separator only between shown digits.
    const int firstZero = int(intMask.indexOf(u'0'));
    QString body;
    int next = int(intPart.size()) - 1;
    for (int i = int(intMask.size()) - 1; i >= 0; --i) {
        const QChar m = intMask[i];
        if (m == u'9' || m == u'0') {
            if (next >= 0)
                body.prepend(intPart[next--]);
            else
                body.prepend((firstZero >= 0 && i >= firstZero) ? u'0' : u' ');
        } else if (m == u'G' || m == u',') {
            const bool shown = next >= 0 || (firstZero >= 0 && i > firstZero);
            body.prepend(shown ? (m == u'G' ? GroupSeparator : u',') : u' ');
        } else {
            body.prepend(m);
        }
    }
    if (decimalAt >= 0) {
        body += mask[decimalAt] == u'D' ? DecimalSeparator : u'.';
        int k = 0;
        for (QChar m : fracMask) {
            if (m == u'9' || m == u'0')
                body += fracPart[k++];
            else
                body += m;
        }
        if (fillMode) {
            // FM drops the trailing zeros of 9 positions
            int end = int(body.size());
            for (int i = int(fracMask.size()) - 1; i >= 0 && fracMask[i] == u'9' && body[end - 1] == u'0'; --i)
                --end;
            body.truncate(end);
        }
    }
    QString result = u' ' + body;
    if (negative) {
        int firstShown = 0;
        while (firstShown < result.size() && result[firstShown] == u' ')
            ++firstShown;
        result[firstShown - 1] = u'-';
    }
    if (fillMode)
        result = result.trimmed();
    return result;
}

std::optional<double> ParseOracleNumber(QStringView text)
{
    QString t = text.trimmed().toString();
    if (t.isEmpty())
        return std::nullopt;
    if (t.contains(u',')) {
        t.remove(u'.');
        t.replace(u',', u'.');
    }
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> ParseMaskedNumber(QStringView text, QStringView mask)
{
    QString t = text.trimmed().toString();
    const QString m = mask.toString().toUpper();
    if (m.contains(u'G') || m.contains(u'D')) {
        t.remove(GroupSeparator);
        t.replace(DecimalSeparator, u'.');
    } else {
        t.remove(u',');
    }
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString FormatDate(double day, QStringView mask)
{
    const DateParts p = DecodeDateTime(day);
    QString out;
    int i = 0;
    const int n = int(mask.size());
    while (i < n) {
        const QChar c = mask[i];
        if (c == u'"') {
            int j = i + 1;
            while (j < n && mask[j] != u'"')
                out += mask[j++];
            i = j + 1;
            continue;
        }
        auto take = [&](const char* token) {
            if (!StartsWithToken(mask, i, token))
                return false;
            i += int(qstrlen(token));
            return true;
        };
        const int start = i;
        if (take("FM")) {
            continue;
        } else if (take("YYYY") || take("RRRR")) {
            out += QStringLiteral("%1").arg(p.year, 4, 10, QLatin1Char('0'));
        } else if (take("YY") || take("RR")) {
            out += TwoDigits(p.year % 100);
        } else if (take("MONTH")) {
            out += CaseLike(QString::fromUtf8(LongMonths[p.month - 1]), mask.mid(start, 2));
        } else if (take("MON")) {
            out += CaseLike(QString::fromUtf8(ShortMonths[p.month - 1]), mask.mid(start, 2));
        } else if (take("MM")) {
            out += TwoDigits(p.month);
        } else if (take("MI")) {
            out += TwoDigits(p.minute);
        } else if (take("DDD")) {
            const int dayOfYear = int(std::floor(day) - EncodeDate(p.year, 1, 1)) + 1;
            out += QStringLiteral("%1").arg(dayOfYear, 3, 10, QLatin1Char('0'));
        } else if (take("DD")) {
            out += TwoDigits(p.day);
        } else if (take("DAY")) {
            out += CaseLike(QString::fromUtf8(LongDays[DayOfWeek(day) - 1]), mask.mid(start, 2));
        } else if (take("DY")) {
            out += CaseLike(QString::fromUtf8(ShortDays[DayOfWeek(day) - 1]), mask.mid(start, 2));
        } else if (take("D")) {
            out += QString::number(DayOfWeek(day));
        } else if (take("HH24")) {
            out += TwoDigits(p.hour);
        } else if (take("HH12") || take("HH")) {
            out += TwoDigits(p.hour % 12 == 0 ? 12 : p.hour % 12);
        } else if (take("SS")) {
            out += TwoDigits(p.second);
        } else if (take("AM") || take("PM")) {
            out += p.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        } else if (take("Q")) {
            out += QString::number((p.month - 1) / 3 + 1);
        } else if (take("J")) {
            out += QString::number(qint64(std::floor(day)) + 2415019);  // Julian day of 1899-12-30 is 2415019
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::optional<double> ParseDate(QStringView text, QStringView mask)
{
    int year = 1, month = 1, dayOfMonth = 1, hour = 0, minute = 0, second = 0;
    bool pm = false, hasMeridian = false, yearGiven = false, monthGiven = false;
    int t = 0;
    const int n = int(text.size());
    int i = 0;
    const int m = int(mask.size());
    auto skipBlanks = [&]() {
        while (t < n && text[t].isSpace())
            ++t;
    };
    auto readNumber = [&](int maxDigits, int& out) {
        skipBlanks();
        int digits = 0, value = 0;
        while (t < n && digits < maxDigits && text[t].isDigit()) {
            value = value * 10 + text[t].digitValue();
            ++t;
            ++digits;
        }
        if (digits == 0)
            return false;
        out = value;
        return true;
    };
    while (i < m) {
        auto take = [&](const char* token) {
            if (!StartsWithToken(mask, i, token))
                return false;
            i += int(qstrlen(token));
            return true;
        };
        if (t >= n) {
            // Oracle takes a text that ends before its mask.
            break;
        }
        if (take("FM")) {
            continue;
        } else if (take("YYYY") || take("RRRR")) {
            int digits = t;
            if (!readNumber(4, year))
                return std::nullopt;
            digits = t - digits;
            if (digits <= 2)
                year += year < 50 ? 2000 : 1900;
            yearGiven = true;
        } else if (take("YY") || take("RR")) {
            if (!readNumber(2, year))
                return std::nullopt;
            year += year < 50 ? 2000 : 1900;
            yearGiven = true;
        } else if (take("MONTH") || take("MON")) {
            skipBlanks();
            bool found = false;
            for (int k = 0; k < 12 && !found; ++k) {
                for (const char* name : {LongMonths[k], ShortMonths[k]}) {
                    const QString candidate = QString::fromUtf8(name);
                    if (text.mid(t, candidate.size()).compare(candidate, Qt::CaseInsensitive) == 0) {
                        month = k + 1;
                        t += int(candidate.size());
                        found = true;
                        break;
                    }
                }
            }
            if (!found)
                return std::nullopt;
            monthGiven = true;
        } else if (take("MM")) {
            if (!readNumber(2, month))
                return std::nullopt;
            monthGiven = true;
        } else if (take("MI")) {
            if (!readNumber(2, minute))
                return std::nullopt;
        } else if (take("DD")) {
            if (!readNumber(2, dayOfMonth))
                return std::nullopt;
        } else if (take("HH24")) {
            if (!readNumber(2, hour))
                return std::nullopt;
        } else if (take("HH12") || take("HH")) {
            if (!readNumber(2, hour))
                return std::nullopt;
        } else if (take("SS")) {
            if (!readNumber(2, second))
                return std::nullopt;
        } else if (take("AM") || take("PM")) {
            skipBlanks();
            hasMeridian = true;
            pm = text.mid(t, 2).compare(u"PM", Qt::CaseInsensitive) == 0;
            t += 2;
        } else if (mask[i].isLetterOrNumber()) {
            return std::nullopt;  // a mask element we do not read
        } else {
            // Punctuation and blanks: any run of them in the text.
            while (i < m && !mask[i].isLetterOrNumber())
                ++i;
            while (t < n && !text[t].isLetterOrNumber())
                ++t;
        }
    }
    skipBlanks();
    if (t < n)
        return std::nullopt;
    if (hasMeridian && hour <= 12)
        hour = (hour % 12) + (pm ? 12 : 0);
    if (!yearGiven || !monthGiven) {
        // Oracle fills a missing year or month with the current one.
        const DateParts today = DecodeDateTime(Date());
        if (!yearGiven)
            year = today.year;
        if (!monthGiven)
            month = today.month;
    }
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(year, month, dayOfMonth, date) || !TryEncodeTime(hour, minute, second, 0, time))
        return std::nullopt;
    return date + time;
}

std::optional<double> TruncDate(double day, QStringView unitText)
{
    const QString unit = unitText.toString().toUpper();
    const DateParts p = DecodeDateTime(day);
    const double date = std::floor(day);
    if (unit == u"DD" || unit == u"DDD" || unit == u"J")
        return date;
    if (unit == u"MM" || unit == u"MON" || unit == u"MONTH" || unit == u"RM")
        return EncodeDate(p.year, p.month, 1);
    if (unit == u"YYYY" || unit == u"YEAR" || unit == u"YY" || unit == u"RRRR" || unit == u"RR"
        || unit == u"SYYYY" || unit == u"Y")
        return EncodeDate(p.year, 1, 1);
    if (unit == u"Q")
        return EncodeDate(p.year, (p.month - 1) / 3 * 3 + 1, 1);
    if (unit == u"HH" || unit == u"HH24" || unit == u"HH12")
        return date + EncodeTime(p.hour, 0, 0);
    if (unit == u"MI")
        return date + EncodeTime(p.hour, p.minute, 0);
    if (unit == u"D" || unit == u"DY" || unit == u"DAY")
        return date - (DayOfWeek(day) - 1);  // weeks start on Sunday here
    if (unit == u"IW")
        return date - ((DayOfWeek(day) + 5) % 7);  // ISO weeks start on Monday
    return std::nullopt;
}

namespace {

double ScaleRound(double value, int places, RoundingMode mode)
{
    if (places <= Decimal::Scale && places >= -18) {
        if (const auto d = ToDecimal(value)) {
            try {
                return d->Round(places, mode).ToDouble();
            } catch (const std::exception&) {
            }
        }
    }
    const double scale = std::pow(10.0, places);
    const double scaled = value * scale;
    return (mode == RoundingMode::Truncate ? std::trunc(scaled) : std::round(scaled)) / scale;
}

} // namespace

double RoundNumber(double value, int places)
{
    return ScaleRound(value, places, RoundingMode::HalfUp);
}

double TruncNumber(double value, int places)
{
    return ScaleRound(value, places, RoundingMode::Truncate);
}

} // namespace ne::data::sql
