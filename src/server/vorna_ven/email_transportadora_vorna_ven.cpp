// The carriers that want the list of the notes they carry by e-mail, the
// auto text of that e-mail, and the company's billing sender address.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kEmailTransportadoraVornaVen({
    QStringLiteral("VORNA_VEN"),
    960,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD ENVIAR_EMAIL_TRANSPORTADORA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD ID_AUTO_TEXTO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.EMPRESA ADD MAIL_FATURAMENTO_SAIDA VARCHAR2(100)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
