// How the detail form reaches the company's e-document infrastructure to
// check an NF-e access key: the manager server (host, port, XML group and
// the company's user and password there, the delimiter of its answers) and
// the base address of the XML database where the manager keeps the
// synchronised documents.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailDocumentsVornaNfe({
    QStringLiteral("VORNA_NFE"),
    100,
    {
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD XML_HOST VARCHAR2(200)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD XML_PORTA VARCHAR2(6)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD XML_GRUPO VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD XML_USUARIO VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD XML_SENHA VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD EDOC_SERIE_SCAN VARCHAR2(3)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD EDOC_MOTIVOS_CONTINGENCIA VARCHAR2(255)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD EDOC_DELIMITADOR VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD IDENTIFICACAO_AMBIENTE_NFE NUMBER(1)"),
        // "http://host:port" of the XML database; https where the installation uses it.
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD XMLDB_ENDERECO VARCHAR2(200)"),
    },
    {},
    {
        // The demo's companies name their XML group; neither has a manager
        // server, so the key check stays off (below).
        QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET XML_GRUPO = 'SERRA_AZUL', EDOC_DELIMITADOR = '|', "
                       "IDENTIFICACAO_AMBIENTE_NFE = 2 WHERE CODIGO_EMPRESA = 1"),
        QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET XML_GRUPO = 'SERRA_AZUL', EDOC_DELIMITADOR = '|', "
                       "IDENTIFICACAO_AMBIENTE_NFE = 2 WHERE CODIGO_EMPRESA = 2"),
        QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA_PARAMETROS SET CONSULTA_CHAVE_ACESSO_SEFAZ = 0"),
    },
});

} // namespace
} // namespace ne::server
