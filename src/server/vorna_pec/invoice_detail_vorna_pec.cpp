// Livestock tables the edit window of an incoming invoice reads: whether the
// company sends animal transit guides with its documents.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kInvoiceDetailVornaPec({
    QStringLiteral("VORNA_PEC"),
    70,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.PARAMETROS (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            ENVIA_GTA_XML NUMBER(1),
            PRIMARY KEY (CODIGO_EMPRESA)))"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_PEC.PARAMETROS (CODIGO_EMPRESA, ENVIA_GTA_XML) VALUES (1, 0)"),
        QStringLiteral("INSERT INTO VORNA_PEC.PARAMETROS (CODIGO_EMPRESA, ENVIA_GTA_XML) VALUES (2, 1)"),
    },
});

} // namespace
} // namespace ne::server
