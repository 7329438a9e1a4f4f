/*
 * Turns field values into display text and keeps a table of rows in memory behind a forward
 * cursor. DisplayText reads the current value, FormatValue sorts it by KindOfValue and then
 * applies the mask or the plain form. In the in-memory source, field lookups go through IndexOf,
 * which ignores case and throws for an unknown name.
 */
#include "platform/report/row_source.h"

#include "platform/util/format.h"
#include "platform/util/tdatetime.h"

namespace ne::report {

// Stored as UTF-8, which is what Message() decodes; change both together or accents break.
EReportError::EReportError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString RowSource::DisplayLabel(const QString& field) const
{
    return field;
}

bool RowSource::HasField(const QString& field) const
{
    return FieldNames().contains(field, Qt::CaseInsensitive);
}

QString RowSource::DisplayText(const QString& field) const
{
    return FormatValue(Value(field));
}

ValueKind KindOfValue(const QVariant& value)
{
    // Must come before the switch: a null variant can still carry a type such as Int.
    if (!value.isValid() || value.isNull())
        return ValueKind::Null;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ValueKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Float;
    case QMetaType::QDate:
        return ValueKind::Date;
    case QMetaType::QDateTime:
        return ValueKind::DateTime;
    case QMetaType::Bool:
        return ValueKind::Boolean;
    default:
        return ValueKind::Text;
    }
}

QString FormatValue(const QVariant& value, const QString& displayFormat)
{
    switch (KindOfValue(value)) {
    case ValueKind::Null:
        return {};
    case ValueKind::Date: {
        const TDateTime date = DateFromQDate(value.toDate());
        return displayFormat.isEmpty() ? DateToStr(date) : FormatDateTime(displayFormat, date);
    }
    case ValueKind::DateTime: {
        const TDateTime moment = DateTimeFromQDateTime(value.toDateTime());
        return displayFormat.isEmpty() ? DateTimeToStr(moment) : FormatDateTime(displayFormat, moment);
    }
    case ValueKind::Integer:
        // Without a mask the integer keeps all its digits; a mask takes it through double, exact
        // up to 2^53.
        return displayFormat.isEmpty() ? value.toString() : FormatFloat(displayFormat, value.toDouble());
    case ValueKind::Float:
        return displayFormat.isEmpty() ? FloatToStr(value.toDouble()) : FormatFloat(displayFormat, value.toDouble());
    case ValueKind::Boolean:
        // Booleans and texts ignore the mask.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ValueKind::Text:
        break;
    }
    return value.toString();
}

MemoryRowSource::MemoryRowSource(std::vector<Field> fields) : fields_(std::move(fields)) {}

MemoryRowSource::MemoryRowSource(const QStringList& fieldNames)
{
    for (const QString& name : fieldNames)
        fields_.push_back({name, {}, {}});
}

void MemoryRowSource::AddRow(std::vector<QVariant> values)
{
    // Keeps every row as wide as the field list, so Value can index it unchecked. With three
    // fields, a row of two values gets an invalid third, read as null; a fourth value would be
    // dropped.
    values.resize(fields_.size());
    rows_.push_back(std::move(values));
}

void MemoryRowSource::Next()
{
    // The cursor stops one past the last row: with two rows it goes 0, 1, 2 and stays at 2.
    if (!Eof())
        ++current_;
}

QStringList MemoryRowSource::FieldNames() const
{
    QStringList names;
    for (const Field& field : fields_)
        names << field.name;
    return names;
}

int MemoryRowSource::IndexOf(const QString& field) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    // Throws instead of returning -1 because callers use the result directly as an index.
    throw EReportError(QStringLiteral("Campo '%1' não encontrado.").arg(field));
}

QString MemoryRowSource::DisplayLabel(const QString& field) const
{
    const Field& f = fields_[IndexOf(field)];
    return f.label.isEmpty() ? f.name : f.label;
}

QVariant MemoryRowSource::Value(const QString& field) const
{
    // Looked up before the end check, so an unknown field throws even when there are no rows.
    const int index = IndexOf(field);
    if (Eof())
        return {};
    return rows_[current_][index];
}

QString MemoryRowSource::DisplayText(const QString& field) const
{
    // Past the last row the value is invalid and the text comes out empty.
    return FormatValue(Value(field), fields_[IndexOf(field)].displayFormat);
}

} // namespace ne::report
