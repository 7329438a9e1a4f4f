// What the checks of an invoice's items and its checking tab read in the
// sales schema: how each item of a sales order was shipped (MODO_EMBARQUE
// 'L': box by box through the reader), whose returns must count their boxes,
// and the products shipped as a composition of components.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kItemsCloseVornaVen({
    QStringLiteral("VORNA_VEN"),
    175,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.ITEM_PEDIDO (
            SEQUENCIAL_PEDIDO NUMBER(10) NOT NULL,
            SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL,
            MODO_EMBARQUE VARCHAR2(1),
            PRIMARY KEY (SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO)))"),
        // 1: the product's packing list lists its components.
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD ROMANEIO_COMPOSICAO NUMBER(1)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
