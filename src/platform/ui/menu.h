#pragma once
// Popup menus and their items. A menu item's shortcut is also the window's
// hotkey: it fires while the focus is inside the control (or form) that the
// menu is attached to, even when the item itself is hidden; a disabled item
// does not fire. Menus belong to a form:
//
//   PopupMenu1 = new PopupMenu(this, "PopupMenu1");
//   Novo1 = PopupMenu1->AddItem("Novo1", "&Novo", "Ins", [this] { B_Novo->Click(); });
//   PopupMenu1->AddSeparator("N1");
//   SetPopupMenu(PopupMenu1);
//
// Shortcut texts: "Ins", "Enter", "Esc", "F3", "Ctrl+Del", "Alt+Enter",
// "Ctrl+F", "Alt+F4" (Qt's portable key names; "Esc" and "Enter" as written).

#include "platform/ui/component.h"

#include <QKeySequence>
#include <QMenu>
#include <QObject>

#include <memory>
#include <vector>

class QShortcut;

namespace ne::ui {

class PopupMenu;

class MenuItem : public QObject, public Component {
public:
    MenuItem(PopupMenu* menu, const QString& name, const QString& caption, const QString& shortcut = {});
    ~MenuItem() override;

    QString Caption() const override { return action_->text(); }
    void SetCaption(const QString& caption) override { action_->setText(caption); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Visible() const { return action_->isVisible(); }
    void SetVisible(bool visible) { action_->setVisible(visible); }
    bool Checked() const { return action_->isChecked(); }
    void SetChecked(bool checked);
    bool IsSeparator() const { return action_->isSeparator(); }

    QKeySequence ShortCut() const { return shortcut_; }
    // An empty sequence removes the hotkey.
    void SetShortCut(const QKeySequence& shortcut);

    NotifyEvent OnClick;
    // Runs OnClick from code; errors reach the caller.
    void Click();

    QAction* Action() const { return action_; }
    QObject* AsObject() override { return this; }

private:
    friend class PopupMenu;
    void AttachTo(QWidget* target);
    void Fire();
    PopupMenu* menu_;
    QAction* action_;
    QKeySequence shortcut_;
    bool enabled_ = true;
    std::vector<QShortcut*> hotkeys_;
};

class PopupMenu : public QObject, public Component {
public:
    // `owner` is the form (or a widget of it).
    PopupMenu(QWidget* owner, const QString& name);

    MenuItem* AddItem(const QString& name, const QString& caption, const QString& shortcut = {},
                      NotifyEvent onClick = {});
    MenuItem* AddSeparator(const QString& name);
    const std::vector<MenuItem*>& Items() const { return items_; }

    // Shows the menu at a global position (right click does this).
    void Popup(const QPoint& globalPos);
    QMenu* Menu() { return &menu_; }

    // Widgets whose focus makes the shortcuts live (SetPopupMenu adds them).
    void AttachTo(QWidget* target);

    QObject* AsObject() override { return this; }

private:
    QMenu menu_;
    std::vector<MenuItem*> items_;
    std::vector<QPointer<QWidget>> targets_;
};

// "Ctrl+Del" -> key sequence; throws std::invalid_argument on an unknown text.
QKeySequence ParseShortCut(const QString& text);

} // namespace ne::ui
