// The ranges of NF-e and NFS-e numbers voided at SEFAZ, one row per range
// with SEFAZ's protocol and, for a voiding through the native engine, its
// whole answer.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kInutilizacaoVornaMat({
    QStringLiteral("VORNA_MAT"),
    261,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.INUTILIZACAO_NFE (
            ID_INUTILIZACAO_NFE NUMBER(10) NOT NULL,
            SERIE VARCHAR2(3),
            NUMERO_INICIAL NUMBER(9),
            NUMERO_FINAL NUMBER(9),
            DATA_CRIACAO DATE,
            USUARIO_CRIACAO VARCHAR2(30),
            MOTIVO VARCHAR2(255),
            CODIGO_EMPRESA NUMBER(4),
            NUMERO_PROTOCOLO VARCHAR2(20),
            INDICADOR_OPERACAO NUMBER(1),
            XML CLOB,
            PRIMARY KEY (ID_INUTILIZACAO_NFE)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_INUTILIZACAO_NFE START WITH 1"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
