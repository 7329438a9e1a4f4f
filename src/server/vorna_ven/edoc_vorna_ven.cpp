// A carrier that issues its own CT-e and MDF-e: its certificate and the
// fiscal components' ini files of each kind.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kEdocVornaVen({
    QStringLiteral("VORNA_VEN"),
    110,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD CAMINHO_CERTIFICADO VARCHAR2(250)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD SENHA_CERTIFICADO VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD CAMINHO_INI_CTE VARCHAR2(250)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD CAMINHO_INI_MDFE VARCHAR2(250)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
