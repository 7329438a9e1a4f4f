// What the item form's show reads beyond the item and its category: the
// purchase-in-grid setting, the list-price marks of an item's ICMS and ST
// bases, the origin state's rate of an imported document, and the sales-order items whose shipping mode tells whether a
// returned product's stock quantity is typed by hand.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kItemShowVornaMat({
    QStringLiteral("VORNA_MAT"),
    165,
    {
        // 1: materials are bought in a grid; an item keeps the material it was created with.
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD COMPRA_GRADE NUMBER(1)"),
        // 1: the item's ICMS / ICMS ST base came from the product's list price.
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD BASE_ICMS_PAUTA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD BASE_ICMS_ST_PAUTA NUMBER(1)"),
        // The origin state's ICMS rate as an imported document stated it.
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD ALIQUOTAESTADOORIGEM NUMBER(7,4)"),
        // The products of a sales order and how each is shipped ('L' loose,
        // without boxes).
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.ITEM_PEDIDO (
            SEQUENCIAL_ITEM_PEDIDO NUMBER(10) NOT NULL,
            SEQUENCIAL_PEDIDO NUMBER(10) NOT NULL,
            SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL,
            QUANTIDADE NUMBER(15,4),
            MODO_EMBARQUE VARCHAR2(1),
            PRIMARY KEY (SEQUENCIAL_ITEM_PEDIDO)))"),
    },
    {QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET COMPRA_GRADE = 0")},
    {},
});

} // namespace
} // namespace ne::server
