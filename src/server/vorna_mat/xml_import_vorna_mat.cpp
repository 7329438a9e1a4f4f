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
        // One row per divergence found when a document was imported: the
        // day and user of the import, the document's key and SEFAZ's code.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.DIVERGENCIA_XML (
            ID_DIVERGENCIA_XML NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            CHAVE_NFE VARCHAR2(44),
            CODIGO_RETORNO_SEFAZ NUMBER(5),
            DATA_IMPORTACAO DATE,
            USUARIO_IMPORTACAO VARCHAR2(30),
            PRIMARY KEY (ID_DIVERGENCIA_XML)))"),
        // SEFAZ's return codes and what each means.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.DIVERGENCIAS_SEFAZ (
            CODIGO_RETORNO_SEFAZ NUMBER(5) NOT NULL,
            DESCRICAO_SEFAZ VARCHAR2(255),
            PRIMARY KEY (CODIGO_RETORNO_SEFAZ)))"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_MAT.DIVERGENCIAS_SEFAZ (CODIGO_RETORNO_SEFAZ, DESCRICAO_SEFAZ) VALUES "
                       "(217, 'Rejeição: NF-e não consta na base de dados da SEFAZ')"),
        QStringLiteral("INSERT INTO VORNA_MAT.DIVERGENCIAS_SEFAZ (CODIGO_RETORNO_SEFAZ, DESCRICAO_SEFAZ) VALUES "
                       "(539, 'Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso')"),
        QStringLiteral("INSERT INTO VORNA_MAT.DIVERGENCIAS_SEFAZ (CODIGO_RETORNO_SEFAZ, DESCRICAO_SEFAZ) VALUES "
                       "(101, 'Cancelamento de NF-e homologado')"),
    },
    {},
});

} // namespace
} // namespace ne::server
