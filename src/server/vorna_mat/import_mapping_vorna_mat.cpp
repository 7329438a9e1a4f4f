// What the XML import learns and reads to map a supplier's document to the
// company's own codes: the supplier's product codes with their keys, unit
// conversions with the unit a material takes by default, the CFOP and the
// ICMS, IPI and PIS/COFINS situations learned per entry category, the CT-e
// lines' parameters per category, the states for which a category that
// carries interstate freight takes any entry CFOP, the cost split of a
// purchase item, and the category flags the import follows.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kImportMappingVornaMat({
    QStringLiteral("VORNA_MAT"),
    230,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL_FORNECEDOR ADD SEQUENCIAL_MATERIAL_FORNECEDOR NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL_FORNECEDOR ADD DESCRICAO VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL_FORNECEDOR ADD CODIGO_UNIDADE_MEDIDA VARCHAR2(6)"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_MATERIAL_FORNECEDOR START WITH 1000"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_MATERIAL_FORNECEDOR_COD ON VORNA_MAT.MATERIAL_FORNECEDOR "
                       "(CODIGO_MATERIAL_FORNECEDOR)"),
        // 1: the conversion the material's purchases take unless told otherwise.
        QStringLiteral("ALTER TABLE VORNA_MAT.CONVERSAO_UNIDADE ADD UNIDADE_DEFAULT NUMBER(1)"),
        QStringLiteral(R"(CREATE VIEW VORNA_MAT.V_CONVERSAO_UNIDADE AS
            SELECT CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO, UNIDADE_DEFAULT
              FROM VORNA_MAT.CONVERSAO_UNIDADE)"),
        // The code a material has in the customs' import declarations.
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL ADD CODIGO_PRODUTO_IMPORTACAO VARCHAR2(20)"),
        QStringLiteral(R"(CREATE VIEW VORNA_MAT.V_MATERIAL AS
            SELECT CODIGO_MATERIAL, DESCRICAO NOME, UNIDADE CODIGO_UNIDADE_MEDIDA, CODIGO_PRODUTO_IMPORTACAO,
                   SITUACAO, APLICACAO_DIRETA, CODIGO_ALMOXARIFADO, ID_CLASSIFICACAO_FISCAL, CODIGO_GRUPO,
                   CODIGO_FAMILIA, DESTACA_IPI_BASE_CALCULO_ICMS
              FROM VORNA_MAT.MATERIAL)"),
        // The learned mappings: per entry category, the supplier's code ("De")
        // to the company's ("Para").
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.DEPARA_NATUREZA_OPERACAO (
            ID_DEPARA_NATUREZA_OPERACAO NUMBER(10) NOT NULL,
            SEQUENCIAL_CATEGORIA_ENTRADA NUMBER(6) NOT NULL,
            CODIGO_NATUREZA_OPERACAO_DE VARCHAR2(5) NOT NULL,
            CODIGO_NATUREZA_OPERACAO_PARA VARCHAR2(5),
            PRIMARY KEY (ID_DEPARA_NATUREZA_OPERACAO)))"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_DEPARA_NAT_OPERACAO ON VORNA_MAT.DEPARA_NATUREZA_OPERACAO "
                       "(SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_NATUREZA_OPERACAO_DE)"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_DEPARA_NATUREZA_OPERACAO START WITH 1000"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.DEPARA_SITUACAO_TRIBUTARIA (
            ID_DEPARA_ST NUMBER(10) NOT NULL,
            SEQUENCIAL_CATEGORIA_ENTRADA NUMBER(6) NOT NULL,
            CODIGO_ST_DE VARCHAR2(3) NOT NULL,
            CODIGO_ST_PARA VARCHAR2(3),
            PRIMARY KEY (ID_DEPARA_ST)))"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_DEPARA_ST ON VORNA_MAT.DEPARA_SITUACAO_TRIBUTARIA "
                       "(SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_ST_DE)"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_DEPARA_SITUACAO_TRIBUTARIA START WITH 1000"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI (
            ID_DEPARA_ST_IPI NUMBER(10) NOT NULL,
            SEQUENCIAL_CATEGORIA_ENTRADA NUMBER(6) NOT NULL,
            CODIGO_SITUACAO_IPI_DE VARCHAR2(3) NOT NULL,
            CODIGO_SITUACAO_IPI_PARA VARCHAR2(3),
            PRIMARY KEY (ID_DEPARA_ST_IPI)))"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_DEPARA_ST_IPI ON VORNA_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI "
                       "(SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_SITUACAO_IPI_DE)"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_DEPARA_ST_IPI START WITH 1000"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.DEPARA_ST_PIS_COFINS (
            ID_DEPARA_ST_PIS_COFINS NUMBER(10) NOT NULL,
            SEQUENCIAL_CATEGORIA_ENTRADA NUMBER(6) NOT NULL,
            CODIGO_ST_PIS_COFINS_DE VARCHAR2(2) NOT NULL,
            CODIGO_ST_PIS_COFINS_PARA VARCHAR2(2),
            PRIMARY KEY (ID_DEPARA_ST_PIS_COFINS)))"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_DEPARA_ST_PIS_COFINS ON VORNA_MAT.DEPARA_ST_PIS_COFINS "
                       "(SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_ST_PIS_COFINS_DE)"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_DEPARA_ST_PIS_COFINS START WITH 1000"),
        // How a CT-e line ("FRETE", stored in upper case) of a category is
        // taken in: its material, unit, situations and rates.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.PARAMETRO_IMPORT_XML_CTE (
            ID_PARAMETRO_IMPORT_XML_CTE NUMBER(10) NOT NULL,
            SEQUENCIAL_CATEGORIA_ENTRADA NUMBER(6) NOT NULL,
            MATERIAL_DESCRICAO_DE VARCHAR2(100) NOT NULL,
            CODIGO_MATERIAL NUMBER(10),
            UNIDADE_MEDIDA VARCHAR2(6),
            CST_ICMS VARCHAR2(3),
            ALIQUOTA_ICMS NUMBER(7,4),
            CST_IPI VARCHAR2(3),
            ALIQUOTA_IPI NUMBER(7,4),
            CST_PIS_COFINS VARCHAR2(2),
            ALIQUOTA_PIS NUMBER(7,4),
            ALIQUOTA_COFINS NUMBER(7,4),
            PRIMARY KEY (ID_PARAMETRO_IMPORT_XML_CTE)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_PARAMETRO_IMPORT_XML_CTE START WITH 1000"),
        // A state for which a category that permits interstate freight takes
        // entry CFOPs of any kind.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.CATEGORIA_EXCECAO_UF_CFOP (
            SEQUENCIAL_CATEGORIA_ENTRADA NUMBER(6) NOT NULL,
            UF VARCHAR2(2) NOT NULL,
            PRIMARY KEY (SEQUENCIAL_CATEGORIA_ENTRADA, UF)))"),
        // How a purchase item's cost is split over commitments and cost objects.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.ITEM_COMPRA_CUSTO (
            ID_ITEM_COMPRA_CUSTO NUMBER(10) NOT NULL,
            ID_ITEM_COMPRA NUMBER(10) NOT NULL,
            CODIGO_EMPENHO NUMBER(10),
            CODIGO_OBJETO_CUSTO NUMBER(8),
            VALOR NUMBER(15,2),
            PRIMARY KEY (ID_ITEM_COMPRA_CUSTO)))"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_ITEM_COMPRA_CUSTO ON VORNA_MAT.ITEM_COMPRA_CUSTO (ID_ITEM_COMPRA)"),
        // The category flags the import follows: services, the freight's
        // commitment and cost object, interstate freight, and whether a CT-e
        // takes its account from the document it references.
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD SERVICOS NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD EMPENHO_FRETE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD OBJETO_CUSTO_FRETE NUMBER(8)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD PERMITIR_TRANSP_INTERESTADUAL NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD OBTER_CONTA_DOC_REFERENCIADO NUMBER(1)"),
    },
    {
        QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET SERVICOS = 0, PERMITIR_TRANSP_INTERESTADUAL = 0, "
                       "OBTER_CONTA_DOC_REFERENCIADO = 0"),
        QStringLiteral("UPDATE VORNA_MAT.CONVERSAO_UNIDADE SET UNIDADE_DEFAULT = 0"),
    },
    {
        // The demo supplier's codes keep the keys the import's save gives them.
        QStringLiteral("UPDATE VORNA_MAT.MATERIAL_FORNECEDOR SET SEQUENCIAL_MATERIAL_FORNECEDOR = "
                       "VORNA_MAT.SQ_MATERIAL_FORNECEDOR.NEXTVAL"),
        QStringLiteral("UPDATE VORNA_MAT.CONVERSAO_UNIDADE SET UNIDADE_DEFAULT = 0 WHERE UNIDADE_DEFAULT IS NULL"),
    },
});

} // namespace
} // namespace ne::server
