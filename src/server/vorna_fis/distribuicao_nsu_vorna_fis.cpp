// The NSU each company has read of the distribution service, one row per
// company and kind of document.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDistribuicaoNsuVornaFis({
    QStringLiteral("VORNA_FIS"),
    115,
    {
        QStringLiteral("CREATE SEQUENCE VORNA_FIS.SQ_MDECONSULTAREALIZADA START WITH 1"),
        QStringLiteral("CREATE UNIQUE INDEX VORNA_FIS.UK_MDE_CONSULTAREALIZADA ON VORNA_FIS.MDE_CONSULTAREALIZADA "
                       "(CODIGO_EMPRESA, TIPO_CONSULTA)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
