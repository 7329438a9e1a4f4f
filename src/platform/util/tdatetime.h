#pragma once
// Dates as the classic platform stores them: a double counting days since
// 1899-12-30 00:00, the time of day as the fraction (0.5 = noon). Stored
// values (SQLite day numbers) and date arithmetic ("entry date + 30") rely on
// it, so business code keeps using plain numbers for dates.
//
// Negative values follow the classic rule: the integer part is the day and
// the fraction, whatever the sign, is the time (-1.25 = 1899-12-29 06:00).
//
// QDateTime values are wall-clock values: conversions take date() and time()
// as they are; no time zone arithmetic. The values made here
// (WallClockDateTime) carry the station's offset from UTC on their day, so
// they compare with local times (QDateTime::currentDateTime()) as the same
// instants would.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

namespace ne {

using TDateTime = double;

// One millisecond in days; two date-times closer than this are the same instant.
inline constexpr double OneMillisecond = 1.0 / 86'400'000.0;

// --- conversions ---------------------------------------------------------
// The wall-clock `date` and `time` as they are. Unlike a Qt::LocalTime value,
// making one does not look the time zone up each time (the offset is looked
// up once per day and kept), and a time that a change to daylight saving
// skipped (00:00 on the day it began) stays the date it is instead of
// becoming invalid.
QDateTime WallClockDateTime(const QDate& date, const QTime& time);
// An invalid QDate/QDateTime gives 0 (1899-12-30), never a garbage number.
TDateTime DateTimeFromQDateTime(const QDateTime& value);
TDateTime DateFromQDate(const QDate& value);
// Rounded to the nearest millisecond.
QDateTime ToQDateTime(TDateTime value);
QDate ToQDate(TDateTime value);
QTime ToQTime(TDateTime value);

// --- encode / decode ------------------------------------------------------
// Throw EConvertError (format.h) for impossible dates or times.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond = 0);
// False (and nothing written) when the parts are impossible.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result);

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};
DateParts DecodeDateTime(TDateTime value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);

int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
int HourOf(TDateTime value);
int MinuteOf(TDateTime value);
int SecondOf(TDateTime value);
int MilliSecondOf(TDateTime value);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

// --- clock and arithmetic -------------------------------------------------
TDateTime Now();   // local date and time
TDateTime Date();  // today at 00:00
TDateTime Time();  // the time of day only (fraction)

// Integer part toward zero, as the classic Trunc (Trunc(date + time) = the day
// for dates after 1899).
long long Trunc(double value);
TDateTime DateOf(TDateTime value);  // the day at 00:00 (also right for negative values)
// The day of `date` at the time of day of `time`; before 1899-12-30 the time
// is subtracted, so plain addition is wrong there.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
TDateTime TimeOf(TDateTime value);  // the time of day only

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Same day of the month `months` months later (earlier when negative), clamped
// to the end of a shorter month (31/01 + 1 month = 28/02 or 29/02); the time
// of day is kept.
TDateTime IncMonth(TDateTime value, int months = 1);
TDateTime IncDay(TDateTime value, int days = 1);
TDateTime IncYear(TDateTime value, int years = 1);
TDateTime EndOfTheMonth(TDateTime value);  // last day of the month, 23:59:59.999
// Whole days between two date-times (absolute, fractions of a day dropped).
long long DaysBetween(TDateTime a, TDateTime b);

// --- ISO 8601 -------------------------------------------------------------
// Exactly the 19 characters "yyyy-mm-ddThh:nn:ss" (a space is accepted in
// place of the T). Anything after the 19th character (fraction, zone) is
// ignored; the time is taken as written, with no zone conversion.
std::optional<TDateTime> TryISO8601ToDateTime(QStringView text);
// Throws EConvertError naming the text.
TDateTime ISO8601ToDateTime(QStringView text);
QString DateTimeToISO8601(TDateTime value);  // "yyyy-mm-ddThh:nn:ss"

} // namespace ne
