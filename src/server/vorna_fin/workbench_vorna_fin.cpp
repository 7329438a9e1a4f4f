// Finance rows an invoice refers to and shows: the payable it settles and
// the expense contract it belongs to.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kWorkbenchVornaFin({
    QStringLiteral("VORNA_FIN"),
    21,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.TITULO_PAGAR (
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            NUMERO_TITULO VARCHAR2(20),
            VALOR_TITULO NUMBER(15,2),
            DATA_VENCIMENTO DATE,
            PRIMARY KEY (SEQUENCIAL_TITULO_PAGAR)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.CONTRATO (
            ID_CONTRATO NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            DESCRICAO VARCHAR2(400),
            PRIMARY KEY (ID_CONTRATO)))"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_FIN.CONTRATO (ID_CONTRATO, CODIGO_EMPRESA, DESCRICAO) VALUES (1, 1, ' Manutenção predial anual ')"),
    },
});

} // namespace
} // namespace ne::server
