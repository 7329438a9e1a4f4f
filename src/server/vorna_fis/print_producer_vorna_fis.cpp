// The tax authority's fiscal post of each issuing site, which the
// producer-style invoice forms print in their closing block.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPrintProducerVornaFis({
    QStringLiteral("VORNA_FIS"),
    61,
    {
        QStringLiteral("ALTER TABLE VORNA_FIS.EMPRESA ADD CODIGO_POSTO_FISCAL VARCHAR2(10)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET CODIGO_POSTO_FISCAL = '0421' WHERE CODIGO_EMPRESA = 1"),
    },
});

} // namespace
} // namespace ne::server
