// What the item form reads besides the item row when a material is entered
// and an item is distributed: product compositions and the descriptions a
// returned product is billed or exported under, the automatic cost discount
// of the company, the purchase requests that name a maintenance service
// order, the industrial and fleet service orders themselves, the accounts a
// material group allows, and the brand, model and aggregate codes an asset
// item carries.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kItemFinishVornaVen({
    QStringLiteral("VORNA_VEN"),
    130,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.COMPOSICAO (
            SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL,
            SEQUENCIAL_PRODUTO_COMPONENTE NUMBER(10) NOT NULL,
            QUANTIDADE NUMBER(15,4),
            PRIMARY KEY (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPONENTE)))"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD DESC_EXPORTACAO VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD DESCRICAO_FATURAMENTO VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD SUBSTITUICAO_PIS_COFINS NUMBER(1)"),
        // The containers an export order ships in.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.PEDIDO_CONTAINER (
            ID_PEDIDO_CONTAINER NUMBER(10) NOT NULL,
            SEQUENCIAL_PEDIDO NUMBER(10) NOT NULL,
            NUMERO_CONTAINER VARCHAR2(20),
            PRIMARY KEY (ID_PEDIDO_CONTAINER)))"),
    },
    {},
    {
        // The detergent gallon is a kit of four litres.
        QStringLiteral("INSERT INTO VORNA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPONENTE, QUANTIDADE) "
                       "VALUES (512, 511, 4)"),
        QStringLiteral("UPDATE VORNA_VEN.PRODUTO SET DESC_EXPORTACAO = 'CHILLED BEEF CARCASS', "
                       "DESCRICAO_FATURAMENTO = 'CARCAÇA BOVINA RESFRIADA (MEIA)' WHERE SEQUENCIAL_PRODUTO = 502"),
    },
});

const SchemaRegistrar kItemFinishVornaMat({
    QStringLiteral("VORNA_MAT"),
    130,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.PARAMETRO_MATERIAIS ADD DESCONTO_AUTOMATICO_CUSTO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.PARAMETRO_MATERIAIS ADD PERCENTUAL_DESCONTO_CUSTO NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD PERCENTUAL_DESCONTO NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD CODIGO_MARCA_BEM VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD CODIGO_MODELO_BEM VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD CODIGO_AGREGADO VARCHAR2(20)"),
        // The purchase requests of a purchase process, one of them for a
        // maintenance service order.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.SOLICITACAO_COMPRA (
            ID_SOLICITACAO_COMPRA NUMBER(10) NOT NULL,
            ANO_PROCESSO NUMBER(4),
            NUMERO_PROCESSO NUMBER(10),
            SEQUENCIAL_ORDEM_SERVICO NUMBER(10),
            PRIMARY KEY (ID_SOLICITACAO_COMPRA)))"),
        // The kind of service order a category's direct application asks for:
        // 'M' industrial maintenance, 'F' fleet.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.TIPO_MOVIMENTACAO (
            ID_TIPO_MOVIMENTACAO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(60),
            TIPO_OS_APLICACAO_DIRETA VARCHAR2(1),
            PRIMARY KEY (ID_TIPO_MOVIMENTACAO)))"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD ID_TIPO_MOVIMENTACAO NUMBER(10)"),
        // What a material group charges: its own account, the accounts listed
        // for it, or every consumption account.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.GRUPO (
            CODIGO_FAMILIA NUMBER(6) NOT NULL,
            CODIGO_GRUPO NUMBER(6) NOT NULL,
            DESCRICAO VARCHAR2(60),
            CODIGO_EMPENHO NUMBER(8),
            PERMITE_TODAS_CONTAS_CONSUMO NUMBER(1),
            PRIMARY KEY (CODIGO_FAMILIA, CODIGO_GRUPO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.GRUPO_OBJETO_EMPENHO (
            CODIGO_FAMILIA NUMBER(6) NOT NULL,
            CODIGO_GRUPO NUMBER(6) NOT NULL,
            CODIGO_EMPENHO NUMBER(8) NOT NULL,
            PRIMARY KEY (CODIGO_FAMILIA, CODIGO_GRUPO, CODIGO_EMPENHO)))"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_MAT.TIPO_MOVIMENTACAO (ID_TIPO_MOVIMENTACAO, DESCRICAO, TIPO_OS_APLICACAO_DIRETA) "
                       "VALUES (1, 'MANUTENÇÃO INDUSTRIAL', 'M')"),
        QStringLiteral("INSERT INTO VORNA_MAT.TIPO_MOVIMENTACAO (ID_TIPO_MOVIMENTACAO, DESCRICAO, TIPO_OS_APLICACAO_DIRETA) "
                       "VALUES (2, 'MANUTENÇÃO DE FROTA', 'F')"),
    },
    {
        QStringLiteral("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET DESCONTO_AUTOMATICO_CUSTO = 0, PERCENTUAL_DESCONTO_CUSTO = 3"),
        // A material group (family 1, group 1) that charges the raw-material account only.
        QStringLiteral("INSERT INTO VORNA_MAT.GRUPO (CODIGO_FAMILIA, CODIGO_GRUPO, DESCRICAO, CODIGO_EMPENHO, "
                       "PERMITE_TODAS_CONTAS_CONSUMO) VALUES (1, 1, 'EMBALAGENS', 1, 0)"),
        QStringLiteral("INSERT INTO VORNA_MAT.SOLICITACAO_COMPRA (ID_SOLICITACAO_COMPRA, ANO_PROCESSO, NUMERO_PROCESSO, "
                       "SEQUENCIAL_ORDEM_SERVICO) VALUES (1, 2026, 1, 7001)"),
    },
});

const SchemaRegistrar kItemFinishVornaMan({
    QStringLiteral("VORNA_MAN"),
    131,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_MAN.OBJETO_INDUSTRIA (
            ID_OBJETO_INDUSTRIA NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            ID_BEM NUMBER(10),
            PRIMARY KEY (ID_OBJETO_INDUSTRIA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAN.ORDEM_SERVICO (
            SEQUENCIAL_ORDEM_SERVICO NUMBER(10) NOT NULL,
            DESCRICAO_ORDEM_SERVICO VARCHAR2(2000),
            ID_OBJETO_INDUSTRIA NUMBER(10),
            DATA_ABERTURA DATE,
            DATA_ENCERRAMENTO DATE,
            PRIMARY KEY (SEQUENCIAL_ORDEM_SERVICO)))"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_MAN.OBJETO_INDUSTRIA (ID_OBJETO_INDUSTRIA, DESCRICAO, ID_BEM) "
                       "VALUES (1, 'SERRA DE CARCAÇA DA LINHA 1', 503)"),
        QStringLiteral("INSERT INTO VORNA_MAN.ORDEM_SERVICO (SEQUENCIAL_ORDEM_SERVICO, DESCRICAO_ORDEM_SERVICO, "
                       "ID_OBJETO_INDUSTRIA, DATA_ABERTURA) VALUES (7001, 'TROCA DOS ROLAMENTOS DA SERRA', 1, "
                       "TRUNC(SYSDATE) - 10)"),
        QStringLiteral("INSERT INTO VORNA_MAN.ORDEM_SERVICO (SEQUENCIAL_ORDEM_SERVICO, DESCRICAO_ORDEM_SERVICO, "
                       "ID_OBJETO_INDUSTRIA, DATA_ABERTURA, DATA_ENCERRAMENTO) VALUES (7002, 'LUBRIFICAÇÃO', 1, "
                       "TRUNC(SYSDATE) - 40, TRUNC(SYSDATE) - 30)"),
    },
});

const SchemaRegistrar kItemFinishVornaFro({
    QStringLiteral("VORNA_FRO"),
    131,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FRO.ORDEM_SERVICO (
            SEQUENCIAL_ORDEM_SERVICO NUMBER(10) NOT NULL,
            CODIGO_EQUIPAMENTO NUMBER(10),
            DATA_ABERTURA DATE,
            DATA_ENCERRAMENTO DATE,
            PRIMARY KEY (SEQUENCIAL_ORDEM_SERVICO)))"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_FRO.ORDEM_SERVICO (SEQUENCIAL_ORDEM_SERVICO, CODIGO_EQUIPAMENTO, DATA_ABERTURA) "
                       "VALUES (8001, 501, TO_DATE('02/12/2026', 'DD/MM/YYYY'))"),
    },
});

const SchemaRegistrar kItemFinishVornaFis({
    QStringLiteral("VORNA_FIS"),
    132,
    {
        QStringLiteral("ALTER TABLE VORNA_FIS.CONTA_CONTABIL ADD CODIGO_GRUPO_EMPENHO NUMBER(6)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_FIS.CONTA_CONTABIL SET CODIGO_GRUPO_EMPENHO = 1"),
        // The saw of the boning line, an industrial asset.
        QStringLiteral(R"(INSERT INTO VORNA_FIS.BEM (ID_BEM, CODIGO_BEM, CODIGO_EMPRESA, DESCRICAO, ID_CATEGORIA,
            CODIGO_OBJETO_CUSTO) VALUES (503, 503, 1, 'SERRA DE CARCAÇA DA LINHA 1', 1, 10))"),
    },
});

} // namespace
} // namespace ne::server
