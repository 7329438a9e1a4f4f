/*
 * Checks date-time numbers, in which the whole part counts days and the fraction is the time of
 * day, through encoding, decoding, calendar arithmetic, Qt conversions and text. Most tests use 5
 * March 2024, day 45356, and compare doubles for exact equality, so a result must be the very
 * number the encoder gives. Formatting and parsing read process-wide settings in the Brazilian
 * style unless a settings object is passed. The last test changes those settings and must restore
 * them for the others.
 */
#include "platform/util/format.h"
#include "platform/util/tdatetime.h"

#include <gtest/gtest.h>

namespace ne {
namespace {

// Day 0 is 30 December 1899. For negative numbers the sign belongs to the day alone: -1.25 is day
// -1 plus a quarter of a day forward, so 06:00 on the 29th and not 18:00 on the 28th.
TEST(TDateTime, DayNumbersOfTheClassicCalendar)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2024, 3, 5), 45356);
    EXPECT_EQ(EncodeDateTime(2024, 3, 5, 12, 0, 0), 45356.5);
    EXPECT_EQ(EncodeTime(6, 0, 0), 0.25);
    // Before day 0 the fraction still counts forward from the start of the day.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
    const DateParts parts = DecodeDateTime(-1.25);
    EXPECT_EQ(parts.year, 1899);
    EXPECT_EQ(parts.month, 12);
    EXPECT_EQ(parts.day, 29);
    EXPECT_EQ(parts.hour, 6);
    // A plain sum would give -0.75. Before day 0 the time has to be subtracted from the day to
    // move the clock forward.
    EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
    // The 0.9 in the date argument is dropped before the new time is put in, so the result is
    // 45356.5.
    EXPECT_EQ(ComposeDateTime(EncodeDate(2024, 3, 5) + 0.9, 0.5), 45356.5);
    // The day is cut toward zero; rounding down would give -2. The time comes back positive.
    EXPECT_EQ(DateOf(-1.25), -1);
    EXPECT_EQ(TimeOf(-1.25), 0.25);
}

TEST(TDateTime, DecodeRoundsToTheMillisecond)
{
    const TDateTime value = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    const DateParts p = DecodeDateTime(value);
    // Comparing tuples checks all seven fields at once and prints them together on a mismatch.
    EXPECT_EQ(std::tie(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond),
              std::make_tuple(2024, 3, 5, 14, 7, 9, 45));
    // A hair before midnight is midnight of the next day.
    const DateParts next = DecodeDateTime(EncodeDate(2024, 12, 31) + 0.9999999999);
    // The value lies about 9 microseconds before midnight, less than half a millisecond, so it
    // rounds up and carries through day, month and year.
    EXPECT_EQ(std::tie(next.year, next.month, next.day, next.hour), std::make_tuple(2025, 1, 1, 0));
    // This one is 0.864 ms before midnight, which rounds to the last millisecond of the same day,
    // so no carry happens.
    EXPECT_EQ(MilliSecondOf(EncodeDate(2024, 1, 1) + 0.99999999), 999);
}

TEST(TDateTime, ImpossibleDatesAreRefused)
{
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
    // A marker value: a refused date must leave the caller's variable as it was.
    TDateTime untouched = 7;
    EXPECT_FALSE(TryEncodeDate(2024, 4, 31, untouched));
    EXPECT_EQ(untouched, 7);
    EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
}

TEST(TDateTime, QtConversionsRoundTrip)
{
    const QDateTime qt(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    const TDateTime value = DateTimeFromQDateTime(qt);
    EXPECT_EQ(value, EncodeDateTime(2024, 3, 5, 14, 7, 9, 45));
    EXPECT_EQ(ToQDateTime(value), qt);
    EXPECT_EQ(ToQDate(value), QDate(2024, 3, 5));
    EXPECT_EQ(ToQTime(value), QTime(14, 7, 9, 45));
    EXPECT_EQ(DateFromQDate(QDate(1899, 12, 29)), -1);
    EXPECT_EQ(ToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    // An invalid Qt value has no date to convert and becomes 0.
    EXPECT_EQ(DateTimeFromQDateTime(QDateTime()), 0);
}

TEST(TDateTime, PartsAndWeekDay)
{
    const TDateTime value = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(YearOf(value), 2024);
    EXPECT_EQ(MonthOf(value), 3);
    EXPECT_EQ(DayOf(value), 5);
    EXPECT_EQ(HourOf(value), 14);
    EXPECT_EQ(MinuteOf(value), 7);
    EXPECT_EQ(SecondOf(value), 9);
    EXPECT_EQ(DayOfWeek(value), 3);  // Tuesday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);  // Sunday
    EXPECT_EQ(Trunc(value), 45356);
}

TEST(TDateTime, MonthArithmeticClampsToShorterMonths)
{
    // The day is cut to the target month's last one only where needed: 31 January plus one month
    // gives 29 February in 2024 and 28 in 2023, while 31 March 2024 less 14 months stays on the
    // 31st. The time of day is carried over.
    const struct {
        TDateTime from;
        int months;
        TDateTime expected;
    } cases[] = {
        {EncodeDate(2024, 1, 31), 1, EncodeDate(2024, 2, 29)},
        {EncodeDate(2023, 1, 31), 1, EncodeDate(2023, 2, 28)},
        {EncodeDate(2024, 3, 15), -3, EncodeDate(2023, 12, 15)},
        {EncodeDate(2024, 12, 31), 2, EncodeDate(2025, 2, 28)},
        {EncodeDate(2024, 3, 31), -14, EncodeDate(2023, 1, 31)},
        {EncodeDateTime(2024, 1, 31, 10, 30, 0), 1, EncodeDateTime(2024, 2, 29, 10, 30, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatDateTime(u"dd/mm/yyyy", c.from).toStdString() + " " + std::to_string(c.months));
        EXPECT_EQ(IncMonth(c.from, c.months), c.expected);
    }
    EXPECT_EQ(IncYear(EncodeDate(2024, 2, 29)), EncodeDate(2025, 2, 28));
    EXPECT_EQ(IncDay(EncodeDate(2024, 2, 28), 2), EncodeDate(2024, 3, 1));
    // The end of a month is its last millisecond, not midnight of its last day.
    EXPECT_EQ(EndOfTheMonth(EncodeDate(2024, 2, 10)), EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
    // Whole days are counted whichever date comes first: 4.75 days apart gives 4 both ways.
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 5) + 0.75, EncodeDate(2024, 3, 1)), 4);
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 5) + 0.75), 4);
}

TEST(TDateTime, ClockIsToday)
{
    const TDateTime now = Now();
    EXPECT_EQ(Date(), DateOf(now));
    EXPECT_EQ(ToQDate(now), QDate::currentDate());
    // A time alone is a fraction of a day, so it starts at 0 and stays below 1.
    EXPECT_GE(Time(), 0);
    EXPECT_LT(Time(), 1);
}

TEST(ISO8601, NineteenCharactersOrNothing)
{
    EXPECT_EQ(TryISO8601ToDateTime(u"2024-03-05T14:07:09"), EncodeDateTime(2024, 3, 5, 14, 7, 9));
    EXPECT_EQ(TryISO8601ToDateTime(u"2024-03-05 14:07:09"), EncodeDateTime(2024, 3, 5, 14, 7, 9));
    // The zone of a fiscal document's timestamp is ignored: the time is taken as written.
    EXPECT_EQ(TryISO8601ToDateTime(u"2024-03-05T14:07:09-03:00"), EncodeDateTime(2024, 3, 5, 14, 7, 9));
    // Besides wrong shapes, the list has well-formed texts with impossible content: 30 February
    // and hour 24. Fields need their full width, so "2024-3-5" is refused.
    for (const char16_t* bad : {u"2024-02-30T00:00:00", u"2024-3-5T14:07:09", u"", u"2024-03-05T24:00:00",
                                u"20a4-03-05T14:07:09", u"2024-03-05", u"2024/03/05T14:07:09"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_FALSE(TryISO8601ToDateTime(bad).has_value());
    }
    EXPECT_THROW(ISO8601ToDateTime(u"ontem"), EConvertError);
    EXPECT_EQ(DateTimeToISO8601(EncodeDateTime(2024, 3, 5, 14, 7, 9)), u"2024-03-05T14:07:09");
}

TEST(FormatDateTime, ClassicTokens)
{
    // Day, month, hour, minute, second and millisecond all differ, so a token that reads the wrong
    // field shows up in the result.
    const TDateTime value = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    const struct {
        const char16_t* mask;
        const char16_t* expected;
    } cases[] = {
        {u"dd/mm/yyyy", u"05/03/2024"},
        {u"dd/mm/yyyy hh:nn", u"05/03/2024 14:07"},
        {u"ddmmyyyyhhmmss", u"05032024140709"},  // mm right after hh is the minute
        {u"yyyy-mm-dd'T'hh:nn:ss", u"2024-03-05T14:07:09"},
        {u"dd/mm/yyyy hh:mm:ss", u"05/03/2024 14:07:09"},
        {u"mm/dd/yyyy h:nn:ss", u"03/05/2024 14:07:09"},
        {u"DD/MM/YYYY", u"05/03/2024"},
        {u"d/m/yy", u"5/3/24"},
        {u"dd-mm-yyyy", u"05-03-2024"},
        {u"hh:nn:ss.zzz", u"14:07:09.045"},
        {u"mmmm", u"março"},
        {u"mmm", u"mar"},
        {u"ddd", u"ter"},
        {u"dddd", u"terça-feira"},
        {u"dd \"de\" mmmm \"de\" yyyy", u"05 de março de 2024"},
        {u"ddddd", u"05/03/2024"},
        {u"hh:nn am/pm", u"02:07 pm"},
        {u"h:nn AM/PM", u"2:07 PM"},
        {u"h a/p", u"2 p"},
        {u"hh ampm", u"02 PM"},
        {u"c", u"05/03/2024 14:07:09"},
        {u"t", u"14:07"},
        {u"tt", u"14:07:09"},
    };
    // Passing the mask to the trace names the failing row. With an am/pm token the hour is counted
    // to twelve, so 14 becomes 2, or 02 where the mask has hh.
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.mask).toStdString());
        EXPECT_EQ(FormatDateTime(c.mask, value), QString::fromUtf16(c.expected));
    }
    // Hour 0 is written as 12 on the twelve-hour clock.
    EXPECT_EQ(FormatDateTime(u"h am/pm", EncodeDate(2024, 3, 5)), u"12 am");
    EXPECT_EQ(FormatDateTime(u"c", EncodeDate(2024, 3, 5)), u"05/03/2024");  // midnight: no time
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), u"05/03/2024");
    EXPECT_EQ(DateToStr(value), u"05/03/2024");
    EXPECT_EQ(TimeToStr(value), u"14:07:09");
}

TEST(StrToDate, ShortDateFormatOrder)
{
    // Taken from the clock, because a date without a year is completed with the current one.
    const int thisYear = QDate::currentDate().year();
    EXPECT_EQ(StrToDate(u"05/03/2024"), EncodeDate(2024, 3, 5));
    EXPECT_EQ(StrToDate(u" 5/3/2024 "), EncodeDate(2024, 3, 5));
    EXPECT_EQ(StrToDate(u"5/3/24"), EncodeDate(2024, 3, 5));
    EXPECT_EQ(StrToDate(u"5/3/80"), EncodeDate(1980, 3, 5));  // within 50 years back
    EXPECT_EQ(StrToDate(u"5/3"), EncodeDate(thisYear, 3, 5));
    // The whole text must match the short date format: another separator, a trailing letter or
    // time, a three-digit day and a thirteenth month are all refused. The Def variant returns the
    // given default where the other throws.
    for (const char16_t* bad : {u"31/02/2024", u"05-03-2024", u"abc", u"05/03/2024x", u"", u"05/03/2024 10:00",
                                u"005/03/2024", u"05/13/2024"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_THROW(StrToDate(bad), EConvertError);
        EXPECT_EQ(StrToDateDef(bad, -7), -7);
    }
    // A separate settings object. Its format decides the order of the fields and its separator
    // must match, while the process-wide settings stay as they are.
    TFormatSettings iso = TFormatSettings::Brazilian();
    iso.ShortDateFormat = u"yyyy-mm-dd"_qs;
    iso.DateSeparator = u'-';
    EXPECT_EQ(StrToDate(u"2024-03-05", iso), EncodeDate(2024, 3, 5));
}

TEST(StrToDateTime, DateWithOptionalTime)
{
    EXPECT_EQ(StrToDateTime(u"05/03/2024 14:07"), EncodeDateTime(2024, 3, 5, 14, 7, 0));
    EXPECT_EQ(StrToDateTime(u"05/03/2024 14:07:09"), EncodeDateTime(2024, 3, 5, 14, 7, 9));
    // The digits after the dot are a decimal fraction of a second: .5 is 500 milliseconds, not 5.
    EXPECT_EQ(StrToDateTime(u"05/03/2024 14:07:09.5"), EncodeDateTime(2024, 3, 5, 14, 7, 9, 500));
    EXPECT_EQ(StrToDateTime(u"05/03/2024 2:07 PM"), EncodeDateTime(2024, 3, 5, 14, 7, 0));
    EXPECT_EQ(StrToDateTime(u"05/03/2024 12:00 am"), EncodeDate(2024, 3, 5));
    EXPECT_EQ(StrToDateTime(u"05/03/2024"), EncodeDate(2024, 3, 5));
    // A time without a date falls on day 0, so the result is the bare fraction.
    EXPECT_EQ(StrToDateTime(u"14:30"), EncodeTime(14, 30, 0));
    // An hour needs its minutes, and 13 can't be combined with PM.
    for (const char16_t* bad : {u"05/03/2024 25:00", u"05/03/2024 14", u"05/03/2024T14:00", u"05/03/2024 13:00 PM"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_THROW(StrToDateTime(bad), EConvertError);
    }
    // Caught by hand because the message is checked too; FAIL covers the case that nothing is
    // thrown.
    try {
        StrToDateTime(u"amanhã");
        FAIL();
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), u"'amanhã' não é uma data e hora válida");
    }
}

TEST(FormatSettings, ProcessWideShortDateFormatIsSettable)
{
    // A reference to the shared settings, so the assignment below changes what DateToStr writes
    // throughout the process.
    TFormatSettings& settings = FormatSettings();
    EXPECT_EQ(settings.ShortDateFormat, u"dd/mm/yyyy");
    EXPECT_EQ(settings.DecimalSeparator, u',');
    const QString saved = settings.ShortDateFormat;
    settings.ShortDateFormat = u"dd/mm/yy"_qs;
    EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5)), u"05/03/24");
    // Put back before the test ends, since other tests format dates with the four-digit year. The
    // checks above are non-fatal, so this line is reached even when one fails.
    settings.ShortDateFormat = saved;
    EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5)), u"05/03/2024");
}

} // namespace
} // namespace ne
