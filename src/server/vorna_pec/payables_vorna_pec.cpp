// Cattle settlements: a settlement closes the purchase of a cattle order
// with the producer's invoices and the payables that pay them, the advance
// paid beforehand taken off.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesVornaPec({
    QStringLiteral("VORNA_PEC"),
    225,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.ACERTO (
            ID_ACERTO NUMBER(10) NOT NULL,
            ID_ORDEM_COMPRA_GADO NUMBER(10),
            DATA_ACERTO DATE,
            VALOR_ADIANTAMENTO NUMBER(15,2),
            PRIMARY KEY (ID_ACERTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.ACERTO_NOTA_FISCAL (
            ID_ACERTO NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            PRIMARY KEY (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.ACERTO_FORMA_PAGAMENTO (
            ID_ACERTO NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            PRIMARY KEY (ID_ACERTO, SEQUENCIAL_TITULO_PAGAR)))"),
        QStringLiteral("CREATE INDEX VORNA_PEC.IX_ACERTO_FORMA_PAGTO_TITULO ON VORNA_PEC.ACERTO_FORMA_PAGAMENTO "
                       "(SEQUENCIAL_TITULO_PAGAR)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
