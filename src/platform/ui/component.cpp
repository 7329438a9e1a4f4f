#include "platform/ui/component.h"

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

#include <QTabWidget>

namespace ne::ui {

ControlKind ParentKind(ControlKind kind)
{
    switch (kind) {
    case ControlKind::GroupBox:
    case ControlKind::TabSheet: return ControlKind::Panel;
    case ControlKind::SpeedButton: return ControlKind::Button;
    case ControlKind::DBText: return ControlKind::Label;
    case ControlKind::MaskEdit: return ControlKind::Edit;
    case ControlKind::DBEdit: return ControlKind::MaskEdit;
    case ControlKind::NumEdit: return ControlKind::Edit;
    case ControlKind::CurrencyEdit: return ControlKind::NumEdit;
    case ControlKind::RichMemo:
    case ControlKind::DBMemo: return ControlKind::Memo;
    case ControlKind::DBCheckBox: return ControlKind::CheckBox;
    case ControlKind::DBRadioGroup: return ControlKind::RadioGroup;
    case ControlKind::DBComboBox:
    case ControlKind::LookupCombo: return ControlKind::ComboBox;
    case ControlKind::DBDateEdit: return ControlKind::DateEdit;
    case ControlKind::BandedGrid: return ControlKind::Grid;
    default: return ControlKind::Unknown;
    }
}

bool KindIsA(ControlKind kind, ControlKind base)
{
    for (ControlKind k = kind; k != ControlKind::Unknown; k = ParentKind(k))
        if (k == base) return true;
    return kind == base;
}

const char* KindName(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Unknown: return "Unknown";
    case ControlKind::Form: return "Form";
    case ControlKind::Panel: return "Panel";
    case ControlKind::Bevel: return "Bevel";
    case ControlKind::GroupBox: return "GroupBox";
    case ControlKind::TabSheet: return "TabSheet";
    case ControlKind::PageControl: return "PageControl";
    case ControlKind::ToolBar: return "ToolBar";
    case ControlKind::Button: return "Button";
    case ControlKind::SpeedButton: return "SpeedButton";
    case ControlKind::Label: return "Label";
    case ControlKind::DBText: return "DBText";
    case ControlKind::Edit: return "Edit";
    case ControlKind::MaskEdit: return "MaskEdit";
    case ControlKind::DBEdit: return "DBEdit";
    case ControlKind::NumEdit: return "NumEdit";
    case ControlKind::CurrencyEdit: return "CurrencyEdit";
    case ControlKind::Memo: return "Memo";
    case ControlKind::RichMemo: return "RichMemo";
    case ControlKind::DBMemo: return "DBMemo";
    case ControlKind::CheckBox: return "CheckBox";
    case ControlKind::DBCheckBox: return "DBCheckBox";
    case ControlKind::RadioButton: return "RadioButton";
    case ControlKind::RadioGroup: return "RadioGroup";
    case ControlKind::DBRadioGroup: return "DBRadioGroup";
    case ControlKind::ComboBox: return "ComboBox";
    case ControlKind::DBComboBox: return "DBComboBox";
    case ControlKind::LookupCombo: return "LookupCombo";
    case ControlKind::DateEdit: return "DateEdit";
    case ControlKind::DBDateEdit: return "DBDateEdit";
    case ControlKind::Image: return "Image";
    case ControlKind::ProgressBar: return "ProgressBar";
    case ControlKind::Splitter: return "Splitter";
    case ControlKind::ListView: return "ListView";
    case ControlKind::Grid: return "DBGrid";
    case ControlKind::BandedGrid: return "BandedGrid";
    case ControlKind::PopupMenu: return "PopupMenu";
    case ControlKind::MenuItem: return "MenuItem";
    case ControlKind::Timer: return "Timer";
    }
    return "Unknown";
}

QString Component::Hint() const
{
    if (const auto* w = qobject_cast<const QWidget*>(AsObject())) return w->toolTip();
    return {};
}

void Component::SetHint(const QString& hint)
{
    if (auto* w = AsWidget()) w->setToolTip(hint);
}

void Component::InitComponent(QObject* owner, const QString& name)
{
    AsObject()->setObjectName(name);
    for (QObject* o = owner; o; o = o->parent()) {
        if (auto* form = dynamic_cast<Form*>(o)) {
            if (form != AsObject()) {
                form->RegisterComponent(this);
                return;
            }
        }
    }
}

Component* ComponentOf(QObject* object)
{
    return object ? dynamic_cast<Component*>(object) : nullptr;
}

ControlKind KindOf(QObject* object)
{
    const Component* c = ComponentOf(object);
    return c ? c->Kind() : ControlKind::Unknown;
}

namespace {

void Collect(QWidget* container, ControlKind kind, bool any, std::vector<Component*>& out)
{
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow()) continue; // dialogs parented to the form are not its controls
        Component* c = ComponentOf(w);
        if (c && (any || c->IsA(kind))) out.push_back(c);
        Collect(w, kind, any, out);
    }
}

} // namespace

std::vector<Component*> FindControls(QWidget* container, ControlKind kind)
{
    std::vector<Component*> out;
    Collect(container, kind, false, out);
    return out;
}

std::vector<Component*> AllControls(QWidget* container)
{
    std::vector<Component*> out;
    Collect(container, ControlKind::Unknown, true, out);
    return out;
}

bool CanFocus(QWidget* widget)
{
    if (!widget || widget->focusPolicy() == Qt::NoFocus) return false;
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (!w->isEnabled() || w->isHidden()) return false;
        if (auto* sheet = dynamic_cast<TabSheet*>(w); sheet && !sheet->TabVisible()) return false;
        if (w->isWindow()) break;
    }
    return true;
}

void FocusControl(QWidget* widget)
{
    if (!widget) return;
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (auto* sheet = dynamic_cast<TabSheet*>(w); sheet && sheet->Owner()) sheet->Owner()->SetActivePage(sheet);
    widget->setFocus(Qt::OtherFocusReason);
}

void RunHandler(QObject* sender, const std::function<void()>& handler)
{
    if (!handler) return;
    try {
        handler();
    } catch (...) {
        App().HandleException(sender, std::current_exception());
    }
}

} // namespace ne::ui
