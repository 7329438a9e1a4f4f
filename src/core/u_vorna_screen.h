#pragma once
// Screen helpers of the global routine library: switching whole screens (a
// form, a panel, a tab) between editable and read-only by control kind,
// focusing a control on whatever tab it sits, and laying a tool bar's buttons
// out in the order of their tags.
//
// "Child controls" of a container are the nearest components below it (the
// inner widgets Qt puts between a page control and its tab sheets are looked
// through; a control's own inner widgets are not components and are not
// counted).
class QWidget;

namespace ne::ui {
class Control;
}

namespace ne::core {

// Every child control, recursively: single-line and data-aware edits become
// read-only when not `habilitado`; other edits, memos, buttons, check boxes,
// radio groups, date edits, lookup combos, amount boxes and grids are
// enabled or disabled. Other controls are left alone.
void HabilitaComponentes(QWidget* container, bool habilitado);

// Every child control: containers with more than one child control are
// walked into; fields (edits, memos, date edits, lookup combos, data-aware
// combos, amount boxes) switch with HabilitaEdicaoCampo; buttons, check
// boxes and radio groups are enabled when `flag` is 1; data-aware radio
// groups become read-only when it is 0.
void HabilitaEdicaoTela(QWidget* container, int flag);

// One field: with a flag other than 0 enabled, editable, in the tab order and
// white; with 0 read-only, out of the tab order (memos keep theirs) and
// painted with the menu colour, its enabled state untouched. Only edits,
// data-aware edits, memos, date edits, amount boxes, lookup combos and
// data-aware combos are switched; other controls are left alone.
void HabilitaEdicaoCampo(ne::ui::Control* controle, int flag);
inline void HabilitaCampo(ne::ui::Control* controle, int flag) { HabilitaEdicaoCampo(controle, flag); }

// Brings the control into view (the tab sheets on the way become active) and
// focuses it.
void FocaControle(ne::ui::Control* controle);

// Lays out the tool bar's visible controls from the left in the order of
// their tags 0, 1, 2 ...; a hidden control takes no room, a missing tag is
// skipped.
void OrganizaBotoesToolBar(QWidget* toolBar);

} // namespace ne::core
