// What the invoice's offset receivables show: the late terms of a receivable
// and how its offset against the invoice's payables was settled. A
// settlement transaction pairs receivables with payables; each receivable of
// it is written off by receipts of the invoice settlement, and the offset
// link of the invoice names the transaction once it is settled.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesOffsetsVornaFin({
    QStringLiteral("VORNA_FIN"),
    230,
    {
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD MORA_DIARIA NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD MULTA NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_COMPENSACAO ADD ID_TRANSACAO_LIQUIDACAO NUMBER(10)"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.TRANSACAO_RECEBER_PAGAR (
            ID_TRANSACAO_RECEBER_PAGAR NUMBER(10) NOT NULL,
            ID_TRANSACAO_LIQUIDACAO NUMBER(10) NOT NULL,
            DATA DATE,
            PRIMARY KEY (ID_TRANSACAO_RECEBER_PAGAR)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.TRANSACAO_TITULO_RECEBER (
            ID_TRANSACAO_TITULO_RECEBER NUMBER(10) NOT NULL,
            ID_TRANSACAO_RECEBER_PAGAR NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_RECEBER NUMBER(10) NOT NULL,
            PRIMARY KEY (ID_TRANSACAO_TITULO_RECEBER)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.RECEBIMENTO_FATURA (
            ID_RECEBIMENTO_FATURA NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_RECEBER NUMBER(10) NOT NULL,
            DATA DATE,
            VALOR_BRUTO NUMBER(15,2),
            VALOR_LIQUIDO NUMBER(15,2),
            PRIMARY KEY (ID_RECEBIMENTO_FATURA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.TRANSACAO_BAIXAS_EFETUADAS (
            ID_TRANSACAO_BAIXAS_EFETUADAS NUMBER(10) NOT NULL,
            ID_TRANSACAO_TITULO_RECEBER NUMBER(10) NOT NULL,
            ID_RECEBIMENTO_FATURA NUMBER(10) NOT NULL,
            PRIMARY KEY (ID_TRANSACAO_BAIXAS_EFETUADAS)))"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
