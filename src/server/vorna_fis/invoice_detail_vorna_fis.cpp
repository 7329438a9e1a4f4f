// Fiscal tables the edit window of an incoming invoice reads: the default
// species and series of each document model, live-animal classifications
// (they need a transit guide), the account facts of the unified chart, the
// tax types of the tax lines, and the carriers' freight letters, CT-e and
// fuel orders.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// Registers, through one namespace-scope object built during static initialization, three lists of
// SQL: table and column definitions, then model defaults and tax types, then account flags. The
// columns have to exist before the later lists fill them, and the model UPDATEs only reach rows
// already present, since an UPDATE that matches nothing succeeds silently. Models 04 and 06 are
// inserted here, so they carry their defaults in the INSERT itself. The item distribution
// registrar builds on this one: it adds a trip column to VORNA_FIS.CTE and inserts an account with
// ATIVA and POSSUI_CENTRO_CUSTO, so those definitions must have run by then.
const SchemaRegistrar kInvoiceDetailVornaFis({
    QStringLiteral("VORNA_FIS"),
    70,
    {
        QStringLiteral("ALTER TABLE VORNA_FIS.MODELO_DOCUMENTO_EFD ADD ESPECIE_PADRAO VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.MODELO_DOCUMENTO_EFD ADD SERIE_PADRAO VARCHAR2(3)"),
        // A number mask for the series ("000": series 1 is written "001").
        QStringLiteral("ALTER TABLE VORNA_FIS.MODELO_DOCUMENTO_EFD ADD FORMATO_SERIE VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CLASSIFICACAO_FISCAL ADD ANIMAL_VIVO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CONTA_CONTABIL ADD ATIVA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CONTA_CONTABIL ADD POSSUI_CENTRO_CUSTO NUMBER(1)"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.TIPO_IMPOSTO (
            CODIGO_TIPO_IMPOSTO NUMBER(4) NOT NULL,
            DESCRICAO VARCHAR2(60),
            PRIMARY KEY (CODIGO_TIPO_IMPOSTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE (
            ID_CTE NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            NUMERO_CTE NUMBER(10),
            SERIE VARCHAR2(3),
            CHAVE_ACESSO VARCHAR2(44),
            DATA_EMISSAO DATE,
            PRIMARY KEY (ID_CTE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_CARTA_FRETE (
            SEQUENCIAL_CARTA_FRETE NUMBER(10) NOT NULL,
            ID_CTE NUMBER(10),
            NUMERO_CARTA_FRETE NUMBER(10),
            DATA_EMISSAO DATE,
            VALOR NUMBER(15,2),
            PRIMARY KEY (SEQUENCIAL_CARTA_FRETE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO (
            ID_CTE_VIAGEM_ABASTECIMENTO NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10),
            NUMERO_ORDEM NUMBER(10),
            DATA_ABASTECIMENTO DATE,
            QUANTIDADE NUMBER(15,3),
            VALOR NUMBER(15,2),
            PRIMARY KEY (ID_CTE_VIAGEM_ABASTECIMENTO)))"),
    },
    {
        QStringLiteral("UPDATE VORNA_FIS.MODELO_DOCUMENTO_EFD SET ESPECIE_PADRAO = 'NF', SERIE_PADRAO = '1' WHERE CODIGO = '01'"),
        QStringLiteral("UPDATE VORNA_FIS.MODELO_DOCUMENTO_EFD SET ESPECIE_PADRAO = 'NFE', SERIE_PADRAO = '1' WHERE CODIGO = '55'"),
        QStringLiteral("UPDATE VORNA_FIS.MODELO_DOCUMENTO_EFD SET ESPECIE_PADRAO = 'CTE', SERIE_PADRAO = '1' WHERE CODIGO IN ('57', '67')"),
        QStringLiteral("UPDATE VORNA_FIS.MODELO_DOCUMENTO_EFD SET ESPECIE_PADRAO = 'BPE', SERIE_PADRAO = '1' WHERE CODIGO = '63'"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.MODELO_DOCUMENTO_EFD (ID_MODELO_DOCUMENTO_EFD, CODIGO, DESCRICAO, ELETRONICO,
            ESPECIE_PADRAO, SERIE_PADRAO, FORMATO_SERIE) VALUES (4, '04', 'Nota Fiscal de Produtor', 0, 'NFP', '1', '000'))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.MODELO_DOCUMENTO_EFD (ID_MODELO_DOCUMENTO_EFD, CODIGO, DESCRICAO, ELETRONICO,
            ESPECIE_PADRAO, SERIE_PADRAO) VALUES (6, '06', 'Nota Fiscal/Conta de Energia Elétrica', 0, 'NFEE', 'U'))"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO) VALUES (1, 'ICMS')"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO) VALUES (2, 'IPI')"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO) VALUES (3, 'PIS')"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO) VALUES (4, 'COFINS')"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO) VALUES (6, 'IRRF')"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO) VALUES (7, 'INSS')"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO) VALUES (11, 'ISS')"),
    },
    {
        QStringLiteral("UPDATE VORNA_FIS.CONTA_CONTABIL SET ATIVA = 1, POSSUI_CENTRO_CUSTO = 0"),
        // Raw material is charged to its one cost object (slaughter).
        QStringLiteral("UPDATE VORNA_FIS.CONTA_CONTABIL SET POSSUI_CENTRO_CUSTO = 1 WHERE CODIGO_CONTA_CONTABIL = 2"),
    },
});

} // namespace
} // namespace ne::server
