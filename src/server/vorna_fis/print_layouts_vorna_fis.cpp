// The fiscal classification code the invoice print layouts show beside each item.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPrintLayoutsVornaFis({
    QStringLiteral("VORNA_FIS"),
    60,
    {
        QStringLiteral("ALTER TABLE VORNA_FIS.CLASSIFICACAO_FISCAL ADD CODIGO_CLASSIFICACAO VARCHAR2(10)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_FIS.CLASSIFICACAO_FISCAL SET CODIGO_CLASSIFICACAO = '2710' WHERE ID_CLASSIFICACAO_FISCAL = 1"),
        QStringLiteral("UPDATE VORNA_FIS.CLASSIFICACAO_FISCAL SET CODIGO_CLASSIFICACAO = '0201' WHERE ID_CLASSIFICACAO_FISCAL = 2"),
    },
});

} // namespace
} // namespace ne::server
