// What the detail form reads of the company's materials parameters for the
// invoice's fiscal document: the usual connection type and voltage group of
// its electricity bills.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailDocumentsVornaMat({
    QStringLiteral("VORNA_MAT"),
    100,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.PARAMETRO_MATERIAIS ADD CODIGO_TIPO_LIGACAO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.PARAMETRO_MATERIAIS ADD CODIGO_GRUPO_TENSAO NUMBER(10)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET CODIGO_TIPO_LIGACAO = 3, CODIGO_GRUPO_TENSAO = 1 "
                       "WHERE CODIGO_EMPRESA = 1"),
    },
});

} // namespace
} // namespace ne::server
