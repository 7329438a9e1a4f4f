#pragma once
// The component model every window of the module is written in.
//
// A component is any named part of a form: a control (a QWidget), a popup menu
// or menu item, a timer. Each one carries
//   - its component name as the QObject's objectName (tests and translation
//     tables find it by that name);
//   - a stable kind (ControlKind) that screen helpers test instead of class
//     names: Kind() is the exact kind, IsA() also accepts the kinds it
//     descends from (a masked edit "is an" edit, a data-aware memo "is a" memo);
//   - Tag (an integer for the form's own use, e.g. toolbar order).
//
// Each component registers with the form that owns it, so Form::Components()
// lists them in creation order (the order in which the form declares them).

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace ne::ui {

class Form;

// Stable kinds. The comment names the kind it descends from (IsA follows it).
enum class ControlKind {
    Unknown,
    Form,
    Panel,
    Bevel,
    GroupBox,      // : Panel
    TabSheet,      // : Panel
    PageControl,
    ToolBar,
    Button,        // tool-bar or plain push button
    SpeedButton,   // : Button (flat button with glyph; locked by the view-only lock)
    Label,
    DBText,        // : Label
    Edit,          // every single-line text box
    MaskEdit,      // : Edit
    DBEdit,        // : MaskEdit (a field's edit mask applies)
    NumEdit,       // : Edit
    CurrencyEdit,  // : NumEdit (data-aware amount box)
    Memo,
    RichMemo,      // : Memo (coloured log lines)
    DBMemo,        // : Memo
    CheckBox,
    DBCheckBox,    // : CheckBox
    RadioButton,
    RadioGroup,
    DBRadioGroup,  // : RadioGroup
    ComboBox,
    DBComboBox,    // : ComboBox
    LookupCombo,   // : ComboBox (data-aware list from a list source)
    DateEdit,
    DBDateEdit,    // : DateEdit
    Image,
    ProgressBar,
    Splitter,
    ListView,
    Grid,          // data grid over a dataset
    BandedGrid,    // : Grid
    PopupMenu,
    MenuItem,
    Timer,
};

// The kind a kind descends from, Unknown for roots.
ControlKind ParentKind(ControlKind kind);
// "Is a" test along ParentKind.
bool KindIsA(ControlKind kind, ControlKind base);
// Name of a kind, for messages ("Edit", "DBGrid"...).
const char* KindName(ControlKind kind);

// The part every component shares. Controls inherit a Qt class and this.
class Component {
public:
    explicit Component(ControlKind kind) : kind_(kind) {}
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    ControlKind Kind() const { return kind_; }
    bool IsA(ControlKind base) const { return KindIsA(kind_, base); }

    QString Name() const { return AsObject()->objectName(); }

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    // Visible text of the component; components without one ignore it.
    virtual QString Caption() const { return {}; }
    virtual void SetCaption(const QString&) {}
    virtual QString Hint() const;
    virtual void SetHint(const QString& hint);

    virtual QObject* AsObject() = 0;
    const QObject* AsObject() const { return const_cast<Component*>(this)->AsObject(); }
    // The widget, for controls; nullptr for menus and timers.
    QWidget* AsWidget() { return qobject_cast<QWidget*>(AsObject()); }

    // The form that owns the component (set when it registers).
    Form* OwnerForm() const { return owner_; }

protected:
    // Called by each concrete constructor once the QObject exists: sets the
    // name and registers with the owning form (found from `owner` upwards).
    void InitComponent(QObject* owner, const QString& name);

private:
    friend class Form;
    ControlKind kind_;
    int tag_ = 0;
    Form* owner_ = nullptr;
};

// The component of a QObject, or nullptr when it is none of ours.
Component* ComponentOf(QObject* object);
ControlKind KindOf(QObject* object);

// Controls of a kind (IsA) inside a container, recursively, in index order
// (children before the next sibling: the order a screen walk sees them).
std::vector<Component*> FindControls(QWidget* container, ControlKind kind);
// Every component control inside a container, recursively, in index order.
std::vector<Component*> AllControls(QWidget* container);

// A child component by name (recursive) with the expected type; nullptr when
// missing or of another type.
template <class T>
T* FindByName(QObject* root, const QString& name)
{
    if (root->objectName() == name)
        if (auto* t = dynamic_cast<T*>(root)) return t;
    for (QObject* child : root->findChildren<QObject*>(name))
        if (auto* t = dynamic_cast<T*>(child)) return t;
    return nullptr;
}

// Enabled and visible up to its window, and able to take the focus.
bool CanFocus(QWidget* widget);

// Shows every tab sheet on the way from the control to its window, then
// focuses it (a refused field on a hidden tab gets the user's eye).
void FocusControl(QWidget* widget);

// Event handler types. Handlers are plain data so forms can detach, swap and
// reattach them (std::function copies).
using NotifyEvent = std::function<void()>;
// Key code (Qt::Key) and modifiers; setting key to 0 swallows the key.
using KeyEvent = std::function<void(int& key, Qt::KeyboardModifiers modifiers)>;
// Typed character; setting it to QChar() swallows it.
using KeyPressEvent = std::function<void(QChar& key)>;

// Runs a handler the way the event loop does: EAbort is silent, any other
// exception goes to the application's exception handler. For handlers fired by
// the user (clicks, keys, focus); calling a handler from code (Button::Click)
// lets the exception reach the caller instead.
void RunHandler(QObject* sender, const std::function<void()>& handler);

} // namespace ne::ui
