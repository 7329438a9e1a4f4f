// The free-text remarks the e-document managers' editor writes on CT-e (the
// MDF-e's column comes with its table).
#include "server/schema_script.h"

namespace ne::server {
namespace {

// After the MDF-e table of the delivery e-documents.
const SchemaRegistrar kObservacoesEdocVornaFis({
    QStringLiteral("VORNA_FIS"),
    970,
    {
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD OBSERVACOES_GERAIS VARCHAR2(4000)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
