// The currencies the payment history sums its settlements in: a second
// foreign currency beside the first, and whether the company's payments are
// counted by the currency each was made in (CONTA_MOEDA_INTERNACIONAL 1)
// rather than by the configuration's foreign currencies.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesFinishVorna({
    QStringLiteral("VORNA"),
    225,
    {
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD MOEDA_ESTRANGEIRA2 NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD CONTA_MOEDA_INTERNACIONAL NUMBER(1) DEFAULT 0"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
