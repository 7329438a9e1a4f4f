// The sales parameters behind the list of delivery stubs still missing that
// follows the documents of a load list: whether the company asks for it at
// invoicing and after how many days a stub not back is pending.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kCanhotosPendentesVornaVen({
    QStringLiteral("VORNA_VEN"),
    1030,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD IMPRIME_CANHOTO_PENDENTE_FAT NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD CANHOTO_PENDENTE_DIAS NUMBER(4)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
