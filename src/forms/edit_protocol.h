#pragma once
// What the browse and edit bases of both generations share: the user's rights
// on the window, the view-only lock, the save and delete of the caller's
// dataset in one transaction, and Enter as Tab.
#include "platform/ui/component.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace ne::data {
class Query;
}
namespace ne::ui {
class Form;
}

namespace ne::forms {

// The rights the enterprise application grants the user on the window that is
// being used. Only the value 1 denies; NULL and 0 grant.
struct Direitos {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};
// Asks the server through a query owned by `owner` on "Data_Base"; the query
// goes also when the read fails (the error passes on).
Direitos LeDireitos(QObject* owner);

// The commit hook of the edit bases: 0 after a save, 1 after a delete, called
// inside the transaction, before its commit.
using CommitHook = std::function<void(short operacao)>;

// The save of the edit bases: post the dataset, apply its cached updates, run
// the hook, commit. When the caller already holds a transaction the save joins
// it and leaves the commit (or the roll-back) to its owner. On failure the
// transaction the save opened is rolled back and the error passes on; the
// dataset is then back in edit state with the user's values (its cached
// changes are kept, so the next save writes them again).
void GravaNaTransacao(data::Query& tabela, const CommitHook& onCommit);
// The delete: delete the current row, apply, run the hook, commit, joining an
// open transaction as the save does. On failure every cached change of the
// dataset is discarded (the row is back) and the error passes on.
void ExcluiNaTransacao(data::Query& tabela, const CommitHook& onCommit);
// After a successful save or delete: the applied changes leave the cache.
void ConfirmaCache(data::Query& tabela);

// One control or menu entry locked by the view-only lock, with what it had
// before.
struct TSavedObject {
    QPointer<QObject> SavedObject;
    ui::ControlKind SavedClass = ui::ControlKind::Unknown;
    bool Enabled = true;
    bool ReadOnly = false;
};

// The view-only lock of a user without the update right: every button and
// menu entry but the exit ones is disabled and every data-aware control
// (grids included) becomes read-only, whatever its exact class; Desfaz gives
// each back what it had. The form's show handler is kept aside while locked.
class TSavedObjects {
public:
    // `exceptions`: component names left usable (B_Sair, Sair1).
    void Aplica(ui::Form& form, const QStringList& exceptions);
    void Desfaz(ui::Form& form);
    // Gives the form its show handler back (without undoing the controls).
    void DevolveOnShow(ui::Form& form);
    int Count() const { return int(entries_.size()); }
    bool Locked() const { return !entries_.empty(); }
    const std::vector<TSavedObject>& Entries() const { return entries_; }

private:
    void RestauraControles();
    std::function<void()> saved_on_show_;
    bool on_show_saved_ = false;
    std::vector<TSavedObject> entries_;
};

// Whether a component of that kind writes into a field (locked read-only).
bool IsDataAware(QObject* component);

// Enter as Tab for the bases' key handlers: Enter moves the focus to the next
// control unless the focused control is of one of the `keepKinds` (a memo
// takes the line break, a grid moves between its own columns). Returns true
// when the key was used (the handler then swallows it).
bool EnterComoTab(ui::Form& form, std::initializer_list<ui::ControlKind> keepKinds);
// Enter in a plain data grid: its selected column moves one to the right, from
// the last visible column back to the first. Returns false when no such grid
// has the focus.
bool ProximaColunaDaGrade(ui::Form& form);
// The Enter key of the bases' key handlers: in a plain data grid the next
// column (the key stays with the grid), elsewhere Enter as Tab (the key is
// swallowed) unless the focused control is of one of the `keepKinds`.
void TeclaEnter(ui::Form& form, QChar& key, std::initializer_list<ui::ControlKind> keepKinds);

} // namespace ne::forms
