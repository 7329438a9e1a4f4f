// What the demo's purchase on a purchase order and its customer returns need
// before their invoices are typed: the order the supplier delivers against,
// the reception of the goods at the gate, the clerk's leave to take in
// returns and the PIS/COFINS credit the return CFOPs allow.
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
        // The detergent ordered from Buenos Aires a month ago, cleared at
        // Itajaí: an import goes through a purchase order too.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO,
            CODIGO_FORNECEDOR, CODIGO_EMPRESA, NUMERO_ORDEM, CODIGO_EMPENHO, VALOR_TOTAL, ENVIADA, APROVADO,
            PREVISAO_ENTREGA, CODIGO_INDICE, VALOR_DESCONTOS, IPI, VALOR_ACRESCIMOS, FRETE)
            VALUES (2026, 23, TRUNC(SYSDATE) - 30, 121, 1, 'OC-2026/023', 1, 50.00, 1, 'S',
            TRUNC(SYSDATE) - 1, 1, 0, 0, 0, 0))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA,
            CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_RECEBIDA, UNIDADE, VALOR_UNITARIO, VALOR_IPI, VALOR_DESCONTO,
            VALOR_TOTAL, APROVADO) VALUES (23, 2026, 23, 3001, 4, 0, 'L', 12.50, 0, 0, 50.00, 1))"),

        // The demo clerk may take in customer returns, a category open to
        // the users listed for it only.
        QStringLiteral("INSERT INTO VORNA_MAT.CATEGORIA_ENTRADA_USUARIO (SEQUENCIAL_CATEGORIA_ENTRADA, USERNAME) "
                       "VALUES (3, 'DEMO')"),
        // Returned sales take back the PIS/COFINS credit of the sale.
        QStringLiteral("INSERT INTO VORNA_FIS.BASE_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) "
                       "VALUES (12, 'DEVOLUÇÃO DE VENDAS SUJEITAS À INCIDÊNCIA NÃO-CUMULATIVA')"),
        QStringLiteral("INSERT INTO VORNA_FIS.BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (12, '1201')"),
        QStringLiteral("INSERT INTO VORNA_FIS.BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (12, '2201')"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_CREDITO_CFOP (CODIGO_TIPO_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (101, '1201')"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_CREDITO_CFOP (CODIGO_TIPO_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (101, '2201')"),
    },
});

} // namespace
} // namespace ne::server
