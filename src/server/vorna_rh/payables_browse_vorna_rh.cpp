// The users' rights over payables: whether they see every payable or only
// those they created, and whether they may delete a payable's occurrences.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesBrowseVornaRh({
    QStringLiteral("VORNA_RH"),
    145,
    {
        QStringLiteral("ALTER TABLE VORNA_RH.FUNCIONARIO ADD VISUALIZAR_TITULO_PAGAR NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_RH.FUNCIONARIO ADD PERMITE_EXCLUIR_OCORRENCIA NUMBER(1)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_RH.FUNCIONARIO SET VISUALIZAR_TITULO_PAGAR = 1, PERMITE_EXCLUIR_OCORRENCIA = 1 "
                       "WHERE USERNAME = 'DEMO'"),
    },
});

} // namespace
} // namespace ne::server
