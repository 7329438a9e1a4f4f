// What the NF-e send through the manager server calls on the database: the
// note's emission form stamped with its contingency reason (its key made again), and the carrier
// rules of the note's operation (the stand-in's operations have none, so
// every note passes). The stand-in of the NF-e TX2 may bring its own
// versions: these stand only where nothing else is registered.
#include "server/stand_in.h"
#include "server/vorna_nfe/forma_emissao_vorna_nfe.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/server_registry.h"

namespace ne::server {
namespace {

const PackageRegistrar kEnvioNFeServidorVornaNfe([](ne::data::ServerRegistry& registry) {
    if (!registry.Find(u"VORNA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO"))
        registry.AddProcedure(QStringLiteral("VORNA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO"), SetarFormaEmissaoNFe,
                              ParametrosSetarFormaEmissaoNFe());
    if (!registry.Find(u"VORNA_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA"))
        registry.AddProcedure(
            QStringLiteral("VORNA_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA"), [](ne::data::ServerCall&) {},
            {{QStringLiteral("P_ID_NOTA"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
