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

namespace {

// The parts a date text gave, with what Oracle assumes for the others.
struct DateTextParts {
    int year = 1, month = 1, dayOfMonth = 1, hour = 0, minute = 0, second = 0;
    bool pm = false, hasMeridian = false, yearGiven = false, monthGiven = false;
};

// Reads a date text element by element, as TO_DATE reads it under a mask.
class DateTextReader {
public:
    DateTextReader(QStringView text, QStringView mask)
        : text_(text), mask_(mask), n_(int(text.size())), m_(int(mask.size()))
    {
    }

    std::optional<DateTextParts> Read()
    {
        while (i_ < m_) {
            // Oracle takes a text that ends before its mask.
            if (t_ >= n_)
                break;
            if (!ReadElement())
                return std::nullopt;
        }
        SkipBlanks();
        if (t_ < n_)
            return std::nullopt;
        return parts_;
    }

private:
    bool Take(const char* token)
    {
        if (!StartsWithToken(mask_, i_, token))
            return false;
        i_ += int(qstrlen(token));
        return true;
    }

    void SkipBlanks()
    {
        while (t_ < n_ && text_[t_].isSpace())
            ++t_;
    }

    bool ReadNumber(int maxDigits, int& out)
    {
        SkipBlanks();
        int digits = 0, value = 0;
        while (t_ < n_ && digits < maxDigits && text_[t_].isDigit()) {
            value = value * 10 + text_[t_].digitValue();
            ++t_;
            ++digits;
        }
        if (digits == 0)
            return false;
        out = value;
        return true;
    }

    // Two digits of a year mean 1950 to 2049.
    bool ReadYear(int maxDigits)
    {
        const int from = t_;
        if (!ReadNumber(maxDigits, parts_.year))
            return false;
        if (t_ - from <= 2)
            parts_.year += parts_.year < 50 ? 2000 : 1900;
        parts_.yearGiven = true;
        return true;
    }

    bool ReadMonthName()
    {
        SkipBlanks();
        for (int k = 0; k < 12; ++k) {
            for (const char* name : {LongMonths[k], ShortMonths[k]}) {
                const QString candidate = QString::fromUtf8(name);
                if (text_.mid(t_, candidate.size()).compare(candidate, Qt::CaseInsensitive) == 0) {
                    parts_.month = k + 1;
                    parts_.monthGiven = true;
                    t_ += int(candidate.size());
                    return true;
                }
            }
        }
        return false;
    }

    bool ReadMeridian()
    {
        SkipBlanks();
        parts_.hasMeridian = true;
        parts_.pm = text_.mid(t_, 2).compare(u"PM", Qt::CaseInsensitive) == 0;
        t_ += 2;
        return true;
    }

    // Punctuation and blanks of the mask match any run of them in the text.
    bool SkipSeparators()
    {
        while (i_ < m_ && !mask_[i_].isLetterOrNumber())
            ++i_;
        while (t_ < n_ && !text_[t_].isLetterOrNumber())
            ++t_;
        return true;
    }

    bool ReadElement()
    {
        if (Take("FM"))
            return true;
        if (Take("YYYY") || Take("RRRR"))
            return ReadYear(4);
        if (Take("YY") || Take("RR"))
            return ReadYear(2);
        if (Take("MONTH") || Take("MON"))
            return ReadMonthName();
        if (Take("MM")) {
            parts_.monthGiven = true;
            return ReadNumber(2, parts_.month);
        }
        if (Take("MI"))
            return ReadNumber(2, parts_.minute);
        if (Take("DD"))
            return ReadNumber(2, parts_.dayOfMonth);
        if (Take("HH24") || Take("HH12") || Take("HH"))
            return ReadNumber(2, parts_.hour);
        if (Take("SS"))
            return ReadNumber(2, parts_.second);
        if (Take("AM") || Take("PM"))
            return ReadMeridian();
        if (mask_[i_].isLetterOrNumber())
            return false;  // a mask element we do not read
        return SkipSeparators();
    }

    QStringView text_;
    QStringView mask_;
    int n_;
    int m_;
    int t_ = 0;  // position in the text
    int i_ = 0;  // position in the mask
    DateTextParts parts_;
};

} // namespace

std::optional<double> ParseDate(QStringView text, QStringView mask)
{
    std::optional<DateTextParts> read = DateTextReader(text, mask).Read();
    if (!read)
        return std::nullopt;
    DateTextParts& p = *read;
    if (p.hasMeridian && p.hour <= 12)
        p.hour = (p.hour % 12) + (p.pm ? 12 : 0);
    if (!p.yearGiven || !p.monthGiven) {
        // Oracle fills a missing year or month with the current one.
        const DateParts today = DecodeDateTime(Date());
        if (!p.yearGiven)
            p.year = today.year;
        if (!p.monthGiven)
            p.month = today.month;
    }
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(p.year, p.month, p.dayOfMonth, date) || !TryEncodeTime(p.hour, p.minute, p.second, 0, time))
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
