// From when the commission closings of agents and entities are paid by
// incoming invoices: older closings are settled otherwise.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailDocumentsVorna({
    QStringLiteral("VORNA"),
    100,
    {
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD INICIO_FECHAMENTO_COMISSAO DATE"),
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD INI_FECHAMENTO_COMISSAO_COMPRA DATE"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_FECHAMENTO_COMISSAO = TRUNC(SYSDATE) - 365, "
                       "INI_FECHAMENTO_COMISSAO_COMPRA = TRUNC(SYSDATE) - 365"),
    },
});

} // namespace
} // namespace ne::server
