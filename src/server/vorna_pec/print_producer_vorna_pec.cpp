// The address of a rural property that the producer-style invoices print in
// place of the client's own.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPrintProducerVornaPec({
    QStringLiteral("VORNA_PEC"),
    61,
    {
        QStringLiteral("ALTER TABLE VORNA_PEC.PROPRIEDADE_RURAL ADD ENDERECO VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_PEC.PROPRIEDADE_RURAL ADD INSCRICAO_ESTADUAL VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_PEC.PROPRIEDADE_RURAL ADD CIDADE VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_PEC.PROPRIEDADE_RURAL ADD UF VARCHAR2(2)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_PEC.PROPRIEDADE_RURAL SET ENDERECO = 'LINHA SÃO ROQUE KM 4', "
                       "CIDADE = 'CURITIBA', UF = 'PR' WHERE ID_PROPRIEDADE_RURAL = 1"),
    },
});

} // namespace
} // namespace ne::server
