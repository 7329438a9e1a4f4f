// Management schema: cost objects and budget commitments that invoices and
// their items are charged to.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// Creates the two tables at order 20, because later VORNA_GER steps build on them: 125 adds the
// group column to EMPENHO and puts the existing commitments in group 1. The demo codes are shared
// by number, without foreign keys: the distribution table of step 70 splits commitment 1 as 70% to
// object 10 and 30% to object 20, so renumbering them here would leave those shares pointing at
// nothing.
const SchemaRegistrar kVornaGer({
    QStringLiteral("VORNA_GER"),
    20,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_GER.OBJETO_CUSTO (
            CODIGO_OBJETO_CUSTO NUMBER(8) NOT NULL,
            DESCRICAO VARCHAR2(60),
            ATIVO NUMBER(1),
            PRIMARY KEY (CODIGO_OBJETO_CUSTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_GER.EMPENHO (
            CODIGO_EMPENHO NUMBER(8) NOT NULL,
            DESCRICAO VARCHAR2(60),
            ATIVO NUMBER(1),
            TIPO_EMPENHO_FINANCEIRO NUMBER(1),
            PRIMARY KEY (CODIGO_EMPENHO)))"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (10, 'ABATE', 1)"),
        QStringLiteral("INSERT INTO VORNA_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (20, 'MANUTENÇÃO', 1)"),
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO) VALUES (1, 'MATÉRIA-PRIMA', 1, 1)"),
    },
});

} // namespace
} // namespace ne::server
