#include "platform/data/types.h"

#include "platform/util/tdatetime.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <utility>

namespace ne::data {

namespace {

// QVariant's own toDouble()/toString() then work on decimals wherever a
// value is shown or logged without the data layer's conversions.
// A host that links the data layer beside the module's library runs this
// twice: the second time finds the converters there.
[[maybe_unused]] const bool decimalConverters = [] {
    if (!QMetaType::hasRegisteredConverterFunction<Decimal, double>())
        QMetaType::registerConverter<Decimal, double>([](const Decimal& d) { return d.ToDouble(); });
    if (!QMetaType::hasRegisteredConverterFunction<Decimal, QString>())
        QMetaType::registerConverter<Decimal, QString>([](const Decimal& d) { return d.ToString(); });
    // The result exists only so that a constant's initializer runs the registration at static
    // initialization.
    return true;
}();

}  // namespace

bool HoldsDecimal(const QVariant& value) { return value.metaType() == QMetaType::fromType<Decimal>(); }

bool IsNumericType(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::BCD:
    case FieldType::Currency:
        return true;
    default:
        return false;
    }
}

bool IsDateType(FieldType type) { return type == FieldType::DateTime || type == FieldType::Date; }

bool IsTextType(FieldType type) { return type == FieldType::String || type == FieldType::Memo; }

FieldType TypeOfValue(const QVariant& value)
{
    // The type id of Decimal is assigned at run time, so it cannot be a case label and is tested
    // before the switch.
    if (HoldsDecimal(value))
        return FieldType::BCD;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return FieldType::LargeInt;
    case QMetaType::QString:
    case QMetaType::QChar:
        return FieldType::String;
    case QMetaType::QDateTime:
    // A plain date counts as DateTime as well; ToDateTime gives it midnight.
    case QMetaType::QDate:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    case QMetaType::Bool:
        return FieldType::Boolean;
    default:
        return FieldType::Unknown;
    }
}

QVariant NullIfEmpty(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return {};
    return value;
}

bool IsNullValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    return value.typeId() == QMetaType::QString && value.toString().isEmpty();
}

namespace {

// `what` is a UTF-8 literal ("numérico").
[[noreturn]] void CannotConvert(const QVariant& value, const char* what)
{
    throw DataError(QStringLiteral("'%1' não é um valor %2 válido").arg(value.toString(), QString::fromUtf8(what)));
}

// Expects a value that is not null: ConvertValue and DecimalOfValue both return earlier for null
// and empty text.
double ToDouble(const QVariant& value)
{
    if (HoldsDecimal(value))
        return value.value<Decimal>().ToDouble();
    if (value.typeId() == QMetaType::QDateTime)
        return DateTimeFromQDateTime(value.toDateTime());
    if (value.typeId() == QMetaType::QDate)
        return DateFromQDate(value.toDate());
    if (value.typeId() == QMetaType::QString) {
        // Business code binds numbers kept as text in either notation.
        QString text = value.toString().trimmed();
        bool ok = false;
        // Plain notation goes first, so the dot in "1.234" is a decimal point. Only a text that
        // fails this way is read as Brazilian: "1.234,56" becomes "1234.56".
        double result = text.toDouble(&ok);
        if (!ok) {
            // The dots must go before the comma turns into one; the other way round the decimal
            // point would be removed too.
            text.replace(u'.', QString()).replace(u',', u'.');
            result = text.toDouble(&ok);
        }
        if (!ok)
            CannotConvert(value, "numérico");
        return result;
    }
    bool ok = false;
    const double result = value.toDouble(&ok);
    if (!ok)
        CannotConvert(value, "numérico");
    return result;
}

QDateTime ToDateTime(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return WallClockDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return ToQDateTime(value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (auto iso = TryISO8601ToDateTime(text))
            return ToQDateTime(*iso);
        // The date and the time apart, as wall-clock values.
        static const std::pair<const char*, const char*> formats[] = {
            {"dd/MM/yyyy", "HH:mm:ss"}, {"dd/MM/yyyy", "HH:mm"}, {"dd/MM/yyyy", nullptr}, {"yyyy-MM-dd", nullptr}};
        const qsizetype space = text.indexOf(u' ');
        for (const auto& [dateFormat, timeFormat] : formats) {
            // Without a space there is no time to cut off, so only the date-only formats remain:
            // "05/03/2024" is read by the third entry. "05/03/2024 14:30" splits at the space,
            // fails with seconds and matches the second entry.
            if (timeFormat && space < 0)
                continue;
            const QDate date = QDate::fromString(timeFormat ? text.left(space) : text, QLatin1String(dateFormat));
            const QTime time = timeFormat ? QTime::fromString(text.mid(space + 1), QLatin1String(timeFormat)) : QTime(0, 0);
            if (date.isValid() && time.isValid())
                return WallClockDateTime(date, time);
        }
        CannotConvert(value, "de data");
    }
    default:
        CannotConvert(value, "de data");
    }
}

}  // namespace

QVariant ConvertValue(const QVariant& input, FieldType type)
{
    // The common cases first, without a copy: a number bound or read as a
    // number, a text as a text (empty text is null).
    switch (input.typeId()) {
    case QMetaType::Double:
        // A double is accepted for BCD as it is; no Decimal is made of it here.
        if (type == FieldType::Float || type == FieldType::Currency || type == FieldType::BCD)
            return input;
        break;
    case QMetaType::LongLong:
        if (type == FieldType::Integer || type == FieldType::LargeInt)
            return input;
        break;
    case QMetaType::QString:
        if (type == FieldType::String || type == FieldType::Memo)
            return static_cast<const QString*>(input.constData())->isEmpty() ? QVariant() : input;
        break;
    default:
        break;
    }
    const QVariant value = NullIfEmpty(input);
    if (IsNullValue(value))
        return {};
    switch (type) {
    case FieldType::Unknown:
        return value;
    case FieldType::String:
    case FieldType::Memo:
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        // The shortest text that reads back as the same double: 0.1 gives "0.1", not a row of 17
        // digits.
        if (value.typeId() == QMetaType::Double)
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        if (HoldsDecimal(value))
            return value.value<Decimal>().ToString();
        if (value.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(value.toByteArray());
        // A conversion that yields an empty text ends as null too, so text fields keep the rule
        // that '' is null.
        return NullIfEmpty(value.toString());
    case FieldType::Integer:
    case FieldType::LargeInt: {
        if (value.typeId() == QMetaType::LongLong)
            return value;
        const double number = ToDouble(value);
        // The cast cuts toward zero, so half a unit is added away from zero first: 2.5 becomes 3.0
        // and gives 3, -2.5 becomes -3.0 and gives -3, while -2.4 becomes -2.9 and gives -2.
        return qlonglong(number < 0 ? number - 0.5 : number + 0.5);
    }
    case FieldType::BCD:
        if (HoldsDecimal(value))
            return value;
        return ToDouble(value);
    case FieldType::Float:
    case FieldType::Currency:
        // The result may still be a Decimal when it has more than 15 digits, so code reading a
        // Float value cannot assume a double; DoubleOfValue handles both.
        if (HoldsDecimal(value))
            return NumberOfDecimal(value.value<Decimal>());
        return ToDouble(value);
    case FieldType::DateTime:
    case FieldType::Date:
        // Date is treated like DateTime: a time of day in the value is kept, not cut to midnight.
        return ToDateTime(value);
    case FieldType::Boolean:
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed().toUpper();
            // Text that is none of these is false and raises no error: " s " is true after
            // trimming and upper-casing, "N" is false.
            return text == u"S" || text == u"T" || text == u"TRUE" || text == u"1" || text == u"Y";
        }
        return value.toBool();
    case FieldType::Blob:
        // Text and bytes are exchanged as UTF-8 in both directions; the String case above decodes
        // the same way.
        if (value.typeId() == QMetaType::QString)
            return value.toString().toUtf8();
        return value.toByteArray();
    }
    return value;
}

// The number of digits decides the type: 123456789012.345 has 15 and becomes a double,
// 1234567890123.456 has 16 and stays a Decimal.
QVariant NumberOfDecimal(const Decimal& value)
{
    // Up to 15 significant digits a double gives back exactly the digits it
    // was made of.
    if (value.ToDigits().digits.size() <= 15)
        return value.ToDouble();
    return QVariant::fromValue(value);
}

double DoubleOfValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double)
        return *static_cast<const double*>(value.constData());
    if (HoldsDecimal(value))
        return value.value<Decimal>().ToDouble();
    // Decimals have returned above, so this conversion gives a double or null, and null counts as
    // 0.
    const QVariant number = ConvertValue(value, FieldType::Float);
    return number.isValid() ? number.toDouble() : 0.0;
}

Decimal DecimalOfValue(const QVariant& input)
{
    // The common case first: an amount a numeric column was read into.
    if (input.typeId() == QMetaType::Double) {
        const double number = *static_cast<const double*>(input.constData());
        // Inside this range FromDouble is called without a guard. NaN, infinities and larger
        // numbers fall through to the Double case below, which turns a failure into a DataError.
        if (std::isfinite(number) && std::fabs(number) < 1e18)
            return Decimal::FromDouble(number);
    }
    const QVariant value = NullIfEmpty(input);
    if (IsNullValue(value))
        return {};
    if (HoldsDecimal(value))
        return value.value<Decimal>();
    switch (value.typeId()) {
    case QMetaType::Double:
        if (!std::isfinite(value.toDouble()))
            CannotConvert(value, "numérico");
        try {
            return Decimal::FromDouble(value.toDouble());
        } catch (const std::overflow_error&) {
            CannotConvert(value, "numérico");
        }
    // Signed integers are built directly, because a double would lose the last digits of a value
    // above 2^53.
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
        return Decimal(value.toLongLong());
    case QMetaType::Bool:
        return Decimal(value.toBool() ? 1 : 0);
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (auto plain = Decimal::TryParse(text))
            return *plain;
        // Brazilian notation: dots group thousands, the comma parts the decimals.
        QString brazilian = text;
        // Done only after the plain reading failed: taking the dot out of "12.50" would make it
        // 1250. "1.234.567,89" becomes "1234567,89" and is parsed with the comma as separator.
        brazilian.remove(u'.');
        if (auto typed = Decimal::TryParse(brazilian, u','))
            return *typed;
        CannotConvert(value, "numérico");
    }
    default:
        break;
    }
    // Types without a case of their own, such as dates and unsigned integers, pass through a
    // double here.
    const double number = ToDouble(value);
    try {
        return Decimal::FromDouble(number);
    } catch (const std::exception&) {
        CannotConvert(value, "numérico");
    }
}

// toStdString writes UTF-8 and Message decodes it as UTF-8, so accented letters survive the way
// through what().
DataError::DataError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString DataError::Message() const { return QString::fromUtf8(what()); }

// The "\nSQL: " marker is the one WithoutStatement searches for, so the two must change together.
// The bare message is kept apart for UserMessage.
DatabaseError::DatabaseError(const QString& message, const QString& statement, const QString& sqlState)
    : DataError(statement.isEmpty() ? message : message + QStringLiteral("\nSQL: ") + statement),
      databaseMessage_(message), statement_(statement), sqlState_(sqlState)
{
}

QString WithoutStatement(const QString& text)
{
    // The first marker ends the reason: "falha\nSQL: SELECT 1" gives "falha", and whatever follows
    // is dropped, further markers included.
    const qsizetype statement = text.indexOf(QStringLiteral("\nSQL: "));
    if (statement < 0)
        return text;
    const QString reason = text.left(statement).trimmed();
    // A refusal whose driver said nothing still tells the user what happened.
    return reason.isEmpty() ? QStringLiteral("O banco de dados recusou a operação.") : reason;
}

QString UserMessage(const std::exception& error)
{
    // The database's own message is preferred but still cut, since it may carry a wrapped
    // statement. When it is empty, what() begins with the marker and WithoutStatement supplies its
    // general sentence.
    if (const auto* database = dynamic_cast<const DatabaseError*>(&error); database && !database->DatabaseMessage().isEmpty())
        return WithoutStatement(database->DatabaseMessage());
    return WithoutStatement(QString::fromUtf8(error.what()));
}

// Accepts one to three dotted parts: "A.B.C" passes, while "A.B.C.D", "1A" and an empty name do
// not.
bool IsIdentifier(QStringView name)
{
    // Anchored at the very end: a plain '$' would also accept a trailing newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z][A-Za-z0-9_$#]{0,127}(\\.[A-Za-z][A-Za-z0-9_$#]{0,127}){0,2}")));
    return pattern.match(name).hasMatch();
}

void CheckIdentifier(QStringView name)
{
    if (!IsIdentifier(name))
        throw DataError(QStringLiteral("Nome inválido: '%1'. Use apenas letras, dígitos e '_'.").arg(name.toString()));
}

}  // namespace ne::data
