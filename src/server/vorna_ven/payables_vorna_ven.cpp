// The roles of an entity, and a carrier's financial rule for its freight bills: the instalments (share
// of the amount, days after entry) its payables are split into, and whether
// finance approves the first instalment at once ('S').
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesVornaVen({
    QStringLiteral("VORNA_VEN"),
    105,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD ID_TRANSP_PARAMETROS_REGRAS NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD CRITERIO_APROVACAO_PARCELAS VARCHAR2(1)"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.TRANSP_PARAMETROS_PARCELAS (
            ID_TRANSP_PARAMETROS_PARCELAS NUMBER(10) NOT NULL,
            ID_TRANSP_PARAMETROS_REGRAS NUMBER(10) NOT NULL,
            NUMERO NUMBER(3) NOT NULL,
            PERCENTUAL NUMBER(7,4),
            DIAS_VENCIMENTO NUMBER(4),
            PRIMARY KEY (ID_TRANSP_PARAMETROS_PARCELAS)))"),
        // The roles an entity plays (3: supplier), which let a client be paid.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.TIPO_ENTIDADE (
            ID_TIPO_ENTIDADE NUMBER(6) NOT NULL,
            CODIGO_TIPO_ENTIDADE NUMBER(6) NOT NULL,
            DESCRICAO VARCHAR2(60),
            PRIMARY KEY (ID_TIPO_ENTIDADE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.RELACIONAMENTO_ENTIDADE (
            ID_ENTIDADE NUMBER(10) NOT NULL,
            ID_TIPO_ENTIDADE NUMBER(6) NOT NULL,
            PRIMARY KEY (ID_ENTIDADE, ID_TIPO_ENTIDADE)))"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_VEN.TIPO_ENTIDADE (ID_TIPO_ENTIDADE, CODIGO_TIPO_ENTIDADE, DESCRICAO) VALUES (1, 1, 'CLIENTE')"),
        QStringLiteral("INSERT INTO VORNA_VEN.TIPO_ENTIDADE (ID_TIPO_ENTIDADE, CODIGO_TIPO_ENTIDADE, DESCRICAO) VALUES (3, 3, 'FORNECEDOR')"),
    },
    {
        QStringLiteral("UPDATE VORNA_VEN.TRANSPORTADORA SET ID_TRANSP_PARAMETROS_REGRAS = 1, "
                       "CRITERIO_APROVACAO_PARCELAS = 'S' WHERE SEQUENCIAL_TRANSPORTADORA = 1"),
        QStringLiteral("INSERT INTO VORNA_VEN.TRANSP_PARAMETROS_PARCELAS (ID_TRANSP_PARAMETROS_PARCELAS, "
                       "ID_TRANSP_PARAMETROS_REGRAS, NUMERO, PERCENTUAL, DIAS_VENCIMENTO) VALUES (1, 1, 1, 30, 30)"),
        QStringLiteral("INSERT INTO VORNA_VEN.TRANSP_PARAMETROS_PARCELAS (ID_TRANSP_PARAMETROS_PARCELAS, "
                       "ID_TRANSP_PARAMETROS_REGRAS, NUMERO, PERCENTUAL, DIAS_VENCIMENTO) VALUES (2, 1, 2, 30, 60)"),
        QStringLiteral("INSERT INTO VORNA_VEN.TRANSP_PARAMETROS_PARCELAS (ID_TRANSP_PARAMETROS_PARCELAS, "
                       "ID_TRANSP_PARAMETROS_REGRAS, NUMERO, PERCENTUAL, DIAS_VENCIMENTO) VALUES (3, 1, 3, 40, 90)"),
    },
});

} // namespace
} // namespace ne::server
