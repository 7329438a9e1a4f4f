// Management tables the edit window of an incoming invoice reads: whether the
// approval workflow is on for invoices (base table 1), and the distribution
// tables that split an invoice's cost over commitments and cost objects.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kInvoiceDetailVornaGer({
    QStringLiteral("VORNA_GER"),
    70,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_GER.GRUPO_WORKFLOW (
            ID_GRUPO_WORKFLOW NUMBER(10) NOT NULL,
            ID_TABELA_BASE NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            ATIVO NUMBER(1),
            PRIMARY KEY (ID_GRUPO_WORKFLOW)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_GER.TABELA_RATEIO (
            ID_TABELA_RATEIO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            PRIMARY KEY (ID_TABELA_RATEIO)))"),
        // The shares of a table, in percent; together they make 100.
        QStringLiteral(R"(CREATE TABLE VORNA_GER.TABELA_RATEIO_ITEM (
            ID_TABELA_RATEIO_ITEM NUMBER(10) NOT NULL,
            ID_TABELA_RATEIO NUMBER(10) NOT NULL,
            CODIGO_EMPENHO NUMBER(8),
            CODIGO_OBJETO_CUSTO NUMBER(8),
            PERCENTUAL NUMBER(9,4) NOT NULL,
            PRIMARY KEY (ID_TABELA_RATEIO_ITEM)))"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
