#include "entry_invoice/item/custo_importador.h"

#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"

namespace ne::entry_invoice {

void AtualizaValorUnitarioItem(TF_Nota_Entrada_Detalhe_Item_Novo& item)
{
    item.Valor_Unitario(RegraCusto::Importador);
}

} // namespace ne::entry_invoice
