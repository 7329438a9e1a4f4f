// The references a sales order carries, by which payables are searched: the
// slaughterhouse's and the client's.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesEditVornaVen({
    QStringLiteral("VORNA_VEN"),
    190,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.ORDEM_VENDA ADD NUMERO_REFERENCIA_FRIGORIFICO VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ORDEM_VENDA ADD NUMERO_REFERENCIA_CLIENTE VARCHAR2(30)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
