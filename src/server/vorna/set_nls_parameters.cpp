// VORNA.SET_NLS_PARAMETERS: the Brazilian national-language settings every
// session of the enterprise application runs with.
#include "server/stand_in.h"

namespace ne::server {
namespace {

const PackageRegistrar kSetNlsParameters([](ne::data::ServerRegistry& registry) {
    registry.AddProcedure(QStringLiteral("VORNA.SET_NLS_PARAMETERS"), [](ne::data::ServerCall& call) {
        QVariantMap& session = call.Session().values;
        session.insert(QStringLiteral("NLS_DATE_FORMAT"), QStringLiteral("DD/MM/YYYY"));
        session.insert(QStringLiteral("NLS_NUMERIC_CHARACTERS"), QStringLiteral(",."));
        session.insert(QStringLiteral("NLS_LANGUAGE"), QStringLiteral("BRAZILIAN PORTUGUESE"));
        session.insert(QStringLiteral("NLS_TERRITORY"), QStringLiteral("BRAZIL"));
    });
});

} // namespace
} // namespace ne::server
