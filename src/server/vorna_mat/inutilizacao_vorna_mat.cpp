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
        // The series the company's service notes are numbered in.
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD SERIE_NFSE VARCHAR2(3)"),
    },
    {},
    {
        // Company 1 numbers its service notes in series 3, and voided a range
        // of NF-e and one of service notes last month.
        QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET SERIE_NFSE = '3' WHERE CODIGO_EMPRESA = 1"),
        QStringLiteral("INSERT INTO VORNA_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, "
                       "NUMERO_FINAL, DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, "
                       "INDICADOR_OPERACAO) VALUES (9000650, '1', 9000650, 9000652, SYSDATE - 30, 'VORNA', "
                       "'Numeracao pulada por falha na impressora', 1, '142250009000650', 1)"),
        QStringLiteral("INSERT INTO VORNA_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, "
                       "NUMERO_FINAL, DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, "
                       "INDICADOR_OPERACAO) VALUES (9000651, '3', 9000651, 9000651, SYSDATE - 29, 'VORNA', "
                       "'RPS descartado antes do envio a prefeitura', 1, '142250009000651', 1)"),
    },
});

} // namespace
} // namespace ne::server
