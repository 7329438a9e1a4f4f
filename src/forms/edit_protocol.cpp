/*
 * Reads the user's rights, runs saves and deletes in a transaction, locks a form's controls for
 * viewing and steers the Enter key. A save and a delete both go through NaTransacao, each with its
 * own work and its own repair step for when that work throws. Applied changes stay in the
 * dataset's cache until the caller runs ConfirmaCache, which belongs after the commit. The lock
 * notes each control's former state before changing it, and the undo works from those notes alone.
 */
#include "forms/edit_protocol.h"

#include "core/data_module.h"

#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <memory>

namespace ne::forms {

Direitos LeDireitos(QObject* owner)
{
    auto query = std::make_unique<data::Query>(owner);
    query->SetDatabaseName(core::AliasBanco());
    query->SQL().SetText(QStringLiteral(
        "SELECT NVL(vorna.pkg_vorna.get_NO_INSERT,0) NO_INSERT, NVL(vorna.pkg_vorna.get_NO_UPDATE,0) NO_UPDATE, "
        "NVL(vorna.pkg_vorna.get_NO_DELETE,0) NO_DELETE from DUAL"));
    // A select from DUAL gives exactly one row, so the fields can be read without testing for an
    // empty result.
    query->Open();
    Direitos direitos;
    // NVL has already turned NULL into 0. A value of 2 fails the test for 1 as well, so the flag
    // stays false and the right is granted.
    direitos.NO_Insert = query->FieldByName(u"NO_INSERT").AsInteger() == 1;
    direitos.NO_Update = query->FieldByName(u"NO_UPDATE").AsInteger() == 1;
    direitos.NO_Delete = query->FieldByName(u"NO_DELETE").AsInteger() == 1;
    return direitos;
}

namespace {

// Runs `work` in the database's transaction: a new one that it commits, or
// the caller's, whose commit stays with the caller. `undo` repairs the dataset
// after a failure, once the transaction it opened is rolled back.
void NaTransacao(data::Query& tabela, const std::function<void()>& work, const std::function<void()>& undo)
{
    try {
        tabela.GetDatabase().InOneTransaction(work);
    } catch (...) {
        // The repair runs before the rethrow, so an exception thrown by `undo` would replace the
        // one the caller needs to see.
        undo();
        throw;
    }
}

// With cached updates a post or delete only changes the local cache, and ApplyUpdates sends it to
// the server. Without them the server already has the change.
void AplicaCache(data::Query& tabela)
{
    if (tabela.CachedUpdates())
        tabela.ApplyUpdates();
}

} // namespace

void GravaNaTransacao(data::Query& tabela, const CommitHook& onCommit)
{
    // The repair step calls Edit only from browse state, which is where a failure after the post
    // leaves the dataset. A refused post leaves it in edit or insert already, and an empty dataset
    // has no row to edit.
    NaTransacao(
        tabela,
        [&] {
            // A dataset in browse state skips the post, but its cached changes are still applied
            // and the hook still runs.
            if (tabela.State() == data::dsEdit || tabela.State() == data::dsInsert) {
                tabela.Post();
                // A check before the post refused the record (it said why): nothing is saved.
                if (tabela.State() == data::dsEdit || tabela.State() == data::dsInsert)
                    ne::Abort();
            }
            // Applied before the hook, so that the hook's own statements find the new values on
            // the server.
            AplicaCache(tabela);
            if (onCommit)
                onCommit(0);
        },
        [&] {
            // The user's values stay on screen, ready to be saved again.
            if (tabela.Active() && tabela.State() == data::dsBrowse && !tabela.IsEmpty())
                tabela.Edit();
        });
}

void ExcluiNaTransacao(data::Query& tabela, const CommitHook& onCommit)
{
    NaTransacao(
        tabela,
        [&] {
            tabela.Delete();
            AplicaCache(tabela);
            if (onCommit)
                onCommit(1);
        },
        [&] {
            // Without the cache there is nothing pending to cancel, and undoing the delete is left
            // to the roll-back.
            if (tabela.Active() && tabela.CachedUpdates())
                tabela.CancelUpdates();
        });
}

void ConfirmaCache(data::Query& tabela)
{
    // Kept out of the save because the save may have joined the caller's transaction: if that were
    // rolled back after the cache was emptied, the changes would be lost.
    if (tabela.CachedUpdates())
        tabela.CommitUpdates();
}

// ------------------------------------------------------------ view-only lock

bool IsDataAware(QObject* component)
{
    // Aplica and RestauraControles both branch on this answer, so it must not change for an object
    // while it is locked, or the wrong saved flag would be restored.
    return dynamic_cast<ui::DataBound*>(component) != nullptr || ui::KindOf(component) == ui::ControlKind::Grid ||
           ui::KindOf(component) == ui::ControlKind::BandedGrid;
}

namespace {

bool ReadOnlyOf(QObject* object)
{
    if (auto* bound = dynamic_cast<ui::DataBound*>(object))
        return bound->Link().read_only;
    if (auto* view = qobject_cast<QAbstractItemView*>(object))
        return view->editTriggers() == QAbstractItemView::NoEditTriggers;
    return false;
}

void SetReadOnlyOf(QObject* object, bool readOnly)
{
    // No `else` follows: a bound text box gets both the link's flag and the widget's own read-only
    // state.
    if (auto* bound = dynamic_cast<ui::DataBound*>(object))
        bound->Link().read_only = readOnly;
    // The text boxes show the lock as well as refusing the keys.
    if (auto* line = qobject_cast<QLineEdit*>(object))
        line->setReadOnly(readOnly);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(object))
        text->setReadOnly(readOnly);
    else if (auto* view = qobject_cast<QAbstractItemView*>(object))
        view->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                             QAbstractItemView::AnyKeyPressed);
}

bool EnabledOf(ui::Component* component)
{
    if (auto* item = dynamic_cast<ui::MenuItem*>(component))
        return item->Enabled();
    // A component that is neither a menu item nor a widget reports true, and SetEnabledOf leaves
    // it alone.
    if (QWidget* widget = component->AsWidget())
        return widget->isEnabled();
    return true;
}

void SetEnabledOf(ui::Component* component, bool enabled)
{
    if (auto* item = dynamic_cast<ui::MenuItem*>(component))
        item->SetEnabled(enabled);
    else if (QWidget* widget = component->AsWidget())
        widget->setEnabled(enabled);
}

} // namespace

void TSavedObjects::Aplica(ui::Form& form, const QStringList& exceptions)
{
    // Only the first lock saves the handler. A second one would find OnShow already null and
    // overwrite the saved handler with nothing.
    if (!on_show_saved_) {
        saved_on_show_ = form.OnShow;
        on_show_saved_ = true;
    }
    form.OnShow = nullptr;
    // A second lock starts from the states the controls had before the first.
    RestauraControles();
    for (ui::Component* component : form.Components()) {
        if (!component || exceptions.contains(component->Name()))
            continue;
        QObject* object = component->AsObject();
        TSavedObject entry;
        entry.SavedObject = object;
        entry.SavedClass = component->Kind();
        // The data-aware test comes first, so such a control stays enabled and can still be
        // scrolled or copied from. For menu entries the exact kind is checked before the
        // static_cast that relies on it.
        if (IsDataAware(object)) {
            entry.ReadOnly = ReadOnlyOf(object);
            SetReadOnlyOf(object, true);
        } else if (component->IsA(ui::ControlKind::Button) ||
                   (component->Kind() == ui::ControlKind::MenuItem &&
                    !static_cast<ui::MenuItem*>(component)->IsSeparator())) {
            entry.Enabled = EnabledOf(component);
            SetEnabledOf(component, false);
        } else {
            // Anything else, menu separators included, gets no entry, so the undo does not touch
            // it.
            continue;
        }
        entries_.push_back(entry);
    }
}

void TSavedObjects::DevolveOnShow(ui::Form& form)
{
    if (!on_show_saved_)
        return;
    form.OnShow = saved_on_show_;
    on_show_saved_ = false;
}

void TSavedObjects::Desfaz(ui::Form& form)
{
    DevolveOnShow(form);
    RestauraControles();
}

void TSavedObjects::RestauraControles()
{
    for (const TSavedObject& entry : entries_) {
        QObject* object = entry.SavedObject.data();
        // The QPointer turns null when its control has been destroyed since the lock.
        if (!object)
            continue;
        if (IsDataAware(object))
            SetReadOnlyOf(object, entry.ReadOnly);
        else if (ui::Component* component = ui::ComponentOf(object))
            SetEnabledOf(component, entry.Enabled);
    }
    // An empty list makes Locked() false and keeps a second undo from putting old states back over
    // newer ones.
    entries_.clear();
}

// ------------------------------------------------------------ Enter as Tab

bool EnterComoTab(ui::Form& form, std::initializer_list<ui::ControlKind> keepKinds)
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !form.isAncestorOf(focused))
        return false;
    // The focus may sit on an inner widget, so the loop climbs to the nearest component; that one
    // alone decides.
    for (QWidget* w = focused; w && w != &form; w = w->parentWidget()) {
        if (ui::Component* component = ui::ComponentOf(w)) {
            for (ui::ControlKind kind : keepKinds)
                if (component->IsA(kind))
                    return false;
            break;
        }
    }
    form.SelectNext();
    return true;
}

bool ProximaColunaDaGrade(ui::Form& form)
{
    ui::DBGrid* grid = nullptr;
    for (QWidget* w = QApplication::focusWidget(); w && w != &form && !grid; w = w->parentWidget())
        grid = dynamic_cast<ui::DBGrid*>(w);
    if (!grid)
        return false;
    std::vector<ui::GridColumn*> visiveis;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i).Visible())
            visiveis.push_back(&grid->Columns(i));
    // True although nothing moves: a grid has the focus, so the caller must not go on to treat
    // Enter as Tab.
    if (visiveis.empty())
        return true;
    const auto atual = std::find(visiveis.begin(), visiveis.end(), grid->SelectedColumn());
    // With A, B and C visible, B leads to C and C back to A. A selected column that is hidden or
    // missing also leads to A; that test comes first because `atual + 1` is invalid at the end.
    const auto proxima = atual == visiveis.end() || atual + 1 == visiveis.end() ? visiveis.begin() : atual + 1;
    grid->SetSelectedColumn(**proxima);
    return true;
}

void TeclaEnter(ui::Form& form, QChar& key, std::initializer_list<ui::ControlKind> keepKinds)
{
    if (key == u'\r' && !ProximaColunaDaGrade(form) && EnterComoTab(form, keepKinds))
        key = QChar();
}

} // namespace ne::forms
