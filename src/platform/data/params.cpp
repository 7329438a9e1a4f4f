/*
 * Keeps named, typed values in order and finds them by folded name. A Param stores its value as
 * given and converts it when read through BoundValue or a typed getter. Params owns each Param on
 * the heap and builds a name index of raw pointers and positions at the first lookup. Renames,
 * removals and moves drop that index through the link from a Param to its list, and the next
 * lookup builds it again.
 */
#include "platform/data/params.h"

#include "platform/util/strings.h"

namespace ne::data {

Param::Param(QString name, FieldType type, ParamType direction)
    : name_(std::move(name)), type_(type), direction_(direction)
{
}

const QString& Param::FoldedName() const
{
    // A null cache means not folded yet, which is why SetName clears it. An empty name stays null
    // and costs nothing to ask again.
    if (foldedName_.isNull() && !name_.isEmpty())
        foldedName_ = FoldName(name_);
    return foldedName_;
}

void Param::SetName(const QString& name)
{
    name_ = name;
    foldedName_.clear();
    if (owner_.list)
        owner_.list->NamesChanged();
}

void Param::SetValue(const QVariant& value)
{
    // Only an unknown type is inferred, so the first value fixes it and later values are converted
    // to that type when bound.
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

// The type goes first in these setters, so SetValue finds it known and infers nothing.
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

void Param::Assign(const Param& other)
{
    // Compared before the copy overwrites name_. The copy leaves owner_ as it was, so this
    // parameter stays in its own list.
    const bool renamed = name_ != other.name_;
    *this = other;
    if (renamed && owner_.list)
        owner_.list->NamesChanged();
}

Params::Params(const Params& other)
{
    std::vector<std::unique_ptr<Param>> items;
    for (const auto& item : other.items_)
        items.push_back(std::make_unique<Param>(*item));
    TakeItems(std::move(items));
}

Params& Params::operator=(const Params& other)
{
    // The copy is complete before the move replaces anything, so a copy that throws leaves this
    // list unchanged.
    if (this != &other)
        *this = Params(other);
    return *this;
}

Params::Params(Params&& other) noexcept { *this = std::move(other); }

Params& Params::operator=(Params&& other) noexcept
{
    if (this != &other) {
        TakeItems(std::move(other.items_));
        // Its index still points at the parameters that now belong here.
        other.Clear();
    }
    return *this;
}

void Params::TakeItems(std::vector<std::unique_ptr<Param>> items)
{
    items_ = std::move(items);
    // Moved parameters still link to their former list, and copied ones to none.
    for (auto& item : items_)
        item->owner_.list = this;
    byName_.Clear();
}

void Params::Clear()
{
    items_.clear();
    byName_.Clear();
}

const NameIndex<Param>& Params::ByName() const
{
    // Empty doubles as "not built". With duplicate names the index keeps the first, at its
    // position.
    if (byName_.Empty())
        for (size_t i = 0; i < items_.size(); ++i)
            byName_.Add(items_[i].get(), int(i));
    return byName_;
}

Param* Params::FindParam(QStringView name) { return ByName().Find(name); }

int Params::IndexOf(QStringView name) const { return ByName().PositionOf(name); }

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
    items_.back()->owner_.list = this;
    // An unbuilt index is left alone: holding just this parameter, it would pass for complete and
    // hide the earlier ones.
    if (!byName_.Empty())
        byName_.Add(items_.back().get(), Count() - 1);
    return *items_.back();
}

void Params::Remove(QStringView name)
{
    // Removes every parameter of that name, duplicates included; later positions shift, so the
    // index goes too.
    std::erase_if(items_, [&](const auto& item) { return MatchesFolded(item->FoldedName(), name); });
    byName_.Clear();
}

void Params::AssignValues(const Params& other)
{
    for (const auto& source : other.items_)
        if (Param* target = FindParam(source->Name())) {
            // An unbound source passes on its type alone, and the target keeps its value.
            target->SetDataType(source->DataType());
            if (source->Bound())
                target->SetValue(source->Value());
        }
}

QVariant Params::ValueOf(QStringView name, bool* found) const
{
    const Param* param = FindParam(name);
    // Tells an unknown name from a parameter whose value is null, as both return an invalid
    // QVariant when the conversion yields one.
    if (found)
        *found = param != nullptr;
    return param ? param->BoundValue() : QVariant();
}

}  // namespace ne::data
