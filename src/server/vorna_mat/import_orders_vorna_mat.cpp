// What the XML import reads of the supplier's purchase orders: whether an
// order is a direct one, how an order item is applied (stock or expense) and
// to which warehouse, the purchase requisitions behind the items with their
// kind, warehouse, commitment and cost object, and the stock account a
// material group charges per company (the freight of a referenced invoice).
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kImportOrdersVornaMat({
    QStringLiteral("VORNA_MAT"),
    231,
    {
        // 1: the order was placed without a purchase requisition.
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD DIRETA NUMBER(1)"),
        // 'A' direct application (an expense), 'E' stock.
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_COMPRA ADD TIPO_APLICACAO VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_COMPRA ADD CODIGO_ALMOXARIFADO NUMBER(6)"),
        // The order item a requisition was bought by; kind 2 is a direct
        // application, charged to the requisition's commitment and cost object.
        QStringLiteral("ALTER TABLE VORNA_MAT.SOLICITACAO_COMPRA ADD ID_ITEM_COMPRA NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.SOLICITACAO_COMPRA ADD TIPO NUMBER(2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.SOLICITACAO_COMPRA ADD CODIGO_MATERIAL NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.SOLICITACAO_COMPRA ADD CODIGO_ALMOXARIFADO NUMBER(6)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.SOLICITACAO_COMPRA ADD CODIGO_EMPENHO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.SOLICITACAO_COMPRA ADD CODIGO_OBJETO_CUSTO NUMBER(8)"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_SOLICITACAO_ITEM_COMPRA ON VORNA_MAT.SOLICITACAO_COMPRA "
                       "(ID_ITEM_COMPRA)"),
        // The ledger account of the group's stock, per company.
        QStringLiteral("ALTER TABLE VORNA_MAT.GRUPO_CONTA_CONTABIL ADD CONTA_ESTOQUE NUMBER(10)"),
    },
    {
        QStringLiteral("UPDATE VORNA_MAT.ORDEM_COMPRA SET DIRETA = 0"),
    },
    {},
});

} // namespace
} // namespace ne::server
