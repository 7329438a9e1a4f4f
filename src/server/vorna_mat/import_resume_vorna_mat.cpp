// What an import still owes an invoice it stored: one row per step after the
// commit (the close, the file's move to the backup folder, the confirmation
// of receipt), written with the invoice and removed as each step succeeds.
// An invoice with rows here was stored by an import that did not finish.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kImportResumeVornaMat({
    QStringLiteral("VORNA_MAT"),
    96,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_ENTRADA_ETAPA_IMPORTACAO (
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            ETAPA VARCHAR2(20) NOT NULL,
            PRIMARY KEY (SEQUENCIAL_NOTA_ENTRADA, ETAPA)))"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
