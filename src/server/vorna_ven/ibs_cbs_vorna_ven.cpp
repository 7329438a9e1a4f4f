// The emission date of the exit invoice an occurrence bulletin returns: a
// return's IBS/CBS follow the rules of the day the goods went out.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kIbsCbsVornaVen({
    QStringLiteral("VORNA_VEN"),
    135,
    {QStringLiteral("ALTER TABLE VORNA_VEN.BOLETIM_OCORRENCIA_DEV ADD DATA_EMISSAO DATE")},
    {},
    {},
    {},
});

} // namespace
} // namespace ne::server
