// The inbox of documents addressed to the company, as the distribution
// service and the manual import fill it: the state of each document, its
// stored XML, and the base folder of the XML export.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kXmlInboxVornaFis({
    QStringLiteral("VORNA_FIS"),
    40,
    {
        QStringLiteral("ALTER TABLE VORNA_FIS.MDE_CONSULTARETORNO ADD CODIGO_EMPRESA NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.MDE_CONSULTARETORNO ADD NSU NUMBER(15)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.MDE_CONSULTARETORNO ADD HANDLE VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.MDE_CONSULTARETORNO ADD CIENCIAOPERACAO_CONFIRMADA VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.MDE_CONSULTARETORNO ADD XML_DOWNLOAD VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.MDE_CONSULTARETORNO ADD XML_EXPORTADO VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.MDE_CONSULTARETORNO ADD WEBSERVICE_RETORNO CLOB"),
        QStringLiteral("ALTER TABLE VORNA_FIS.MDE_CONSULTARETORNO ADD DATA_HORA_CRIACAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_FIS.MDE_CONSULTARETORNO ADD CHAVE_IMPORTADAMANUAL VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.MDE_CONSULTARETORNO ADD ORIGEM_XML VARCHAR2(1)"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIS.SQ_MDECONSULTARETORNO START WITH 1000"),
        // The document as received, one row per key.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDE_XMLNFE (
            ID_XMLNFE NUMBER(10) NOT NULL,
            CHAVE VARCHAR2(44) NOT NULL,
            ID_MDE_CONSULTARETORNO NUMBER(10),
            TIPO_CONSULTA VARCHAR2(10),
            ARQUIVO_XML CLOB,
            ARQUIVO_ZIP_NOME VARCHAR2(200),
            PRIMARY KEY (ID_XMLNFE)))"),
        QStringLiteral("CREATE INDEX VORNA_FIS.IX_MDE_XMLNFE_CHAVE ON VORNA_FIS.MDE_XMLNFE (CHAVE)"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIS.SQ_XMLNFE START WITH 1"),
        // The last NSU each company has read of the distribution service.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDE_CONSULTAREALIZADA (
            ID_MDECONSULTAREALIZADA NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            TIPO_CONSULTA VARCHAR2(10) NOT NULL,
            ULTIMO_NSU NUMBER(15),
            MAXIMO_NSU NUMBER(15),
            DATA_CONSULTA DATE,
            PRIMARY KEY (ID_MDECONSULTAREALIZADA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.PARAMETRO_LIVROS (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            CAMINHO_BASE VARCHAR2(250),
            PRIMARY KEY (CODIGO_EMPRESA)))"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET CODIGO_EMPRESA = 1, NSU = ID_MDE_CONSULTARETORNO, "
                       "HANDLE = TO_CHAR(ID_MDE_CONSULTARETORNO), CIENCIAOPERACAO_CONFIRMADA = 'N', "
                       "XML_DOWNLOAD = 'N', XML_EXPORTADO = 'N', CHAVE_IMPORTADAMANUAL = 'N', ORIGEM_XML = 'A', "
                       "DATA_HORA_CRIACAO = SYSDATE"),
    },
});

} // namespace
} // namespace ne::server
