// The company's current accounts as the bank register reads them: their
// agency (and through it the bank), the account another one settles through
// (correspondent), and the accounts whose bank slips the bank homologated.
// Demo: Sicredi's account 2 is homologated and settles through Banco do
// Brasil's account 1, so both banks count as homologated (Banco do Brasil as
// correspondent); Santander's account 3 has none.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPaymentMethodsHomologationVornaFin({
    QStringLiteral("VORNA_FIN"),
    195,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.AGENCIA (
            SEQUENCIAL_AGENCIA NUMBER(10) NOT NULL,
            CODIGO_BANCO NUMBER(4) NOT NULL,
            CODIGO_AGENCIA VARCHAR2(10),
            NOME VARCHAR2(60),
            PRIMARY KEY (SEQUENCIAL_AGENCIA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.CONTA_CORRENTE (
            SEQUENCIAL_CONTA_CORRENTE NUMBER(10) NOT NULL,
            SEQUENCIAL_AGENCIA NUMBER(10) NOT NULL,
            NUMERO_CONTA VARCHAR2(20),
            NOME VARCHAR2(60),
            SEQ_CONTA_CORRESPONDENTE NUMBER(10),
            PRIMARY KEY (SEQUENCIAL_CONTA_CORRENTE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.HOMOLOGACAO_BOLETO (
            SEQUENCIAL_HOMOLOGACAO NUMBER(10) NOT NULL,
            SEQUENCIAL_CONTA_CORRENTE NUMBER(10) NOT NULL,
            DATA_HOMOLOGACAO DATE,
            PRIMARY KEY (SEQUENCIAL_HOMOLOGACAO)))"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, NOME) VALUES (1, 1, '1234', 'AGENCIA CENTRO')"),
        QStringLiteral("INSERT INTO VORNA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, NOME) VALUES (2, 748, '0710', 'COOPERATIVA CENTRO')"),
        QStringLiteral("INSERT INTO VORNA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, NOME) VALUES (3, 33, '0501', 'AGENCIA SUL')"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, NUMERO_CONTA, NOME,
            SEQ_CONTA_CORRESPONDENTE) VALUES (1, 1, '55001-2', 'MOVIMENTO BB', NULL))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, NUMERO_CONTA, NOME,
            SEQ_CONTA_CORRESPONDENTE) VALUES (2, 2, '10020-1', 'COBRANCA SICREDI', 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, NUMERO_CONTA, NOME,
            SEQ_CONTA_CORRESPONDENTE) VALUES (3, 3, '13000-4', 'MOVIMENTO SANTANDER', NULL))"),
        QStringLiteral("INSERT INTO VORNA_FIN.HOMOLOGACAO_BOLETO (SEQUENCIAL_HOMOLOGACAO, SEQUENCIAL_CONTA_CORRENTE, DATA_HOMOLOGACAO) VALUES (1, 2, TRUNC(SYSDATE) - 30)"),
    },
});

} // namespace
} // namespace ne::server
