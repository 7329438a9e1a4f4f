// The company's e-document settings the SEFAZ services are reached with
// (environment, A1 certificate and its password), and what the history of
// recipient manifestations records of each event.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kXmlInboxVornaNfe({
    QStringLiteral("VORNA_NFE"),
    40,
    {
        QStringLiteral("ALTER TABLE VORNA_NFE.HISTORICO_MANIFESTO ADD JUSTIFICATIVA VARCHAR2(255)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.HISTORICO_MANIFESTO ADD WEBSERVICE_RETORNO CLOB"),
        QStringLiteral(R"(CREATE TABLE VORNA_NFE.PARAMETROS (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            AMBIENTE NUMBER(1),
            CAMINHO_CERTIFICADO VARCHAR2(250),
            SENHA_CERTIFICADO VARCHAR2(100),
            ARQUIVO_RTM VARCHAR2(250),
            PRIMARY KEY (CODIGO_EMPRESA)))"),
    },
    {},
    {
        // Homologation until the installation names its certificate.
        QStringLiteral("INSERT INTO VORNA_NFE.PARAMETROS (CODIGO_EMPRESA, AMBIENTE) VALUES (1, 2)"),
        QStringLiteral("INSERT INTO VORNA_NFE.PARAMETROS (CODIGO_EMPRESA, AMBIENTE) VALUES (2, 2)"),
        // The demo history rows took the keys 1 and 2 by hand: the sequence
        // goes past them, so recorded events get keys of their own.
        QStringLiteral("SELECT VORNA_NFE.SQ_HISTORICO_MANIFESTO.NEXTVAL FROM DUAL"),
        QStringLiteral("SELECT VORNA_NFE.SQ_HISTORICO_MANIFESTO.NEXTVAL FROM DUAL"),
    },
});

} // namespace
} // namespace ne::server
