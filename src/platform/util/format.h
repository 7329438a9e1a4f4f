#pragma once
// Number and date formatting in the classic mask syntax, with the Brazilian
// settings the module runs under (decimal comma, thousands dot, short date
// "dd/mm/yyyy"). Masks and results are exactly the ones users see on screens,
// reports and exported files.
#include "platform/util/tdatetime.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <array>
#include <stdexcept>

namespace ne {

class Decimal;

// A text that does not convert to the number or date asked for. The message
// is Portuguese and names the text ("'abc' não é um valor inteiro válido").
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message);
    QString Message() const;
};

// The process-wide regional settings. Every routine below reads them unless it
// is given a settings object of its own.
struct TFormatSettings {
    QChar DecimalSeparator = u',';
    QChar ThousandSeparator = u'.';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QString CurrencyString = QStringLiteral("R$");
    // Two-digit years are read within this many years around the current year.
    int TwoDigitYearCenturyWindow = 50;
    std::array<QString, 12> ShortMonthNames = {u"jan"_qs, u"fev"_qs, u"mar"_qs, u"abr"_qs, u"mai"_qs, u"jun"_qs,
                                               u"jul"_qs, u"ago"_qs, u"set"_qs, u"out"_qs, u"nov"_qs, u"dez"_qs};
    std::array<QString, 12> LongMonthNames = {u"janeiro"_qs, u"fevereiro"_qs, u"março"_qs,    u"abril"_qs,
                                              u"maio"_qs,    u"junho"_qs,     u"julho"_qs,    u"agosto"_qs,
                                              u"setembro"_qs, u"outubro"_qs,  u"novembro"_qs, u"dezembro"_qs};
    // Sunday first.
    std::array<QString, 7> ShortDayNames = {u"dom"_qs, u"seg"_qs, u"ter"_qs, u"qua"_qs,
                                            u"qui"_qs, u"sex"_qs, u"sáb"_qs};
    std::array<QString, 7> LongDayNames = {u"domingo"_qs,      u"segunda-feira"_qs, u"terça-feira"_qs,
                                           u"quarta-feira"_qs, u"quinta-feira"_qs,  u"sexta-feira"_qs,
                                           u"sábado"_qs};

    // The Brazilian settings: the defaults above, spelt out for readers.
    static TFormatSettings Brazilian() { return {}; }
};

// The process's settings, Brazilian at start; change fields in place
// (FormatSettings().ShortDateFormat = "dd/mm/yyyy").
TFormatSettings& FormatSettings();

// --- numbers ---------------------------------------------------------------
// Mask characters:  0  digit, zero when absent;  #  digit, nothing when absent;
//   .  decimal separator (first one);  ,  anywhere in the integer part: group
//   thousands;  E+ E- e+ e-  scientific notation;  "text" 'text'  literal;
//   ;  section separator: "positive;negative;zero" (the negative section shows
//   the absolute value: put the sign or parentheses in it; an empty or missing
//   section falls back to the first). Any other character is literal.
// Rounding is half away from zero on the decimal value: a double is first
// taken to 15 significant digits (so 1.005 shows as "1,01"). An empty mask
// gives FloatToStr. Examples: FormatFloat("#,##0.00", 1234.5) = "1.234,50";
// FormatFloat("#.## Mb", 0.5) = ",5 Mb"; FormatFloat("000000", 42) = "000042".
QString FormatFloat(QStringView mask, double value);
QString FormatFloat(QStringView mask, double value, const TFormatSettings& settings);
// Exact: the decimal's own digits, no binary noise.
QString FormatFloat(QStringView mask, const Decimal& value);
QString FormatFloat(QStringView mask, const Decimal& value, const TFormatSettings& settings);

// Shortest text of up to 15 significant digits, decimal separator of the
// settings, no thousands separator, scientific ("1,5E20") only for very large
// or very small values. 0.1 + 0.2 gives "0,3".
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings& settings);

// Optional sign, digits, the settings' decimal separator, optional exponent;
// surrounding blanks allowed, thousands separators not. The plain
// variants throw EConvertError; the Def variants give the default.
double StrToFloat(QStringView text);
double StrToFloat(QStringView text, const TFormatSettings& settings);
double StrToFloatDef(QStringView text, double defaultValue);
bool TryStrToFloat(QStringView text, double& result);
bool TryStrToFloat(QStringView text, double& result, const TFormatSettings& settings);

// Decimal integer with optional sign and surrounding blanks; out of the range
// of long long is an error.
long long StrToInt(QStringView text);
long long StrToIntDef(QStringView text, long long defaultValue);
bool TryStrToInt(QStringView text, long long& result);

// --- rounding --------------------------------------------------------------
// RoundTo(value, digit): to the power of ten 10^digit (digit -2 = cents),
// ties to the even neighbour (banker's rounding): RoundTo(0.125, -2) = 0.12,
// RoundTo(1234, 2) = 1200. SimpleRoundTo: ties away from zero
// (SimpleRoundTo(0.125, -2) = 0.13, SimpleRoundTo(-0.125, -2) = -0.13).
// Both work on the decimal value as written (15 significant digits), so
// RoundTo(2.675, -2) = 2.68 although the double is a hair below 2.675.
double RoundTo(double value, int digit);
double SimpleRoundTo(double value, int digit = -2);

// --- dates -----------------------------------------------------------------
// Tokens (case-insensitive): d dd ddd dddd ddddd(short date) dddddd(long date)
//   m mm mmm mmmm (minutes when right after an h/hh token) yy yyyy h hh n nn
//   s ss z zzz t(short time) tt(long time) c(short date + long time, the time
//   left out at midnight) am/pm a/p ampm (12-hour clock for h/hh)
//   / (date separator) : (time separator) "text" 'text' (literal);
//   other characters are literal.
// FormatDateTime("dd/mm/yyyy hh:nn", EncodeDateTime(2024,3,5,14,7,0)) = "05/03/2024 14:07".
QString FormatDateTime(QStringView mask, TDateTime value);
QString FormatDateTime(QStringView mask, TDateTime value, const TFormatSettings& settings);
QString DateToStr(TDateTime value);      // short date format
QString TimeToStr(TDateTime value);      // long time format
QString DateTimeToStr(TDateTime value);  // "c"

// Day, month and year in the order of the short date format, separated by the
// date separator; one- or two-digit day and month; a two-digit year is taken
// within the century window; a missing year is the current year.
// StrToDateTime also takes a time "h:n[:s[.z]]" [AM|PM] after a blank.
// The plain variants throw EConvertError; the Def variants give the default.
TDateTime StrToDate(QStringView text);
TDateTime StrToDate(QStringView text, const TFormatSettings& settings);
TDateTime StrToDateDef(QStringView text, TDateTime defaultValue);
bool TryStrToDate(QStringView text, TDateTime& result);
bool TryStrToDate(QStringView text, TDateTime& result, const TFormatSettings& settings);
TDateTime StrToDateTime(QStringView text);
TDateTime StrToDateTime(QStringView text, const TFormatSettings& settings);
TDateTime StrToDateTimeDef(QStringView text, TDateTime defaultValue);
bool TryStrToDateTime(QStringView text, TDateTime& result);
bool TryStrToDateTime(QStringView text, TDateTime& result, const TFormatSettings& settings);

} // namespace ne
