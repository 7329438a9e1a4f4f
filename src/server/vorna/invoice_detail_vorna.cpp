// System configuration the edit window of an incoming invoice reads: which
// document fields it shows, whether invoices are charged to cost objects, and
// the start dates of the new financial return rules and of the consumption-tax
// reform.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kInvoiceDetailVorna({
    QStringLiteral("VORNA"),
    70,
    {
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD VISUALIZA_NUMERO_COMPLEMENTO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD DOCUMENTO_NOTA_ENTRADA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD UTILIZA_OBJETO_CUSTO_ENTRADA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD INICIO_NOVA_DEV_FINANCEIRA DATE"),
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD INICIO_REFORMA_TRIBUTARIA DATE"),
    },
    {
        QStringLiteral(R"(UPDATE VORNA.CONFIG_VORNA SET VISUALIZA_NUMERO_COMPLEMENTO = 0, DOCUMENTO_NOTA_ENTRADA = 0,
            UTILIZA_OBJETO_CUSTO_ENTRADA = 1, INICIO_NOVA_DEV_FINANCEIRA = TO_DATE('01/01/2025', 'DD/MM/YYYY'),
            INICIO_REFORMA_TRIBUTARIA = TO_DATE('01/01/2026', 'DD/MM/YYYY'))"),
    },
    {},
});

} // namespace
} // namespace ne::server
