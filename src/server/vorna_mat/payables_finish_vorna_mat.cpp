// The purchase orders an invoice delivered, as one text for the payable's
// list of invoices.
#include "server/schema_script.h"
#include "server/stand_in.h"

namespace ne::server {
namespace {

const PackageRegistrar kPkgOrdemCompraEntregue([](ne::data::ServerRegistry& registry) {
    // "2024/77", "2024/77, 2024/80", or the first and the last with "..."
    // between them for three or more.
    registry.AddMacro(
        QStringLiteral("VORNA_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA"),
        QStringLiteral("(SELECT CASE WHEN COUNT(*) = 0 THEN NULL "
                       "WHEN COUNT(*) = 1 THEN MIN(OE.ANO_ORDEM_COMPRA || '/' || OE.NUMERO_ORDEM_COMPRA) "
                       "WHEN COUNT(*) = 2 THEN MIN(OE.ANO_ORDEM_COMPRA || '/' || OE.NUMERO_ORDEM_COMPRA) || ', ' || "
                       "MAX(OE.ANO_ORDEM_COMPRA || '/' || OE.NUMERO_ORDEM_COMPRA) "
                       "ELSE MIN(OE.ANO_ORDEM_COMPRA || '/' || OE.NUMERO_ORDEM_COMPRA) || ', ..., ' || "
                       "MAX(OE.ANO_ORDEM_COMPRA || '/' || OE.NUMERO_ORDEM_COMPRA) END "
                       "FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE OE WHERE OE.SEQUENCIAL_NOTA_ENTRADA = ($1))"),
        ne::data::ftString);
});

} // namespace
} // namespace ne::server
