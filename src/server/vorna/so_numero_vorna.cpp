// VORNA.SO_NUMERO(text): the digits of a document number as the registers
// write it ("11.222.333/0001-81" -> "11222333000181"); null for null. The
// stand-in drops the separators those numbers use.
#include "server/stand_in.h"

#include "platform/data/server_registry.h"

namespace ne::server {
namespace {

const PackageRegistrar kSoNumero([](ne::data::ServerRegistry& registry) {
    registry.AddMacro(QStringLiteral("VORNA.SO_NUMERO"),
                      QStringLiteral("REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(($1), '.', ''), '/', ''), "
                                     "'-', ''), ' ', ''), '(', ''), ')', ''), ',', '')"),
                      ne::data::ftString);
});

} // namespace
} // namespace ne::server
