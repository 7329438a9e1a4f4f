// What the small dialogs of the invoice window read in the fiscal schema: the
// tax types an entry may carry (per country and per invoice category), the
// withholding codes each tax type allows, and the company's assets that the
// items' cost rows name.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailDialogsVornaFis({
    QStringLiteral("VORNA_FIS"),
    95,
    {
        // ENTRADA 1: usable on incoming invoices. RETENCAO_FONTE 1: withheld
        // at source (never shown on the document). INCLUIR_DIRF 1: reported
        // in the withholding statement, so a retention code is required.
        // TIPO_ALIQUOTA_IMP_RETENCAO 'F': a fixed rate. PERMITIR_TODAS_CATEGORIAS
        // 0: only the categories listed for it. BASE_CALCULO_CUMULATIVA 1: the
        // base may exceed the invoice total (it accumulates over the month).
        QStringLiteral("ALTER TABLE VORNA_FIS.TIPO_IMPOSTO ADD ENTRADA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.TIPO_IMPOSTO ADD RETENCAO_FONTE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.TIPO_IMPOSTO ADD INCLUIR_DIRF NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.TIPO_IMPOSTO ADD TIPO_ALIQUOTA_IMP_RETENCAO VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.TIPO_IMPOSTO ADD ALIQUOTA_FIXA_IMP_RETENCAO NUMBER(9,4)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.TIPO_IMPOSTO ADD PERMITIR_TODAS_CATEGORIAS NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.TIPO_IMPOSTO ADD BASE_CALCULO_CUMULATIVA NUMBER(1)"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.PAIS_TIPO_IMPOSTO (
            ID_PAIS NUMBER(6) NOT NULL,
            CODIGO_TIPO_IMPOSTO NUMBER(4) NOT NULL,
            PRIMARY KEY (ID_PAIS, CODIGO_TIPO_IMPOSTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA (
            SEQUENCIAL_CATEGORIA_ENTRADA NUMBER(6) NOT NULL,
            CODIGO_TIPO_IMPOSTO NUMBER(4) NOT NULL,
            PRIMARY KEY (SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_TIPO_IMPOSTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.TIPO_RETENCAO_IRRF (
            ID_TIPO_RETENCAO_IRRF NUMBER(10) NOT NULL,
            CODIGO_RETENCAO VARCHAR2(10) NOT NULL,
            DESCRICAO VARCHAR2(200),
            PRIMARY KEY (ID_TIPO_RETENCAO_IRRF)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.TIPO_IMPOSTO_RET_PERMITIDO (
            ID_TIPO_RETENCAO_IRRF NUMBER(10) NOT NULL,
            CODIGO_TIPO_IMPOSTO NUMBER(4) NOT NULL,
            PRIMARY KEY (ID_TIPO_RETENCAO_IRRF, CODIGO_TIPO_IMPOSTO)))"),
    },
    {
        QStringLiteral("UPDATE VORNA_FIS.TIPO_IMPOSTO SET ENTRADA = 1, RETENCAO_FONTE = 0, INCLUIR_DIRF = 0, "
                       "TIPO_ALIQUOTA_IMP_RETENCAO = 'V', PERMITIR_TODAS_CATEGORIAS = 1, BASE_CALCULO_CUMULATIVA = 0"),
        QStringLiteral("UPDATE VORNA_FIS.TIPO_IMPOSTO SET RETENCAO_FONTE = 1, INCLUIR_DIRF = 1 WHERE CODIGO_TIPO_IMPOSTO = 6"),
        QStringLiteral("UPDATE VORNA_FIS.TIPO_IMPOSTO SET RETENCAO_FONTE = 1, TIPO_ALIQUOTA_IMP_RETENCAO = 'F', "
                       "ALIQUOTA_FIXA_IMP_RETENCAO = 11 WHERE CODIGO_TIPO_IMPOSTO = 7"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO, ENTRADA, RETENCAO_FONTE,
            INCLUIR_DIRF, TIPO_ALIQUOTA_IMP_RETENCAO, PERMITIR_TODAS_CATEGORIAS, BASE_CALCULO_CUMULATIVA)
            VALUES (8, 'ICMS SUBSTITUIÇÃO', 1, 0, 0, 'V', 1, 0))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO, ENTRADA, RETENCAO_FONTE,
            INCLUIR_DIRF, TIPO_ALIQUOTA_IMP_RETENCAO, PERMITIR_TODAS_CATEGORIAS, BASE_CALCULO_CUMULATIVA)
            VALUES (12, 'PIS/COFINS/CSLL RETIDO', 1, 1, 1, 'V', 1, 1))"),
        // Withheld on services of the freight categories only.
        QStringLiteral(R"(INSERT INTO VORNA_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO, ENTRADA, RETENCAO_FONTE,
            INCLUIR_DIRF, TIPO_ALIQUOTA_IMP_RETENCAO, PERMITIR_TODAS_CATEGORIAS, BASE_CALCULO_CUMULATIVA)
            VALUES (13, 'SEST/SENAT', 1, 1, 0, 'V', 0, 0))"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, "
                       "CODIGO_TIPO_IMPOSTO) VALUES (2, 13)"),
        // Every tax type exists in Brazil; Paraguay knows only its VAT and
        // the income tax.
        QStringLiteral("INSERT INTO VORNA_FIS.PAIS_TIPO_IMPOSTO (ID_PAIS, CODIGO_TIPO_IMPOSTO) "
                       "SELECT 1, CODIGO_TIPO_IMPOSTO FROM VORNA_FIS.TIPO_IMPOSTO"),
        QStringLiteral("INSERT INTO VORNA_FIS.PAIS_TIPO_IMPOSTO (ID_PAIS, CODIGO_TIPO_IMPOSTO) VALUES (2, 1)"),
        QStringLiteral("INSERT INTO VORNA_FIS.PAIS_TIPO_IMPOSTO (ID_PAIS, CODIGO_TIPO_IMPOSTO) VALUES (2, 6)"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_RETENCAO_IRRF (ID_TIPO_RETENCAO_IRRF, CODIGO_RETENCAO, DESCRICAO) "
                       "VALUES (1, '1708', 'Remuneração de serviços profissionais prestados por pessoa jurídica')"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_RETENCAO_IRRF (ID_TIPO_RETENCAO_IRRF, CODIGO_RETENCAO, DESCRICAO) "
                       "VALUES (2, '5952', 'Retenção de CSLL, COFINS e PIS sobre pagamentos a pessoa jurídica')"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_IMPOSTO_RET_PERMITIDO (ID_TIPO_RETENCAO_IRRF, CODIGO_TIPO_IMPOSTO) "
                       "VALUES (1, 6)"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_IMPOSTO_RET_PERMITIDO (ID_TIPO_RETENCAO_IRRF, CODIGO_TIPO_IMPOSTO) "
                       "VALUES (2, 12)"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO) VALUES (1, 101, "
                       "'CÂMARA FRIA 1')"),
        QStringLiteral("INSERT INTO VORNA_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO) VALUES (2, 102, "
                       "'SERRA DE CARCAÇA 2')"),
    },
});

} // namespace
} // namespace ne::server
