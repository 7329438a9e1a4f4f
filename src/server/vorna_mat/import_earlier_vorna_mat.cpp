// What the import of the earlier NF-e layouts reads of the entry CFOPs: the
// IPI situation a CFOP brings by default, which the first generation of the
// import form proposes for an item when its CFOP is accepted.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kImportEarlierVornaMat({
    QStringLiteral("VORNA_MAT"),
    905,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.NATUREZA_OPERACAO ADD CST_PADRAO_IPI VARCHAR2(3)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
