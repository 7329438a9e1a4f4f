// The order categories that send goods to storage and the product lines of
// an exit invoice: an incoming item names the storage remittance it returns.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kRemessaVornaVen({
    QStringLiteral("VORNA_VEN"),
    136,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.CATEGORIA_PEDIDO (
            SEQUENCIAL_CATEGORIA_PEDIDO NUMBER(6) NOT NULL,
            DESCRICAO VARCHAR2(60),
            REMESSA_ARMAZENAGEM NUMBER(1),
            PRIMARY KEY (SEQUENCIAL_CATEGORIA_PEDIDO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.ITEM_SAIDA_PRODUTO (
            SEQUENCIAL_ITEM_SAIDA_PRODUTO NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_SAIDA NUMBER(10) NOT NULL,
            SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL,
            QUANTIDADE NUMBER(15,4),
            PRIMARY KEY (SEQUENCIAL_ITEM_SAIDA_PRODUTO)))"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                       "REMESSA_ARMAZENAGEM) VALUES (1, 'VENDA', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                       "REMESSA_ARMAZENAGEM) VALUES (2, 'REMESSA PARA ARMAZENAGEM', 1)"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, UNIDADE, DESCRICAO) "
                       "VALUES (503, 3001, 'L', 'DETERGENTE ALCALINO CLORADO')"),
    },
    {},
});

} // namespace
} // namespace ne::server
