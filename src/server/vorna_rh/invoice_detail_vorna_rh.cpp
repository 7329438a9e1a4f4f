// Employees the edit window of an incoming invoice offers as requesters of a
// purchase: one in service and one whose entity has been switched off.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kInvoiceDetailVornaRh({
    QStringLiteral("VORNA_RH"),
    70,
    {},
    {},
    {
        QStringLiteral(R"(INSERT INTO VORNA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ID_ENTIDADE)
            VALUES (11, 'MARIA APARECIDA SOUZA', 'MARIA', 411))"),
        QStringLiteral(R"(INSERT INTO VORNA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ID_ENTIDADE)
            VALUES (12, 'JOSÉ CARLOS RAMOS', 'JOSE', 412))"),
    },
});

} // namespace
} // namespace ne::server
