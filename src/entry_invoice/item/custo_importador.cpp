#include "entry_invoice/item/custo_importador.h"

#include "entry_invoice/item/grupo_difal.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/item/patrimonio_item.h"
#include "platform/data/field.h"

namespace ne::entry_invoice {
namespace {

// The asset's depreciation base follows the unit cost less the CIAP credit,
// unless it was given and nothing it stands on moved since the row was stored.
void AtualizaBaseDepreciacao(TF_Nota_Entrada_Detalhe_Item_Novo& form)
{
    if (form.Patrimonio->controle_patrimonial != 1)
        return;
    ImpostosDoItem& item = form.Impostos();
    data::Field& base = item.Campo(u"VALOR_BASE_DEPRECIACAO_BEM");
    auto inalterado = [&item](const char16_t* coluna) {
        const data::Field& campo = item.Campo(coluna);
        return campo.OldValue().toDouble() == campo.AsFloat();
    };
    if (!base.IsNull() && base.AsFloat() != 0 && inalterado(u"VALOR_UNITARIO_ITEM")
        && inalterado(u"QUANTIDADE_CONVERSAO") && inalterado(u"VALOR_BASE_CIAP_BEM")
        && form.Custo_medio_unit_old == form.Custo_medio_unit_new)
        return;
    item.GravaNumero(u"VALOR_BASE_DEPRECIACAO_BEM", item.Numero(u"VALOR_UNITARIO") - item.Numero(u"VALOR_BASE_CIAP_BEM"));
}

} // namespace

void AtualizaValorUnitarioItem(TF_Nota_Entrada_Detalhe_Item_Novo& form)
{
    ImpostosDoItem& item = form.Impostos();
    if (!item.Editando())
        return;
    item.Difal().CalculaDifalImportacao();
    form.Valor_Unitario(RegraCusto::Importador);
    if (item.Numero(u"VALOR_UNITARIO").Sign() > 0)
        AtualizaBaseDepreciacao(form);
}

} // namespace ne::entry_invoice
