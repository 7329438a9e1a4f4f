#pragma once
// The unit cost an XML importer gives each item of the invoice it has just
// stored: the item form's cost over the complement chain, with the share of
// the invoice totals cut to two places and the ICMS credit on the gross
// value; the item's DIFAL is computed first (also for a monophasic fuel)
// and enters the cost when the item says so, as on the form; an asset's
// depreciation base follows the new cost.
namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Item_Novo;

// The current item of the form's dataset, in edit or insert; nothing otherwise.
void AtualizaValorUnitarioItem(TF_Nota_Entrada_Detalhe_Item_Novo& item);

} // namespace ne::entry_invoice
