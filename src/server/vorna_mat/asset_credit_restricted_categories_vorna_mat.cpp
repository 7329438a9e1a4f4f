// Two demo categories a clerk could not use: the ICMS credit of fixed assets
// (24) brings its assets in with their CIAP credit, which needs the
// category's asset control; the restricted purchase (26) lets only the users
// granted it, and the demo user is one of them.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// After the categories themselves and the item form's defaults.
const SchemaRegistrar kAssetCreditRestrictedCategoriesVornaMat({
    QStringLiteral("VORNA_MAT"),
    85,
    {},
    {},
    {
        // Each unit bought becomes an asset of its own, with its 48 parcels.
        QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET CONTROLE_PATRIMONIAL = 1, "
                       "OPERACAO_CONTROLE_PATRIMONIAL = 'A' WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 24"),
        QStringLiteral("INSERT INTO VORNA_MAT.CATEGORIA_ENTRADA_USUARIO (SEQUENCIAL_CATEGORIA_ENTRADA, USERNAME) "
                       "VALUES (26, 'DEMO')"),
    },
});

} // namespace
} // namespace ne::server
