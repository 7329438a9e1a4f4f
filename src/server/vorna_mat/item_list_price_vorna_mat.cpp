// What the item form's tax recalculation reads of an item priced by a list
// (a returned product whose ICMS base the state fixes per unit): the unit
// list price and the ICMS base modality.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kItemListPriceVornaMat({
    QStringLiteral("VORNA_MAT"),
    205,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD VALOR_UNITARIO_PAUTA NUMBER(15,4)"),
        // 1 = the ICMS base is the list price of the quantity.
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD MODALIDADE_ICMS NUMBER(1)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
