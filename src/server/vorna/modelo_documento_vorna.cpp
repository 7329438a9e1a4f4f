// Document models kept in the database: word-processor files and report
// templates with their parameters and data queries, and the document groups
// whose users may print them.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// A model belongs to a folder, a folder to a group, and a group lists its users. These links are
// plain columns without foreign keys, so the database accepts a row whose parent is absent, and
// writers must keep them consistent. A parameter's name is unique only within its model, so two
// models may both have one of the same name. No sequences are created, so inserts must bring their
// own keys. The seed list is empty: the groups and folders below exist only in a demo database,
// where folder 10 belongs to group 1 and folder 20 to group 2.
const SchemaRegistrar kModeloDocumento({
    QStringLiteral("VORNA"),
    5,
    {
        QStringLiteral(R"(CREATE TABLE VORNA.GRUPO_DOCUMENTO (
            ID_GRUPO_DOCUMENTO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            PRIMARY KEY (ID_GRUPO_DOCUMENTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA.GRUPO_DOCUMENTO_PASTA (
            ID_GRUPO_DOCUMENTO_PASTA NUMBER(10) NOT NULL,
            ID_GRUPO_DOCUMENTO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            PRIMARY KEY (ID_GRUPO_DOCUMENTO_PASTA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA.GRUPO_DOCUMENTO_USUARIO (
            ID_GRUPO_DOCUMENTO NUMBER(10) NOT NULL,
            USUARIO VARCHAR2(30) NOT NULL,
            PRIMARY KEY (ID_GRUPO_DOCUMENTO, USUARIO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA.MODELO_DOCUMENTO (
            ID_MODELO_DOCUMENTO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            TIPO VARCHAR2(1),
            NOME_ARQUIVO VARCHAR2(255),
            MODELO BLOB,
            ID_GRUPO_DOCUMENTO_PASTA NUMBER(10),
            PRIMARY KEY (ID_MODELO_DOCUMENTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA.MODELO_DOCUMENTO_QUERY (
            ID_MODELO_DOCUMENTO_QUERY NUMBER(10) NOT NULL,
            ID_MODELO_DOCUMENTO NUMBER(10) NOT NULL,
            NOME VARCHAR2(30) NOT NULL,
            COMANDO_SQL VARCHAR2(4000),
            PESQUISA NUMBER(1),
            ID_QUERY_MASTER NUMBER(10),
            PRIMARY KEY (ID_MODELO_DOCUMENTO_QUERY)))"),
        QStringLiteral(R"(CREATE TABLE VORNA.MODELO_DOCUMENTO_PARAMETRO (
            ID_MODELO_DOCUMENTO NUMBER(10) NOT NULL,
            NOME VARCHAR2(30) NOT NULL,
            LABEL VARCHAR2(60),
            TIPO VARCHAR2(30),
            VALOR_DEFAULT VARCHAR2(4000),
            TAMANHO NUMBER(5),
            ORDEM NUMBER(5),
            PESQUISA_DESCRICAO NUMBER(1),
            PARAMETRO_INTERNO NUMBER(1),
            ID_MODELO_DOCUMENTO_QUERY NUMBER(10),
            PRIMARY KEY (ID_MODELO_DOCUMENTO, NOME)))"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA.GRUPO_DOCUMENTO (ID_GRUPO_DOCUMENTO, DESCRICAO) VALUES (1, 'Documentos de transporte')"),
        QStringLiteral("INSERT INTO VORNA.GRUPO_DOCUMENTO (ID_GRUPO_DOCUMENTO, DESCRICAO) VALUES (2, 'Diretoria')"),
        QStringLiteral("INSERT INTO VORNA.GRUPO_DOCUMENTO_PASTA (ID_GRUPO_DOCUMENTO_PASTA, ID_GRUPO_DOCUMENTO, DESCRICAO) VALUES (10, 1, 'Contratos')"),
        QStringLiteral("INSERT INTO VORNA.GRUPO_DOCUMENTO_PASTA (ID_GRUPO_DOCUMENTO_PASTA, ID_GRUPO_DOCUMENTO, DESCRICAO) VALUES (20, 2, 'Reservados')"),
    },
});

} // namespace
} // namespace ne::server
