// The currency a company's payables are kept in.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesEditVornaFis({
    QStringLiteral("VORNA_FIS"),
    190,
    {
        QStringLiteral("ALTER TABLE VORNA_FIS.EMPRESA ADD CODIGO_INDICE NUMBER(4)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET CODIGO_INDICE = 1"),
    },
});

} // namespace
} // namespace ne::server
