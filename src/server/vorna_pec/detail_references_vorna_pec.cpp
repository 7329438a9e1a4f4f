// The rural property's address number and telephone, which the referenced
// documents' property lookup shows beside its street.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailReferencesVornaPec({
    QStringLiteral("VORNA_PEC"),
    180,
    {
        QStringLiteral("ALTER TABLE VORNA_PEC.PROPRIEDADE_RURAL ADD NUMERO VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_PEC.PROPRIEDADE_RURAL ADD TELEFONE VARCHAR2(20)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
