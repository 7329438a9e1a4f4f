#include "platform/data/params.h"

#include "platform/util/strings.h"

namespace ne::data {

Param::Param(QString name, FieldType type, ParamType direction)
    : name_(std::move(name)), type_(type), direction_(direction)
{
}

void Param::SetValue(const QVariant& value)
{
    if (type_ == ftUnknown)
        type_ = TypeOfValue(value);
    value_ = value;
    bound_ = true;
}

QVariant Param::BoundValue() const { return ConvertValue(value_, type_); }

void Param::Clear()
{
    value_ = QVariant();
    bound_ = false;
}

void Param::SetAsFloat(double value) { type_ = ftFloat; SetValue(value); }
void Param::SetAsDecimal(const Decimal& value) { type_ = ftBCD; SetValue(QVariant::fromValue(value)); }
void Param::SetAsInteger(qlonglong value) { type_ = ftInteger; SetValue(value); }
void Param::SetAsString(const QString& value) { type_ = ftString; SetValue(value); }
void Param::SetAsDateTime(const QDateTime& value) { type_ = ftDateTime; SetValue(value); }
void Param::SetAsMemo(const QString& value) { type_ = ftMemo; SetValue(value); }
void Param::SetAsBlob(const QByteArray& value) { type_ = ftBlob; SetValue(value); }
void Param::SetAsBoolean(bool value) { type_ = ftBoolean; SetValue(value); }

double Param::AsFloat() const { return DoubleOfValue(value_); }

Decimal Param::AsDecimal() const { return DecimalOfValue(value_); }

qlonglong Param::AsInteger() const
{
    const QVariant v = ConvertValue(value_, ftLargeint);
    return v.isValid() ? v.toLongLong() : 0;
}

QString Param::AsString() const
{
    const QVariant v = ConvertValue(value_, ftString);
    return v.isValid() ? v.toString() : QString();
}

QDateTime Param::AsDateTime() const { return ConvertValue(value_, ftDateTime).toDateTime(); }

QByteArray Param::AsBlob() const { return ConvertValue(value_, ftBlob).toByteArray(); }

bool Param::AsBoolean() const { return ConvertValue(value_, ftBoolean).toBool(); }

void Param::Assign(const Param& other) { *this = other; }

Params::Params(const Params& other)
{
    for (const auto& item : other.items_)
        items_.push_back(std::make_unique<Param>(*item));
}

Params& Params::operator=(const Params& other)
{
    if (this != &other) {
        Params copy(other);
        items_ = std::move(copy.items_);
    }
    return *this;
}

Param* Params::FindParam(QStringView name)
{
    for (auto& item : items_)
        if (SameText(item->Name(), name))
            return item.get();
    return nullptr;
}

const Param* Params::FindParam(QStringView name) const { return const_cast<Params*>(this)->FindParam(name); }

Param& Params::ParamByName(QStringView name)
{
    if (Param* param = FindParam(name))
        return *param;
    throw DataError(QStringLiteral("Parâmetro '%1' não encontrado").arg(name.toString()));
}

const Param& Params::ParamByName(QStringView name) const { return const_cast<Params*>(this)->ParamByName(name); }

Param& Params::CreateParam(FieldType type, const QString& name, ParamType direction)
{
    items_.push_back(std::make_unique<Param>(name, type, direction));
    return *items_.back();
}

void Params::Remove(QStringView name)
{
    std::erase_if(items_, [&](const auto& item) { return SameText(item->Name(), name); });
}

void Params::AssignValues(const Params& other)
{
    for (const auto& source : other.items_)
        if (Param* target = FindParam(source->Name())) {
            target->SetDataType(source->DataType());
            if (source->Bound())
                target->SetValue(source->Value());
        }
}

QVariant Params::ValueOf(QStringView name, bool* found) const
{
    const Param* param = FindParam(name);
    if (found)
        *found = param != nullptr;
    return param ? param->BoundValue() : QVariant();
}

}  // namespace ne::data
