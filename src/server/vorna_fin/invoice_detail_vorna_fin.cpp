// Finance tables the edit window of an incoming invoice reads: whether the
// company offsets receivables against invoices, the receivables themselves,
// the collection species of sales orders ('CT' card), the attachments of
// payables, advances and their reimbursements; and the routines of
// VORNA_FIN.PKG_TITULO_PAGAR that copy an invoice's items into the remarks of
// its payables and take them out again.
#include "server/schema_script.h"
#include "server/server_values.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

const SchemaRegistrar kInvoiceDetailVornaFin({
    QStringLiteral("VORNA_FIN"),
    70,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.PARAMETROS (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            UTILIZA_COMPENSACAO_FINANCEIRA NUMBER(1),
            PRIMARY KEY (CODIGO_EMPRESA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.ESPECIE_COBRANCA (
            ID_ESPECIE_COBRANCA NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(60),
            TIPO VARCHAR2(2),
            PRIMARY KEY (ID_ESPECIE_COBRANCA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.TITULO_RECEBER (
            SEQUENCIAL_TITULO_RECEBER NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            CODIGO_CLIENTE NUMBER(8),
            NUMERO_TITULO VARCHAR2(20),
            DATA_EMISSAO DATE,
            DATA_VENCIMENTO DATE,
            CODIGO_INDICE NUMBER(4),
            VALOR NUMBER(15,2),
            VALOR_ABERTO NUMBER(15,2),
            PRIMARY KEY (SEQUENCIAL_TITULO_RECEBER)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.TITULO_PAGAR_ANEXOS (
            ID_TITULO_PAGAR_ANEXOS NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            NOME_ARQUIVO VARCHAR2(260),
            DESCRICAO VARCHAR2(200),
            ARQUIVO BLOB,
            PRIMARY KEY (ID_TITULO_PAGAR_ANEXOS)))"),
        // ORIGEM of a payable: 'M' incoming invoice, 'T' contract, 'A'
        // advance (the others are the finance module's).
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD CODIGO_FORNECEDOR NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD ORIGEM VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD DATA_BAIXA DATE"),
        // The invoice's items as the payable's remarks show them.
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD OBSERVACAO_ITENS VARCHAR2(4000)"),
        // Receivables raised to reimburse what an advance paid beyond the
        // invoices it settled.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.ADIANTAMENTO_RESARCIMENTO (
            ID_ADIANTAMENTO_RESARCIMENTO NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_RECEBER NUMBER(10) NOT NULL,
            PRIMARY KEY (ID_ADIANTAMENTO_RESARCIMENTO)))"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_FIN.INDICE (CODIGO_INDICE, DESCRICAO) VALUES (3, 'EURO')"),
        QStringLiteral("INSERT INTO VORNA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) VALUES (1, 'BOLETO BANCÁRIO', 'BL')"),
        QStringLiteral("INSERT INTO VORNA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) VALUES (2, 'CARTÃO DE CRÉDITO', 'CT')"),
    },
    {
        // Company 2 offsets the partner's receivables against invoices.
        QStringLiteral("INSERT INTO VORNA_FIN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_COMPENSACAO_FINANCEIRA) VALUES (1, 0)"),
        QStringLiteral("INSERT INTO VORNA_FIN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_COMPENSACAO_FINANCEIRA) VALUES (2, 1)"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE,
            NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, CODIGO_INDICE, VALOR, VALOR_ABERTO)
            VALUES (1, 2, 501, '88120/1', TRUNC(SYSDATE) - 20, TRUNC(SYSDATE) + 10, 1, 540.00, 540.00))"),
        // The two instalments of the demo purchase.
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO,
            VALOR_TITULO, DATA_VENCIMENTO, SEQUENCIAL_NOTA_ENTRADA, VALOR, CODIGO_FORNECEDOR, ORIGEM)
            VALUES (21, 1, '46120/1', 1200.00, TRUNC(SYSDATE) - 44, 21, 1200.00, 102, 'M'))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO,
            VALOR_TITULO, DATA_VENCIMENTO, SEQUENCIAL_NOTA_ENTRADA, VALOR, CODIGO_FORNECEDOR, ORIGEM)
            VALUES (22, 1, '46120/2', 1200.00, TRUNC(SYSDATE) - 16, 21, 1200.00, 102, 'M'))"),
    },
});

ne::data::Params NotaParams(ne::data::ServerCall& call)
{
    ne::data::Params params;
    params.CreateParam(ne::data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(call.ArgFloat(0));
    return params;
}

// "Itens: 2001 - CAIXA DE PAPELÃO 60X40; 2002 - FILME ..." in item order, cut
// to what the column holds.
void ConcatenaItensObsTitulo(ne::data::ServerCall& call)
{
    ne::data::Params params = NotaParams(call);
    QStringList itens;
    for (const auto& row : SelectRows(call.Db(),
                                      QStringLiteral("SELECT I.CODIGO_MATERIAL, M.DESCRICAO FROM VORNA_MAT.ITEM_ENTRADA I "
                                                     "LEFT JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                                                     "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                                                     "ORDER BY I.SEQUENCIAL_ITEM_ENTRADA"),
                                      params))
        itens << QStringLiteral("%1 - %2").arg(row[0].toLongLong()).arg(row[1].toString());
    const QString texto = itens.isEmpty() ? QString() : (QStringLiteral("Itens: ") + itens.join(u"; ")).left(4000);
    params.CreateParam(ne::data::ftString, QStringLiteral("TEXTO")).SetAsString(texto);
    call.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET OBSERVACAO_ITENS = :TEXTO "
                                     "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                      params);
}

void ApagarItensObsTitulo(ne::data::ServerCall& call)
{
    ne::data::Params params = NotaParams(call);
    call.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET OBSERVACAO_ITENS = NULL "
                                     "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                      params);
}

const PackageRegistrar kPkgTituloPagarObservacao([](ne::data::ServerRegistry& registry) {
    const std::vector<ne::data::ArgSpec> nota = {
        {QStringLiteral("P_SEQUENCIAL_NOTA_ENTRADA"), ne::data::ftFloat, ne::data::ptInput}};
    registry.AddProcedure(QStringLiteral("VORNA_FIN.PKG_TITULO_PAGAR.CONCATENA_ITENS_OBS_TITULO"),
                          ConcatenaItensObsTitulo, nota);
    registry.AddProcedure(QStringLiteral("VORNA_FIN.PKG_TITULO_PAGAR.APAGAR_ITENS_OBS_TITULO"), ApagarItensObsTitulo,
                          nota);
    // Per payable, evaluated per row of the advance-balance lists: what of an
    // advance was offset against invoices, what was reimbursed by
    // receivables, and what a receivable still has open.
    registry.AddMacro(QStringLiteral("VORNA_FIN.PKG_TITULO_PAGAR.VALORCOMPENSACAOADIANTAMENTO"),
                      QStringLiteral("(SELECT NVL(SUM(VN.VALOR_PAGO), 0) FROM VORNA_MAT.VENCIMENTOS_NOTA VN "
                                     "WHERE VN.SEQUENCIAL_TITULO_PAGAR = ($1))"),
                      ne::data::ftFloat);
    registry.AddMacro(QStringLiteral("VORNA_FIN.PKG_ADIANTAMENTO_FORNECEDOR.VALOR_RESSARCIMENTO"),
                      QStringLiteral("(SELECT NVL(SUM(TRVR.VALOR), 0) FROM VORNA_FIN.ADIANTAMENTO_RESARCIMENTO ARVR "
                                     "JOIN VORNA_FIN.TITULO_RECEBER TRVR "
                                     "ON TRVR.SEQUENCIAL_TITULO_RECEBER = ARVR.SEQUENCIAL_TITULO_RECEBER "
                                     "WHERE ARVR.SEQUENCIAL_TITULO_PAGAR = ($1))"),
                      ne::data::ftFloat);
    registry.AddMacro(QStringLiteral("VORNA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO"),
                      QStringLiteral("(SELECT NVL(TRVA.VALOR_ABERTO, TRVA.VALOR) FROM VORNA_FIN.TITULO_RECEBER TRVA "
                                     "WHERE TRVA.SEQUENCIAL_TITULO_RECEBER = ($1))"),
                      ne::data::ftFloat);
});

} // namespace
} // namespace ne::server
