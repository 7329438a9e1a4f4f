// Fiscal schema: the companies of the group, their countries and the fiscal
// document models.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// Registers the base tables of the fiscal schema at static initialisation, under order 10, ahead
// of the later VORNA_FIS steps at 40 and 996. The three lists are the DDL, the reference rows and
// the demo rows. Countries are reference rows because the demo companies point to them by ID_PAIS;
// no foreign key is declared, so a wrong id would go in unnoticed. The demo rows also write to
// VORNA.EMPRESAS_PERMITIDAS, which must exist by then. Columns an insert leaves out stay null, not
// 0: company 3 has no DEDUZ_ICMS_PIS, and no document model here sets ELETRONICO. CGC holds the
// punctuated number: '11.222.333/0001-81' fills its 18 characters exactly.
const SchemaRegistrar kVornaFis({
    QStringLiteral("VORNA_FIS"),
    10,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.PAIS (
            ID_PAIS NUMBER(6) NOT NULL,
            CODIGO_PAIS NUMBER(5),
            CODIGO_BACEN NUMBER(5),
            DESCRICAO VARCHAR2(60),
            PRIMARY KEY (ID_PAIS)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.EMPRESA (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            RAZAO_SOCIAL VARCHAR2(60) NOT NULL,
            NOME_FANTASIA VARCHAR2(60),
            CGC VARCHAR2(18),
            INSCRICAO_ESTADUAL VARCHAR2(20),
            UF VARCHAR2(2),
            CEP VARCHAR2(9),
            ID_PAIS NUMBER(6),
            CNAE NUMBER(10),
            RAMO_ATIVIDADE VARCHAR2(10),
            LOGOTIPO BLOB,
            DEDUZ_ICMS_PIS NUMBER(1),
            DEDUZ_ICMS_COFINS NUMBER(1),
            DEDUZ_FECP_BASE_PIS NUMBER(1),
            DEDUZ_FECP_BASE_COFINS NUMBER(1),
            PRIMARY KEY (CODIGO_EMPRESA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MODELO_DOCUMENTO_EFD (
            ID_MODELO_DOCUMENTO_EFD NUMBER(6) NOT NULL,
            CODIGO VARCHAR2(3),
            DESCRICAO VARCHAR2(100),
            ELETRONICO NUMBER(1),
            PRIMARY KEY (ID_MODELO_DOCUMENTO_EFD)))"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_FIS.PAIS (ID_PAIS, CODIGO_PAIS, CODIGO_BACEN, DESCRICAO) VALUES (1, 55, 1058, 'Brasil')"),
        QStringLiteral("INSERT INTO VORNA_FIS.PAIS (ID_PAIS, CODIGO_PAIS, CODIGO_BACEN, DESCRICAO) VALUES (2, 598, 5860, 'Paraguai')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MODELO_DOCUMENTO_EFD (ID_MODELO_DOCUMENTO_EFD, CODIGO, DESCRICAO) VALUES (1, '01', 'Nota Fiscal modelo 1/1A')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MODELO_DOCUMENTO_EFD (ID_MODELO_DOCUMENTO_EFD, CODIGO, DESCRICAO) VALUES (55, '55', 'Nota Fiscal Eletrônica')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MODELO_DOCUMENTO_EFD (ID_MODELO_DOCUMENTO_EFD, CODIGO, DESCRICAO) VALUES (57, '57', 'Conhecimento de Transporte Eletrônico')"),
    },
    {
        QStringLiteral(R"(INSERT INTO VORNA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC,
            INSCRICAO_ESTADUAL, UF, CEP, ID_PAIS, RAMO_ATIVIDADE, DEDUZ_ICMS_PIS, DEDUZ_ICMS_COFINS)
            VALUES (1, 'Frigorífico Serra Azul Ltda', 'Serra Azul', '11.222.333/0001-81', '123456789',
            'SC', '89800-000', 1, 'FRIG', 0, 0))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC,
            INSCRICAO_ESTADUAL, UF, CEP, ID_PAIS, RAMO_ATIVIDADE, DEDUZ_ICMS_PIS, DEDUZ_ICMS_COFINS)
            VALUES (2, 'Frigorífico Serra Azul Ltda - Filial Chapecó', 'Serra Azul Chapecó',
            '11.222.333/0002-62', '987654321', 'SC', '89801-000', 1, 'FRIG', 1, 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC,
            UF, ID_PAIS, RAMO_ATIVIDADE)
            VALUES (3, 'Serra Azul Paraguay S.A.', 'Serra Azul PY', '80012345-6', NULL, 2, 'FRIG'))"),
        QStringLiteral("INSERT INTO VORNA.EMPRESAS_PERMITIDAS (CODIGO_EMPRESA) VALUES (1)"),
        QStringLiteral("INSERT INTO VORNA.EMPRESAS_PERMITIDAS (CODIGO_EMPRESA) VALUES (2)"),
        QStringLiteral("INSERT INTO VORNA.EMPRESAS_PERMITIDAS (CODIGO_EMPRESA) VALUES (3)"),
    },
});

} // namespace
} // namespace ne::server
