// The company's mail server the authorised documents are e-mailed through:
// address, port, sender, login and its password, settings of the company's
// e-document row.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kEmailVornaNfe({
    QStringLiteral("VORNA_NFE"),
    910,
    {
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD SERVIDOR_SMTP VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD PORTA_SMTP NUMBER(5)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD EMAIL_REMETENTE VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD USUARIO_AUT_SMTP VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD SENHA_EMAIL VARCHAR2(100)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
