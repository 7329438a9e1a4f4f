#pragma once
// The value edits of the item form put typed taxes back under computation
// when the value they feed changes: which release boxes each edit clears,
// in which order, and what the recalculation then recomputes.
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"

namespace ne::entry_invoice {

// The boxes a changed value clears: every tax value (A), the same with the
// exemption value for the unit price (A+), or only the ICMS and IPI ones
// for the IPI value (C). The CBS value typed by hand always stays.
enum class VarreduraLiberacoes { A, AMais, C };

// What the recalculation after a value edit recomputes: every tax (F) or
// the ICMS and IPI (I); a value stays as typed while its release box is
// ticked, a base follows a changed value.
enum class RecalculoSaida { F, I };

// A value edit left: a changed value clears the sweep's boxes (a ticked box
// unticked, an unticked one run again), then the item's taxes are
// recalculated with the flags as the boxes now stand, changed or not.
void SaiDeValorEditado(TF_Nota_Entrada_Detalhe_Item_Novo& form, bool mudou, VarreduraLiberacoes v, RecalculoSaida r);

// The release box of a value the recalculation computes last (the ICMS
// exemption, the IBS/CBS base, values and deferrals) as it now stands: the
// value is typed only while the box is ticked, and only on an item with an
// ICMS code; unticked by the user, the value is computed again at once.
// False when the item has no ICMS code (the box is unticked and the value
// locked).
bool LiberaValorCalculado(TF_Nota_Entrada_Detalhe_Item_Novo& form, ui::DBCheckBox* caixa, ui::DBEdit* edit,
                          bool peloUsuario);

} // namespace ne::entry_invoice
