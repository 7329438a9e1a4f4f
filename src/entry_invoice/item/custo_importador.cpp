/*
 * Recomputes the current item's DIFAL and then its unit cost under the importer's rule, in that
 * order because the cost may take in the DIFAL.
 */
#include "entry_invoice/item/custo_importador.h"

#include "entry_invoice/item/grupo_difal.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"

namespace ne::entry_invoice {

void AtualizaValorUnitarioItem(TF_Nota_Entrada_Detalhe_Item_Novo& form)
{
    ImpostosDoItem& item = form.Impostos();
    if (!item.Editando())
        return;
    item.Difal().CalculaDifalImportacao();
    form.Valor_Unitario(RegraCusto::Importador);
}

} // namespace ne::entry_invoice
