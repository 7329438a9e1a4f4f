/*
 * Converts between day-count doubles and calendar dates, clock times, Qt values and ISO 8601 text.
 * Most functions pass through SplitDay, which turns a double into an integer day and rounded
 * milliseconds, and Compose, which joins the two again under the sign rule for days before zero.
 * Qt date-times come from WallClockAt, which takes the day's UTC offset from a process-wide table
 * kept by OffsetOfDay. Encoding has two forms: the Try functions report impossible parts as false,
 * and the throwing ones are built on them.
 */
#include "platform/util/tdatetime.h"

#include "platform/util/format.h"

#include <array>
#include <atomic>
#include <cmath>
#include <limits>

namespace ne {

namespace {

constexpr long long MillisecondsPerDay = 86'400'000;
// Julian day number of day 0 (1899-12-30).
constexpr qint64 JulianDayOfZero = 2'415'019;

// A date-time split into its calendar day (days since 1899-12-30) and the
// milliseconds of that day, rounded to the millisecond.
struct DayAndTime {
    long long day = 0;
    // Ranges from 0 to 86,399,999 and counts forward from midnight even when the day is negative.
    long long msOfDay = 0;
};

DayAndTime SplitDay(TDateTime value)
{
    // NaN and the infinities have no integer value, so they become day 0 at 00:00 instead of
    // reaching the casts below.
    if (!std::isfinite(value))
        return {};
    // For -1.25 the whole part is -1 and the absolute fraction 0.25 gives 21,600,000 ms: day -1 at
    // 06:00.
    const double whole = std::trunc(value);
    DayAndTime result{static_cast<long long>(whole),
                      std::llround(std::fabs(value - whole) * MillisecondsPerDay)};
    if (result.msOfDay >= MillisecondsPerDay) {  // 23:59:59.9996 rounds into the next day
        result.msOfDay -= MillisecondsPerDay;
        // Adding one is right for negative days too: the last instant of day -1 rounds to 00:00 of
        // day 0.
        result.day += 1;
    }
    return result;
}

// The inverse of Split: before day 0 the time is subtracted, because the
// fraction counts forward from the start of the day whatever the sign.
TDateTime Compose(long long day, long long msOfDay)
{
    const double time = static_cast<double>(msOfDay) / MillisecondsPerDay;
    // Day -1 at 06:00 gives -1 - 0.25 = -1.25, which SplitDay reads back as the same pair. Adding
    // would give -0.75, which means day 0 at 18:00.
    return day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time;
}

long long DayNumber(const QDate& date) { return date.toJulianDay() - JulianDayOfZero; }

QDate DateOfDay(long long day) { return QDate::fromJulianDay(day + JulianDayOfZero); }

// The station's offset from UTC, in seconds, over the whole of the day with
// this Julian day number; OffsetChangesThatDay when the clocks change on it.
constexpr int OffsetChangesThatDay = std::numeric_limits<int>::min();

int OffsetOfDay(qint64 julianDay)
{
    // The zone is consulted once per day and the answer kept, by day, in a
    // table that covers eleven years without two days sharing a slot: a
    // local time looks the zone up (and checks the zone file) every time it
    // is made, which dominated reading rows of dates. Slots hold the day and
    // its offset in one word, so readers on any thread need no lock.
    constexpr std::size_t Slots = 4096;
    static std::array<std::atomic<quint64>, Slots> days{};
    // Days 4096 apart share a slot and overwrite each other. That costs a new lookup but cannot
    // give a wrong offset, because the day held in the slot is checked before its offset is used.
    std::atomic<quint64>& slot = days[static_cast<std::size_t>(julianDay) % Slots];
    const quint64 kept = slot.load(std::memory_order_relaxed);
    // The upper half holds the day plus one, so a slot still at zero is not mistaken for an entry
    // for Julian day 0. The remainder matches the 32 bits that survive the shift when the slot is
    // stored.
    if (kept >> 32 == static_cast<quint64>(julianDay + 1) % (1ULL << 32))
        return static_cast<int>(static_cast<quint32>(kept));
    const QDate date = QDate::fromJulianDay(julianDay);
    const int start = date.startOfDay().offsetFromUtc();
    const int offset = date.endOfDay().offsetFromUtc() == start ? start : OffsetChangesThatDay;
    // The cast to quint32 keeps a negative offset from spreading its sign bits over the day:
    // -10800 is stored as 4,294,956,496 and cast back to -10800 on reading. Relaxed order is
    // enough because the single word carries both day and offset and no other data depends on it.
    slot.store((static_cast<quint64>(julianDay + 1) << 32) | static_cast<quint32>(offset), std::memory_order_relaxed);
    return offset;
}

// The wall-clock time `msOfDay` of the day with this Julian day number.
QDateTime WallClockAt(qint64 julianDay, qint64 msOfDay)
{
    const int offset = OffsetOfDay(julianDay);
    if (offset == OffsetChangesThatDay) {
        // The day the clocks change: the local time tells this time's offset;
        // a time the change skipped keeps the offset of the start of the day.
        const QDate date = QDate::fromJulianDay(julianDay);
        const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(msOfDay));
        const QDateTime local(date, time);
        const int atTime = local.isValid() ? local.offsetFromUtc() : date.startOfDay().offsetFromUtc();
        // The fixed offset, rather than local time, lets a skipped time keep the date and time it
        // was given.
        return QDateTime(date, time, Qt::OffsetFromUTC, atTime);
    }
    constexpr qint64 JulianDayOfUnixEpoch = 2'440'588;
    // Local midnight plus the time, less the offset, is the UTC instant. Noon on 1970-01-01 at
    // offset -10800 gives 0 + 43,200,000 + 10,800,000 = 54,000,000 ms, which is 15:00 UTC and
    // reads as 12:00 at that offset.
    const qint64 utc = (julianDay - JulianDayOfUnixEpoch) * MillisecondsPerDay + msOfDay - offset * 1000LL;
    return QDateTime::fromMSecsSinceEpoch(utc, Qt::OffsetFromUTC, offset);
}

[[noreturn]] void ThrowDateEncode()
{
    throw EConvertError(QStringLiteral("Argumento inválido para codificação de data"));
}

[[noreturn]] void ThrowTimeEncode()
{
    throw EConvertError(QStringLiteral("Argumento inválido para codificação de hora"));
}

} // namespace

QDateTime WallClockDateTime(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return {};
    // A valid date with an invalid time is taken as midnight; an invalid date has already returned
    // an invalid result.
    return WallClockAt(date.toJulianDay(), time.isValid() ? time.msecsSinceStartOfDay() : 0);
}

TDateTime DateTimeFromQDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return 0;
    return Compose(DayNumber(value.date()), value.time().msecsSinceStartOfDay());
}

TDateTime DateFromQDate(const QDate& value) { return value.isValid() ? static_cast<double>(DayNumber(value)) : 0; }

QDateTime ToQDateTime(TDateTime value)
{
    const DayAndTime parts = SplitDay(value);
    // A day number outside the range of QDate gives an invalid QDateTime. The test must precede
    // WallClockAt, which assumes a real day.
    if (!DateOfDay(parts.day).isValid())
        return {};
    return WallClockAt(parts.day + JulianDayOfZero, parts.msOfDay);
}

QDate ToQDate(TDateTime value) { return DateOfDay(SplitDay(value).day); }

// The narrowing to int loses nothing, since SplitDay keeps the milliseconds below 86,400,000.
QTime ToQTime(TDateTime value) { return QTime::fromMSecsSinceStartOfDay(static_cast<int>(SplitDay(value).msOfDay)); }

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    // QDate itself accepts negative years and years above 9999, so the range is tested separately.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    result = static_cast<double>(DayNumber(QDate(year, month, day)));
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return false;
    // 06:00:00.000 is 21,600,000 ms, and divided by the day's 86,400,000 gives 0.25.
    result = static_cast<double>(((hour * 60LL + minute) * 60 + second) * 1000 + millisecond) / MillisecondsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        ThrowDateEncode();
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, result))
        ThrowTimeEncode();
    return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, minute, second, millisecond);
    // The parts cannot simply be added: 1899-12-29 06:00 has date -1 and time 0.25 but must become
    // -1.25.
    return ComposeDateTime(date, time);
}

DateParts DecodeDateTime(TDateTime value)
{
    // Date and time come from one split, so a time that rounds up to midnight also moves the date
    // to the next day.
    const DayAndTime split = SplitDay(value);
    const QDate date = DateOfDay(split.day);
    DateParts parts;
    parts.year = date.year();
    parts.month = date.month();
    parts.day = date.day();
    long long ms = split.msOfDay;
    // Each step takes the smallest unit off and divides it away: 45,296,789 leaves 789 ms, then 56
    // seconds, then 34 minutes, and 12 hours remain.
    parts.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    parts.second = static_cast<int>(ms % 60);
    ms /= 60;
    parts.minute = static_cast<int>(ms % 60);
    parts.hour = static_cast<int>(ms / 60);
    return parts;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const DateParts parts = DecodeDateTime(value);
    year = parts.year;
    month = parts.month;
    day = parts.day;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond)
{
    const DateParts parts = DecodeDateTime(value);
    hour = parts.hour;
    minute = parts.minute;
    second = parts.second;
    millisecond = parts.millisecond;
}

int YearOf(TDateTime value) { return DecodeDateTime(value).year; }
int MonthOf(TDateTime value) { return DecodeDateTime(value).month; }
int DayOf(TDateTime value) { return DecodeDateTime(value).day; }
int HourOf(TDateTime value) { return DecodeDateTime(value).hour; }
int MinuteOf(TDateTime value) { return DecodeDateTime(value).minute; }
int SecondOf(TDateTime value) { return DecodeDateTime(value).second; }
int MilliSecondOf(TDateTime value) { return DecodeDateTime(value).millisecond; }

// Qt counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 0 and the added one gives
// 1, while Saturday goes from 6 to 7.
int DayOfWeek(TDateTime value) { return ToQDate(value).dayOfWeek() % 7 + 1; }

TDateTime Now() { return DateTimeFromQDateTime(QDateTime::currentDateTime()); }

TDateTime Date() { return DateFromQDate(QDate::currentDate()); }

TDateTime Time() { return TimeOf(Now()); }

long long Trunc(double value) { return static_cast<long long>(std::trunc(value)); }

// Unlike Trunc, this rounds to the millisecond first, so a value less than half a millisecond
// before midnight already belongs to the next day.
TDateTime DateOf(TDateTime value) { return static_cast<double>(SplitDay(value).day); }

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    // The time within `date` and the day within `time` are dropped, so a full date-time may be
    // passed for either.
    return Compose(SplitDay(date).day, SplitDay(time).msOfDay);
}

TDateTime TimeOf(TDateTime value) { return static_cast<double>(SplitDay(value).msOfDay) / MillisecondsPerDay; }

bool IsLeapYear(int year) { return QDate::isLeapYear(year); }

int DaysInMonth(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

TDateTime IncMonth(TDateTime value, int months)
{
    const DayAndTime split = SplitDay(value);
    const QDate date = DateOfDay(split.day);
    // Counting months from year 0 makes carries and borrows plain division. 2024-01-31 plus one
    // month is 24288 + 0 + 1 = 24289, giving year 2024, remainder 1, so February, and the day is
    // clamped from 31 to 29.
    const long long monthIndex = date.year() * 12LL + (date.month() - 1) + months;
    const int year = static_cast<int>(monthIndex / 12);
    const int month = static_cast<int>(monthIndex % 12) + 1;
    const int day = std::min(date.day(), DaysInMonth(year, month));
    // EncodeDate throws EConvertError when the shift leaves years 1 to 9999.
    return Compose(static_cast<long long>(EncodeDate(year, month, day)), split.msOfDay);
}

TDateTime IncDay(TDateTime value, int days)
{
    const DayAndTime split = SplitDay(value);
    // Moving the integer day keeps the time of day across day 0: -1.25 plus two days is 1.25,
    // still 06:00, where plain addition would give 0.75.
    return Compose(split.day + days, split.msOfDay);
}

// Going through months brings the clamp along: 29/02/2024 plus one year is 28/02/2025.
TDateTime IncYear(TDateTime value, int years) { return IncMonth(value, years * 12); }

TDateTime EndOfTheMonth(TDateTime value)
{
    const QDate date = ToQDate(value);
    return EncodeDateTime(date.year(), date.month(), date.daysInMonth(), 23, 59, 59, 999);
}

long long DaysBetween(TDateTime a, TDateTime b)
{
    const DayAndTime x = SplitDay(a);
    const DayAndTime y = SplitDay(b);
    // Milliseconds on one continuous scale make days before zero comparable. -1.75 (day -1, 18:00)
    // and 0.25 (day 0, 06:00) are 12 hours apart, so the result is 0 although the doubles differ
    // by 2.
    const long long msA = x.day * MillisecondsPerDay + x.msOfDay;
    const long long msB = y.day * MillisecondsPerDay + y.msOfDay;
    return std::llabs(msA - msB) / MillisecondsPerDay;
}

std::optional<TDateTime> TryISO8601ToDateTime(QStringView text)
{
    // The checks below index up to position 18, so the length must be tested first.
    if (text.size() < 19)
        return std::nullopt;
    // Positions of the separators in "yyyy-mm-ddThh:nn:ss"; every other position is a digit.
    auto separatorAt = [&](int i, char16_t expected) {
        return text[i] == expected || (i == 10 && text[i] == u' ');
    };
    if (!separatorAt(4, u'-') || !separatorAt(7, u'-') || !separatorAt(10, u'T') || !separatorAt(13, u':') ||
        !separatorAt(16, u':'))
        return std::nullopt;
    auto number = [&](int from, int length, int& out) {
        out = 0;
        for (int i = from; i < from + length; ++i) {
            // isDigit also accepts digits of other scripts, whose codes would break the
            // subtraction of '0'; the upper bound leaves just 0 to 9.
            if (!text[i].isDigit() || text[i].unicode() > u'9')
                return false;
            out = out * 10 + (text[i].unicode() - u'0');
        }
        return true;
    };
    int year, month, day, hour, minute, second;
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
        !number(14, 2, minute) || !number(17, 2, second))
        return std::nullopt;
    TDateTime date = 0, time = 0;
    // The shape alone is not enough: 2023-02-30 or a second of 60 passes the digit checks and is
    // turned down here.
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time))
        return std::nullopt;
    return ComposeDateTime(date, time);
}

TDateTime ISO8601ToDateTime(QStringView text)
{
    if (auto value = TryISO8601ToDateTime(text))
        return *value;
    throw EConvertError(QStringLiteral("'%1' não é uma data e hora ISO 8601 válida").arg(text));
}

QString DateTimeToISO8601(TDateTime value)
{
    return FormatDateTime(u"yyyy-mm-dd'T'hh:nn:ss", value);
}

} // namespace ne
