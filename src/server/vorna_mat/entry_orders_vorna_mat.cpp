// What the demo's purchase on a purchase order needs before its invoice is
// typed: the order the supplier delivers against and the reception of the
// goods at the gate.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kEntryOrdersVornaMat({
    QStringLiteral("VORNA_MAT"),
    90,
    {},
    {},
    {
        // Campo Verde's order of detergent, sent and approved ten days ago;
        // its four litres arrived at the gate yesterday with invoice 47020.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO,
            CODIGO_FORNECEDOR, CODIGO_EMPRESA, NUMERO_ORDEM, CODIGO_EMPENHO, VALOR_TOTAL, ENVIADA, APROVADO,
            PREVISAO_ENTREGA, CODIGO_INDICE, VALOR_DESCONTOS, IPI, VALOR_ACRESCIMOS, FRETE)
            VALUES (2026, 20, TRUNC(SYSDATE) - 10, 101, 1, 'OC-2026/020', 1, 50.00, 1, 'S',
            TRUNC(SYSDATE) - 1, 1, 0, 0, 0, 0))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA,
            CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_RECEBIDA, UNIDADE, VALOR_UNITARIO, VALOR_IPI, VALOR_DESCONTO,
            VALOR_TOTAL, APROVADO) VALUES (20, 2026, 20, 3001, 4, 0, 'L', 12.50, 0, 0, 50.00, 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_DOCUMENTO,
            NUMERO_NOTA_ENTRADA, SERIE, ID_ENTIDADE, DATA_RECEPCAO, NUMERO_ROMANEIO)
            VALUES (4720, 1, 'N', 47020, '1', 101, TRUNC(SYSDATE) - 1, 5020))"),
    },
});

} // namespace
} // namespace ne::server
