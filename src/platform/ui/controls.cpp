#include "platform/ui/controls.h"

#include <utility>

#include "platform/ui/form.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/ui/translation.h"
#include "platform/util/format.h"
#include "platform/util/tdatetime.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>

namespace ne::ui {

// ---------------------------------------------------------------- Control

void Control::SetVisible(bool visible)
{
    Widget()->setVisible(visible);
}

void Control::SetTabStop(bool tabStop)
{
    Widget()->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void Control::SetBounds(int left, int top, int width, int height)
{
    QWidget* w = Widget();
    if (auto* bar = qobject_cast<QFrame*>(w->parentWidget()); bar && dynamic_cast<ToolBar*>(bar)) {
        w->setFixedWidth(width); // a tool bar places its buttons itself
        return;
    }
    w->setGeometry(left, top, width, height);
    if (align_ != Align::None && w->parentWidget()) RealignChildren(w->parentWidget());
}

void Control::SetAlign(Align align)
{
    align_ = align;
    if (QWidget* parent = Widget()->parentWidget()) RealignChildren(parent);
}

void Control::SetColor(const QColor& color)
{
    QWidget* w = Widget();
    QPalette p = w->palette();
    p.setColor(w->backgroundRole(), color);
    p.setColor(QPalette::Base, color);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void Control::SetFontColor(const QColor& color)
{
    QWidget* w = Widget();
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    w->setPalette(p);
}

void Control::SetFontBold(bool bold)
{
    QFont f = Widget()->font();
    f.setBold(bold);
    Widget()->setFont(f);
}

void Control::SetPopupMenu(PopupMenu* menu)
{
    popup_ = menu;
    if (menu) menu->AttachTo(Widget());
}

void Control::SetParent(QWidget* parent)
{
    QWidget* w = Widget();
    QWidget* old = w->parentWidget();
    const bool wasHidden = w->isHidden();
    w->setParent(parent);
    w->setVisible(!wasHidden);
    if (old) RealignChildren(old);
    RealignChildren(parent);
}

void Control::FireClick()
{
    RunHandler(AsObject(), OnClick);
}

void LineUp(std::initializer_list<Control*> controls, int left, int gap)
{
    for (Control* control : controls) {
        const int width = control->Widget()->sizeHint().width();
        control->SetBounds(left, control->Top(), width, control->Height());
        left += width + gap;
    }
}

void RealignChildren(QWidget* container)
{
    std::vector<Control*> docked;
    for (QObject* child : container->children()) {
        auto* c = dynamic_cast<Control*>(child);
        if (c && c->GetAlign() != Align::None && !c->Widget()->isHidden() && !c->Widget()->isWindow())
            docked.push_back(c);
    }
    if (docked.empty()) return;
    QRect r = container->contentsRect();
    // A group box's contents rect already leaves its caption out.
    for (Align pass : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
        for (Control* c : docked) {
            if (c->GetAlign() != pass) continue;
            QWidget* w = c->Widget();
            switch (pass) {
            case Align::Top:
                w->setGeometry(r.left(), r.top(), r.width(), w->height());
                r.setTop(r.top() + w->height());
                break;
            case Align::Bottom:
                w->setGeometry(r.left(), r.bottom() - w->height() + 1, r.width(), w->height());
                r.setBottom(r.bottom() - w->height());
                break;
            case Align::Left:
                w->setGeometry(r.left(), r.top(), w->width(), r.height());
                r.setLeft(r.left() + w->width());
                break;
            case Align::Right:
                w->setGeometry(r.right() - w->width() + 1, r.top(), w->width(), r.height());
                r.setRight(r.right() - w->width());
                break;
            case Align::Client: w->setGeometry(r); break;
            case Align::None: break;
            }
        }
    }
}

QColor ColorFromName(const char* name)
{
    return ColorFromName(QString::fromLatin1(name));
}

QColor ColorFromName(const QString& name)
{
    static const QHash<QString, QColor> named = {
        {"clblack", QColor(0, 0, 0)},         {"clmaroon", QColor(128, 0, 0)},
        {"clgreen", QColor(0, 128, 0)},       {"clolive", QColor(128, 128, 0)},
        {"clnavy", QColor(0, 0, 128)},        {"clpurple", QColor(128, 0, 128)},
        {"clteal", QColor(0, 128, 128)},      {"clgray", QColor(128, 128, 128)},
        {"clsilver", QColor(192, 192, 192)},  {"clred", QColor(255, 0, 0)},
        {"cllime", QColor(0, 255, 0)},        {"clyellow", QColor(255, 255, 0)},
        {"clblue", QColor(0, 0, 255)},        {"clfuchsia", QColor(255, 0, 255)},
        {"claqua", QColor(0, 255, 255)},      {"clwhite", QColor(255, 255, 255)},
        {"clwindow", QColor(255, 255, 255)},  {"clwindowtext", QColor(0, 0, 0)},
        {"clbtnface", QColor(240, 240, 240)}, {"clbtntext", QColor(0, 0, 0)},
        {"clmenu", QColor(240, 240, 240)},    {"clmenutext", QColor(0, 0, 0)},
        {"clhighlight", QColor(0, 120, 215)}, {"clhighlighttext", QColor(255, 255, 255)},
        {"clgraytext", QColor(109, 109, 109)}, {"clinfobk", QColor(255, 255, 225)},
    };
    const QString text = name.trimmed();
    if (const auto it = named.find(text.toLower()); it != named.end()) return *it;
    bool ok = false;
    const uint bgr = text.startsWith(QLatin1Char('$')) ? text.mid(1).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    if (!ok || bgr > 0xFFFFFF) return {};
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// ---------------------------------------------------------------- containers

Panel::Panel(QWidget* parent, const QString& name, const QString& caption)
    : ControlOf(parent, name, ControlKind::Panel), caption_(caption)
{
    setFrameShape(QFrame::NoFrame);
}

void Panel::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void Panel::SetBevel(bool raised)
{
    setFrameShape(raised ? QFrame::Panel : QFrame::NoFrame);
    setFrameShadow(QFrame::Raised);
}

void Panel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (caption_.isEmpty()) return;
    // A caption that the panel's own controls would partly cover is left
    // out: half a word peeking out between buttons reads as garbage.
    const QRect text = QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, fontMetrics().size(0, caption_),
                                           contentsRect());
    for (const QObject* child : children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget && widget->isVisibleTo(this) && widget->geometry().intersects(text)) return;
    }
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

Bevel::Bevel(QWidget* parent, const QString& name) : ControlOf(parent, name, ControlKind::Bevel)
{
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Sunken);
    setFixedHeight(2);
}

GroupBox::GroupBox(QWidget* parent, const QString& name, const QString& caption)
    : ControlOf(parent, name, ControlKind::GroupBox)
{
    setTitle(caption);
}

ToolBar::ToolBar(QWidget* parent, const QString& name) : ControlOf(parent, name, ControlKind::ToolBar)
{
    auto* row = new QHBoxLayout(this); // owned by the tool bar
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    row->addStretch(1);
    setFixedHeight(button_size_.height() + 4);
}

void ToolBar::AddItem(QWidget* item, bool isButton)
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    if (isButton) item->setFixedSize(button_size_);
    row->insertWidget(row->count() - 1, item); // before the stretch
}

Bevel* ToolBar::AddSeparator(const QString& name)
{
    auto* divider = new Bevel(this, name);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedSize(8, button_size_.height());
    AddItem(divider, false);
    return divider;
}

void ToolBar::SetButtonSize(int width, int height)
{
    button_size_ = {width, height};
    setFixedHeight(height + 4);
    for (QWidget* item : Items())
        if (dynamic_cast<Button*>(item)) item->setFixedSize(button_size_);
}

std::vector<QWidget*> ToolBar::Items() const
{
    std::vector<QWidget*> out;
    for (int i = 0; i < layout()->count(); ++i)
        if (QWidget* w = layout()->itemAt(i)->widget()) out.push_back(w);
    return out;
}

void ToolBar::SortButtons(const std::function<bool(Control* a, Control* b)>& less)
{
    std::vector<QWidget*> items = Items();
    std::stable_sort(items.begin(), items.end(), [&](QWidget* a, QWidget* b) {
        auto* ca = dynamic_cast<Control*>(a);
        auto* cb = dynamic_cast<Control*>(b);
        return ca && cb && less(ca, cb);
    });
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (QWidget* w : items) row->removeWidget(w);
    for (QWidget* w : items) row->insertWidget(row->count() - 1, w);
}

TabSheet::TabSheet(PageControl* pageControl, const QString& name, const QString& caption)
    : ControlOf(pageControl, name, ControlKind::TabSheet), page_control_(pageControl), caption_(caption)
{
    pageControl->addTab(this, caption);
}

void TabSheet::SetCaption(const QString& caption)
{
    caption_ = caption;
    if (int i = PageIndex(); i >= 0) page_control_->setTabText(i, caption);
}

void TabSheet::SetTabVisible(bool visible)
{
    tab_visible_ = visible;
    if (int i = PageIndex(); i >= 0) page_control_->setTabVisible(i, visible);
}

int TabSheet::PageIndex() const
{
    return page_control_->indexOf(const_cast<TabSheet*>(this));
}

PageControl::PageControl(QWidget* parent, const QString& name) : ControlOf(parent, name, ControlKind::PageControl)
{
    QObject::connect(this, &QTabWidget::currentChanged, this, [this](int) { RunHandler(this, OnChange); });
    QObject::connect(tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (!OnChanging || index == currentIndex()) return;
        bool allow = true;
        RunHandler(this, [&] { OnChanging(allow); });
        if (!allow) tabBar()->setCurrentIndex(currentIndex());
    });
}

TabSheet* PageControl::ActivePage() const
{
    return dynamic_cast<TabSheet*>(currentWidget());
}

void PageControl::SetActivePage(TabSheet* page)
{
    if (page) setCurrentWidget(page);
}

TabSheet* PageControl::Page(int index) const
{
    return dynamic_cast<TabSheet*>(widget(index));
}

// ---------------------------------------------------------------- buttons

Button::Button(QWidget* parent, const QString& name, const QString& caption, const QString& hint, ControlKind kind)
    : ControlOf(parent, name, kind)
{
    setText(caption);
    setToolTip(hint);
    setAutoDefault(false);
    if (auto* bar = dynamic_cast<ToolBar*>(parent)) bar->AddItem(this, true);
    QObject::connect(this, &QPushButton::clicked, this, [this] {
        FireClick();
        if (modal_result_ != 0)
            if (Form* form = ParentForm(this)) form->SetModalResult(modal_result_);
    });
}

void Button::Click()
{
    if (OnClick) OnClick();
    if (modal_result_ != 0)
        if (Form* form = ParentForm(this)) form->SetModalResult(modal_result_);
}

SpeedButton::SpeedButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint)
    : Button(parent, name, caption, hint, ControlKind::SpeedButton)
{
    setFlat(true);
    // A speed button never takes the focus: a click leaves it in the field,
    // whose exit check the form runs itself before saving.
    setFocusPolicy(Qt::NoFocus);
}

// ---------------------------------------------------------------- texts

namespace {

Qt::Alignment ToQt(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlignment::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case TextAlignment::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

Label::Label(QWidget* parent, const QString& name, const QString& caption, ControlKind kind)
    : ControlOf(parent, name, kind)
{
    setText(caption);
}

void Label::SetAlignment(TextAlignment alignment)
{
    setAlignment(ToQt(alignment));
}

Edit::Edit(QWidget* parent, const QString& name, ControlKind kind) : ControlOf(parent, name, kind)
{
    QObject::connect(this, &QLineEdit::textChanged, this, [this] { RunHandler(this, OnChange); });
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (char_case_ == CharCase::Normal) return;
        const QString cased = char_case_ == CharCase::Upper ? text.toUpper() : text.toLower();
        if (cased == text) return;
        const int pos = cursorPosition();
        setText(cased);
        setCursorPosition(pos);
    });
}

void Edit::SetText(const QString& value)
{
    setText(value);
}

void Edit::SetCharCase(CharCase charCase)
{
    char_case_ = charCase;
    if (charCase == CharCase::Upper) setText(text().toUpper());
    if (charCase == CharCase::Lower) setText(text().toLower());
}

void Edit::SetAlignment(TextAlignment alignment)
{
    setAlignment(ToQt(alignment));
}

namespace {

// The style of the screen, but with the password character the form asks
// for rather than the style's own dot.
class PasswordCharStyle : public QProxyStyle {
public:
    explicit PasswordCharStyle(QChar ch) : ch_(ch) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) return ch_.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar ch_;
};

} // namespace

void Edit::SetPasswordChar(QChar ch)
{
    setEchoMode(ch.isNull() ? QLineEdit::Normal : QLineEdit::Password);
    if (ch.isNull()) return;
    auto* style = new PasswordCharStyle(ch); // follows the application's style
    style->setParent(this);
    setStyle(style);
}

void Edit::Wipe()
{
    QString current = text();
    current.fill(QLatin1Char(' '));
    setText(current);
    setText(QString()); // also drops the undo history: Ctrl+Z cannot bring it back
    setModified(false);
}

QString QtInputMask(const QString& editMask, bool* saveLiterals, QString* literalMap)
{
    // Fields: mask ; save-literals ; blank. A '\' escapes a ';' of the mask.
    QStringList fields;
    QString current;
    for (int i = 0; i < editMask.size(); ++i) {
        const QChar c = editMask.at(i);
        if (c == QLatin1Char('\\') && i + 1 < editMask.size()) {
            current += c;
            current += editMask.at(++i);
        } else if (c == QLatin1Char(';')) {
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    fields << current;
    const QString mask = fields.value(0);
    const bool save = fields.size() < 2 || fields.at(1).trimmed() != QLatin1String("0");
    const QChar blank = fields.size() >= 3 && !fields.at(2).isEmpty() ? fields.at(2).at(0) : QLatin1Char('_');
    if (saveLiterals) *saveLiterals = save;

    static const QString qtMeta = QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\");
    QString out;
    QString map;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        auto editable = [&](char qt) {
            out += QLatin1Char(qt);
            map += QLatin1Char('_');
        };
        switch (c.unicode()) {
        case '0': editable('9'); break;
        case '9': editable('0'); break;
        case '#': editable('#'); break;
        case 'L': editable('A'); break;
        case 'l': editable('a'); break;
        case 'A': editable('N'); break;
        case 'a': editable('n'); break;
        case 'C': editable('X'); break;
        case 'c': editable('x'); break;
        case '!': break; // leading-blank trimming: no effect on typing
        case '>': out += QLatin1Char('>'); break;
        case '<':
            if (i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('>')) {
                out += QLatin1Char('!');
                ++i;
            } else {
                out += QLatin1Char('<');
            }
            break;
        case '\\':
            if (i + 1 < mask.size()) {
                out += QLatin1Char('\\');
                out += mask.at(++i);
                map += QLatin1Char('L');
            }
            break;
        default:
            if (qtMeta.contains(c)) out += QLatin1Char('\\');
            out += c;
            map += QLatin1Char('L');
        }
    }
    if (literalMap) *literalMap = map;
    if (out.isEmpty()) return {};
    return out + QLatin1Char(';') + blank;
}

MaskEdit::MaskEdit(QWidget* parent, const QString& name, const QString& editMask, ControlKind kind)
    : Edit(parent, name, kind)
{
    SetEditMask(editMask);
}

void MaskEdit::SetEditMask(const QString& editMask)
{
    edit_mask_ = editMask;
    save_literals_ = true;
    literal_positions_.clear();
    setInputMask(QtInputMask(editMask, &save_literals_, &literal_positions_));
}

QString MaskEdit::Text() const
{
    if (inputMask().isEmpty() || save_literals_) return text();
    const QString shown = displayText();
    const QChar blank = inputMask().back();
    QString value;
    for (int i = 0; i < shown.size() && i < literal_positions_.size(); ++i)
        if (literal_positions_.at(i) != QLatin1Char('L') && shown.at(i) != blank) value += shown.at(i);
    return value;
}

void MaskEdit::SetText(const QString& value)
{
    if (inputMask().isEmpty() || save_literals_) {
        setText(value);
        return;
    }
    // A value without literals: put its characters into the editable places.
    QString full;
    int next = 0;
    for (int i = 0; i < literal_positions_.size(); ++i) {
        if (literal_positions_.at(i) == QLatin1Char('L')) {
            full += QChar(); // placeholder, replaced below
            continue;
        }
        full += next < value.size() ? value.at(next++) : QLatin1Char(' ');
    }
    setText(QString());
    home(false);
    for (int i = 0; i < full.size(); ++i)
        if (!full.at(i).isNull()) {
            setCursorPosition(i);
            insert(QString(full.at(i)));
        }
}

Memo::Memo(QWidget* parent, const QString& name, ControlKind kind) : ControlOf(parent, name, kind)
{
    setTabChangesFocus(true);
    QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (max_length_ > 0 && toPlainText().size() > max_length_) {
            QString cut = toPlainText().left(max_length_);
            setPlainText(cut);
            moveCursor(QTextCursor::End);
            return;
        }
        RunHandler(this, OnChange);
    });
}

QStringList Memo::Lines() const
{
    const QString text = toPlainText();
    return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
}

void Memo::SetLines(const QStringList& lines)
{
    setPlainText(lines.join(QLatin1Char('\n')));
}

void Memo::SetFixedPitch(bool fixed)
{
    QFont f = font();
    f.setFamily(fixed ? QStringLiteral("Monospace") : QString());
    f.setStyleHint(fixed ? QFont::TypeWriter : QFont::AnyStyle);
    setFont(f);
}

RichMemo::RichMemo(QWidget* parent, const QString& name) : ControlOf(parent, name, ControlKind::RichMemo)
{
    setReadOnly(true);
}

void RichMemo::AddLine(const QString& line, const QColor& color, LineStyle style)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!document()->isEmpty()) cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(color);
    format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.italic);
    format.setFontUnderline(style.underline);
    cursor.insertText(line, format);
    if (auto_scroll_) {
        setTextCursor(cursor);
        ensureCursorVisible();
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
    viewport()->update();
}

void RichMemo::PaintNow()
{
    if (isVisible())
        viewport()->repaint();
}

QStringList RichMemo::Lines() const
{
    QStringList out;
    if (document()->isEmpty()) return out;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) out << b.text();
    return out;
}

namespace {

QTextCharFormat LineFormat(const QTextDocument* document, int index)
{
    const QTextBlock block = document->findBlockByNumber(index);
    if (!block.isValid() || block.begin() == block.end()) return {};
    return block.begin().fragment().charFormat();
}

} // namespace

QColor RichMemo::LineColor(int index) const
{
    return LineFormat(document(), index).foreground().color();
}

bool RichMemo::LineBold(int index) const
{
    return LineFormat(document(), index).fontWeight() >= QFont::Bold;
}

// ---------------------------------------------------------------- choices

CheckBox::CheckBox(QWidget* parent, const QString& name, const QString& caption, ControlKind kind)
    : ControlOf(parent, name, kind)
{
    setText(caption);
    QObject::connect(this, &QCheckBox::clicked, this, [this] { FireClick(); });
}

void CheckBox::SetChecked(bool checked)
{
    if (checked == isChecked()) return;
    setChecked(checked);
    if (OnClick) OnClick();
}

RadioButton::RadioButton(QWidget* parent, const QString& name, const QString& caption)
    : ControlOf(parent, name, ControlKind::RadioButton)
{
    setText(caption);
    QObject::connect(this, &QRadioButton::clicked, this, [this] { FireClick(); });
}

RadioGroup::RadioGroup(QWidget* parent, const QString& name, const QString& caption, const QStringList& items,
                       ControlKind kind)
    : ControlOf(parent, name, kind)
{
    setTitle(caption);
    new QGridLayout(this); // owned by the group
    SetItems(items);
}

void RadioGroup::SetItems(const QStringList& items)
{
    for (QRadioButton* b : buttons_) delete b; // the group's own item buttons
    buttons_.clear();
    for (const QString& item : items) {
        auto* b = new QRadioButton(item, this);
        b->setAutoExclusive(true);
        QObject::connect(b, &QRadioButton::clicked, this, [this] {
            if (!setting_) FireClick();
        });
        buttons_.push_back(b);
    }
    Relayout();
    // Items set while the group is on screen show at once, not only after
    // the event loop has run again.
    for (QRadioButton* b : buttons_) b->show();
}

QStringList RadioGroup::Items() const
{
    QStringList out;
    for (QRadioButton* b : buttons_) out << b->text();
    return out;
}

int RadioGroup::ItemIndex() const
{
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked()) return static_cast<int>(i);
    return -1;
}

void RadioGroup::SetItemIndex(int index)
{
    if (index == ItemIndex()) return;
    setting_ = true;
    if (index >= 0 && index < static_cast<int>(buttons_.size())) {
        buttons_[index]->setChecked(true);
    } else {
        for (QRadioButton* b : buttons_) {
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
    }
    setting_ = false;
    if (OnClick) OnClick();
}

void RadioGroup::SetItemEnabled(int index, bool enabled)
{
    if (QRadioButton* b = ItemButton(index)) b->setEnabled(enabled);
}

void RadioGroup::SetColumns(int columns)
{
    columns_ = std::max(1, columns);
    Relayout();
}

QRadioButton* RadioGroup::ItemButton(int index) const
{
    return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[index] : nullptr;
}

void RadioGroup::Relayout()
{
    auto* grid = static_cast<QGridLayout*>(layout());
    const int count = static_cast<int>(buttons_.size());
    const int rows = (count + columns_ - 1) / columns_;
    for (int i = 0; i < count; ++i) grid->addWidget(buttons_[i], rows ? i % rows : 0, rows ? i / rows : 0);
}

ComboBox::ComboBox(QWidget* parent, const QString& name, Style style, ControlKind kind)
    : ControlOf(parent, name, kind)
{
    setEditable(style == Style::Editable);
    setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(this, &QComboBox::currentIndexChanged, this, [this] { RunHandler(this, OnChange); });
    QObject::connect(this, QOverload<int>::of(&QComboBox::activated), this, [this] { CloseUp(); });
    if (style == Style::Editable)
        QObject::connect(this, &QComboBox::editTextChanged, this, [this] { RunHandler(this, OnChange); });
}

void ComboBox::SetItems(const QStringList& items)
{
    const QSignalBlocker block(this);
    clear();
    addItems(items);
    setCurrentIndex(-1);
}

QStringList ComboBox::Items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i) out << itemText(i);
    return out;
}

void ComboBox::SetText(const QString& text)
{
    if (isEditable()) {
        setEditText(text);
        return;
    }
    setCurrentIndex(findText(text));
}

void ComboBox::SetItemColor(int index, const QColor& color)
{
    setItemData(index, color.isValid() ? QVariant(color) : QVariant(), Qt::ForegroundRole);
}

QColor ComboBox::ItemColor(int index) const
{
    const QVariant cor = itemData(index, Qt::ForegroundRole);
    return cor.isValid() ? cor.value<QColor>() : QColor();
}

void ComboBox::SetItemEnabled(int index, bool enabled)
{
    auto* modelo = qobject_cast<QStandardItemModel*>(model());
    if (!modelo || !modelo->item(index))
        return;
    QStandardItem* item = modelo->item(index);
    item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled | Qt::ItemIsSelectable
                           : item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
}

bool ComboBox::ItemEnabled(int index) const
{
    const auto* modelo = qobject_cast<const QStandardItemModel*>(model());
    return modelo && modelo->item(index) && modelo->item(index)->isEnabled();
}

void ComboBox::showPopup()
{
    popupOpen_ = true;
    QComboBox::showPopup();
}

void ComboBox::hidePopup()
{
    QComboBox::hidePopup();
    if (!std::exchange(popupOpen_, false))
        return;
    // Qt closes the list before it makes the picked item current: the
    // close-up waits for the pick (activated), or for the events of this
    // close to end when the list was left without one.
    closeUpPending_ = true;
    QTimer::singleShot(0, this, [this] { CloseUp(); });
}

void ComboBox::CloseUp()
{
    if (!std::exchange(closeUpPending_, false))
        return;
    RunHandler(this, OnCloseUp);
}

std::optional<QDate> ParseTypedDate(const QString& typed)
{
    QString text = typed.trimmed();
    text.replace(u'.', u'/').replace(u'-', u'/');
    if (!text.contains(u'/')) {
        // Digits only: day and month of two digits each, then the year.
        if (text.size() != 4 && text.size() != 6 && text.size() != 8) return std::nullopt;
        text = text.left(2) + u'/' + text.mid(2, 2) + (text.size() > 4 ? u'/' + text.mid(4) : QString());
    }
    const QStringList parts = text.split(u'/');
    if (parts.size() > 3 || (parts.size() == 3 && parts[2].size() != 2 && parts[2].size() != 4))
        return std::nullopt;
    TFormatSettings dayMonthYear = FormatSettings();
    dayMonthYear.DateSeparator = u'/';
    dayMonthYear.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    TDateTime date = 0;
    if (!TryStrToDate(text, date, dayMonthYear)) return std::nullopt;
    return ToQDate(date);
}

namespace {

const QString kDateFormat = QStringLiteral("dd/MM/yyyy");
// No business document is dated before this; older dates are typing slips.
const QDate kFirstBusinessDate(1900, 1, 1);

// Watches the calendar pop-up: Esc closes it, and its closing (a pick, Esc
// or a click outside) is reported.
class PopupWatch : public QObject {
public:
    PopupWatch(QWidget* popup, std::function<void()> closed) : QObject(popup), closed_(std::move(closed))
    {
        popup->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            static_cast<QWidget*>(watched)->hide();
            return true;
        }
        if (event->type() == QEvent::Hide) closed_();
        return false;
    }

private:
    std::function<void()> closed_;
};

} // namespace

DateEdit::DateEdit(QWidget* parent, const QString& name, ControlKind kind)
    : ControlOf(parent, name, kind), min_date_(kFirstBusinessDate), button_(new QToolButton(this))
{
    setMaxLength(10);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/.\\-]*")), this));
    button_->setObjectName(name + QStringLiteral("_Calendario"));
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    button_->setToolTip(QStringLiteral("Calendário (Alt+Seta para baixo)"));
    QObject::connect(button_, &QToolButton::clicked, this, [this] { DropDown(); });
}

void DateEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int side = std::max(0, height() - 4);
    button_->setGeometry(width() - side - 2, 2, side, side);
    setTextMargins(0, 0, side, 0);
}

void DateEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) button_->setEnabled(isEnabled() && !isReadOnly());
}

void DateEdit::SetReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
    button_->setEnabled(isEnabled() && !readOnly);
}

void DateEdit::SetDate(const QDate& date)
{
    Commit(date);
}

void DateEdit::Commit(const QDate& date)
{
    const QString shown = date.isValid() ? date.toString(kDateFormat) : QString();
    if (text() != shown) setText(shown);
    if (date == date_) return;
    date_ = date;
    if (!signalsBlocked()) DateChanged();
}

void DateEdit::DateChanged()
{
    RunHandler(this, OnChange);
}

bool DateEdit::ParseText(QDate& date, QString& refusal) const
{
    const QString typed = text().trimmed();
    date = QDate();
    if (typed.isEmpty()) return true;
    const std::optional<QDate> read = ParseTypedDate(typed);
    if (!read) {
        refusal = QStringLiteral("'%1' não é uma data válida.").arg(typed);
        return false;
    }
    if (min_date_.isValid() && *read < min_date_) {
        refusal = QStringLiteral("A data %1 é anterior a %2: informe uma data a partir de %2.")
                      .arg(read->toString(kDateFormat), min_date_.toString(kDateFormat));
        return false;
    }
    date = *read;
    return true;
}

bool DateEdit::AcceptText()
{
    QDate date;
    QString refusal;
    if (ParseText(date, refusal)) {
        Commit(date);
        return true;
    }
    MessageDlg(refusal, mtError, mbOK);
    selectAll();
    return false;
}

bool DateEdit::CanExit()
{
    return isReadOnly() || AcceptText();
}

void DateEdit::Step(int days)
{
    QDate date;
    QString refusal;
    if (!ParseText(date, refusal)) date = date_;
    date = date.isValid() ? date.addDays(days) : QDate::currentDate();
    if (min_date_.isValid() && date < min_date_) date = min_date_;
    Commit(date);
    selectAll();
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool alt = event->modifiers() & Qt::AltModifier;
    if ((key == Qt::Key_Down && alt) || key == Qt::Key_F4) {
        DropDown();
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !alt) {
        if (BeginUserChange()) Step(key == Qt::Key_Up ? 1 : -1);
        else Beep();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !isReadOnly() && !AcceptText()) return;
    if (!isReadOnly()) TypeOverAFullBox(event->text());
    QLineEdit::keyPressEvent(event);
}

void DateEdit::TypeOverAFullBox(const QString& typed)
{
    // A full box would refuse every further character: the clerk corrects a
    // date in place, the character at the cursor giving way to the one typed
    // (a digit passes over a separator to the next digit); at the end of the
    // box the character starts a new date.
    const QString shown = text();
    if (typed.size() != 1 || hasSelectedText() || shown.size() < maxLength()) return;
    const QChar c = typed.front();
    if (!c.isDigit() && c != u'/' && c != u'.' && c != u'-') return;
    int at = cursorPosition();
    if (at >= shown.size()) {
        selectAll();
        return;
    }
    if (c.isDigit() && !shown[at].isDigit() && at + 1 < shown.size()) ++at;
    setSelection(at, 1);
}

void DateEdit::DropDown()
{
    if (isReadOnly() || !isEnabled()) return;
    if (!popup_) {
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setObjectName(objectName() + QStringLiteral("_Popup"));
        popup_->setFrameShape(QFrame::Box);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setObjectName(objectName() + QStringLiteral("_Calendar"));
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar_->setGridVisible(true);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(calendar_);
        const auto pick = [this] {
            picked_ = true;
            popup_->hide();
        };
        QObject::connect(calendar_, &QCalendarWidget::clicked, this, pick);
        QObject::connect(calendar_, &QCalendarWidget::activated, this, pick);
        new PopupWatch(popup_, [this] { PopupClosed(); });
    }
    const QLocale locale = SessionLocale();
    calendar_->setLocale(locale);
    calendar_->setFirstDayOfWeek(Qt::Sunday);
    calendar_->setMinimumDate(min_date_.isValid() ? min_date_ : kFirstBusinessDate);
    QDate shown;
    QString refusal;
    if (!ParseText(shown, refusal) || !shown.isValid()) shown = date_.isValid() ? date_ : QDate::currentDate();
    calendar_->setSelectedDate(shown);
    popup_->adjustSize();
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

void DateEdit::PopupClosed()
{
    if (std::exchange(picked_, false) && BeginUserChange()) Commit(calendar_->selectedDate());
    setFocus(Qt::PopupFocusReason);
    selectAll();
    RunHandler(this, OnCloseUp);
}

// ---------------------------------------------------------------- others

Image::Image(QWidget* parent, const QString& name) : ControlOf(parent, name, ControlKind::Image) {}

void Image::SetPicture(const QPixmap& picture)
{
    setPixmap(picture);
}

bool Image::LoadFromFile(const QString& path)
{
    QPixmap picture;
    if (!picture.load(path)) return false;
    setPixmap(picture);
    return true;
}

ProgressBar::ProgressBar(QWidget* parent, const QString& name) : ControlOf(parent, name, ControlKind::ProgressBar)
{
    setRange(0, 100);
    setValue(0);
}

Splitter::Splitter(QWidget* parent, const QString& name) : ControlOf(parent, name, ControlKind::Splitter)
{
    setFrameShape(QFrame::NoFrame);
    setCursor(Qt::SplitVCursor);
    setFixedHeight(3);
}

QWidget* Splitter::Neighbour() const
{
    // The docked control created just before the splitter with the same dock.
    QWidget* before = nullptr;
    for (QObject* child : parentWidget()->children()) {
        if (child == this) break;
        if (auto* c = dynamic_cast<Control*>(child); c && c->GetAlign() == GetAlign() && !c->Widget()->isHidden())
            before = c->Widget();
    }
    return before;
}

void Splitter::mousePressEvent(QMouseEvent* event)
{
    press_pos_ = event->globalPosition().toPoint();
    const QWidget* n = Neighbour();
    const bool vertical = GetAlign() == Align::Left || GetAlign() == Align::Right;
    start_size_ = n ? (vertical ? n->width() : n->height()) : 0;
}

void Splitter::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* n = Neighbour();
    if (!n) return;
    const QPoint delta = event->globalPosition().toPoint() - press_pos_;
    switch (GetAlign()) {
    case Align::Top: n->resize(n->width(), std::max(10, start_size_ + delta.y())); break;
    case Align::Bottom: n->resize(n->width(), std::max(10, start_size_ - delta.y())); break;
    case Align::Left: n->resize(std::max(10, start_size_ + delta.x()), n->height()); break;
    case Align::Right: n->resize(std::max(10, start_size_ - delta.x()), n->height()); break;
    default: return;
    }
    RealignChildren(parentWidget());
}

ListView::ListView(QWidget* parent, const QString& name) : ControlOf(parent, name, ControlKind::ListView)
{
    setRootIsDecorated(false);
    setColumnCount(0);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

void ListView::AddColumn(const QString& caption, int width)
{
    const int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, caption);
    setColumnWidth(column, width);
}

int ListView::AddItem(const QStringList& texts)
{
    addTopLevelItem(new QTreeWidgetItem(texts)); // the list owns its rows
    return topLevelItemCount() - 1;
}

QString ListView::ItemText(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

int ListView::SelectedIndex() const
{
    const QTreeWidgetItem* item = currentItem();
    return item ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

Timer::Timer(QObject* owner, const QString& name, int intervalMs, bool enabled)
    : QObject(owner), Component(ControlKind::Timer), enabled_(enabled)
{
    InitComponent(owner, name);
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { RunHandler(this, OnTimer); });
    Restart();
}

void Timer::SetInterval(int ms)
{
    timer_.setInterval(ms);
    Restart();
}

void Timer::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    Restart();
}

void Timer::Restart()
{
    timer_.stop();
    if (enabled_ && timer_.interval() > 0) timer_.start();
}

} // namespace ne::ui
