// Livestock tables the edit window of an incoming invoice reads: whether the
// company sends animal transit guides with its documents, and the address of
// a rural property.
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
        QStringLiteral("ALTER TABLE VORNA_PEC.PROPRIEDADE_RURAL ADD ENDERECO VARCHAR2(100)"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_PEC.PARAMETROS (CODIGO_EMPRESA, ENVIA_GTA_XML) VALUES (1, 0)"),
        QStringLiteral("INSERT INTO VORNA_PEC.PARAMETROS (CODIGO_EMPRESA, ENVIA_GTA_XML) VALUES (2, 1)"),
        QStringLiteral("UPDATE VORNA_PEC.PROPRIEDADE_RURAL SET ENDERECO = 'Estrada Geral da Boa Vista, km 12' WHERE ID_PROPRIEDADE_RURAL = 1"),
    },
});

} // namespace
} // namespace ne::server
