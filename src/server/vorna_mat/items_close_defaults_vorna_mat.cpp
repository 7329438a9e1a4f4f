// What the items of an invoice need beyond the earlier scripts: whether the
// category credits the rate difference (DIFAL) of its items, whether a
// new item's asset is depreciated (taken from the asset's category, and
// computed until the category says otherwise), and the kilos an exit
// invoice ships of each product, which the reception comparison of
// composite products reads of the return invoices the company issued.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kItemsCloseDefaultsVornaMat({
    QStringLiteral("VORNA_MAT"),
    210,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD CREDITA_DIFERENCIAL_ALIQUOTA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD CALCULAR_DEPRECIACAO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_SAIDA_PRODUTO ADD PESO NUMBER(15,3)"),
    },
    {},
    {QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET CREDITA_DIFERENCIAL_ALIQUOTA = 0")},
});

} // namespace
} // namespace ne::server
