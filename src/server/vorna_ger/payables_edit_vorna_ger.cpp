// Invoice settlements of payables still waiting in the approval workflow
// (SITUACAO 'P').
#include "server/schema_script.h"

namespace ne::server {
namespace {

// Creates, at order 190, the table that holds these settlements and leaves it empty. Only the id
// is unique, so one payable may have several rows, and no foreign key ties SEQUENCIAL_TITULO_PAGAR
// to a title. The id has no default: whoever inserts must supply it.
const SchemaRegistrar kPayablesEditVornaGer({
    QStringLiteral("VORNA_GER"),
    190,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_GER.PAGAMENTO_FATURA_WF (
            ID_PAGAMENTO_FATURA_WF NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            SITUACAO VARCHAR2(1),
            DATA DATE,
            CODIGO_TIPO_BAIXA NUMBER(4),
            USUARIO VARCHAR2(30),
            DATA_CRIACAO DATE,
            ACRESCIMO1 NUMBER(15,2),
            DESCONTO1 NUMBER(15,2),
            VALOR_BRUTO NUMBER(15,2),
            VALOR_LIQUIDO NUMBER(15,2),
            OBSERVACAO VARCHAR2(500),
            PRIMARY KEY (ID_PAGAMENTO_FATURA_WF)))"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
