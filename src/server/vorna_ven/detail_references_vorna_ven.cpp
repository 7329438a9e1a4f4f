// A company whose freight is settled at invoicing (FECHAMENTO_FRETE_FATURAMENTO
// 1) shows the freight of each exit invoice a freight invoice refers to.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailReferencesVornaVen({
    QStringLiteral("VORNA_VEN"),
    180,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD FECHAMENTO_FRETE_FATURAMENTO NUMBER(1)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
