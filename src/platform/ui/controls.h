#pragma once
// The standard controls of the module's windows.
//
// Every control is constructed with its parent widget (the container it sits
// in) and its component name; most take their caption too:
//
//   Panel_ToolBar = new Panel(this, "Panel_ToolBar");
//   Panel_ToolBar->SetAlign(Align::Top); Panel_ToolBar->SetHeight(37);
//   B_Novo = new Button(ToolBar1, "B_Novo", "&Novo", "Cria um novo registro");
//   B_Novo->OnClick = [this] { B_NovoClick(); };
//   Usuario = new Edit(this, "Usuario"); Usuario->SetCharCase(CharCase::Upper);
//
// The parent widget owns the control (Qt parent ownership); the form that the
// parent belongs to lists it among its components. Captions keep the '&'
// accelerator ("&Novo": Alt+N). Events are plain std::function members named
// as in the classic platform (OnClick, OnChange, OnEnter, OnExit, OnKeyDown,
// OnKeyPress); user-fired events go through RunHandler (EAbort silent, other
// errors to the application's handler), calls from code (Click()) let errors
// reach the caller.
//
// Layout: controls are placed by SetBounds, or docked by SetAlign (Top,
// Bottom, Left, Right, Client) in creation order, as the classic platform
// does; a container re-docks its children when it is resized or a docked
// child is shown or hidden.

#include "platform/ui/component.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QCalendarWidget>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <optional>

namespace ne::ui {

class PopupMenu;

enum class Align { None, Top, Bottom, Left, Right, Client };
enum class TextAlignment { Left, Right, Center };
enum class CharCase { Normal, Upper, Lower };

// What every control adds to a component: the common events, visibility,
// geometry, colours and the popup menu.
class Control : public Component {
public:
    using Component::Component;

    NotifyEvent OnEnter;
    NotifyEvent OnExit;
    NotifyEvent OnClick;
    NotifyEvent OnDblClick;
    KeyEvent OnKeyDown;
    KeyPressEvent OnKeyPress;

    // Own flags (a control can be Visible inside a hidden tab sheet).
    bool Visible() const { return !Widget()->isHidden(); }
    void SetVisible(bool visible);
    bool Enabled() const { return Widget()->isEnabled(); }
    void SetEnabled(bool enabled) { Widget()->setEnabled(enabled); }
    bool CanFocus() const { return ne::ui::CanFocus(const_cast<Control*>(this)->Widget()); }
    void SetFocus() { FocusControl(Widget()); }
    bool Focused() const { return Widget()->hasFocus(); }
    void SetTabStop(bool tabStop);

    void SetBounds(int left, int top, int width, int height);
    int Left() const { return Widget()->x(); }
    int Top() const { return Widget()->y(); }
    int Width() const { return Widget()->width(); }
    int Height() const { return Widget()->height(); }
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    Align GetAlign() const { return align_; }
    void SetAlign(Align align);

    void SetColor(const QColor& color);
    void SetFontColor(const QColor& color);
    void SetFontBold(bool bold);

    // Right-click menu; its shortcuts work while the focus is inside.
    void SetPopupMenu(PopupMenu* menu);
    PopupMenu* GetPopupMenu() const { return popup_; }

    // Moves the control into another container (a group box onto another tab).
    void SetParent(QWidget* parent);

    QWidget* Widget() { return AsWidget(); }
    const QWidget* Widget() const { return const_cast<Control*>(this)->AsWidget(); }

    // Called by the click path of the concrete control (user click).
    void FireClick();

    // Asked when the focus is about to leave: false keeps the focus in the
    // control and its exit handler does not run (a value out of range).
    virtual bool CanExit() { return true; }

private:
    Align align_ = Align::None;
    PopupMenu* popup_ = nullptr;
};

// Glue between a Qt widget class and Control; not used by forms directly.
template <class QtBase>
class ControlOf : public QtBase, public Control {
public:
    ControlOf(QWidget* parent, const QString& name, ControlKind kind) : QtBase(parent), Control(kind)
    {
        InitComponent(parent, name);
    }
    QObject* AsObject() override { return this; }
};

// Re-docks the aligned children of a container (done automatically on resize).
void RealignChildren(QWidget* container);

// Puts the controls side by side from `left`, `gap` pixels apart, each as
// wide as its caption needs in the screen's font; tops and heights stay.
void LineUp(std::initializer_list<Control*> controls, int left, int gap = 4);

// A colour as the configuration stores it: a classic name ("clWindowText",
// "clBtnFace", "clNavy"), "$00BBGGRR" hex or a decimal BGR number. Invalid
// QColor for a text that is none of these.
QColor ColorFromName(const QString& name);
QColor ColorFromName(const char* name);
// The classic RGB(r, g, b) value as a colour.
inline QColor RGB(int red, int green, int blue) { return QColor(red, green, blue); }

// ---------------------------------------------------------------- containers

class Panel : public ControlOf<QFrame> {
public:
    Panel(QWidget* parent, const QString& name, const QString& caption = {});
    QString Caption() const override { return caption_; }
    void SetCaption(const QString& caption) override;
    void SetBevel(bool raised);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

// A line or box drawn on a form (the bottom line under a tool bar).
class Bevel : public ControlOf<QFrame> {
public:
    Bevel(QWidget* parent, const QString& name);
};

class GroupBox : public ControlOf<QGroupBox> {
public:
    GroupBox(QWidget* parent, const QString& name, const QString& caption = {});
    QString Caption() const override { return title(); }
    void SetCaption(const QString& caption) override { setTitle(caption); }
};

// Buttons in a row, left to right in creation order; hidden buttons leave no
// gap. A form that orders its buttons (by Tag, say) calls SortButtons.
class ToolBar : public ControlOf<QFrame> {
public:
    ToolBar(QWidget* parent, const QString& name);
    void SetButtonSize(int width, int height);
    QSize ButtonSize() const { return button_size_; }
    // A divider between groups of buttons.
    Bevel* AddSeparator(const QString& name);
    // Buttons and dividers in their current order.
    std::vector<QWidget*> Items() const;
    void SortButtons(const std::function<bool(Control* a, Control* b)>& less);

    // Internal: buttons made with the tool bar as parent join it.
    void AddItem(QWidget* item, bool isButton);

private:
    QSize button_size_{67, 26};
};

class PageControl;

class TabSheet : public ControlOf<QWidget> {
public:
    TabSheet(PageControl* pageControl, const QString& name, const QString& caption);
    QString Caption() const override { return caption_; }
    void SetCaption(const QString& caption) override;
    bool TabVisible() const { return tab_visible_; }
    void SetTabVisible(bool visible);
    int PageIndex() const;
    PageControl* Owner() const { return page_control_; }

private:
    PageControl* page_control_;
    QString caption_;
    bool tab_visible_ = true;
};

class PageControl : public ControlOf<QTabWidget> {
public:
    PageControl(QWidget* parent, const QString& name);
    TabSheet* ActivePage() const;
    void SetActivePage(TabSheet* page);
    int ActivePageIndex() const { return currentIndex(); }
    int PageCount() const { return count(); }
    TabSheet* Page(int index) const;
    // Fired when the user or code changes the active page.
    NotifyEvent OnChange;
    // Asked before the user leaves a page; false keeps it.
    std::function<void(bool& allowChange)> OnChanging;
};

// ---------------------------------------------------------------- buttons

class Button : public ControlOf<QPushButton> {
public:
    Button(QWidget* parent, const QString& name, const QString& caption = {}, const QString& hint = {},
           ControlKind kind = ControlKind::Button);
    QString Caption() const override { return text(); }
    void SetCaption(const QString& caption) override { setText(caption); }
    void SetGlyph(const QIcon& icon) { setIcon(icon); }
    // Clicking sets the form's ModalResult (after OnClick), closing a modal form.
    void SetModalResult(int result) { modal_result_ = result; }
    int ModalResult() const { return modal_result_; }
    // Runs OnClick from code; errors reach the caller.
    void Click();

private:
    int modal_result_ = 0;
};

// Flat button with a glyph; the view-only lock disables these.
class SpeedButton : public Button {
public:
    SpeedButton(QWidget* parent, const QString& name, const QString& caption = {}, const QString& hint = {});
};

// ---------------------------------------------------------------- texts

class Label : public ControlOf<QLabel> {
public:
    Label(QWidget* parent, const QString& name, const QString& caption = {},
          ControlKind kind = ControlKind::Label);
    QString Caption() const override { return text(); }
    void SetCaption(const QString& caption) override { setText(caption); }
    void SetAlignment(TextAlignment alignment);
    // Label that focuses another control on its accelerator.
    void SetFocusControl(QWidget* control) { setBuddy(control); }
};

class Edit : public ControlOf<QLineEdit> {
public:
    Edit(QWidget* parent, const QString& name, ControlKind kind = ControlKind::Edit);
    virtual QString Text() const { return text(); }
    virtual void SetText(const QString& value);
    QString Caption() const override { return Text(); }
    void SetCaption(const QString& caption) override { SetText(caption); }
    CharCase GetCharCase() const { return char_case_; }
    void SetCharCase(CharCase charCase);
    // A character shown instead of each typed one (QChar() shows the text).
    void SetPasswordChar(QChar ch);
    void SetMaxLength(int length) { setMaxLength(length > 0 ? length : 32767); }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
    void SetAlignment(TextAlignment alignment);
    void SelectAll() { selectAll(); }
    // Wipes the text and the undo history (passwords).
    void Wipe();
    // Fired on every change of the text, typed or set.
    NotifyEvent OnChange;

private:
    CharCase char_case_ = CharCase::Normal;
};

// Edit with a classic edit mask: "99.999.999/9999-99;0;_", "LLL 0A00",
// ">LL<ll", "!99/99/0000;1;_". Mask characters: 0 digit, 9 digit or blank,
// # digit/sign or blank, L letter, l letter or blank, A letter/digit,
// a letter/digit or blank, C any character, c any or blank, > upper case,
// < lower case, <> no case change, \ next character literal, ! ignored.
// The second field (0/1) says whether Text() keeps the literal characters;
// the third is the blank character shown in empty positions.
class MaskEdit : public Edit {
public:
    MaskEdit(QWidget* parent, const QString& name, const QString& editMask = {},
             ControlKind kind = ControlKind::MaskEdit);
    void SetEditMask(const QString& editMask);
    QString EditMask() const { return edit_mask_; }
    // The value: without literals when the mask's second field is 0.
    QString Text() const override;
    void SetText(const QString& value) override;
    // What the box shows, literals and blanks included.
    QString EditText() const { return displayText(); }

private:
    QString edit_mask_;
    bool save_literals_ = true;
    QString literal_positions_; // 'L' for literal positions of the display text
};

// Translates a classic edit mask into Qt's input mask; `saveLiterals` receives
// the second field. Exposed for the data layer's field masks and for tests.
QString QtInputMask(const QString& editMask, bool* saveLiterals = nullptr, QString* literalMap = nullptr);

class Memo : public ControlOf<QPlainTextEdit> {
public:
    Memo(QWidget* parent, const QString& name, ControlKind kind = ControlKind::Memo);
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    QString Text() const { return toPlainText(); }
    void SetText(const QString& text) { setPlainText(text); }
    void Add(const QString& line) { appendPlainText(line); }
    void Clear() { clear(); }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
    void SetWantTabs(bool want) { setTabChangesFocus(!want); }
    // Limit of characters that typing can reach (0: none).
    void SetMaxLength(int length) { max_length_ = length; }
    void SetWordWrap(bool wrap) { setLineWrapMode(wrap ? WidgetWidth : NoWrap); }
    void SetFixedPitch(bool fixed);
    NotifyEvent OnChange;

private:
    int max_length_ = 0;
};

struct LineStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// Log memo: lines appended with a colour and style, scrolled into view.
class RichMemo : public ControlOf<QTextEdit> {
public:
    RichMemo(QWidget* parent, const QString& name);
    void AddLine(const QString& line, const QColor& color = Qt::black, LineStyle style = {});
    QStringList Lines() const;
    QString Text() const { return toPlainText(); }
    void Clear() { clear(); }
    // Colour of line `index` as appended (tests read the log's colours).
    QColor LineColor(int index) const;
    bool LineBold(int index) const;
    void SetAutoScroll(bool on) { auto_scroll_ = on; }
    // Paints what was appended right away, without running the event loop:
    // a long road shows its progress and no click or timer runs meanwhile.
    void PaintNow();

private:
    bool auto_scroll_ = true;
};

// ---------------------------------------------------------------- choices

class CheckBox : public ControlOf<QCheckBox> {
public:
    CheckBox(QWidget* parent, const QString& name, const QString& caption = {},
             ControlKind kind = ControlKind::CheckBox);
    QString Caption() const override { return text(); }
    void SetCaption(const QString& caption) override { setText(caption); }
    bool Checked() const { return isChecked(); }
    // Setting from code fires OnClick as the classic platform does.
    void SetChecked(bool checked);
};

class RadioButton : public ControlOf<QRadioButton> {
public:
    RadioButton(QWidget* parent, const QString& name, const QString& caption = {});
    QString Caption() const override { return text(); }
    void SetCaption(const QString& caption) override { setText(caption); }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }
};

class RadioGroup : public ControlOf<QGroupBox> {
public:
    RadioGroup(QWidget* parent, const QString& name, const QString& caption = {}, const QStringList& items = {},
               ControlKind kind = ControlKind::RadioGroup);
    QString Caption() const override { return title(); }
    void SetCaption(const QString& caption) override { setTitle(caption); }
    void SetItems(const QStringList& items);
    QStringList Items() const;
    int ItemIndex() const;
    // -1 clears the choice. Fires OnClick when the index changes.
    void SetItemIndex(int index);
    void SetItemEnabled(int index, bool enabled);
    void SetColumns(int columns);
    QRadioButton* ItemButton(int index) const;

private:
    void Relayout();
    std::vector<QRadioButton*> buttons_;
    int columns_ = 1;
    bool setting_ = false;
};

// Combo box. PickOnly (the default) refuses typed text: only list items.
class ComboBox : public ControlOf<QComboBox> {
public:
    enum class Style { PickOnly, Editable };
    ComboBox(QWidget* parent, const QString& name, Style style = Style::PickOnly,
             ControlKind kind = ControlKind::ComboBox);
    void SetItems(const QStringList& items);
    QStringList Items() const;
    void AddItem(const QString& item) { addItem(item); }
    void Clear() { clear(); }
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index) { setCurrentIndex(index); }
    QString Text() const { return currentText(); }
    // Pick-only: selects the item with that text (none when absent).
    void SetText(const QString& text);
    // An item's own text colour (an option the company does not allow is
    // shown grey); invalid colour: the list's.
    void SetItemColor(int index, const QColor& color);
    QColor ItemColor(int index) const;
    // A disabled item stays listed but cannot be picked.
    void SetItemEnabled(int index, bool enabled);
    bool ItemEnabled(int index) const;
    NotifyEvent OnChange;
    // The user closed the open list (picked an item or left it), with the
    // picked item already the box's; not when the box merely hides with its
    // window.
    NotifyEvent OnCloseUp;
    void showPopup() override;
    void hidePopup() override;

private:
    void CloseUp();
    bool popupOpen_ = false;
    bool closeUpPending_ = false;
};

// Date box that can be empty (Date() invalid, the box blank). Shows
// dd/MM/yyyy. The clerk types the date with or without separators
// (14122026, 14/12/2026, 14/12/26: a two-digit year falls within the fifty
// years around the current one) and it is read when the focus leaves the box
// or Enter is pressed; a text that is no date, or a date before MinDate
// (01/01/1900 unless set), is refused with a message and the focus stays.
// In a full box a typed character takes the place of the one at the cursor.
// Up/Down step a day (from today in an empty box); the button, Alt+Down or F4
// open the calendar on the box's date, or today, in the session's language.
class DateEdit : public ControlOf<QLineEdit> {
public:
    DateEdit(QWidget* parent, const QString& name, ControlKind kind = ControlKind::DateEdit);
    QDate Date() const { return date_; }
    // From code: shown at once, OnChange runs when the date changes.
    void SetDate(const QDate& date);
    bool IsEmpty() const { return !date_.isValid(); }
    void Clear() { SetDate({}); }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly);
    QDate MinDate() const { return min_date_; }
    void SetMinDate(const QDate& date) { min_date_ = date; }

    // Opens the calendar pop-up; the calendar while it exists (tests).
    void DropDown();
    QCalendarWidget* Calendar() const { return calendar_; }

    bool CanExit() override;

    NotifyEvent OnChange;
    // The calendar closed (a day picked or not).
    NotifyEvent OnCloseUp;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The date the box's text holds: false with the Portuguese reason when
    // the text is no date or one before MinDate. An empty text is no date.
    bool ParseText(QDate& date, QString& refusal) const;
    // Reads the typed text into the date; a refused text shows its message
    // and selects the text.
    bool AcceptText();
    // A change the user is about to make (a key, a day picked); false
    // refuses it. The data-aware box puts its dataset in edit state here.
    virtual bool BeginUserChange() { return !isReadOnly(); }
    // The date changed (typed, picked or set from code).
    virtual void DateChanged();

private:
    void Commit(const QDate& date);
    void Step(int days);
    void TypeOverAFullBox(const QString& typed);
    void PopupClosed();

    QDate date_;
    QDate min_date_;
    QToolButton* button_;
    QFrame* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    bool picked_ = false;
};

// The date a clerk typed into a date box: ddMMyyyy, ddMMyy, ddMM, or day,
// month and optional year separated by '/', '.' or '-'; nullopt when the
// text is no date (31/02/2026 included). Empty text is not handled here.
std::optional<QDate> ParseTypedDate(const QString& text);

// ---------------------------------------------------------------- others

class Image : public ControlOf<QLabel> {
public:
    Image(QWidget* parent, const QString& name);
    void SetPicture(const QPixmap& picture);
    bool LoadFromFile(const QString& path);
    void SetStretch(bool stretch) { setScaledContents(stretch); }
    bool HasPicture() const { return !pixmap().isNull(); }
};

class ProgressBar : public ControlOf<QProgressBar> {
public:
    ProgressBar(QWidget* parent, const QString& name);
    int Position() const { return value(); }
    void SetPosition(int position) { setValue(position); }
    void SetRange(int min, int max) { setRange(min, max); }
    void StepIt(int step = 1) { setValue(value() + step); }
};

// Bar between two docked controls; dragging it resizes the control docked
// before it.
class Splitter : public ControlOf<QFrame> {
public:
    Splitter(QWidget* parent, const QString& name);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QWidget* Neighbour() const;
    QPoint press_pos_;
    int start_size_ = 0;
};

// List in report style: columns with captions, rows of texts.
class ListView : public ControlOf<QTreeWidget> {
public:
    ListView(QWidget* parent, const QString& name);
    void AddColumn(const QString& caption, int width);
    // Appends a row: caption then sub-items; returns its index.
    int AddItem(const QStringList& texts);
    int ItemCount() const { return topLevelItemCount(); }
    QString ItemText(int row, int column) const;
    int SelectedIndex() const;
    void Clear() { clear(); }
};

// Timer component owned by the form.
class Timer : public QObject, public Component {
public:
    Timer(QObject* owner, const QString& name, int intervalMs = 1000, bool enabled = true);
    int Interval() const { return timer_.interval(); }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    NotifyEvent OnTimer;
    QObject* AsObject() override { return this; }

private:
    void Restart();
    QTimer timer_;
    bool enabled_;
};

} // namespace ne::ui
