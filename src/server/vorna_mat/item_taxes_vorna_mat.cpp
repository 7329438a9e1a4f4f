// What the tax groups of the incoming-invoice item form keep in the item
// row beyond the columns of the form's frame: the COFINS code written with
// the PIS code.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kItemTaxesVornaMat({
    QStringLiteral("VORNA_MAT"),
    85,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD SITUACAO_TRIBUTARIA_COFINS VARCHAR2(2)"),
    },
    {},
    {},
    {},
});

} // namespace
} // namespace ne::server
