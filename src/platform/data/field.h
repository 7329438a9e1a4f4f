#pragma once
// A column of a dataset: its value in the current record, its old value (the
// one read from the database, for cached updates and "did it change"
// checks) and the display properties forms set (DisplayFormat, EditMask,
// ReadOnly ...). A field belongs to its dataset; Field pointers stay valid
// across Close/Open as long as the column keeps its name.
#include "platform/data/types.h"
#include "platform/util/decimal.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

namespace ne::data {

class DataSet;

enum class FieldKind { Data, Calculated, Lookup };
enum class Alignment { Left, Right, Center };

class Field {
public:
    Field(DataSet& dataSet, QString name, FieldType type, int size = 0, FieldKind kind = FieldKind::Data);

    DataSet& Owner() const { return *dataSet_; }
    const QString& FieldName() const { return name_; }
    // The name as lookups by name match it (see name_index.h).
    const QString& FoldedName() const { return foldedName_; }
    FieldType DataType() const { return type_; }
    FieldKind Kind() const { return kind_; }
    // "TStringField", "TFloatField", "TDateTimeField", "TBlobField" ..., as
    // business code tests the class of a field.
    QString ClassName() const;
    bool IsBlob() const { return type_ == ftBlob || type_ == ftMemo; }
    int Size() const { return size_; }
    int Precision() const { return precision_; }
    int Scale() const { return scale_; }
    // Digits before the decimal separator the column holds (precision minus
    // scale); -1 when the column does not say.
    int IntegerDigits() const { return precision_ > 0 ? precision_ - scale_ : -1; }
    int Index() const { return index_; }

    // --- display ------------------------------------------------------------
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void SetDisplayLabel(const QString& label) { displayLabel_ = label; }
    QString DisplayName() const { return DisplayLabel(); }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }
    // Float mask ("###,###,##0.00") or date mask ("dd/mm/yyyy hh:nn"); empty
    // shows the plain value.
    const QString& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& mask) { displayFormat_ = mask; }
    // Delphi edit mask "mask;save literals;blank"; with ";0;" the literals are
    // not stored (the edit control applies it; Text shows it).
    const QString& EditMask() const { return editMask_; }
    void SetEditMask(const QString& mask) { editMask_ = mask; }
    Alignment GetAlignment() const;
    void SetAlignment(Alignment alignment) { alignment_ = alignment; alignmentSet_ = true; }
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { displayWidth_ = width; }

    // --- value of the current record ---------------------------------------
    QVariant Value() const;
    QVariant AsVariant() const { return Value(); }
    // Only in edit or insert state (or while calculating fields); converts
    // to the field's type, runs OnValidate and OnChange, sets Modified.
    void SetValue(const QVariant& value);
    // The value read from the database: before this edit and before any
    // cached change not yet applied; null while inserting.
    QVariant OldValue() const;
    QVariant NewValue() const { return Value(); }
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;      // null -> ""; numbers in plain form, dates "dd/mm/yyyy hh:nn:ss"
    qlonglong AsInteger() const;   // null -> 0
    double AsFloat() const;        // null -> 0
    // The value as an exact amount: a numeric column reads back exactly the
    // digits stored (a numeric(15,2) column its cents), a value set in this
    // edit the digits it was given (up to 10 decimals); null -> 0.
    Decimal AsDecimal() const;
    QDateTime AsDateTime() const;  // null -> invalid
    bool AsBoolean() const;
    QByteArray AsBytes() const;
    void SetAsString(const QString& value);
    void SetAsInteger(qlonglong value) { SetValue(value); }
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsDateTime(const QDateTime& value) { SetValue(value); }
    void SetAsBoolean(bool value) { SetValue(value); }
    void SetAsBytes(const QByteArray& value) { SetValue(value); }
    // Stores an exact decimal into a numeric field: rounded half-up to the
    // column's scale; a value with more integer digits than the column holds
    // is refused (DataError naming the field).
    void SetAsDecimal(const Decimal& value);
    // An amount as a clerk typed it ("1.234,56"), stored exactly by
    // SetAsDecimal's rules; other texts as SetAsString takes them.
    void SetAmountText(const QString& text);

    // The value with DisplayFormat applied (OnGetText decides when set).
    QString DisplayText() const;
    // The value as an edit control shows it (EditMask literals kept out when
    // the mask says so; OnGetText decides when set).
    QString Text() const;
    // Parses text into the value (OnSetText decides when set).
    void SetText(const QString& text);

    // Set once a blob field was assigned in the current edit.
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // --- events --------------------------------------------------------------
    std::function<void(Field&)> OnChange;
    // Before the new value is kept; raise to refuse it (EAbort silently).
    std::function<void(Field&, const QVariant& newValue)> OnValidate;
    std::function<void(Field&, QString& text, bool displayText)> OnGetText;
    std::function<void(Field&, const QString& text)> OnSetText;

    // --- lookup fields ---------------------------------------------------------
    DataSet* LookupDataSet = nullptr;
    QString LookupKeyFields;    // "A;B" in LookupDataSet
    QString LookupResultField;
    QString KeyFields;          // "A;B" in this dataset

private:
    friend class DataSet;
    QString FormatValue(const QVariant& value) const;

    DataSet* dataSet_;
    QString name_;
    QString foldedName_;
    FieldType type_;
    int size_ = 0;
    int precision_ = 0;
    int scale_ = 0;
    FieldKind kind_;
    int index_ = -1;        // position among the dataset's fields
    int slot_ = -1;         // position of the value in a record
    QString displayLabel_;
    QString displayFormat_;
    QString editMask_;
    bool visible_ = true;
    bool readOnly_ = false;
    bool required_ = false;
    bool modified_ = false;
    Alignment alignment_ = Alignment::Left;
    bool alignmentSet_ = false;
    int displayWidth_ = 0;
};

}  // namespace ne::data
