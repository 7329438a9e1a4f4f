// Sales schema: the entity register shared by suppliers, clients, carriers
// and staff, carriers, the sales parameters and the customer returns.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// Creates the base tables that other scripts of this schema extend with ALTER TABLE, then loads
// the rows they update by key, such as entity 101, carrier 1 and company 1. Renumbering those rows
// would make the later updates match nothing, without an error. SQ_ENTIDADE starts at 1000, above
// the loaded ids 101 to 401, so drawn ids cannot collide with them. Carrier 1 points to entity
// 301, but no foreign key is declared, so the database does not enforce that link. The inserts
// name their columns, so they stay valid when nullable columns are added. Companies 1 and 2 differ
// only in FLUXO_ENTRADA, 'NE' against 'EN'.
const SchemaRegistrar kVornaVen({
    QStringLiteral("VORNA_VEN"),
    20,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.ENTIDADE (
            ID_ENTIDADE NUMBER(10) NOT NULL,
            CODIGO_ENTIDADE NUMBER(10),
            NOME VARCHAR2(100),
            E_MAIL VARCHAR2(200),
            TIPO_ENTIDADE VARCHAR2(1),
            ATIVA NUMBER(1),
            SIMPLES_NACIONAL NUMBER(1),
            CPF_CNPJ VARCHAR2(18),
            PRIMARY KEY (ID_ENTIDADE)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_VEN.SQ_ENTIDADE START WITH 1000"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.CNAE (
            ID_CNAE NUMBER(10) NOT NULL,
            CODIGO_CNAE VARCHAR2(10),
            DESCRICAO VARCHAR2(200),
            PRIMARY KEY (ID_CNAE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.TRANSPORTADORA (
            SEQUENCIAL_TRANSPORTADORA NUMBER(8) NOT NULL,
            RAZAO_SOCIAL VARCHAR2(60),
            CGC VARCHAR2(18),
            UF VARCHAR2(2),
            ID_ENTIDADE NUMBER(10),
            PRIMARY KEY (SEQUENCIAL_TRANSPORTADORA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.PARAMETROS (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            FLUXO_ENTRADA VARCHAR2(2),
            UTILIZA_NFE NUMBER(1),
            IDENTIFICACAO_AMBIENTE_NFE NUMBER(1),
            TIPO_EMISSOR NUMBER(1),
            ATIVAR_INTEGRACAO_MULTI_CTE NUMBER(1),
            PRIMARY KEY (CODIGO_EMPRESA)))"),
        // A customer return recorded by an incoming invoice; such invoices
        // are kept out of the incoming-invoice lists.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.DEVOLUCAO_CLIENTE (
            ID_DEVOLUCAO_CLIENTE NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10),
            CODIGO_CLIENTE NUMBER(8),
            PRIMARY KEY (ID_DEVOLUCAO_CLIENTE)))"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, SIMPLES_NACIONAL) VALUES (101, 101, 'Agropecuária Campo Verde Ltda', 'J', 1, 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, SIMPLES_NACIONAL) VALUES (102, 102, 'Embalagens Sul Ltda', 'J', 1, 1)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, SIMPLES_NACIONAL) VALUES (103, 103, 'Química Limpa Indústria S.A.', 'J', 0, 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, SIMPLES_NACIONAL) VALUES (201, 201, 'Mercado Bom Preço Ltda', 'J', 1, 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, SIMPLES_NACIONAL) VALUES (301, 301, 'Transportes Rápido Oeste Ltda', 'J', 1, 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, SIMPLES_NACIONAL) VALUES (401, 401, 'Usuário de Demonstração', 'F', 1, 0)"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE)
            VALUES (1, 'Transportes Rápido Oeste Ltda', '55.666.777/0001-81', 'SC', 301))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PARAMETROS (CODIGO_EMPRESA, FLUXO_ENTRADA, UTILIZA_NFE,
            IDENTIFICACAO_AMBIENTE_NFE, TIPO_EMISSOR, ATIVAR_INTEGRACAO_MULTI_CTE) VALUES (1, 'NE', 1, 2, 1, 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PARAMETROS (CODIGO_EMPRESA, FLUXO_ENTRADA, UTILIZA_NFE,
            IDENTIFICACAO_AMBIENTE_NFE, TIPO_EMISSOR, ATIVAR_INTEGRACAO_MULTI_CTE) VALUES (2, 'EN', 1, 2, 1, 1))"),
    },
});

} // namespace
} // namespace ne::server
