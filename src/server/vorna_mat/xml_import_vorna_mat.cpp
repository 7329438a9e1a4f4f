// What the XML import of incoming invoices reads and writes besides the
// invoice itself: the received document kept with the invoice, and the
// divergences between the supplier's document and what SEFAZ answered, which
// the import form prints.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kXmlImportVornaMat({
    QStringLiteral("VORNA_MAT"),
    90,
    {
        // The document byte for byte as it was received, whatever its size.
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD ARQUIVO_XML CLOB"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.DIVERGENCIA_XML (
            ID_DIVERGENCIA_XML NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            CHAVE_ACESSO VARCHAR2(44),
            CAMPO VARCHAR2(60),
            VALOR_XML VARCHAR2(255),
            VALOR_SISTEMA VARCHAR2(255),
            DATA_DIVERGENCIA DATE,
            PRIMARY KEY (ID_DIVERGENCIA_XML)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.DIVERGENCIAS_SEFAZ (
            ID_DIVERGENCIA_SEFAZ NUMBER(10) NOT NULL,
            ID_DIVERGENCIA_XML NUMBER(10),
            CODIGO_STATUS VARCHAR2(10),
            DESCRICAO VARCHAR2(255),
            PRIMARY KEY (ID_DIVERGENCIA_SEFAZ)))"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
