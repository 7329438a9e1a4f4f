// What the tax groups of the incoming-invoice item form read in the fiscal
// schema: the formats of the ICMS-ST retained earlier, the company's
// PIS/COFINS regime and the default rates and base deductions of each
// PIS/COFINS code.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kItemTaxesVornaFis({
    QStringLiteral("VORNA_FIS"),
    85,
    {
        // How the ICMS-ST retained earlier is shown on the document.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.FORMATO_ICMS_ST_RETIDO (
            CODIGO NUMBER(2) NOT NULL,
            DESCRICAO VARCHAR2(100),
            PRIMARY KEY (CODIGO)))"),
        QStringLiteral("CREATE VIEW VORNA_FIS.VW_FORMATO_ICMS_ST_RETIDO AS "
                       "SELECT CODIGO, DESCRICAO FROM VORNA_FIS.FORMATO_ICMS_ST_RETIDO"),
        // 1 or empty: the non-cumulative regime.
        QStringLiteral("ALTER TABLE VORNA_FIS.EMPRESA ADD INCIDENCIA_TRIB_PIS_COFINS NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS ADD ALIQ_PIS_NAO_CUMULATIVO NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS ADD ALIQ_PIS_CUMULATIVO NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS ADD ALIQ_COFINS_NAO_CUMULATIVO NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS ADD ALIQ_COFINS_CUMULATIVO NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS ADD POSSUI_EXCECAO_BASE_PIS_COFINS NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS ADD DEDUZ_ICMS_BASE_PIS NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS ADD DEDUZ_ICMS_BASE_COFINS NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS ADD DEDUZ_FECP_BASE_PIS NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS ADD DEDUZ_FECP_BASE_COFINS NUMBER(1)"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_FIS.FORMATO_ICMS_ST_RETIDO (CODIGO, DESCRICAO) VALUES (1, 'ST RETIDO COM BASE E VALOR NO DOCUMENTO')"),
        QStringLiteral("INSERT INTO VORNA_FIS.FORMATO_ICMS_ST_RETIDO (CODIGO, DESCRICAO) VALUES (2, 'ST RETIDO CALCULADO PELA ENTRADA')"),
        QStringLiteral("INSERT INTO VORNA_FIS.FORMATO_ICMS_ST_RETIDO (CODIGO, DESCRICAO) VALUES (3, 'ST RETIDO SEM INFORMAÇÃO NO DOCUMENTO')"),
        // The codes with credit take the regime's rates; the presumed credit
        // deducts the ICMS from its PIS base on its own.
        QStringLiteral("UPDATE VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SET ALIQ_PIS_NAO_CUMULATIVO = 1.65, "
                       "ALIQ_PIS_CUMULATIVO = 0.65, ALIQ_COFINS_NAO_CUMULATIVO = 7.6, ALIQ_COFINS_CUMULATIVO = 3 "
                       "WHERE CODIGO_SITUACAO_PIS_COFINS IN ('50', '60')"),
        QStringLiteral("UPDATE VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SET POSSUI_EXCECAO_BASE_PIS_COFINS = 1, "
                       "DEDUZ_ICMS_BASE_PIS = 1, DEDUZ_ICMS_BASE_COFINS = 0, DEDUZ_FECP_BASE_PIS = 0, "
                       "DEDUZ_FECP_BASE_COFINS = 0 WHERE CODIGO_SITUACAO_PIS_COFINS = '60'"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
