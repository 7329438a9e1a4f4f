// What the managers' Documentos button and the slips after a send read beyond
// the slip form: the installation's duplicata layout and the accounts whose
// slips go through the bank-slip REST service.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kBoletosGerenciadorVornaFin({
    QStringLiteral("VORNA_FIN"),
    995,
    {
        // "PADRAO" previews the module's own duplicata; a routine name, a
        // customer routine's; empty, none.
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD IMPRIME_DUPLICATA VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD ID_CONTA_PLUGBOLETO VARCHAR2(60)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
