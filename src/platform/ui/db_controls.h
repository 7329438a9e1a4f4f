#pragma once
// Data-aware controls: each shows one field of the current record of a data
// source and writes what the user enters back into it.
//
//   DBEdit1 = new DBEdit(TabSheet1, "DBEdit1", DS_MainTable, "NUMERO_NOTA");
//   DBEdit1->OnExit = [this] { DBEdit1Exit(); };
//
// Typing into a browsing dataset puts it in edit state (the data source's
// AutoEdit); a read-only field, a read-only control or a dataset that cannot
// be modified refuses the key with a beep. The control writes its value into
// the field when the focus leaves it (before OnExit runs) and when the dataset
// posts; a value the field refuses (its OnValidate, a conversion) keeps the
// focus in the control and the error reaches the application's handler.

#include "platform/data/datasource.h"
#include "platform/ui/controls.h"
#include "platform/ui/num_edit.h"

#include <QPointer>

namespace ne::ui {

// The link of one control to one field; shared by every data-aware control.
class FieldLink : public data::DataLink {
public:
    // `show` copies the field into the control; `store` writes the control's
    // value into the field.
    FieldLink(std::function<void()> show, std::function<void()> store);
    ~FieldLink() override;
    FieldLink(const FieldLink&) = delete;
    FieldLink& operator=(const FieldLink&) = delete;

    data::DataSource* DataSource() const { return source_; }
    void SetDataSource(data::DataSource* source);
    const QString& DataField() const { return field_name_; }
    void SetDataField(const QString& fieldName);

    // The field when the dataset is open and has it, else nullptr.
    data::Field* Field() const;
    bool Editing() const;
    // Puts the dataset in edit state for the user's change; false when the
    // field cannot be changed now.
    bool Edit();
    // The user changed the control: it must be written back.
    void SetModified() { modified_ = true; }
    bool Modified() const { return modified_; }
    // Writes a pending change into the field.
    void UpdateRecord();
    // The control is read-only by its own property.
    bool read_only = false;

    void ActiveChanged() override { Show(); }
    void DataSetChanged() override { Show(); }
    void RecordChanged(data::Field* field) override;
    void StateChanged() override {}
    void UpdateData() override { UpdateRecord(); }

private:
    void Show();
    std::function<void()> show_;
    std::function<void()> store_;
    QPointer<data::DataSource> source_;
    QString field_name_;
    bool modified_ = false;
    bool showing_ = false;
};

// A control that has a FieldLink: DataSource/DataField and the write on exit.
class DataBound {
public:
    data::DataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(data::DataSource* source) { link_.SetDataSource(source); }
    const QString& DataField() const { return link_.DataField(); }
    void SetDataField(const QString& fieldName) { link_.SetDataField(fieldName); }
    data::Field* Field() const { return link_.Field(); }
    FieldLink& Link() { return link_; }

protected:
    DataBound(std::function<void()> show, std::function<void()> store) : link_(std::move(show), std::move(store)) {}
    FieldLink link_;
};

// Single-line edit of a field; the field's edit mask applies while editing.
class DBEdit : public MaskEdit, public DataBound {
public:
    DBEdit(QWidget* parent, const QString& name, data::DataSource* source = nullptr, const QString& field = {});
    void SetReadOnly(bool readOnly);
    bool CanExit() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowField();
};

// Text of a field, read-only (DisplayText).
class DBText : public Label, public DataBound {
public:
    DBText(QWidget* parent, const QString& name, data::DataSource* source = nullptr, const QString& field = {});
};

class DBMemo : public Memo, public DataBound {
public:
    DBMemo(QWidget* parent, const QString& name, data::DataSource* source = nullptr, const QString& field = {});
    bool CanExit() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Pick-only combo whose items are the field's allowed values.
class DBComboBox : public ComboBox, public DataBound {
public:
    DBComboBox(QWidget* parent, const QString& name, data::DataSource* source = nullptr, const QString& field = {},
               const QStringList& items = {});
};

// Combo over a list dataset: shows ListField, stores KeyField into DataField.
class DBLookupComboBox : public ComboBox, public DataBound {
public:
    DBLookupComboBox(QWidget* parent, const QString& name, data::DataSource* source = nullptr,
                     const QString& field = {});
    // The list source forgets the combo, which may go before it.
    ~DBLookupComboBox() override;
    void SetListSource(data::DataSource* listSource, const QString& keyField, const QString& listField);
    // The key of the chosen row (null when none).
    QVariant KeyValue() const;
    void SetKeyValue(const QVariant& key);
    // Reads the list again (after the list dataset reopened).
    void ReloadList();

private:
    class ListLink;
    void ShowField();
    std::unique_ptr<ListLink> list_link_;
    QString key_field_;
    QString list_field_;
    QVariantList keys_;
};

// Check box storing ValueChecked / ValueUnchecked ("1"/"0", "S"/"N").
class DBCheckBox : public CheckBox, public DataBound {
public:
    DBCheckBox(QWidget* parent, const QString& name, const QString& caption, data::DataSource* source = nullptr,
               const QString& field = {}, const QString& valueChecked = QStringLiteral("1"),
               const QString& valueUnchecked = QStringLiteral("0"));
    void SetValues(const QString& valueChecked, const QString& valueUnchecked);

private:
    QString checked_;
    QString unchecked_;
};

// Radio group storing the item's value (Values, or the item text).
class DBRadioGroup : public RadioGroup, public DataBound {
public:
    DBRadioGroup(QWidget* parent, const QString& name, const QString& caption, const QStringList& items,
                 const QStringList& values = {}, data::DataSource* source = nullptr, const QString& field = {});
    void SetValues(const QStringList& values) { values_ = values; }
    // Other items and values (a list that depends on the record); the
    // field's value is shown among them.
    void SetItems(const QStringList& items, const QStringList& values);
    QString ValueOf(int index) const;

private:
    void ConnectButtons();
    QStringList values_;
};

// Date box over a date field: what the box shows is what the field holds
// (00:00 of the day); an emptied box stores null.
class DBDateEdit : public DateEdit, public DataBound {
public:
    DBDateEdit(QWidget* parent, const QString& name, data::DataSource* source = nullptr, const QString& field = {});
    bool CanExit() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool BeginUserChange() override;
    void DateChanged() override;

private:
    void StoreTypedDate();
};

// Amount box over a numeric field (the numeric edit's typing rules). A
// column that states its precision and scale (NUMBER(15,2)) gives the box
// its digits and decimals; messages name the box by its own DisplayLabel,
// else the field's. What the box shows is written into the field exactly;
// a null field shows empty, and an emptied box stores null.
class DBNumEdit : public TNumEdit, public DataBound {
public:
    DBNumEdit(QWidget* parent, const QString& name, data::DataSource* source = nullptr, const QString& field = {});
    bool CanExit() override;
    QString DisplayLabel() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace ne::ui
