// The producer invoice of a cattle purchase as an imported CT-e names it:
// by its access key.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kXmlImportVornaPec({
    QStringLiteral("VORNA_PEC"),
    130,
    {
        QStringLiteral("ALTER TABLE VORNA_PEC.NOTA_FISCAL_PRODUTOR ADD CHAVE_ACESSO VARCHAR2(44)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
