// System configuration of the payables of incoming invoices.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesVorna({
    QStringLiteral("VORNA"),
    105,
    {
        // 1: freight bills of carriers with a rule are closed financially
        // by the carrier's instalment plan.
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD UTILIZA_FECHAMENTO_FIN_FRETE NUMBER(1)"),
        // 1: an invoice's new payable is stored before its window opens.
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD INSERE_TITULO_AUTOMATICO_NF NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD RECIBO_TITULO_PAGAR NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD IMPRIME_RECIBO_PAGAR VARCHAR2(10)"),
    },
    {
        QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET UTILIZA_FECHAMENTO_FIN_FRETE = 1, INSERE_TITULO_AUTOMATICO_NF = 0, "
                       "RECIBO_TITULO_PAGAR = 1, IMPRIME_RECIBO_PAGAR = 'LAYOUT_B'"),
    },
    {},
});

} // namespace
} // namespace ne::server
