// What the related documents read of the company's materials parameters:
// whether its carriers' freight is closed by the billing of the outgoing
// invoices they carried (their freight then shows on a freight invoice).
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailDocsVornaMat({
    QStringLiteral("VORNA_MAT"),
    185,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.PARAMETRO_MATERIAIS ADD FECHAMENTO_FRETE_FATURAMENTO NUMBER(1)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET FECHAMENTO_FRETE_FATURAMENTO = 1 WHERE CODIGO_EMPRESA = 1"),
    },
});

} // namespace
} // namespace ne::server
