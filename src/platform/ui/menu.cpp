#include "platform/ui/menu.h"

#include <QApplication>
#include <QHash>
#include <QShortcut>

#include <stdexcept>

namespace ne::ui {

QKeySequence ParseShortCut(const QString& text)
{
    if (text.isEmpty()) return {};
    // The classic key names that Qt spells differently.
    static const QHash<QString, QString> qtNames = {
        {QStringLiteral("Enter"), QStringLiteral("Return")},
        {QStringLiteral("Esc"), QStringLiteral("Escape")},
        {QStringLiteral("Ins"), QStringLiteral("Insert")},
        {QStringLiteral("Del"), QStringLiteral("Delete")},
    };
    QStringList parts = text.split(QLatin1Char('+'));
    QString& key = parts.last();
    key = qtNames.value(key, key);
    const QKeySequence sequence = QKeySequence::fromString(parts.join(QLatin1Char('+')), QKeySequence::PortableText);
    if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown)
        throw std::invalid_argument("Tecla de atalho desconhecida: " + text.toStdString());
    return sequence;
}

namespace {

// Every live hotkey, to settle a key claimed by several menus: the menu of the
// control nearest to the focus wins over the form's menu. Allocated while
// there is a hotkey, not a static object: forms that live until the module
// unloads delete their hotkeys after the other statics of the library are
// gone; and freed with the last one, so that nothing stays behind in a host
// that unloads the module.
std::vector<QShortcut*>*& HotkeyList()
{
    static std::vector<QShortcut*>* hotkeys = nullptr;
    return hotkeys;
}

std::vector<QShortcut*>& LiveHotkeys()
{
    std::vector<QShortcut*>*& hotkeys = HotkeyList();
    if (!hotkeys) hotkeys = new std::vector<QShortcut*>;
    return *hotkeys;
}

void ForgetHotkey(QShortcut* hotkey)
{
    std::vector<QShortcut*>*& hotkeys = HotkeyList();
    if (!hotkeys) return;
    std::erase(*hotkeys, hotkey);
    if (hotkeys->empty()) {
        delete hotkeys;
        hotkeys = nullptr;
    }
}

int Depth(const QWidget* w)
{
    int depth = 0;
    for (; w; w = w->parentWidget()) ++depth;
    return depth;
}

QShortcut* NearestHotkey(const QKeySequence& key)
{
    QWidget* focus = QApplication::focusWidget();
    QShortcut* best = nullptr;
    for (QShortcut* s : LiveHotkeys()) {
        if (!s->isEnabled() || s->key() != key) continue;
        auto* target = qobject_cast<QWidget*>(s->parent());
        if (!target || !focus || (target != focus && !target->isAncestorOf(focus))) continue;
        if (!best || Depth(target) > Depth(qobject_cast<QWidget*>(best->parent()))) best = s;
    }
    return best;
}

} // namespace

MenuItem::MenuItem(PopupMenu* menu, const QString& name, const QString& caption, const QString& shortcut)
    : QObject(menu), Component(ControlKind::MenuItem), menu_(menu), action_(new QAction(caption, this))
{
    InitComponent(menu, name);
    // A separator keeps no text: the menu would draw it beside the line.
    if (caption == QLatin1String("-")) {
        action_->setSeparator(true);
        action_->setText({});
    }
    menu->Menu()->addAction(action_);
    QObject::connect(action_, &QAction::triggered, this, [this] { Fire(); });
    SetShortCut(ParseShortCut(shortcut));
}

MenuItem::~MenuItem()
{
    for (QShortcut* s : std::vector<QShortcut*>(hotkeys_)) delete s; // they live on other widgets
}

void MenuItem::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    action_->setEnabled(enabled);
    for (QShortcut* s : hotkeys_) s->setEnabled(enabled && !shortcut_.isEmpty());
}

void MenuItem::SetChecked(bool checked)
{
    action_->setCheckable(true);
    action_->setChecked(checked);
}

void MenuItem::SetShortCut(const QKeySequence& shortcut)
{
    shortcut_ = shortcut;
    // Shown in the menu; the hotkeys below do the work, so the action itself
    // only reacts while its menu is open.
    action_->setShortcut(shortcut);
    action_->setShortcutContext(Qt::WidgetShortcut);
    for (QShortcut* s : hotkeys_) {
        s->setKey(shortcut);
        s->setEnabled(enabled_ && !shortcut.isEmpty());
    }
}

void MenuItem::AttachTo(QWidget* target)
{
    auto* hotkey = new QShortcut(shortcut_, target); // deleted with the item (or the target)
    hotkey->setContext(Qt::WidgetWithChildrenShortcut);
    hotkey->setEnabled(enabled_ && !shortcut_.isEmpty());
    QObject::connect(hotkey, &QShortcut::activated, this, [this] { Fire(); });
    QObject::connect(hotkey, &QShortcut::activatedAmbiguously, this, [this] {
        if (QShortcut* nearest = NearestHotkey(shortcut_)) emit nearest->activated();
    });
    QObject::connect(hotkey, &QObject::destroyed, this, [this, hotkey] {
        std::erase(hotkeys_, hotkey);
        ForgetHotkey(hotkey);
    });
    hotkeys_.push_back(hotkey);
    LiveHotkeys().push_back(hotkey);
}

void MenuItem::Fire()
{
    if (!enabled_) return;
    RunHandler(this, OnClick);
}

void MenuItem::Click()
{
    if (OnClick) OnClick();
}

PopupMenu::PopupMenu(QWidget* owner, const QString& name) : QObject(owner), Component(ControlKind::PopupMenu)
{
    InitComponent(owner, name);
}

MenuItem* PopupMenu::AddItem(const QString& name, const QString& caption, const QString& shortcut,
                             NotifyEvent onClick)
{
    auto* item = new MenuItem(this, name, caption, shortcut); // owned by the menu
    item->OnClick = std::move(onClick);
    for (const QPointer<QWidget>& target : targets_)
        if (target) item->AttachTo(target);
    items_.push_back(item);
    return item;
}

MenuItem* PopupMenu::AddSeparator(const QString& name)
{
    return AddItem(name, QStringLiteral("-"));
}

void PopupMenu::Popup(const QPoint& globalPos)
{
    menu_.popup(globalPos);
}

void PopupMenu::AttachTo(QWidget* target)
{
    for (const QPointer<QWidget>& t : targets_)
        if (t == target) return;
    targets_.emplace_back(target);
    for (MenuItem* item : items_) item->AttachTo(target);
}

} // namespace ne::ui
