// Fiscal tables the edit window of an incoming invoice reads: the default
// species and series of each document model, live-animal classifications
// (they need a transit guide), the account facts of the unified chart, the
// tax types of the tax lines, and the carriers' freight letters, CT-e and
// fuel orders.
#include "server/schema_script.h"

namespace ne::server {
namespace {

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
    {},
    {},
});

} // namespace
} // namespace ne::server
