// The lot an NF-e was sent in through the native engine: its receipt
// number, by which the resolve asks SEFAZ for every note of the lot at once.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kEnvioComponenteVornaNfe({
    QStringLiteral("VORNA_NFE"),
    250,
    {
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD NUMERO_RECIBO VARCHAR2(20)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
