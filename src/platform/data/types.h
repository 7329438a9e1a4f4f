#pragma once
// Types every part of the data layer shares: the field/parameter data types,
// the errors the layer raises and the value rules kept on both backends.
//
// Values are QVariant: null = QVariant() ; text = QString ; floats, keys and
// codes = double ; integers = qlonglong ; dates = QDateTime ; blobs =
// QByteArray ; booleans = bool ; exact amounts bound as parameters =
// ne::Decimal (ftBCD), which PostgreSQL receives as numeric text and SQLite
// stores as the REAL its numeric columns keep. A numeric value of more
// significant digits than a double holds (over 15) is a Decimal in a Float
// field too: read so from PostgreSQL, and kept so when set. An empty string is NULL, as on the shared
// database: a bound '' reaches the database as NULL and a '' read back is NULL.
#include "platform/util/decimal.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <stdexcept>

namespace ne::data {

enum class FieldType {
    Unknown,
    String,
    Memo,      // large text (CLOB)
    Integer,   // 32-bit
    LargeInt,  // 64-bit
    Float,
    BCD,
    Currency,
    DateTime,
    Date,
    Boolean,
    Blob,
};

// The classic names, so that business code reads like the behaviour it
// implements (`param.SetDataType(ftFloat)`).
inline constexpr FieldType ftUnknown = FieldType::Unknown;
inline constexpr FieldType ftString = FieldType::String;
inline constexpr FieldType ftMemo = FieldType::Memo;
inline constexpr FieldType ftInteger = FieldType::Integer;
inline constexpr FieldType ftLargeint = FieldType::LargeInt;
inline constexpr FieldType ftFloat = FieldType::Float;
inline constexpr FieldType ftBCD = FieldType::BCD;
inline constexpr FieldType ftCurrency = FieldType::Currency;
inline constexpr FieldType ftDateTime = FieldType::DateTime;
inline constexpr FieldType ftDate = FieldType::Date;
inline constexpr FieldType ftBoolean = FieldType::Boolean;
inline constexpr FieldType ftBlob = FieldType::Blob;

bool IsNumericType(FieldType type);
bool IsDateType(FieldType type);
bool IsTextType(FieldType type);   // String or Memo

// The natural type of a value (double -> Float, QString -> String, ...).
FieldType TypeOfValue(const QVariant& value);

// The value as the given type holds it: numbers to double or qlonglong (a
// decimal by NumberOfDecimal for Float, kept for BCD), text
// to QString ('' -> null), dates to QDateTime, blobs to QByteArray. Throws
// DataError when the value does not convert ("abc" as a Float).
QVariant ConvertValue(const QVariant& value, FieldType type);

// The value as an exact decimal: a Decimal as it is, integers exactly, a
// double by its shortest text (exact for any value of up to 15 significant
// digits, which every numeric column of the schema is), a text in either
// notation. Null -> 0. Throws DataError when the value is no number.
Decimal DecimalOfValue(const QVariant& value);
bool HoldsDecimal(const QVariant& value);
// The value as a double: a decimal by its nearest double, anything else as
// ConvertValue makes it a Float; null -> 0.
double DoubleOfValue(const QVariant& value);
// A number for a numeric field: the double when it holds every digit (up to
// 15 significant ones, every amount of the schema), else the decimal itself,
// so that a wider column's value keeps its digits.
QVariant NumberOfDecimal(const Decimal& value);

// '' -> null; every other value unchanged.
QVariant NullIfEmpty(const QVariant& value);

// True for null values and for empty strings.
bool IsNullValue(const QVariant& value);

// A misuse of a dataset, field or parameter (unknown field, Post while not
// editing, a value that does not convert). The message is Portuguese.
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message);
    QString Message() const;
};

// A statement the database refused, or a connection that failed. what() holds
// the database's message and, on a second line, the statement that failed
// (secrets masked). Never holds a password.
class DatabaseError : public DataError {
public:
    DatabaseError(const QString& message, const QString& statement, const QString& sqlState = {});
    QString DatabaseMessage() const { return databaseMessage_; }
    QString Statement() const { return statement_; }
    QString SqlState() const { return sqlState_; }

private:
    QString databaseMessage_;
    QString statement_;
    QString sqlState_;
};

// The words a user reads for an error: its reason, without the statement the
// data layer puts on its "SQL: " line (a refused statement, an unsupported
// construct), even when another error's text wrapped it. The statement stays
// in what(), for the technical details and the logs.
QString WithoutStatement(const QString& text);
QString UserMessage(const std::exception& error);

// Refuses any name that is not a plain SQL identifier, optionally schema
// qualified ("VORNA.CONFIG_VORNA", "CODIGO_EMPRESA"): letters, digits, '_',
// '$', '#', starting with a letter, at most three dot-separated parts of at
// most 128 characters each. For the routines that build SQL from a table or
// column name a caller gives. Throws DataError "Nome inválido: ...".
void CheckIdentifier(QStringView name);
bool IsIdentifier(QStringView name);

} // namespace ne::data
