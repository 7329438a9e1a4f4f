// The carrier's vehicle as the detail form copies it into a CT-e's
// transport tab, the entities' purchase-commission ('CG') and
// purchase-freight ('FG') closings an incoming invoice pays, and the
// occurrence bulletins of customer returns with their items, whose value
// makes up the return invoice's products.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// Extends the carrier and return-bulletin tables, which must already exist because they are
// altered here, and creates the closings and bulletin-item tables before adding sample rows to
// them. An item is keyed by bulletin and product, so a product can appear only once in a bulletin.
// NOTA_ENTRADA has no default, so the sample bulletins set it to 0 explicitly; left out, it would
// be null. Going by weight, bulletin 3 is worth 12.5 x 30.10 = 376.25, whereas its quantity of 1
// would give 30.10; bulletin 4 goes by quantity, 4 x 55.00 = 220.00. The sample closings leave
// SEQUENCIAL_TITULO_PAGAR null.
const SchemaRegistrar kDetailDocumentsVornaVen({
    QStringLiteral("VORNA_VEN"),
    100,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD UF_PLACA VARCHAR2(2)"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.CONTA_CORRENTE_ENTIDADE (
            ID_CONTA_CORRENTE_ENTIDADE NUMBER(10) NOT NULL,
            ID_ENTIDADE NUMBER(10),
            TIPO VARCHAR2(2),
            DATA_CRIACAO DATE,
            VALOR NUMBER(15,2),
            ID_ESPECIE_COMISSAO NUMBER(10),
            ID_HISTORICO_COMISSAO_ENTIDADE NUMBER(10),
            ORIGEM VARCHAR2(1),
            SEQUENCIAL_TITULO_PAGAR NUMBER(10),
            PRIMARY KEY (ID_CONTA_CORRENTE_ENTIDADE)))"),
        QStringLiteral("ALTER TABLE VORNA_VEN.BOLETIM_OCORRENCIA_DEV ADD DATA DATE"),
        QStringLiteral("ALTER TABLE VORNA_VEN.BOLETIM_OCORRENCIA_DEV ADD CODIGO_CLIENTE NUMBER(8)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.BOLETIM_OCORRENCIA_DEV ADD CODIGO_EMPRESA NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.BOLETIM_OCORRENCIA_DEV ADD GERA_RECEPCAO_FISICA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.BOLETIM_OCORRENCIA_DEV ADD OPCAO_DEVOLUCAO VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.BOLETIM_OCORRENCIA_DEV ADD SEQUENCIAL_NOTA_SAIDA NUMBER(10)"),
        // 1 once an incoming invoice took the bulletin in.
        QStringLiteral("ALTER TABLE VORNA_VEN.BOLETIM_OCORRENCIA_DEV ADD NOTA_ENTRADA NUMBER(1)"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (
            ID_BOLETIM_OCORRENCIA_DEV NUMBER(10) NOT NULL,
            SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL,
            CODIGO_UNIDADE_MEDIDA VARCHAR2(6),
            PESO NUMBER(15,3),
            QUANTIDADE NUMBER(15,4),
            VALOR_UNITARIO NUMBER(17,6),
            PRIMARY KEY (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PRODUTO)))"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_VEN.TRANSPORTADORA SET PLACA_VEICULO = 'RQW2B34', UF_PLACA = 'SC' "
                       "WHERE SEQUENCIAL_TRANSPORTADORA = 1"),
        // Supplier 102's purchase commission and freight closings, and one of
        // supplier 101 (entity 101).
        QStringLiteral("INSERT INTO VORNA_VEN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, TIPO, "
                       "DATA_CRIACAO, VALOR, ID_ESPECIE_COMISSAO, ID_HISTORICO_COMISSAO_ENTIDADE, ORIGEM) "
                       "VALUES (601, 102, 'CG', TRUNC(SYSDATE) - 5, 310.00, 1, 1, 'C')"),
        QStringLiteral("INSERT INTO VORNA_VEN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, TIPO, "
                       "DATA_CRIACAO, VALOR, ID_ESPECIE_COMISSAO, ID_HISTORICO_COMISSAO_ENTIDADE, ORIGEM) "
                       "VALUES (602, 102, 'FG', TRUNC(SYSDATE) - 5, 95.00, 1, NULL, 'E')"),
        QStringLiteral("INSERT INTO VORNA_VEN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, TIPO, "
                       "DATA_CRIACAO, VALOR, ID_ESPECIE_COMISSAO, ID_HISTORICO_COMISSAO_ENTIDADE, ORIGEM) "
                       "VALUES (603, 101, 'CG', TRUNC(SYSDATE) - 5, 120.00, 1, 1, 'C')"),
        // Two returns of client 501 not yet taken in: meat by weight, boxes by the unit.
        QStringLiteral("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PEDIDO, "
                       "OPERACAO, SITUACAO, DATA, CODIGO_CLIENTE, CODIGO_EMPRESA, GERA_RECEPCAO_FISICA, NOTA_ENTRADA) "
                       "VALUES (3, 9101, 'P', 'A', TRUNC(SYSDATE) - 3, 501, 1, 1, 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PEDIDO, "
                       "OPERACAO, SITUACAO, DATA, CODIGO_CLIENTE, CODIGO_EMPRESA, GERA_RECEPCAO_FISICA, NOTA_ENTRADA) "
                       "VALUES (4, 9101, 'I', 'A', TRUNC(SYSDATE) - 2, 501, 1, 0, 0)"),
        // The products sold, of the company's own cuts, damaged on the way.
        QStringLiteral("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, UNIDADE, DESCRICAO, "
                       "CODIGO_PRODUTO) VALUES (521, 5001, 'KG', 'CORTES BOVINOS RESFRIADOS', '5001-KG')"),
        QStringLiteral("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, UNIDADE, DESCRICAO, "
                       "CODIGO_PRODUTO) VALUES (522, 5002, 'CX', 'PICANHA BOVINA RESFRIADA CX 18KG', '5002-CX')"),
        QStringLiteral("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PRODUTO, "
                       "CODIGO_UNIDADE_MEDIDA, PESO, QUANTIDADE, VALOR_UNITARIO, CODIGO_MOTIVO_DEVOLUCAO_VENDA) "
                       "VALUES (3, 521, 'KG', 12.5, 1, 30.10, 1)"),
        QStringLiteral("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PRODUTO, "
                       "CODIGO_UNIDADE_MEDIDA, PESO, QUANTIDADE, VALOR_UNITARIO, CODIGO_MOTIVO_DEVOLUCAO_VENDA) "
                       "VALUES (4, 522, 'CX', 40, 4, 55.00, 1)"),
    },
});

} // namespace
} // namespace ne::server
