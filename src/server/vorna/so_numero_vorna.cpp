// VORNA.SO_NUMERO(text): the digits of a text ("11.222.333/0001-81" ->
// "11222333000181"); null for null.
#include "server/stand_in.h"

#include "platform/data/server_registry.h"

namespace ne::server {
namespace {

const PackageRegistrar kSoNumero([](ne::data::ServerRegistry& registry) {
    registry.AddFunction(
        QStringLiteral("VORNA.SO_NUMERO"),
        [](ne::data::ServerCall& call) -> QVariant {
            if (call.Arg(0).isNull())
                return {};
            QString digitos;
            for (const QChar c : call.ArgString(0))
                if (c >= u'0' && c <= u'9')
                    digitos += c;
            return digitos.isEmpty() ? QVariant() : QVariant(digitos);
        },
        ne::data::ftString, {{QStringLiteral("P_TEXTO"), ne::data::ftString, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
