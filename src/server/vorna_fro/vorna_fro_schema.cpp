// Fleet schema: the company's fleet parameters, whose fuel group and family
// mark the items whose cost rows must carry the fleet readings.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kVornaFro({
    QStringLiteral("VORNA_FRO"),
    22,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FRO.PARAMETRO_EMPRESA (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            CODIGO_GRUPO_COMBUSTIVEL NUMBER(6),
            CODIGO_FAMILIA_COMBUSTIVEL NUMBER(6),
            PRIMARY KEY (CODIGO_EMPRESA)))"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_FRO.PARAMETRO_EMPRESA (CODIGO_EMPRESA, CODIGO_GRUPO_COMBUSTIVEL, CODIGO_FAMILIA_COMBUSTIVEL) VALUES (1, 40, 401)"),
    },
});

} // namespace
} // namespace ne::server
