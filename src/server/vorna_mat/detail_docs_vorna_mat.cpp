// What the related documents read of the company's materials parameters:
// whether its carriers' freight is closed by the billing of the outgoing
// invoices they carried (their freight then shows on a freight invoice);
// an outgoing invoice's own total and the freight its sales order pays.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailDocsVornaMat({
    QStringLiteral("VORNA_MAT"),
    185,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.PARAMETRO_MATERIAIS ADD FECHAMENTO_FRETE_FATURAMENTO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_SAIDA ADD VALOR_TOTAL NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD VALOR_FRETE_PAGAR NUMBER(15,2)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET FECHAMENTO_FRETE_FATURAMENTO = 1 WHERE CODIGO_EMPRESA = 1"),
        QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET VALOR_TOTAL = 1000 + 250 * SEQUENCIAL_NOTA_SAIDA "
                       "WHERE SEQUENCIAL_NOTA_SAIDA BETWEEN 1 AND 6"),
        QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET VALOR_TOTAL = 3840 WHERE SEQUENCIAL_NOTA_SAIDA = 7001"),
        // The sale of 5502 pays its carrier 380; 5501 was sold without an order.
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_PEDIDO,
            VALOR_FRETE_PAGAR) VALUES (9201, 1, 501, TRUNC(SYSDATE) - 8, 380))"),
        QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 9201 WHERE SEQUENCIAL_NOTA_SAIDA = 2"),
    },
});

} // namespace
} // namespace ne::server
