// The edit masks of the tax numbers a payable's payee is shown with.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesCostVorna({
    QStringLiteral("VORNA"),
    150,
    {
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD MASCARA_CNPJ VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD MASCARA_CPF VARCHAR2(30)"),
    },
    {
        QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET MASCARA_CNPJ = '99.999.999/9999-99;1;_', "
                       "MASCARA_CPF = '999.999.999-99;1;_'"),
    },
    {},
});

} // namespace
} // namespace ne::server
