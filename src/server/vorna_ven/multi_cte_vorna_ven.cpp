// The multi CT-e integration as the workbench imports it: the carrier's
// document on each integration row (its number, date, state, XML and the
// error text the import leaves), the complementary CT-e beside them, and the
// sales parameters that say which entry category, account and cost object an
// imported CT-e takes. The demo's row carries the carrier's CT-e 8845, billed
// to company 1 in one instalment.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kMultiCteVornaVen({
    QStringLiteral("VORNA_VEN"),
    26,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_MULTICTE ADD SEQUENCIAL_ROMANEIO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_MULTICTE ADD SEQUENCIAL_PEDIDO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_MULTICTE ADD INTEGRADO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_MULTICTE ADD PROTOCOLO_INTEGRACAO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_MULTICTE ADD PROTOCOLO_INTEGRACAO_CARGA NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_MULTICTE ADD TOKEN_NF VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_MULTICTE ADD CTE_NUMERO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_MULTICTE ADD CTE_SERIE VARCHAR2(3)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_MULTICTE ADD CTE_DATA_EMISSAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_MULTICTE ADD CTE_SITUACAO VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_MULTICTE ADD CTE_XML CLOB"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_MULTICTE ADD CTE_PDF CLOB"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_MULTICTE ADD CTE_LOG_ERROS CLOB"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_MULTICTE ADD CTE_FINALIZADO NUMBER(1)"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.MULTICTE_COMPLEMENTAR (
            ID_MULTICTE_COMPLEMENTAR NUMBER(10) NOT NULL,
            ID_MULTICTE NUMBER(10),
            INTEGRADO NUMBER(1),
            PROTOCOLO_INTEGRACAO NUMBER(10),
            CTE_NUMERO NUMBER(10),
            CTE_SERIE VARCHAR2(3),
            CTE_CHAVE_ACESSO VARCHAR2(44),
            CTE_DATA_EMISSAO DATE,
            CTE_SITUACAO VARCHAR2(1),
            CTE_XML CLOB,
            CTE_LOG_ERROS CLOB,
            CTE_FINALIZADO NUMBER(1),
            PRIMARY KEY (ID_MULTICTE_COMPLEMENTAR)))"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD MULTICTE_CATEGORIA NUMBER(6)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD MULTICTE_COMP_CATEGORIA NUMBER(6)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD MULTICTE_CONTA_CONTABIL NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD MULTICTE_OBJETO_CUSTO NUMBER(8)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_VEN.ITEM_MULTICTE SET INTEGRADO = 1, PROTOCOLO_INTEGRACAO = 70001, "
                       "CTE_FINALIZADO = 0, CTE_SITUACAO = 'A', CTE_SERIE = '1', CTE_NUMERO = 9001, "
                       "CTE_DATA_EMISSAO = TRUNC(SYSDATE) WHERE ID_ITEM_MULTICTE = 1"),
        QStringLiteral("UPDATE VORNA_VEN.ITEM_MULTICTE SET INTEGRADO = 1, PROTOCOLO_INTEGRACAO = 70002, "
                       "CTE_FINALIZADO = 0, CTE_SITUACAO = 'A', CTE_SERIE = '1', CTE_NUMERO = 8845, "
                       "CTE_DATA_EMISSAO = TRUNC(SYSDATE) WHERE ID_ITEM_MULTICTE = 2"),
        // Unsigned here: the host's demo signs it with the demo services' certificates.
        QStringLiteral("UPDATE VORNA_VEN.ITEM_MULTICTE SET CTE_XML = VORNA.PKG_DEMO.CTE_RECEBIDO(8845, NULL) "
                       "WHERE ID_ITEM_MULTICTE = 2"),
        // The carrier's entity, found by the CNPJ its CT-e carries, in Chapecó.
        QStringLiteral("UPDATE VORNA_VEN.ENTIDADE SET CPF_CNPJ = '55666777000181', UF = 'SC', CEP = '89800-000' "
                       "WHERE ID_ENTIDADE = 301"),
        // Company 1 imports its carriers' CT-e as freight ("CONHECIMENTO DE
        // FRETE", whose rules give the transport CFOPs and whose invoices
        // must have their payables) on its raw-material account, which asks
        // for a cost object.
        QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET MULTICTE_CATEGORIA = 2, MULTICTE_COMP_CATEGORIA = 2, "
                       "MULTICTE_CONTA_CONTABIL = 1, MULTICTE_OBJETO_CUSTO = 10 WHERE CODIGO_EMPRESA = 1"),
    },
});

// What company 1's freight needs to import: the freight material the
// carrier's CT-e becomes in the freight category, in the main warehouse. After the categories and
// materials of the other demo scripts.
const SchemaRegistrar kMultiCteDemoVornaMat({
    QStringLiteral("VORNA_MAT"),
    240,
    {},
    {},
    {
        QStringLiteral("INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, UNIDADE, ATIVO, SITUACAO, "
                       "APLICACAO_DIRETA, CODIGO_ALMOXARIFADO, TIPO_MATERIAL) "
                       "VALUES (2901, 'FRETE SOBRE COMPRAS', 'UN', 1, 'D', 0, 1, 'S')"),
        QStringLiteral("INSERT INTO VORNA_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (2901, 1, '1')"),
        QStringLiteral("INSERT INTO VORNA_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO) "
                       "VALUES (2901, 'UN', 1)"),
        QStringLiteral("INSERT INTO VORNA_MAT.PARAMETRO_IMPORT_XML_CTE (ID_PARAMETRO_IMPORT_XML_CTE, "
                       "SEQUENCIAL_CATEGORIA_ENTRADA, MATERIAL_DESCRICAO_DE, CODIGO_MATERIAL, UNIDADE_MEDIDA, CST_ICMS, "
                       "ALIQUOTA_ICMS, CST_IPI, ALIQUOTA_IPI, CST_PIS_COFINS, ALIQUOTA_PIS, ALIQUOTA_COFINS) "
                       "VALUES (901, 2, 'FRETE', 2901, 'UN', '000', 12, '03', 0, '50', 1.65, 7.6)"),
    },
});

} // namespace
} // namespace ne::server
