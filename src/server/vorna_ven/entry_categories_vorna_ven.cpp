// What the demo's cattle purchase needs before its invoice is typed: the
// cattle truck of the rural producer João da Silva Pereira weighed in at the
// gate yesterday, its reception waiting for his invoice 47004.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kEntryCategoriesVornaVen({
    QStringLiteral("VORNA_VEN"),
    80,
    {},
    {},
    {
        QStringLiteral(R"(INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_DOCUMENTO,
            NUMERO_NOTA_ENTRADA, SERIE, ID_ENTIDADE, DATA_RECEPCAO, NUMERO_ROMANEIO)
            VALUES (4704, 1, 'N', 47004, '1', 601, TRUNC(SYSDATE) - 1, 5004))"),
    },
});

} // namespace
} // namespace ne::server
