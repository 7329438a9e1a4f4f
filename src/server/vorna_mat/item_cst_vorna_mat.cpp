// What the item form's CFOP and ICMS code entry asks of the materials
// package: whether a transport document carries the DIFAL of its terminus
// state.
//
// VORNA_MAT.PKG_ITEM_ENTRADA.CALCULA_DIFAL_CTE (the stand-in's rule): 1 when
// the invoice's freight starts in one state and ends in another, else 0.
#include "server/stand_in.h"

namespace ne::server {
namespace {

const PackageRegistrar kPkgItemEntradaDifalCte([](ne::data::ServerRegistry& registry) {
    registry.AddMacro(QStringLiteral("VORNA_MAT.PKG_ITEM_ENTRADA.CALCULA_DIFAL_CTE"),
                      QStringLiteral("(SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA N "
                                     "JOIN VORNA_FIN.CIDADE O ON O.CODIGO_CIDADE = N.ORIGEM_FRETE "
                                     "JOIN VORNA_FIN.CIDADE D ON D.CODIGO_CIDADE = N.DESTINO_FRETE "
                                     "WHERE N.SEQUENCIAL_NOTA_ENTRADA = $1 AND O.UF <> D.UF)"),
                      ne::data::ftFloat);
});

} // namespace
} // namespace ne::server
