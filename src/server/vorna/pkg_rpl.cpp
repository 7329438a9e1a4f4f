// VORNA.PKG_RPL: replication mode of the session. Updates made between
// ENABLE_REPLICATION_MODE and DISABLE_REPLICATION_MODE are the session's own
// corrections of posted documents, which the replication of the enterprise
// application does not send back to the branches. The stand-in keeps the mode
// per session (REPLICATION_MODE 1 or 0); nothing in it commits.
#include "server/stand_in.h"

namespace ne::server {
namespace {

const PackageRegistrar kPkgRpl([](ne::data::ServerRegistry& registry) {
    registry.AddProcedure(QStringLiteral("VORNA.PKG_RPL.ENABLE_REPLICATION_MODE"), [](ne::data::ServerCall& call) {
        call.Session().values.insert(QStringLiteral("REPLICATION_MODE"), 1);
    });
    registry.AddProcedure(QStringLiteral("VORNA.PKG_RPL.DISABLE_REPLICATION_MODE"), [](ne::data::ServerCall& call) {
        call.Session().values.insert(QStringLiteral("REPLICATION_MODE"), 0);
    });
});

} // namespace
} // namespace ne::server
