// Finance tables the edit window of an incoming invoice reads: whether the
// company offsets receivables against invoices, the receivables themselves,
// the collection species of sales orders ('CT' card) and the attachments of
// payables.
#include "server/schema_script.h"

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
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
