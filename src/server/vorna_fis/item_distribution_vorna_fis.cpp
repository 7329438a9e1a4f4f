// The fixed assets an incoming item brings in and what the item's financial
// distribution points at in the fiscal schema: assets with their categories,
// brands, models and locations, the location history of an item's assets,
// and the CT-e trips with the expenses their suppliers charge, which a
// distribution row may take over.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kItemDistributionVornaFis({
    QStringLiteral("VORNA_FIS"),
    90,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.BEM (
            ID_BEM NUMBER(10) NOT NULL,
            CODIGO_BEM NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            SEQUENCIAL_ITEM_ENTRADA NUMBER(10),
            DESCRICAO VARCHAR2(200),
            COMPLEMENTO VARCHAR2(2000),
            ID_CATEGORIA NUMBER(10),
            ID_MARCA_BEM NUMBER(10),
            ID_MODELO_BEM NUMBER(10),
            NUMERO_SERIE VARCHAR2(60),
            VALOR_AQUISICAO NUMBER(15,4),
            VALOR_BASE_DEPRECIACAO NUMBER(15,4),
            VALOR_DEPRECIACAO_ACUMULADA NUMBER(15,4),
            VIDA_UTIL NUMBER(7,2),
            TAXA_DEPRECIACAO NUMBER(7,4),
            CODIGO_OBJETO_CUSTO NUMBER(8),
            ID_LOCAL NUMBER(10),
            RESPONSAVEL VARCHAR2(100),
            OBSERVACAO_LOCAL VARCHAR2(2000),
            VALOR_BASE_CIAP NUMBER(15,4),
            CREDITA_PIS NUMBER(1),
            ALIQUOTA_PIS NUMBER(7,4),
            CREDITA_COFINS NUMBER(1),
            ALIQUOTA_COFINS NUMBER(7,4),
            NUMERO_PARCELA_CIAP NUMBER(3),
            VALOR_ORIGINAL_CIAP NUMBER(15,4),
            ID_AGREGADO NUMBER(10),
            DATA_BAIXA DATE,
            PRIMARY KEY (ID_BEM)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIS.SQ_BEM START WITH 1000"),
        QStringLiteral("CREATE INDEX VORNA_FIS.IX_BEM_ITEM_ENTRADA ON VORNA_FIS.BEM (SEQUENCIAL_ITEM_ENTRADA)"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CATEGORIA (
            ID_CATEGORIA NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            CALCULAR_DEPRECIACAO NUMBER(1),
            TAXA_DEPRECIACAO NUMBER(7,4),
            VIDA_UTIL NUMBER(7,2),
            PRIMARY KEY (ID_CATEGORIA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MARCA_BEM (
            ID_MARCA_BEM NUMBER(10) NOT NULL,
            CODIGO_MARCA_BEM VARCHAR2(20),
            DESCRICAO VARCHAR2(100),
            PRIMARY KEY (ID_MARCA_BEM)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MODELO_BEM (
            ID_MODELO_BEM NUMBER(10) NOT NULL,
            CODIGO_MODELO_BEM VARCHAR2(20),
            ID_MARCA_BEM NUMBER(10),
            DESCRICAO VARCHAR2(100),
            PRIMARY KEY (ID_MODELO_BEM)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.LOCAL (
            ID_LOCAL NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            CODIGO_OBJETO_CUSTO NUMBER(8),
            PRIMARY KEY (ID_LOCAL)))"),
        // Where the assets of an item stand: so many of them at a cost object.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.LOCALIZACAO_BEM (
            ID_LOCALIZACAO_BEM NUMBER(10) NOT NULL,
            SEQUENCIAL_ITEM_ENTRADA NUMBER(10) NOT NULL,
            CODIGO_OBJETO_CUSTO NUMBER(8),
            QUANTIDADE NUMBER(15,4),
            PRIMARY KEY (ID_LOCALIZACAO_BEM)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIS.SQ_LOCALIZACAO_BEM START WITH 1000"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_VIAGEM (
            ID_CTE_VIAGEM NUMBER(10) NOT NULL,
            SITUACAO VARCHAR2(1),
            DATA_EMISSAO DATE,
            DATA_ENTREGA DATE,
            CODIGO_VEICULO NUMBER(10),
            CODIGO_VEICULO2 NUMBER(10),
            CODIGO_VEICULO3 NUMBER(10),
            CODIGO_VEICULO4 NUMBER(10),
            ID_ENTIDADE_EMITENTE NUMBER(10),
            SUBCONTRATADO VARCHAR2(100),
            PRIMARY KEY (ID_CTE_VIAGEM)))"),
        // The drivers of a trip, the first one in key order leading.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_VIAGEM_MOTORISTA (
            ID_CTE_VIAGEM_MOTORISTA NUMBER(10) NOT NULL,
            ID_CTE_VIAGEM NUMBER(10) NOT NULL,
            CODIGO_FUNCIONARIO NUMBER(8),
            PRIMARY KEY (ID_CTE_VIAGEM_MOTORISTA)))"),
        // The CT-e documents a trip carries.
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD ID_CTE_VIAGEM NUMBER(10)"),
        // A cost a supplier charged on a trip; taken over by at most one
        // distribution row of an incoming item.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_VIAGEM_DESPESA (
            ID_CTE_VIAGEM_DESPESA NUMBER(10) NOT NULL,
            ID_CTE_VIAGEM NUMBER(10) NOT NULL,
            CODIGO_FORNECEDOR NUMBER(8),
            ID_OBJETO_CUSTO_ITEM_ENTRADA NUMBER(10),
            QUANTIDADE NUMBER(15,3),
            DESPESA_VALOR NUMBER(15,2),
            ID_BEM NUMBER(10),
            CODIGO_CONTA_CONTABIL NUMBER(10),
            CODIGO_OBJETO_CUSTO NUMBER(8),
            PRIMARY KEY (ID_CTE_VIAGEM_DESPESA)))"),
        // Ledger accounts that fleet costs may go to.
        QStringLiteral("ALTER TABLE VORNA_FIS.CONTA_CONTABIL ADD CUSTO_FROTA NUMBER(1)"),
    },
    {},
    {
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CATEGORIA (ID_CATEGORIA, DESCRICAO, CALCULAR_DEPRECIACAO,
            TAXA_DEPRECIACAO, VIDA_UTIL) VALUES (1, 'MÁQUINAS E EQUIPAMENTOS', 1, 12.5, 8))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CATEGORIA (ID_CATEGORIA, DESCRICAO, CALCULAR_DEPRECIACAO,
            TAXA_DEPRECIACAO, VIDA_UTIL) VALUES (2, 'TERRENOS', 0, 0, 0))"),
        // The ledger account of fleet maintenance, with cost centres.
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, CONTA_PAI,
            DESCRICAO, ATIVA, POSSUI_CENTRO_CUSTO, CUSTO_FROTA) VALUES (3, 1, 2, 31, 'MANUTENÇÃO DE FROTA', 1, 1, 1))"),
        QStringLiteral("INSERT INTO VORNA_FIS.MARCA_BEM (ID_MARCA_BEM, CODIGO_MARCA_BEM, DESCRICAO) VALUES (1, '10', 'JARVIS')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MODELO_BEM (ID_MODELO_BEM, CODIGO_MODELO_BEM, ID_MARCA_BEM, DESCRICAO) VALUES (1, '100', 1, 'SERRA DE CARCAÇA')"),
        QStringLiteral("INSERT INTO VORNA_FIS.LOCAL (ID_LOCAL, DESCRICAO, CODIGO_OBJETO_CUSTO) VALUES (1, 'SALA DE DESOSSA', 10)"),
        // A vehicle in use and a machine already written off.
        QStringLiteral(R"(INSERT INTO VORNA_FIS.BEM (ID_BEM, CODIGO_BEM, CODIGO_EMPRESA, DESCRICAO, ID_CATEGORIA,
            CODIGO_OBJETO_CUSTO) VALUES (501, 501, 1, 'CAMINHÃO FRIGORÍFICO ABC-1234', 1, 20))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.BEM (ID_BEM, CODIGO_BEM, CODIGO_EMPRESA, DESCRICAO, ID_CATEGORIA,
            CODIGO_OBJETO_CUSTO, DATA_BAIXA) VALUES (502, 502, 1, 'COMPRESSOR ANTIGO', 1, 50, TO_DATE('01/06/2025', 'DD/MM/YYYY')))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, SITUACAO, DATA_EMISSAO, DATA_ENTREGA,
            CODIGO_VEICULO, ID_ENTIDADE_EMITENTE) VALUES (71, 'P', TO_DATE('02/12/2026', 'DD/MM/YYYY'),
            TO_DATE('05/12/2026', 'DD/MM/YYYY'), 501, 101))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_VIAGEM_MOTORISTA (ID_CTE_VIAGEM_MOTORISTA, ID_CTE_VIAGEM,
            CODIGO_FUNCIONARIO) VALUES (711, 71, 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, SITUACAO, DATA_EMISSAO, DATA_ENTREGA,
            CODIGO_VEICULO) VALUES (72, 'F', TO_DATE('10/11/2026', 'DD/MM/YYYY'), TO_DATE('12/11/2026', 'DD/MM/YYYY'), 501))"),
        // Two expenses the supplier of invoice 1 charged on trip 71.
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_VIAGEM_DESPESA (ID_CTE_VIAGEM_DESPESA, ID_CTE_VIAGEM, CODIGO_FORNECEDOR,
            QUANTIDADE, DESPESA_VALOR, ID_BEM, CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO)
            VALUES (1, 71, 102, 120, 250.00, 501, 2, 20))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_VIAGEM_DESPESA (ID_CTE_VIAGEM_DESPESA, ID_CTE_VIAGEM, CODIGO_FORNECEDOR,
            QUANTIDADE, DESPESA_VALOR, ID_BEM, CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO)
            VALUES (2, 71, 102, 0, 80.00, 501, 2, 30))"),
    },
});

} // namespace
} // namespace ne::server
