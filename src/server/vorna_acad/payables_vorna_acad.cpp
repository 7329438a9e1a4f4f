// The academic schema as the payables see it: a course belongs to a
// company, a grade to a course, an enrolment to a grade. An academic payable
// names its student's enrolment.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesVornaAcad({
    QStringLiteral("VORNA_ACAD"),
    225,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_ACAD.CURSO (
            ID_CURSO NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            DESCRICAO VARCHAR2(60),
            PRIMARY KEY (ID_CURSO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_ACAD.SERIE (
            ID_SERIE NUMBER(10) NOT NULL,
            ID_CURSO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(60),
            PRIMARY KEY (ID_SERIE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_ACAD.MATRICULA (
            ID_MATRICULA NUMBER(10) NOT NULL,
            ID_SERIE NUMBER(10) NOT NULL,
            NOME_ALUNO VARCHAR2(60),
            PRIMARY KEY (ID_MATRICULA)))"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_ACAD.CURSO (ID_CURSO, CODIGO_EMPRESA, DESCRICAO) VALUES (1, 1, 'TÉCNICO EM CARNES')"),
        QStringLiteral("INSERT INTO VORNA_ACAD.CURSO (ID_CURSO, CODIGO_EMPRESA, DESCRICAO) VALUES (2, 2, 'AGRONEGÓCIO')"),
        QStringLiteral("INSERT INTO VORNA_ACAD.SERIE (ID_SERIE, ID_CURSO, DESCRICAO) VALUES (11, 1, '1º MÓDULO')"),
        QStringLiteral("INSERT INTO VORNA_ACAD.SERIE (ID_SERIE, ID_CURSO, DESCRICAO) VALUES (21, 2, '1º SEMESTRE')"),
        QStringLiteral("INSERT INTO VORNA_ACAD.MATRICULA (ID_MATRICULA, ID_SERIE, NOME_ALUNO) VALUES (501, 11, 'ANA SOUZA')"),
        QStringLiteral("INSERT INTO VORNA_ACAD.MATRICULA (ID_MATRICULA, ID_SERIE, NOME_ALUNO) VALUES (502, 21, 'JOÃO LIMA')"),
    },
});

} // namespace
} // namespace ne::server
