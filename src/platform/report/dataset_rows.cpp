#include "platform/report/dataset_rows.h"

#include "platform/data/field.h"

namespace ne::report {

data::Field& DataSetRows::FieldOf(const QString& name) const
{
    data::Field* field = dataSet_.FindField(name);
    if (!field)
        throw EReportError(QStringLiteral("Campo '%1' não encontrado.").arg(name));
    return *field;
}

QString DataSetRows::DisplayLabel(const QString& field) const
{
    return FieldOf(field).DisplayLabel();
}

QVariant DataSetRows::Value(const QString& name) const
{
    const data::Field& field = FieldOf(name);
    if (field.IsNull())
        return {};
    switch (field.DataType()) {
    case data::FieldType::Integer:
    case data::FieldType::LargeInt:
        return field.AsInteger();
    case data::FieldType::Float:
    case data::FieldType::BCD:
    case data::FieldType::Currency:
        return field.AsFloat();
    case data::FieldType::Date:
        return field.AsDateTime().date();
    case data::FieldType::DateTime:
        return field.AsDateTime();
    case data::FieldType::Boolean:
        return field.AsBoolean();
    case data::FieldType::Blob:
        return field.AsBytes();
    case data::FieldType::String:
    case data::FieldType::Memo:
    case data::FieldType::Unknown:
        break;
    }
    // Texts stay texts, digits and leading zeros included.
    return field.AsString();
}

QString DataSetRows::DisplayText(const QString& field) const
{
    return FieldOf(field).DisplayText();
}

} // namespace ne::report
