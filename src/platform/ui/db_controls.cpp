#include "platform/ui/db_controls.h"

#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

#include <cmath>

namespace ne::ui {

using data::DataSet;
using data::dsEdit;
using data::dsInsert;

// ---------------------------------------------------------------- FieldLink

FieldLink::FieldLink(std::function<void()> show, std::function<void()> store)
    : show_(std::move(show)), store_(std::move(store))
{
}

FieldLink::~FieldLink()
{
    if (source_) source_->RemoveLink(this);
}

void FieldLink::SetDataSource(data::DataSource* source)
{
    if (source_ == source) return;
    if (source_) source_->RemoveLink(this);
    source_ = source;
    if (source_) source_->AddLink(this);
    Show();
}

void FieldLink::SetDataField(const QString& fieldName)
{
    field_name_ = fieldName;
    Show();
}

data::Field* FieldLink::Field() const
{
    if (!source_ || field_name_.isEmpty()) return nullptr;
    DataSet* ds = source_->GetDataSet();
    if (!ds || !ds->Active()) return nullptr;
    return ds->FindField(field_name_);
}

bool FieldLink::Editing() const
{
    const DataSet* ds = source_ ? source_->GetDataSet() : nullptr;
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

bool FieldLink::Edit()
{
    data::Field* field = Field();
    if (!field || read_only || field->ReadOnly()) return false;
    if (Editing()) return true;
    DataSet* ds = source_->GetDataSet();
    if (!source_->AutoEdit() || !ds->CanModify()) return false;
    ds->Edit();
    return Editing();
}

void FieldLink::UpdateRecord()
{
    if (!modified_) return;
    // Cleared first: a refused value must not be written again at Post.
    modified_ = false;
    if (Field() && Editing()) store_();
}

void FieldLink::RecordChanged(data::Field* field)
{
    if (!field || field == Field()) Show();
}

void FieldLink::Show()
{
    if (showing_) return;
    showing_ = true;
    modified_ = false;
    show_();
    showing_ = false;
}

namespace {

// Runs a step of a Qt event handler: errors go to the application's handler
// (exceptions must not cross Qt's event dispatch).
bool Guarded(QObject* sender, const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (...) {
        App().HandleException(sender, std::current_exception());
        return false;
    }
}

// A key that changes text (not navigation, not copy).
bool ChangesText(const QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) return false;
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) return true;
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) return true;
    const QString text = event->text();
    return !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\t'));
}

// Puts the dataset in edit state for a key that changes the text; refuses
// the key with a beep when the field cannot change.
bool AcceptEditKey(QObject* sender, FieldLink& link, const QKeyEvent* event)
{
    if (!ChangesText(event)) return true;
    bool editing = false;
    Guarded(sender, [&] { editing = link.Edit(); });
    if (!editing) Beep();
    return editing;
}

} // namespace

// ---------------------------------------------------------------- DBEdit

DBEdit::DBEdit(QWidget* parent, const QString& name, data::DataSource* source, const QString& field)
    : MaskEdit(parent, name, {}, ControlKind::DBEdit),
      DataBound([this] { ShowField(); },
                [this] {
                    data::Field& field = *link_.Field();
                    if (data::IsNumericType(field.DataType())) field.SetAmountText(Text());
                    else field.SetAsString(Text());
                })
{
    QObject::connect(this, &QLineEdit::textEdited, this, [this] { link_.SetModified(); });
    link_.SetDataSource(source);
    link_.SetDataField(field);
}

void DBEdit::ShowField()
{
    // A value selected whole (entering by Tab, or selected by the form) stays
    // selected when it is shown again, as the edit text on entering too: what
    // is typed then replaces it instead of running on from its end.
    const bool wholeSelected = !text().isEmpty() && selectedText() == text();
    struct KeepSelection {
        DBEdit& edit;
        bool whole;
        ~KeepSelection()
        {
            if (whole) edit.selectAll();
        }
    } keep{*this, wholeSelected};
    const data::Field* field = link_.Field();
    const QString mask = field ? field->EditMask() : QString();
    if (mask != EditMask()) SetEditMask(mask);
    if (field && field->Size() > 0 && field->DataType() == data::FieldType::String) setMaxLength(field->Size());
    const QSignalBlocker quiet(this);
    if (!field) setText(QString());
    // Field::Text() already carries the mask's literals: it goes in as shown,
    // not as a value to spread over the mask's places.
    // The edit text while the clerk types in it; otherwise the field as it is
    // shown (an amount with its decimals), also while the record is edited.
    else if (hasFocus()) inputMask().isEmpty() ? SetText(field->Text()) : setText(field->Text());
    else setText(field->DisplayText());
}

void DBEdit::SetReadOnly(bool readOnly)
{
    link_.read_only = readOnly;
    setReadOnly(readOnly);
}

bool DBEdit::CanExit()
{
    // A point parts the decimals of an amount without a comma: one the
    // keyboard let through as possibly grouping thousands ("7.125") would
    // be stored rounded.
    if (const data::Field* field = link_.Field();
        field && data::IsNumericType(field->DataType()) && field->Precision() > 0 && inputMask().isEmpty() &&
        !Text().contains(u',') && TypedDecimals(Text(), false) > field->Scale()) {
        selectAll();
        MessageDlg(ExcessDecimalsRefusal(Text(), QStringLiteral("'%1'").arg(field->DisplayLabel()), field->Scale()),
                   mtError, mbOK);
        return false;  // the focus stays
    }
    try {
        link_.UpdateRecord();
    } catch (const data::DataError& e) {
        selectAll();
        // A text that is no number, typed into a number the form captions:
        // the message says which field and what it takes.
        const data::Field* field = link_.Field();
        double number = 0;
        if (field && data::IsNumericType(field->DataType()) && field->DisplayLabel() != field->FieldName() &&
            !Text().trimmed().isEmpty() && !TryStrToFloat(Text().trimmed(), number)) {
            MessageDlg(QStringLiteral("O campo \"%1\" aceita somente números: %2")
                           .arg(field->DisplayLabel(), QString::fromUtf8(e.what())),
                       mtError, mbOK);
            return false; // the focus stays
        }
        throw; // the focus stays, the error is shown
    } catch (...) {
        selectAll();
        throw;
    }
    return true;
}

namespace {

// True when `event` would leave an amount with more decimals than its column
// keeps: the digit would be lost to rounding without a word.
bool ExcedeDecimais(const QLineEdit& edit, const data::Field* field, const QKeyEvent* event)
{
    if (!field || !data::IsNumericType(field->DataType()) || field->Precision() <= 0 || !edit.inputMask().isEmpty())
        return false;
    QString inserido;
    if (event->matches(QKeySequence::Paste))
        inserido = QGuiApplication::clipboard()->text();
    else if (!event->text().isEmpty() && event->text().at(0).isDigit())
        inserido = event->text();
    else
        return false;
    QString texto = edit.text();
    qsizetype inicio = edit.cursorPosition();
    if (edit.hasSelectedText()) {
        inicio = edit.selectionStart();
        texto.remove(inicio, edit.selectedText().size());
    }
    texto.insert(inicio, inserido);
    return TypedDecimals(texto, true) > field->Scale() && TypedDecimals(texto, true) > TypedDecimals(edit.text(), true);
}

} // namespace

void DBEdit::keyPressEvent(QKeyEvent* event)
{
    if (ExcedeDecimais(*this, link_.Field(), event)) {
        Beep();
        return;
    }
    if (!AcceptEditKey(this, link_, event)) return;
    MaskEdit::keyPressEvent(event);
}

void DBEdit::focusInEvent(QFocusEvent* event)
{
    MaskEdit::focusInEvent(event);
    ShowField(); // the edit text (mask, no display format) while typing
}

void DBEdit::focusOutEvent(QFocusEvent* event)
{
    MaskEdit::focusOutEvent(event);
    // Left with its value stored, the field is shown formatted again; a text
    // not yet stored (the focus gone to a message box) stays as typed.
    if (!link_.Modified()) ShowField();
}

// ---------------------------------------------------------------- DBText

DBText::DBText(QWidget* parent, const QString& name, data::DataSource* source, const QString& field)
    : Label(parent, name, {}, ControlKind::DBText),
      DataBound([this] { setText(link_.Field() ? link_.Field()->DisplayText() : QString()); }, [] {})
{
    link_.SetDataSource(source);
    link_.SetDataField(field);
}

// ---------------------------------------------------------------- DBMemo

DBMemo::DBMemo(QWidget* parent, const QString& name, data::DataSource* source, const QString& field)
    : Memo(parent, name, ControlKind::DBMemo),
      DataBound(
          [this] {
              const data::Field* field = link_.Field();
              // Typing stops at the column's size: nothing is cut by the
              // database, nor refused by it at the save.
              if (field && field->Size() > 0 && field->DataType() == data::FieldType::String)
                  SetMaxLength(field->Size());
              const QSignalBlocker quiet(this);
              setPlainText(field ? field->AsString() : QString());
          },
          [this] { link_.Field()->SetAsString(toPlainText()); })
{
    QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] { link_.SetModified(); });
    link_.SetDataSource(source);
    link_.SetDataField(field);
}

bool DBMemo::CanExit()
{
    link_.UpdateRecord();
    return true;
}

void DBMemo::keyPressEvent(QKeyEvent* event)
{
    if (!AcceptEditKey(this, link_, event)) return;
    Memo::keyPressEvent(event);
}

// ---------------------------------------------------------------- choices

DBComboBox::DBComboBox(QWidget* parent, const QString& name, data::DataSource* source, const QString& field,
                       const QStringList& items)
    : ComboBox(parent, name, Style::PickOnly, ControlKind::DBComboBox),
      DataBound(
          [this] {
              const QSignalBlocker quiet(this);
              setCurrentIndex(link_.Field() ? findText(link_.Field()->AsString()) : -1);
          },
          [this] { link_.Field()->SetAsString(currentText()); })
{
    SetItems(items);
    QObject::connect(this, QOverload<int>::of(&QComboBox::activated), this, [this] {
        bool editing = false;
        if (!Guarded(this, [&] { editing = link_.Edit(); }) || !editing) {
            Beep();
            link_.DataSetChanged(); // back to the field's value
            return;
        }
        link_.SetModified();
        Guarded(this, [this] { link_.UpdateRecord(); });
    });
    link_.SetDataSource(source);
    link_.SetDataField(field);
}

class DBLookupComboBox::ListLink : public data::DataLink {
public:
    explicit ListLink(DBLookupComboBox& owner) : owner_(owner) {}
    void ActiveChanged() override { owner_.ReloadList(); }
    void DataSetChanged() override {}
    QPointer<data::DataSource> source;

private:
    DBLookupComboBox& owner_;
};

DBLookupComboBox::DBLookupComboBox(QWidget* parent, const QString& name, data::DataSource* source,
                                   const QString& field)
    : ComboBox(parent, name, Style::PickOnly, ControlKind::LookupCombo),
      DataBound([this] { ShowField(); }, [this] { link_.Field()->SetValue(KeyValue()); }),
      list_link_(std::make_unique<ListLink>(*this))
{
    QObject::connect(this, QOverload<int>::of(&QComboBox::activated), this, [this] {
        // A box over a list only (a company chooser) has no field to write:
        // the choice is the box's own.
        if (!link_.DataSource() && link_.DataField().isEmpty()) return;
        bool editing = false;
        if (!Guarded(this, [&] { editing = link_.Edit(); }) || !editing) {
            Beep();
            ShowField();
            return;
        }
        link_.SetModified();
        Guarded(this, [this] { link_.UpdateRecord(); });
    });
    link_.SetDataSource(source);
    link_.SetDataField(field);
}

DBLookupComboBox::~DBLookupComboBox()
{
    if (list_link_->source) list_link_->source->RemoveLink(list_link_.get());
}

void DBLookupComboBox::SetListSource(data::DataSource* listSource, const QString& keyField, const QString& listField)
{
    if (list_link_->source) list_link_->source->RemoveLink(list_link_.get());
    list_link_->source = listSource;
    key_field_ = keyField;
    list_field_ = listField;
    if (listSource) listSource->AddLink(list_link_.get());
    ReloadList();
}

void DBLookupComboBox::ReloadList()
{
    const QSignalBlocker quiet(this);
    clear();
    keys_.clear();
    DataSet* list = list_link_->source ? list_link_->source->GetDataSet() : nullptr;
    if (list && list->Active()) {
        // Read the list without moving its current record for anyone else.
        const data::Bookmark here = list->GetBookmark();
        list->DisableControls();
        try {
            for (list->First(); !list->Eof(); list->Next()) {
                keys_ << list->FieldByName(key_field_).Value();
                addItem(list->FieldByName(list_field_).DisplayText());
            }
        } catch (...) {
            list->EnableControls();
            throw;
        }
        if (!here.IsNull() && list->BookmarkValid(here)) list->GotoBookmark(here);
        list->EnableControls();
    }
    ShowField();
}

QVariant DBLookupComboBox::KeyValue() const
{
    const int i = currentIndex();
    return i >= 0 && i < keys_.size() ? keys_.at(i) : QVariant();
}

void DBLookupComboBox::SetKeyValue(const QVariant& key)
{
    int found = -1;
    for (int i = 0; i < keys_.size() && found < 0; ++i)
        if (!key.isNull() && keys_.at(i).toString() == key.toString()) found = i;
    setCurrentIndex(found);
}

void DBLookupComboBox::ShowField()
{
    const QSignalBlocker quiet(this);
    SetKeyValue(link_.Field() ? link_.Field()->Value() : QVariant());
}

DBCheckBox::DBCheckBox(QWidget* parent, const QString& name, const QString& caption, data::DataSource* source,
                       const QString& field, const QString& valueChecked, const QString& valueUnchecked)
    : CheckBox(parent, name, caption, ControlKind::DBCheckBox),
      DataBound(
          [this] {
              const QSignalBlocker quiet(this);
              setChecked(link_.Field() && link_.Field()->AsString() == checked_);
          },
          [this] { link_.Field()->SetAsString(isChecked() ? checked_ : unchecked_); }),
      checked_(valueChecked), unchecked_(valueUnchecked)
{
    QObject::connect(this, &QCheckBox::clicked, this, [this] {
        bool editing = false;
        if (!Guarded(this, [&] { editing = link_.Edit(); }) || !editing) {
            Beep();
            link_.DataSetChanged();
            return;
        }
        link_.SetModified();
        Guarded(this, [this] { link_.UpdateRecord(); });
    });
    link_.SetDataSource(source);
    link_.SetDataField(field);
}

void DBCheckBox::SetValues(const QString& valueChecked, const QString& valueUnchecked)
{
    checked_ = valueChecked;
    unchecked_ = valueUnchecked;
    link_.DataSetChanged();
}

DBRadioGroup::DBRadioGroup(QWidget* parent, const QString& name, const QString& caption, const QStringList& items,
                           const QStringList& values, data::DataSource* source, const QString& field)
    : RadioGroup(parent, name, caption, items, ControlKind::DBRadioGroup),
      DataBound(
          [this] {
              int index = -1;
              if (const data::Field* f = link_.Field(); f && !f->IsNull())
                  for (int i = 0; i < Items().size() && index < 0; ++i)
                      if (ValueOf(i) == f->AsString()) index = i;
              const NotifyEvent click = std::exchange(OnClick, {}); // showing is not a click
              SetItemIndex(index);
              OnClick = click;
          },
          [this] { link_.Field()->SetAsString(ValueOf(ItemIndex())); }),
      values_(values)
{
    ConnectButtons();
    link_.SetDataSource(source);
    link_.SetDataField(field);
}

void DBRadioGroup::ConnectButtons()
{
    for (int i = 0; i < Items().size(); ++i)
        QObject::connect(ItemButton(i), &QRadioButton::clicked, this, [this] {
            bool editing = false;
            if (!Guarded(this, [&] { editing = link_.Edit(); }) || !editing) {
                Beep();
                link_.DataSetChanged();
                return;
            }
            link_.SetModified();
            Guarded(this, [this] { link_.UpdateRecord(); });
        });
}

void DBRadioGroup::SetItems(const QStringList& items, const QStringList& values)
{
    RadioGroup::SetItems(items);
    values_ = values;
    ConnectButtons();
    link_.ActiveChanged();
}

QString DBRadioGroup::ValueOf(int index) const
{
    if (index < 0) return {};
    return index < values_.size() ? values_.at(index) : Items().value(index);
}

DBDateEdit::DBDateEdit(QWidget* parent, const QString& name, data::DataSource* source, const QString& field)
    : DateEdit(parent, name, ControlKind::DBDateEdit),
      DataBound(
          [this] {
              const QSignalBlocker quiet(this);
              const data::Field* f = link_.Field();
              SetDate(f && !f->IsNull() ? f->AsDateTime().date() : QDate());
          },
          [this] { StoreTypedDate(); })
{
    QObject::connect(this, &QLineEdit::textEdited, this, [this] { link_.SetModified(); });
    link_.SetDataSource(source);
    link_.SetDataField(field);
}

void DBDateEdit::StoreTypedDate()
{
    // Also reached at Post, with a text typed but never left: it is read
    // here, and a text that is no date fails the Post with its reason.
    QDate date;
    QString refusal;
    if (!ParseText(date, refusal)) throw data::DataError(refusal);
    {
        const QSignalBlocker quiet(this);
        SetDate(date);
    }
    if (date.isValid()) link_.Field()->SetValue(QDateTime(date, QTime(0, 0)));
    else link_.Field()->Clear();
}

bool DBDateEdit::BeginUserChange()
{
    bool editing = false;
    if (!Guarded(this, [&] { editing = link_.Edit(); }) || !editing) Beep();
    return editing;
}

void DBDateEdit::DateChanged()
{
    // A date picked, stepped, read on leaving or set from code goes into the
    // field at once, as the other data-aware controls do.
    if (!BeginUserChange()) {
        link_.DataSetChanged(); // back to the field's value
        return;
    }
    link_.SetModified();
    if (Guarded(this, [this] { link_.UpdateRecord(); })) DateEdit::DateChanged();
}

bool DBDateEdit::CanExit()
{
    if (!DateEdit::CanExit()) return false;
    link_.UpdateRecord();
    return true;
}

void DBDateEdit::keyPressEvent(QKeyEvent* event)
{
    if (!AcceptEditKey(this, link_, event)) return;
    DateEdit::keyPressEvent(event);
}

DBNumEdit::DBNumEdit(QWidget* parent, const QString& name, data::DataSource* source, const QString& field)
    : TNumEdit(parent, name, ControlKind::CurrencyEdit),
      DataBound(
          [this] {
              const QSignalBlocker quiet(this);
              const data::Field* f = link_.Field();
              if (f && f->Precision() > 0) {
                  SetPrecision(f->Precision());
                  SetDecimals(f->Scale());
              }
              if (!f || f->IsNull()) {
                  setText(QString());
                  update();
                  return;
              }
              // A row written before amounts were checked may hold more than
              // an exact decimal does: shown as it is.
              const double value = f->AsFloat();
              if (std::abs(value) < 1e18) SetDecimalValue(Decimal::FromDouble(value));
              else SetValue(value);
          },
          [this] {
              QString refusal;
              if (!CheckValue(refusal)) throw data::DataError(refusal);
              if (Empty()) link_.Field()->Clear();
              else link_.Field()->SetAsDecimal(DecimalValue());
          })
{
    SetEmptyIsNoValue(true);
    QObject::connect(this, &QLineEdit::textChanged, this, [this] { link_.SetModified(); });
    link_.SetDataSource(source);
    link_.SetDataField(field);
}

QString DBNumEdit::DisplayLabel() const
{
    const QString own = TNumEdit::DisplayLabel();
    if (!own.isEmpty()) return own;
    const data::Field* f = link_.Field();
    return f ? f->DisplayLabel() : QString();
}

bool DBNumEdit::CanExit()
{
    if (!TNumEdit::CanExit()) return false;
    link_.UpdateRecord();
    return true;
}

void DBNumEdit::keyPressEvent(QKeyEvent* event)
{
    // A locked box is not a change begun.
    if (!isReadOnly() && !AcceptEditKey(this, link_, event)) return;
    TNumEdit::keyPressEvent(event);
}

} // namespace ne::ui
