// VORNA.FORMATA_CNPJ(text): a CNPJ or CPF as printed ("11.222.333/0001-81",
// "123.456.789-09"); any other text as it came, null for null.
#include "server/stand_in.h"

#include "platform/data/server_registry.h"

namespace ne::server {
namespace {

// Returns SQL text, not digits: Digitos(3, 3) gives "SUBSTR(VORNA.SO_NUMERO($1), 3, 3)". Positions
// count from 1, and arg() leaves $1 untouched for the macro's argument.
QString Digitos(int inicio, int tamanho)
{
    return QStringLiteral("SUBSTR(VORNA.SO_NUMERO($1), %1, %2)").arg(inicio).arg(tamanho);
}

const PackageRegistrar kFormataCnpj([](ne::data::ServerRegistry& registry) {
    // The pieces cut 14 digits as 2-3-3-4-2 and 11 digits as 3-3-3-2, so 12345678909 becomes
    // 123.456.789-09. The length of a null matches neither WHEN, so ELSE hands the null back. All
    // nine pieces go into one arg() call, which fills the places in a single pass.
    registry.AddMacro(QStringLiteral("VORNA.FORMATA_CNPJ"),
                      QStringLiteral("(CASE LENGTH(VORNA.SO_NUMERO($1)) "
                                     "WHEN 14 THEN %1 || '.' || %2 || '.' || %3 || '/' || %4 || '-' || %5 "
                                     "WHEN 11 THEN %6 || '.' || %7 || '.' || %8 || '-' || %9 "
                                     "ELSE ($1) END)")
                          .arg(Digitos(1, 2), Digitos(3, 3), Digitos(6, 3), Digitos(9, 4), Digitos(13, 2),
                               Digitos(1, 3), Digitos(4, 3), Digitos(7, 3), Digitos(10, 2)),
                      ne::data::ftString);
});

} // namespace
} // namespace ne::server
