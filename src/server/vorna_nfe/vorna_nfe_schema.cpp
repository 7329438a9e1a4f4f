// Electronic-document schema: the company's own documents and the history of
// recipient manifestations per access key.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// Creates the table of electronic documents, the table of manifestation events and the sequence
// that numbers those events. The two tables meet only through the CHAVE_ACESSO text: neither
// declares a foreign key or a unique rule on it, so one access key can have many events, and an
// event can exist without a NOTA_FISCAL row.
const SchemaRegistrar kVornaNfe({
    QStringLiteral("VORNA_NFE"),
    20,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_NFE.NOTA_FISCAL (
            ID_NOTA_FISCAL NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            EMITENTE NUMBER(1),
            SITUACAO VARCHAR2(2),
            FORMA_EMISSAO NUMBER(1),
            CHAVE_ACESSO VARCHAR2(44),
            USUARIO_CRIACAO VARCHAR2(30),
            DATA_CRIACAO DATE,
            PRIMARY KEY (ID_NOTA_FISCAL)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_NFE.HISTORICO_MANIFESTO (
            ID_HISTORICO_MANIFESTO NUMBER(10) NOT NULL,
            CHAVE_ACESSO VARCHAR2(44),
            EVENTO VARCHAR2(2),
            DATA_EVENTO DATE,
            USUARIO VARCHAR2(30),
            PRIMARY KEY (ID_HISTORICO_MANIFESTO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_NFE.SQ_HISTORICO_MANIFESTO START WITH 1"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
