/*
 * Reads and writes one column's value in the dataset's current record, and turns it into the text
 * that screens and edit controls use. The value lives in the record at the field's slot, so a
 * field keeps no copy and follows whichever record is current. The typed getters convert what
 * Value returns, and the typed setters end in SetValue, where edit state, read-only flag,
 * conversion and events are handled. Text and SetText are a pair around the edit mask: one adds
 * the literals that are not stored, the other removes them before SetAsString parses the rest.
 */
#include "platform/data/field.h"

#include "platform/data/dataset.h"
#include "platform/data/name_index.h"
#include "platform/util/format.h"
#include "platform/util/tdatetime.h"

#include <QRegularExpression>

namespace ne::data {

namespace {

// Parts of a Delphi edit mask "mask;save literals;blank".
struct EditMaskParts {
    QString mask;
    bool saveLiterals = true;
};

// Only a second part of "0" turns the literals off; "00.000" alone or "00.000;1;_" keeps them in
// the stored value. An empty edit mask gives an empty mask part, which Text and SetText treat as
// no mask.
EditMaskParts SplitMask(const QString& editMask)
{
    EditMaskParts parts;
    const QStringList pieces = editMask.split(u';');
    parts.mask = pieces.value(0);
    if (pieces.size() > 1)
        parts.saveLiterals = pieces[1].trimmed() != u"0";
    return parts;
}

bool IsMaskPlaceholder(QChar c)
{
    switch (c.unicode()) {
    case '0': case '9': case '#': case 'L': case 'l': case 'A': case 'a': case 'C': case 'c':
        return true;
    default:
        return false;
    }
}

// A value stored without the mask's literals, shown with them:
// "35240312345678000190550010000012341000012345" -> "35-2403-12.345...".
QString ApplyMask(const QString& mask, const QString& value)
{
    QString shown;
    qsizetype next = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        // These characters take no position in the shown text, so they are skipped without using
        // up a character of the value.
        if (c == u'!' || c == u'>' || c == u'<')
            continue;
        if (c == u'\\' && i + 1 < mask.size()) {
            shown += mask[++i];
        } else if (IsMaskPlaceholder(c)) {
            // Stops at the first placeholder that has no character left. Under "00.000", "123"
            // shows as "12.3", while "12" shows as "12." because the literal comes before that
            // placeholder.
            if (next >= value.size())
                break;
            shown += value[next++];
        } else {
            shown += c;
        }
    }
    return shown;
}

// The characters typed at the mask's placeholders, literals left out.
QString StripMask(const QString& mask, const QString& text)
{
    QString stored;
    qsizetype t = 0;
    for (qsizetype i = 0; i < mask.size() && t < text.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'!' || c == u'>' || c == u'<')
            continue;
        if (c == u'\\' && i + 1 < mask.size()) {
            ++i;
            ++t;
        } else if (IsMaskPlaceholder(c)) {
            // A space or underscore is an unfilled position: it uses up its placeholder but is not
            // stored, so "12.3__" under "00.000" gives "123".
            if (text[t] != u' ' && text[t] != u'_')
                stored += text[t];
            ++t;
        } else {
            // A literal is stepped over only where the text has it, so "12345" and "12.345" both
            // give "12345" under "00.000".
            if (text[t] == c)
                ++t;
        }
    }
    return stored;
}

}  // namespace

// The folded name is built from name_, not from the parameter, which has been moved from by then.
// This relies on name_ being declared before foldedName_ in the class.
Field::Field(DataSet& dataSet, QString name, FieldType type, int size, FieldKind kind)
    : dataSet_(&dataSet), name_(std::move(name)), foldedName_(FoldName(name_)), type_(type), size_(size), kind_(kind)
{
}

QString Field::ClassName() const
{
    switch (type_) {
    case FieldType::String: return QStringLiteral("TStringField");
    case FieldType::Memo: return QStringLiteral("TMemoField");
    case FieldType::Integer: return QStringLiteral("TIntegerField");
    case FieldType::LargeInt: return QStringLiteral("TLargeintField");
    case FieldType::Float: return QStringLiteral("TFloatField");
    case FieldType::BCD: return QStringLiteral("TBCDField");
    case FieldType::Currency: return QStringLiteral("TCurrencyField");
    case FieldType::DateTime: return QStringLiteral("TDateTimeField");
    case FieldType::Date: return QStringLiteral("TDateField");
    case FieldType::Boolean: return QStringLiteral("TBooleanField");
    case FieldType::Blob: return QStringLiteral("TBlobField");
    case FieldType::Unknown: break;
    }
    return QStringLiteral("TField");
}

Alignment Field::GetAlignment() const
{
    // The flag is needed because Left is also the initial value of alignment_: without it, a
    // numeric column set to Left on purpose would still be shown on the right.
    if (alignmentSet_)
        return alignment_;
    return IsNumericType(type_) ? Alignment::Right : Alignment::Left;
}

int Field::DisplayWidth() const
{
    if (displayWidth_ > 0)
        return displayWidth_;
    if (IsTextType(type_) && size_ > 0)
        return size_;
    return IsDateType(type_) ? 18 : 10;
}

QVariant Field::Value() const
{
    const Record* record = dataSet_->CurrentRecord();
    // A slot_ of -1 becomes the largest size_t in the cast, so a field with no slot yet reads as
    // null, as does one beyond the end of a short record.
    if (!record || size_t(slot_) >= record->values.size())
        return {};
    return record->values[size_t(slot_)];
}

void Field::SetValue(const QVariant& value)
{
    Record* record = dataSet_->WritableRecord();
    if (!record)
        throw DataError(QStringLiteral("O conjunto de dados não está em edição (campo '%1')").arg(name_));
    // While fields are being calculated, the read-only check, both events and the dataset's change
    // notice are all skipped; only the converted value is stored.
    const bool calculating = dataSet_->State() == dsCalcFields;
    if (readOnly_ && !calculating)
        throw DataError(QStringLiteral("O campo '%1' não pode ser alterado").arg(DisplayLabel()));
    const QVariant converted = ConvertValue(value, type_);
    // Runs on the converted value and before the record is touched, so a handler that throws
    // leaves the previous value in place.
    if (OnValidate && !calculating)
        OnValidate(*this, converted);
    // The record may hold fewer values than the field's slot needs; it grows here and never
    // shrinks.
    record->values.resize(std::max(record->values.size(), size_t(slot_) + 1));
    record->values[size_t(slot_)] = converted;
    if (calculating)
        return;
    if (IsBlob())
        modified_ = true;
    if (OnChange)
        OnChange(*this);
    dataSet_->FieldChanged(*this);
}

QVariant Field::OldValue() const
{
    const DataSetState state = dataSet_->State();
    // A record being inserted has no earlier state to report.
    if (state == dsInsert)
        return {};
    const int current = dataSet_->current_;
    if (current < 0)
        return {};
    return dataSet_->RecordValue(dataSet_->rows_[size_t(current)], *this, true);
}

bool Field::IsNull() const { return IsNullValue(Value()); }

QString Field::AsString() const
{
    const QVariant value = Value();
    if (IsNullValue(value))
        return {};
    // Every digit of an amount wider than a double, in the notation of the
    // doubles beside it.
    if (HoldsDecimal(value))
        return value.value<Decimal>().ToString().replace(u'.', FormatSettings().DecimalSeparator);
    switch (value.typeId()) {
    case QMetaType::Double:
        return FloatToStr(value.toDouble());
    case QMetaType::QDateTime:
        return DateTimeToStr(DateTimeFromQDateTime(value.toDateTime()));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

qlonglong Field::AsInteger() const
{
    const QVariant value = ConvertValue(Value(), ftLargeint);
    return value.isValid() ? value.toLongLong() : 0;
}

double Field::AsFloat() const { return DoubleOfValue(Value()); }

Decimal Field::AsDecimal() const { return DecimalOfValue(Value()); }

QDateTime Field::AsDateTime() const { return ConvertValue(Value(), ftDateTime).toDateTime(); }

bool Field::AsBoolean() const { return ConvertValue(Value(), ftBoolean).toBool(); }

QByteArray Field::AsBytes() const { return ConvertValue(Value(), ftBlob).toByteArray(); }

namespace {

[[noreturn]] void RefuseTooLarge(const QString& shown, const Field& field)
{
    throw DataError(QStringLiteral("O valor %1 não cabe em '%2': são aceitos até %3 dígitos antes da vírgula.")
                        .arg(shown, field.DisplayLabel())
                        .arg(field.IntegerDigits()));
}

}  // namespace

void Field::SetAsDecimal(const Decimal& value)
{
    // Without a known precision there is no scale to round to and no digit limit to check.
    if (precision_ <= 0) {
        SetValue(NumberOfDecimal(value));
        return;
    }
    const int places = std::min(scale_, Decimal::Scale);
    const Decimal rounded = value.Round(places, RoundingMode::HalfUp);
    const Decimal::Digits digits = rounded.ToDigits();
    // Checked after rounding, since rounding can add a digit: with precision 5 and scale 2 the
    // limit is 3 integer digits, and 999.995 becomes 1000.00, which has 4 and is refused.
    if (int(digits.digits.size()) - digits.decimals > IntegerDigits())
        RefuseTooLarge(rounded.ToString(places, u','), *this);
    SetValue(NumberOfDecimal(rounded));
}

void Field::SetAmountText(const QString& text)
{
    const QString typed = text.trimmed();
    // Brazilian notation (dots group thousands, the comma parts the
    // decimals) or a plain "1234.56".
    QString plain = typed;
    // A comma marks the Brazilian form, so "1.234,56" becomes "1234.56". Without a comma the dots
    // stay and act as the decimal point.
    if (plain.contains(u',')) plain.remove(u'.').replace(u',', u'.');
    // The lookahead asks for a digit at the start, so "-" or "." alone does not match. Leading
    // zeros stay out of the first group, so "000123.45" counts as 3 integer digits.
    static const QRegularExpression number(QStringLiteral("^-?(?=\\.?\\d)0*(\\d*)(\\.\\d*)?$"));
    const QRegularExpressionMatch parts = number.match(plain);
    if (typed.isEmpty() || !parts.hasMatch() || precision_ <= 0) {
        SetAsString(typed); // refuses a text that is no number by its own message
        return;
    }
    // Refusing here, before parsing, lets the message show the amount as it was typed.
    // SetAsDecimal repeats the check on the rounded value.
    if (parts.capturedLength(1) > IntegerDigits()) RefuseTooLarge(typed, *this);
    SetAsDecimal(Decimal::Parse(plain));
}

void Field::SetAsString(const QString& text)
{
    // Numbers and dates typed the way users type them (1.234,56 ; 05/03/2024).
    if (IsNumericType(type_) && !text.trimmed().isEmpty()) {
        double number = 0;
        if (TryStrToFloat(text.trimmed(), number)) {
            SetValue(number);
            return;
        }
    }
    if (IsDateType(type_) && !text.trimmed().isEmpty()) {
        TDateTime date = 0;
        if (TryStrToDateTime(text.trimmed(), date)) {
            SetValue(ToQDateTime(date));
            return;
        }
    }
    // Empty texts and those that did not parse as a number or date arrive here too; the conversion
    // in SetValue decides what becomes of them.
    SetValue(text);
}

QString Field::FormatValue(const QVariant& value) const
{
    if (IsNullValue(value))
        return {};
    if (!displayFormat_.isEmpty()) {
        if (IsNumericType(type_))
            return FormatFloat(displayFormat_, value.toDouble());
        if (IsDateType(type_))
            return FormatDateTime(displayFormat_, DateTimeFromQDateTime(value.toDateTime()));
    }
    return AsString();
}

QString Field::DisplayText() const
{
    QString text = FormatValue(Value());
    // The handler receives the text built so far and may replace it; true tells it the text is for
    // display, while Text passes false. The cast is needed because the event takes a non-const
    // Field.
    if (OnGetText)
        OnGetText(const_cast<Field&>(*this), text, true);
    return text;
}

QString Field::Text() const
{
    QString text = AsString();
    const EditMaskParts mask = SplitMask(editMask_);
    // An empty value skips the mask, which would otherwise put its leading literals into an empty
    // edit: "(00)" would show "(".
    if (!mask.mask.isEmpty() && !mask.saveLiterals && IsTextType(type_) && !text.isEmpty())
        text = ApplyMask(mask.mask, text);
    if (OnGetText)
        OnGetText(const_cast<Field&>(*this), text, false);
    return text;
}

void Field::SetText(const QString& text)
{
    // The handler replaces the whole parsing step, so mask and conversion are skipped and the
    // value changes only if the handler sets it.
    if (OnSetText) {
        OnSetText(*this, text);
        return;
    }
    const EditMaskParts mask = SplitMask(editMask_);
    if (!mask.mask.isEmpty() && !mask.saveLiterals && IsTextType(type_))
        SetAsString(StripMask(mask.mask, text));
    else
        SetAsString(text);
}

}  // namespace ne::data
