// What the checking tab of an invoice reads in the sales schema beyond the
// tables it shares: the products shipped as a composition of components.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kItemsCloseVornaVen({
    QStringLiteral("VORNA_VEN"),
    175,
    {
        // 1: the product's packing list lists its components.
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD ROMANEIO_COMPOSICAO NUMBER(1)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
