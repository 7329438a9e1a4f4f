// What the payable's window shows beside the document: the contracts a
// contract payable must name, the exchange closing and electronic-payment
// note of a payable, its payments through invoice settlements and their
// reversals, the cancelled settlements and electronic payments, the advances
// that paid it, and how many approval steps a company's payables take.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesEditVornaFin({
    QStringLiteral("VORNA_FIN"),
    190,
    {
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD ID_CONTRATO_CAMBIO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD OBSERVACAO_PAGFOR VARCHAR2(2000)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD DATA_CRIACAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD DATA_FECHAMENTO_CAMBIO DATE"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD VALOR_FECHAMENTO_CAMBIO NUMBER(17,8)"),
        // Contracts a payable of origin 'T' names: TIPO 'FO' supply, 'DP'
        // expenses, 'CG' general; a contract without a supplier serves any.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.TIPO_CONTRATO (
            ID_TIPO_CONTRATO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(60),
            TIPO VARCHAR2(2),
            CODIGO_FORNECEDOR_TIT NUMBER(10),
            PRIMARY KEY (ID_TIPO_CONTRATO)))"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTRATO ADD ID_TIPO_CONTRATO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTRATO ADD CODIGO_FORNECEDOR NUMBER(10)"),
        // How many approval steps the company's payables take.
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS ADD QTDE_APROVACAO_FINANCEIRA NUMBER(2)"),
        // Payments of a payable through an invoice settlement (ORIGEM_LANCAMENTO
        // 'LTR' from receivables, else from payables).
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.PAGAMENTO_FATURA (
            ID_PAGAMENTO_FATURA NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            DATA DATE,
            CODIGO_TIPO_BAIXA NUMBER(4),
            USUARIO VARCHAR2(30),
            DATA_CRIACAO DATE,
            ACRESCIMO1 NUMBER(15,2),
            DESCONTO1 NUMBER(15,2),
            VALOR_BRUTO NUMBER(15,2),
            VALOR_LIQUIDO NUMBER(15,2),
            OBSERVACAO VARCHAR2(500),
            ORIGEM_LANCAMENTO VARCHAR2(3),
            PRIMARY KEY (ID_PAGAMENTO_FATURA)))"),
        QStringLiteral("CREATE INDEX VORNA_FIN.IX_PAGAMENTO_FATURA_TITULO ON VORNA_FIN.PAGAMENTO_FATURA "
                       "(SEQUENCIAL_TITULO_PAGAR)"),
        // A reversal of payments: the reversed payment as it was, kept with
        // the reversal's own date and user.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.ESTORNO_PAGAMENTO (
            ID_ESTORNO_PAGAMENTO NUMBER(10) NOT NULL,
            DATA DATE,
            USUARIO VARCHAR2(30),
            DATA_CRIACAO DATE,
            PRIMARY KEY (ID_ESTORNO_PAGAMENTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.ESTORNO_PAGAMENTO_TITULO (
            ID_ESTORNO_PAGAMENTO NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            DATA_PAGAMENTO DATE,
            USUARIO_PAGAMENTO VARCHAR2(30),
            DATA_CRIACAO_PAGAMENTO DATE,
            CODIGO_TIPO_BAIXA NUMBER(4),
            CODIGO_BANCO NUMBER(4),
            DOCUMENTO VARCHAR2(30),
            VALOR_BRUTO NUMBER(15,2),
            VALOR_LIQUIDO NUMBER(15,2),
            PRIMARY KEY (ID_ESTORNO_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR)))"),
        // Settlements cancelled (TIPO 'P' payables, 'R' receivables).
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.HISTORICO_CANCELAMENTO_LIQUIDA (
            ID_HISTORICO_CANCELAMENTO NUMBER(10) NOT NULL,
            TIPO VARCHAR2(1),
            ID_DOCUMENTO NUMBER(10),
            DATA DATE,
            DATA_CRIACAO DATE,
            USUARIO VARCHAR2(30),
            VALOR NUMBER(15,2),
            PRIMARY KEY (ID_HISTORICO_CANCELAMENTO)))"),
        // Electronic payments sent to the bank and cancelled afterwards.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.HISTORICO_CANCELAMENTO_PAGFOR (
            ID_HISTORICO_CANCELAMENTO_PAGFOR NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            SEQUENCIAL_PAGAMENTO NUMBER(10),
            NUMERO_PAGAMENTO VARCHAR2(20),
            DATA_PAGAMENTO DATE,
            ID_TITULO_PAGAR_MODALIDADE NUMBER(10),
            RETORNO VARCHAR2(1),
            USUARIO_CANCELAMENTO VARCHAR2(30),
            DATA_CANCELAMENTO DATE,
            DATA_BAIXA DATE,
            PRIMARY KEY (ID_HISTORICO_CANCELAMENTO_PAGFOR)))"),
        // Payables settled with a supplier's advance.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO (
            ID_PAGAMENTO_TIT_COM_ADIANTAMENTO NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_ADIANTAMENTO NUMBER(10) NOT NULL,
            VALOR_PAGO NUMBER(15,2),
            PRIMARY KEY (ID_PAGAMENTO_TIT_COM_ADIANTAMENTO)))"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_FIN.TIPO_CONTRATO (ID_TIPO_CONTRATO, DESCRICAO, TIPO) VALUES (1, 'Fornecimento', 'FO')"),
        QStringLiteral("INSERT INTO VORNA_FIN.TIPO_CONTRATO (ID_TIPO_CONTRATO, DESCRICAO, TIPO) VALUES (2, 'Locação', 'LO')"),
    },
    {
        // Company 1's payables are endorsed and then approved.
        QStringLiteral("UPDATE VORNA_FIN.PARAMETROS SET QTDE_APROVACAO_FINANCEIRA = 2 WHERE CODIGO_EMPRESA = 1"),
        QStringLiteral("UPDATE VORNA_FIN.CONTRATO SET ID_TIPO_CONTRATO = 1"),
    },
});

// The bank movements payments and their reversals went through, the
// exchange rate and extras of a payment, and the return invoice a settlement
// was abated by.
const SchemaRegistrar kPayablesHistoryVornaFin({
    QStringLiteral("VORNA_FIN"),
    196,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.MOVIMENTO_BANCARIO (
            SEQUENCIAL_MOVIMENTO_BANCARIO NUMBER(10) NOT NULL,
            SEQUENCIAL_CONTA_CORRENTE NUMBER(10),
            ESPECIE VARCHAR2(10),
            DOCUMENTO VARCHAR2(30),
            SITUACAO VARCHAR2(1),
            DATA DATE,
            USUARIO VARCHAR2(30),
            DATA_CRIACAO DATE,
            PRIMARY KEY (SEQUENCIAL_MOVIMENTO_BANCARIO)))"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD SEQUENCIAL_MOVIMENTO_BANCARIO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD DATA_CRIACAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD VALOR_COTACAO NUMBER(15,6)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD ACRESCIMO1 NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD ACRESCIMO2 NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD DESCONTO1 NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD DESCONTO2 NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.ESTORNO_PAGAMENTO ADD ID_MOVIMENTO_ESTORNADO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.ESTORNO_PAGAMENTO ADD ID_MOVIMENTO_GERADO NUMBER(10)"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_DEVOLUCAO_ABATIMENTO (
            ID_NOTA_DEVOLUCAO_ABATIMENTO NUMBER(10) NOT NULL,
            ID_NOTA_DEVOLUCAO NUMBER(10) NOT NULL,
            ID_PAGAMENTO_FATURA NUMBER(10),
            PRIMARY KEY (ID_NOTA_DEVOLUCAO_ABATIMENTO)))"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_DEVOLUCAO ADD NUMERO_NOTA_SAIDA NUMBER(10)"),
        // The occurrence that compensates an advance, and the advances paid
        // for a trip (their compensation is the trip's).
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS ADD OCORRENCIA_ADIANTAMENTO NUMBER(10)"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.ADIANTAMENTO_VIAGEM (
            ID_ADIANTAMENTO_VIAGEM NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10),
            PRIMARY KEY (ID_ADIANTAMENTO_VIAGEM)))"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
