// What the cost split, the payee and the invoice's pickers of a payable take
// from the finance schema: the payee and exchange columns of a payable, the
// accounts a supplier pays its payees into, the currency conversions between
// payables, the advances raised by purchase orders, the due-date limits per
// company and per commitment, settled receivables, and demo rows for them.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesCostVornaFin({
    QStringLiteral("VORNA_FIN"),
    150,
    {
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD CODIGO_FAVORECIDO NUMBER(8)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD ID_CONTA_CORRENTE_ENTIDADE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD VALOR_CAMBIO NUMBER(17,8)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD COTACAO_HOJE NUMBER(17,8)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD DATA_BAIXA DATE"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD CODIGO_EMPRESA_LOCAL NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD CODIGO_ESPECIE VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS ADD ID_PARAMETRO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS ADD DIAS_VENCIMENTO_FUTURO_PAGAR NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.ESPECIE_TITULO ADD OBRIGATORIO_RATEIO_CUSTO_PAGAR NUMBER(1)"),
        // The shortest due term a commitment allows, overriding the company's.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.PARAMETROS_EMPENHO (
            ID_PARAMETRO NUMBER(10) NOT NULL,
            CODIGO_EMPENHO NUMBER(8) NOT NULL,
            DIAS_MINIMO_VENCIMENTO NUMBER(4),
            PRIMARY KEY (ID_PARAMETRO, CODIGO_EMPENHO)))"),
        // The accounts an entity (the supplier) pays a payee entity into.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.CONTA_CORRENTE_ENTIDADE (
            ID_CONTA_CORRENTE_ENTIDADE NUMBER(10) NOT NULL,
            ID_ENTIDADE NUMBER(10) NOT NULL,
            ID_ENTIDADE_FAVORECIDO NUMBER(10) NOT NULL,
            CODIGO_BANCO NUMBER(4),
            AGENCIA VARCHAR2(10),
            DIGITO_AGENCIA VARCHAR2(2),
            CONTA VARCHAR2(20),
            DIGITO_CONTA VARCHAR2(2),
            TIPO_PESSOA_FAVORECIDO VARCHAR2(1),
            ATIVA NUMBER(1) DEFAULT 1,
            PRIMARY KEY (ID_CONTA_CORRENTE_ENTIDADE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.CONVERSAO_TITULO_PAGAR (
            SEQUENCIAL_CONVERSAO NUMBER(10) NOT NULL,
            DATA DATE,
            CODIGO_EMPRESA NUMBER(4),
            PRIMARY KEY (SEQUENCIAL_CONVERSAO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.ITEM_CONVERSAO_PAGAR (
            SEQUENCIAL_CONVERSAO NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_ORIGEM NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_DESTINO NUMBER(10) NOT NULL,
            VALOR NUMBER(15,2),
            PRIMARY KEY (SEQUENCIAL_CONVERSAO, SEQUENCIAL_TITULO_ORIGEM, SEQUENCIAL_TITULO_DESTINO)))"),
        // The purchase order an advance was paid for.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.ADIANTAMENTO_FORNECEDOR (
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            ANO_ORDEM_COMPRA NUMBER(4),
            NUMERO_ORDEM_COMPRA NUMBER(10),
            PRIMARY KEY (SEQUENCIAL_TITULO_PAGAR)))"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_FIN.PARAMETROS SET ID_PARAMETRO = CODIGO_EMPRESA, DIAS_VENCIMENTO_FUTURO_PAGAR = 0"),
        QStringLiteral("UPDATE VORNA_FIN.ESPECIE_TITULO SET OBRIGATORIO_RATEIO_CUSTO_PAGAR = 0"),
        // Supplier 101 (entity 101) pays into an account of supplier 102
        // (entity 102), a legal person.
        QStringLiteral(R"(INSERT INTO VORNA_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE,
            ID_ENTIDADE_FAVORECIDO, CODIGO_BANCO, AGENCIA, DIGITO_AGENCIA, CONTA, DIGITO_CONTA, TIPO_PESSOA_FAVORECIDO)
            VALUES (1, 101, 102, 1, '3344', NULL, '55120', '7', 'J'))"),
        // Payable 9502 was converted in part into payable 9503.
        QStringLiteral("INSERT INTO VORNA_FIN.CONVERSAO_TITULO_PAGAR (SEQUENCIAL_CONVERSAO, DATA, CODIGO_EMPRESA) VALUES (1, TRUNC(SYSDATE) - 5, 1)"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.ITEM_CONVERSAO_PAGAR (SEQUENCIAL_CONVERSAO, SEQUENCIAL_TITULO_ORIGEM,
            SEQUENCIAL_TITULO_DESTINO, VALOR) VALUES (1, 9502, 9503, 120.00))"),
        // The settled advance 9505 was paid for purchase order 2024/77.
        QStringLiteral("INSERT INTO VORNA_FIN.ADIANTAMENTO_FORNECEDOR (SEQUENCIAL_TITULO_PAGAR, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (9505, 2024, 77)"),
    },
});

} // namespace
} // namespace ne::server
