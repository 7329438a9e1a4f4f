// Finance schema: clients, price indexes and the postal tables that give a
// partner's city.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// Registers the finance schema's base tables with the rows put into them: first the price indexes,
// then sample cities, postal codes and a client. The tables declare no foreign keys, so rows meet
// only through equal values and nothing rejects a code that has no match. A client's city is
// reached in two hops: client 501 holds CEP '80010-000', whose row gives city 4106902, 'CURITIBA'
// in 'PR'. The CEP key is text that includes the hyphen, so both sides of that lookup must be
// written the same way. The registrar is a namespace-scope constant, built during static
// initialisation.
const SchemaRegistrar kVornaFin({
    QStringLiteral("VORNA_FIN"),
    20,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.INDICE (
            CODIGO_INDICE NUMBER(4) NOT NULL,
            DESCRICAO VARCHAR2(60),
            PRIMARY KEY (CODIGO_INDICE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.CIDADE (
            CODIGO_CIDADE NUMBER(7) NOT NULL,
            NOME VARCHAR2(60),
            UF VARCHAR2(2),
            PRIMARY KEY (CODIGO_CIDADE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.CEP (
            CEP VARCHAR2(9) NOT NULL,
            CODIGO_CIDADE NUMBER(7),
            LOGRADOURO VARCHAR2(100),
            PRIMARY KEY (CEP)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.CLIENTE (
            CODIGO_CLIENTE NUMBER(8) NOT NULL,
            RAZAO_SOCIAL VARCHAR2(60) NOT NULL,
            CGC VARCHAR2(18),
            UF VARCHAR2(2),
            CEP VARCHAR2(9),
            ID_ENTIDADE NUMBER(10),
            ORGAO_PUBLICO NUMBER(1),
            SUFRAMA VARCHAR2(20),
            DATA_VALIDADE_SUFRAMA DATE,
            CONSUMIDOR_FINAL NUMBER(1),
            PRIMARY KEY (CODIGO_CLIENTE)))"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_FIN.INDICE (CODIGO_INDICE, DESCRICAO) VALUES (1, 'REAL')"),
        QStringLiteral("INSERT INTO VORNA_FIN.INDICE (CODIGO_INDICE, DESCRICAO) VALUES (2, 'DÓLAR')"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_FIN.CIDADE (CODIGO_CIDADE, NOME, UF) VALUES (4202404, 'BLUMENAU', 'SC')"),
        QStringLiteral("INSERT INTO VORNA_FIN.CIDADE (CODIGO_CIDADE, NOME, UF) VALUES (4204202, 'CHAPECÓ', 'SC')"),
        QStringLiteral("INSERT INTO VORNA_FIN.CIDADE (CODIGO_CIDADE, NOME, UF) VALUES (4106902, 'CURITIBA', 'PR')"),
        QStringLiteral("INSERT INTO VORNA_FIN.CEP (CEP, CODIGO_CIDADE) VALUES ('89800-000', 4204202)"),
        QStringLiteral("INSERT INTO VORNA_FIN.CEP (CEP, CODIGO_CIDADE) VALUES ('89801-000', 4204202)"),
        QStringLiteral("INSERT INTO VORNA_FIN.CEP (CEP, CODIGO_CIDADE) VALUES ('80010-000', 4106902)"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF, CEP, ID_ENTIDADE,
            ORGAO_PUBLICO, CONSUMIDOR_FINAL)
            VALUES (501, 'Mercado Bom Preço Ltda', '22.333.444/0001-81', 'PR', '80010-000', 201, 0, 0))"),
    },
});

} // namespace
} // namespace ne::server
