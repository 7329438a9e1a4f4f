#pragma once
// Oracle's conversions between numbers, dates and text, under the session
// settings of the shared database (Brazilian: decimal ',' and group '.',
// dates 'DD/MM/YYYY'), for the SQLite functions. Dates are day numbers.
#include <QString>
#include <QStringView>

#include <optional>

namespace ne::data::sql {

// TO_CHAR(n) and implicit number-to-text: "12", "1,5", ",25", "-,5".
QString OracleNumberText(double value);
// A number mask (9 0 G D , . FM) as opposed to a date mask.
bool IsNumberMask(QStringView mask);
// TO_CHAR(n, '999G999D99'): a blank for the sign, '#' when it does not fit.
QString FormatNumber(double value, QStringView mask);
// TO_NUMBER(text): blanks around, ',' (or '.') decimal, '.' groups when ',' is
// the decimal. Empty when the text is no number.
std::optional<double> ParseOracleNumber(QStringView text);
// TO_NUMBER(text, mask) with G/D in the mask.
std::optional<double> ParseMaskedNumber(QStringView text, QStringView mask);

// TO_CHAR(date, 'DD/MM/YYYY hh24:mi'): DD MM YYYY RRRR YY RR HH24 HH HH12 MI
// SS AM PM MON MONTH DY DAY D Q J, "quoted text", punctuation as is.
QString FormatDate(double day, QStringView mask);
// TO_DATE(text, mask); separators in text and mask need not be the same
// character ('05/03/2024' with 'DD-MM-YYYY'). Empty when the text does not fit.
std::optional<double> ParseDate(QStringView text, QStringView mask);
// TRUNC(date, 'MM') and the other units; empty for an unknown unit.
std::optional<double> TruncDate(double day, QStringView unit);

// ROUND/TRUNC of numbers to `places` decimals (negative: tens, hundreds),
// exact on decimal values (ROUND(2.675, 2) = 2.68), ties away from zero.
double RoundNumber(double value, int places);
double TruncNumber(double value, int places);

} // namespace ne::data::sql
