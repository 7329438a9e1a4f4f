// The multi CT-e integration as the workbench imports it: the carrier's
// document on each integration row (its number, date, state, XML and the
// error text the import leaves), the complementary CT-e beside them, and the
// sales parameters that say which entry category, account and cost object an
// imported CT-e takes. The demo's rows carry a small hand-written CT-e.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// A CT-e 3.00 of the demo's carrier for company 1 (freight of 640.00); the
// key is the row's own, so the document and its row always agree.
const QString kCteDemo = QStringLiteral(
    "'<?xml version=\"1.0\" encoding=\"UTF-8\"?><cteProc versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\">"
    "<CTe><infCte Id=\"CTe' || CTE_CHAVE_ACESSO || '\" versao=\"3.00\"><ide><cUF>42</cUF><cCT>00008845</cCT>"
    "<CFOP>5353</CFOP><natOp>Prestacao de servico de transporte</natOp><mod>57</mod><serie>1</serie>"
    "<nCT>8845</nCT><dhEmi>' || TO_CHAR(CTE_DATA_EMISSAO, 'YYYY-MM-DD') || 'T08:00:00-03:00</dhEmi>"
    "<tpImp>1</tpImp><tpEmis>1</tpEmis><tpAmb>2</tpAmb><tpCTe>0</tpCTe><modal>01</modal><tpServ>0</tpServ>"
    "<cMunIni>4205407</cMunIni><xMunIni>Florianopolis</xMunIni><UFIni>SC</UFIni><cMunFim>4205407</cMunFim>"
    "<xMunFim>Florianopolis</xMunFim><UFFim>SC</UFFim><toma3><toma>3</toma></toma3></ide>"
    "<emit><CNPJ>55666777000181</CNPJ><IE>255666777</IE><xNome>Transportes Litoral Ltda</xNome>"
    "<enderEmit><xLgr>Rua do Porto</xLgr><nro>100</nro><xBairro>Centro</xBairro><cMun>4205407</cMun>"
    "<xMun>Florianopolis</xMun><CEP>88010000</CEP><UF>SC</UF></enderEmit></emit>"
    "<vPrest><vTPrest>640.00</vTPrest><vRec>640.00</vRec></vPrest>"
    "<imp><ICMS><ICMS00><CST>00</CST><vBC>640.00</vBC><pICMS>12.00</pICMS><vICMS>76.80</vICMS></ICMS00></ICMS></imp>"
    "</infCte></CTe><protCTe versao=\"3.00\"><infProt><chCTe>' || CTE_CHAVE_ACESSO || '</chCTe><cStat>100</cStat>"
    "</infProt></protCTe></cteProc>'");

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
        QStringLiteral("UPDATE VORNA_VEN.ITEM_MULTICTE SET CTE_XML = ") + kCteDemo +
            QStringLiteral(" WHERE ID_ITEM_MULTICTE = 2"),
        // The carrier's entity, found by the CNPJ its CT-e carries, in Chapecó.
        QStringLiteral("UPDATE VORNA_VEN.ENTIDADE SET CPF_CNPJ = '55666777000181', UF = 'SC', CEP = '89800-000' "
                       "WHERE ID_ENTIDADE = 301"),
        // Company 1 imports its carriers' CT-e in category 1 on its raw-material
        // account, which asks for a cost object.
        QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET MULTICTE_CATEGORIA = 1, MULTICTE_COMP_CATEGORIA = 1, "
                       "MULTICTE_CONTA_CONTABIL = 1, MULTICTE_OBJETO_CUSTO = 10 WHERE CODIGO_EMPRESA = 1"),
    },
});

// What company 1's freight needs to import: the freight material the
// carrier's CT-e becomes, in the main warehouse. After the categories and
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
                       "VALUES (901, 1, 'FRETE', 2901, 'UN', '000', 12, '03', 0, '50', 1.65, 7.6)"),
    },
});

} // namespace
} // namespace ne::server
