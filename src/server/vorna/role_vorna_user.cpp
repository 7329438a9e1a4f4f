// The role VORNA_USER that the module's own connections enable with
// SET ROLE ... IDENTIFIED BY. Its password is a server setting, never text in
// code; a refusal never repeats the password it was given.
#include "server/stand_in.h"

#include "platform/data/types.h"

namespace ne::server {
namespace {

const QString kRoleStatement = QStringLiteral("SET ROLE %1 IDENTIFIED BY ***");

const PackageRegistrar kRoleVornaUser([](ne::data::ServerRegistry& registry) {
    registry.SetRoleHandler([](ne::data::ServerCall& call) {
        const QString role = call.ArgString(0).toUpper();
        if (role != QStringLiteral("VORNA_USER")) {
            throw ne::data::DatabaseError(
                QStringLiteral("ORA-01924: role '%1' not granted or does not exist").arg(role),
                kRoleStatement.arg(role));
        }
        const QString expected = ExpectedRolePassword();
        if (expected.isEmpty() || call.ArgString(1) != expected) {
            throw ne::data::DatabaseError(
                QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(role),
                kRoleStatement.arg(role));
        }
        call.Session().role = role;
    });
});

} // namespace
} // namespace ne::server
