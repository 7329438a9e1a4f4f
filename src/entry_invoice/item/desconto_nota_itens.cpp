#include "entry_invoice/item/desconto_nota_itens.h"

#include "entry_invoice/record/consulta.h"
#include "entry_invoice/item/detalhe_do_item.h"

#include "platform/data/types.h"

namespace ne::entry_invoice {

Decimal SomaDescontosItens(double sequencialNota, double excetoItem)
{
    return data::DecimalOfValue(Escalar(QStringLiteral("SELECT NVL(SUM(NVL(I.VALOR_DESCONTO_ITEM, 0)), 0) FROM VORNA_MAT.ITEM_ENTRADA I "
                               "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND (:ITEM = 0 OR I.SEQUENCIAL_ITEM_ENTRADA <> :ITEM)"),
                {{"NOTA", sequencialNota}, {"ITEM", excetoItem}})
            );
}

void ConfiguraCampoDesconto(IDetalheDoItem& detalhe, double sequencialNota, double sequencialItem,
                            const Decimal& descontoItem, bool grava)
{
    const Decimal soma = SomaDescontosItens(sequencialNota, sequencialItem) + descontoItem;
    detalhe.AjustaDescontoNota(soma.IsZero(), grava ? std::optional<double>(soma.ToDouble()) : std::nullopt);
}

} // namespace ne::entry_invoice
