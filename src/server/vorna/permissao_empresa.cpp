// VORNA.PERMISSAO_EMPRESA(codigo_empresa): 1 when the session may see the
// company (it is one of VORNA.EMPRESAS_PERMITIDAS), else 0. Evaluated per row
// of the company lists.
#include "server/stand_in.h"

namespace ne::server {
namespace {

const PackageRegistrar kPermissaoEmpresa([](ne::data::ServerRegistry& registry) {
    registry.AddMacro(QStringLiteral("VORNA.PERMISSAO_EMPRESA"),
                      // The argument stays outside the sub-query, where the
                      // caller's column names mean the caller's columns.
                      QStringLiteral("CASE WHEN ($1) IN (SELECT PE.CODIGO_EMPRESA FROM VORNA.EMPRESAS_PERMITIDAS PE) "
                                     "THEN 1 ELSE 0 END"),
                      ne::data::ftInteger);
});

} // namespace
} // namespace ne::server
