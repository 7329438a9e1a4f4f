#pragma once
// Parameters of queries, stored procedures and update statements. A parameter
// has a name, a data type (set before the value; binding converts the value to
// it: codes and keys as ftFloat, texts as ftString, ...), a direction and a
// value. Names are matched case-insensitively, accents exact (name_index.h).
#include "platform/data/name_index.h"
#include "platform/data/server_registry.h"
#include "platform/data/types.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace ne::data {

class Params;

class Param {
public:
    Param() = default;
    Param(QString name, FieldType type = ftUnknown, ParamType direction = ptInput);

    const QString& Name() const { return name_; }
    // The name as lookups by name match it, folded when first asked: most
    // parameters are only ever bound by position.
    const QString& FoldedName() const;
    void SetName(const QString& name);
    FieldType DataType() const { return type_; }
    void SetDataType(FieldType type) { type_ = type; }
    ParamType Direction() const { return direction_; }
    void SetDirection(ParamType direction) { direction_ = direction; }

    // The value as stored (null when never set or cleared).
    const QVariant& Value() const { return value_; }
    // Sets the value; an unknown data type takes the value's type.
    void SetValue(const QVariant& value);
    // The value converted to the data type, as it is bound ('' -> null).
    QVariant BoundValue() const;

    bool IsNull() const { return IsNullValue(value_); }
    bool Bound() const { return bound_; }
    void SetBound(bool bound) { bound_ = bound; }
    void Clear();

    // The typed setters set the data type as well.
    void SetAsFloat(double value);
    // An exact amount (ftBCD): PostgreSQL receives its digits as numeric.
    void SetAsDecimal(const Decimal& value);
    void SetAsInteger(qlonglong value);
    void SetAsString(const QString& value);
    void SetAsDateTime(const QDateTime& value);
    void SetAsMemo(const QString& value);
    void SetAsBlob(const QByteArray& value);
    void SetAsBoolean(bool value);

    double AsFloat() const;       // null -> 0
    Decimal AsDecimal() const;    // null -> 0
    qlonglong AsInteger() const;  // null -> 0
    QString AsString() const;     // null -> ""
    QDateTime AsDateTime() const; // null -> invalid
    QByteArray AsBlob() const;
    bool AsBoolean() const;

    // Name, type, direction and value of another parameter.
    void Assign(const Param& other);

private:
    friend class Params;
    // The list the parameter is in, told when the name changes; a copy of
    // the parameter belongs to no list until one takes it.
    struct ListLink {
        Params* list = nullptr;
        ListLink() = default;
        ListLink(const ListLink&) {}
        ListLink& operator=(const ListLink&) { return *this; }
    };

    QString name_;
    mutable QString foldedName_;
    ListLink owner_;
    FieldType type_ = ftUnknown;
    ParamType direction_ = ptInput;
    QVariant value_;
    bool bound_ = false;
};

// An ordered list of parameters; Param references stay valid while the
// parameter is in the list.
class Params {
public:
    Params() = default;
    Params(const Params& other);
    Params& operator=(const Params& other);
    Params(Params&& other) noexcept;
    Params& operator=(Params&& other) noexcept;

    int Count() const { return int(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    Param& operator[](int index) { return *items_.at(size_t(index)); }
    const Param& operator[](int index) const { return *items_.at(size_t(index)); }
    Param& Items(int index) { return (*this)[index]; }

    // Throws DataError "Parâmetro 'X' não encontrado" for an unknown name.
    Param& ParamByName(QStringView name);
    const Param& ParamByName(QStringView name) const;
    Param* FindParam(QStringView name);
    const Param* FindParam(QStringView name) const;
    // Position of the parameter of that name; -1 when none.
    int IndexOf(QStringView name) const;

    Param& CreateParam(FieldType type, const QString& name, ParamType direction = ptInput);
    void Clear();
    void Remove(QStringView name);

    // Values (and types) of the parameters of `other` with the same names;
    // other parameters keep theirs.
    void AssignValues(const Params& other);

    // Parameter values by name, in the form statements bind from.
    QVariant ValueOf(QStringView name, bool* found = nullptr) const;

private:
    friend class Param;
    void TakeItems(std::vector<std::unique_ptr<Param>> items);
    void NamesChanged() { byName_.Clear(); }
    const NameIndex<Param>& ByName() const;

    std::vector<std::unique_ptr<Param>> items_;
    // Built when first asked, dropped when a name goes or changes.
    mutable NameIndex<Param> byName_;
};

} // namespace ne::data
