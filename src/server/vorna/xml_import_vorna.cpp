// Configuration the XML import of incoming invoices reads.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// The date from which the reform's IBS/CBS groups are in force; with it
// empty the import reads none of them.
const SchemaRegistrar kXmlImportVorna({
    QStringLiteral("VORNA"),
    90,
    {
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD INICIO_VIGOR_REF_TRIBUTARIA DATE"),
    },
    {
        QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_VIGOR_REF_TRIBUTARIA = TO_DATE('01/01/2026', "
                       "'DD/MM/YYYY')"),
    },
    {},
});

} // namespace
} // namespace ne::server
