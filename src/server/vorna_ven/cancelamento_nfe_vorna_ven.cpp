// What the cancellation of a note invoiced from a load list reads of its
// shipment: whether the company demands a closed physical reception when a
// sale is given up (and whether receptions are made by themselves), and of
// each reception its kind, its exit note and when it was closed.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kCancelamentoNFeVornaVen({
    QStringLiteral("VORNA_VEN"),
    262,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD EXIGE_RECEPCAO_CANCELAMENTO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD REALIZA_RECEPCAO_AUTO NUMBER(1)"),
        // TIPO_RECEPCAO 'N' a normal reception of goods.
        QStringLiteral("ALTER TABLE VORNA_VEN.RECEPCAO_PRODUTO ADD TIPO_RECEPCAO VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.RECEPCAO_PRODUTO ADD SEQUENCIAL_NOTA_SAIDA NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.RECEPCAO_PRODUTO ADD DATA_ENCERRAMENTO DATE"),
    },
    {},
    {
        // Load list 9000650 of company 1: the authorised note 9000650 of
        // order 9000650, whose picanha left with the reader; the goods came
        // back by reception 9000651 (closed) and 9000652 (still open); the
        // approved order 9000653 of load list 9000653, not shipped, may
        // invoice them again.
        QStringLiteral("INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, CODIGO_EMPRESA, EXPEDIDO) "
                       "VALUES (9000650, TRUNC(SYSDATE) - 1, 1, 1)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, CODIGO_EMPRESA, EXPEDIDO) "
                       "VALUES (9000653, TRUNC(SYSDATE), 1, 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_PEDIDO, "
                       "SEQUENCIAL_ROMANEIO, SITUACAO) VALUES (9000650, 1, 501, TRUNC(SYSDATE) - 2, 9000650, 'A')"),
        QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_PEDIDO, "
                       "SEQUENCIAL_ROMANEIO, SITUACAO) VALUES (9000653, 1, 501, TRUNC(SYSDATE), 9000653, 'A')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                       "SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE, EXPEDIDO) VALUES (9000650, 9000650, 71, 10, 'L', 1)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                       "SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE, EXPEDIDO) VALUES (9000653, 9000653, 71, 10, 'L', 0)"),
        QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                       "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, NOME_DEST, VALOR_TOTAL, DATA_EMISSAO, "
                       "DATA_CRIACAO, DATA_SAIDA_ENTRADA, NUMERO_PROTOCOLO) VALUES (9000650, 1, 1, 'A', 1, 9000650, '1', 1, "
                       "'MERCADO DEMO LEITOR', 1890.00, TRUNC(SYSDATE) - 1, SYSDATE, TRUNC(SYSDATE) - 1, "
                       "'142260009000650')"),
        QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                       "SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) "
                       "VALUES (9000650, 1, 9000650, '1', 9000650, 'F', 9000650, 9000650)"),
        QStringLiteral("INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, DATA_RECEPCAO, "
                       "TIPO_RECEPCAO, SEQUENCIAL_NOTA_SAIDA, DATA_ENCERRAMENTO) "
                       "VALUES (9000651, 1, TRUNC(SYSDATE), 'N', 9000650, SYSDATE)"),
        QStringLiteral("INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, DATA_RECEPCAO, "
                       "TIPO_RECEPCAO, SEQUENCIAL_NOTA_SAIDA) VALUES (9000652, 1, TRUNC(SYSDATE), 'N', 9000650)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
                       "CODIGO_MATERIAL, QUANTIDADE) VALUES (9000651, 9000651, 2001, 10)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
                       "CODIGO_MATERIAL, QUANTIDADE) VALUES (9000652, 9000652, 2001, 10)"),
    },
});

} // namespace
} // namespace ne::server
