// How receivables and payables are settled against each other: a settlement
// transaction pairs receipts of receivables with payments of payables under
// its write-off types; each receivable of it is written off by receipts of
// the invoice settlement, and the offset link of an invoice names the
// transaction once it is settled. Also the late terms of a receivable and
// the sales order a payable settled that way belongs to.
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
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD ID_ORDEM_VENDA NUMBER(10)"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.TRANSACAO_LIQUIDACAO (
            ID_TRANSACAO_LIQUIDACAO NUMBER(10) NOT NULL,
            DATA DATE,
            PRIMARY KEY (ID_TRANSACAO_LIQUIDACAO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.TRANSACAO_TIPO_BAIXA (
            ID_TRANSACAO_LIQUIDACAO NUMBER(10) NOT NULL,
            CODIGO_TIPO_BAIXA NUMBER(4) NOT NULL,
            PRIMARY KEY (ID_TRANSACAO_LIQUIDACAO, CODIGO_TIPO_BAIXA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.TRANSACAO_TITULO_PAGAR (
            ID_TRANSACAO_PAGAMENTO NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            VALOR_PAGO NUMBER(15,2),
            PRIMARY KEY (ID_TRANSACAO_PAGAMENTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.TRANSACAO_RECEBER_PAGAR (
            ID_TRANSACAO_RECEBER_PAGAR NUMBER(10) NOT NULL,
            ID_TRANSACAO_LIQUIDACAO NUMBER(10) NOT NULL,
            SEQUENCIAL_RECEBIMENTO_FATURA NUMBER(10),
            ID_TRANSACAO_PAGAMENTO NUMBER(10),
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
