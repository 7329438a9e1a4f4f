// Sales tables the workbench and the invoice checks read: product receptions
// of incoming goods, return bulletins, the multi CT-e documents and the rural
// properties as the sales schema sees them; the entities of the demo
// partners added for the workbench.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kWorkbenchVornaVen({
    QStringLiteral("VORNA_VEN"),
    25,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.RECEPCAO_PRODUTO (
            ID_RECEPCAO_PRODUTO NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            TIPO_DOCUMENTO VARCHAR2(1),
            NUMERO_NOTA_ENTRADA NUMBER(10),
            SERIE VARCHAR2(3),
            ID_ENTIDADE NUMBER(10),
            DATA_RECEPCAO DATE,
            PRIMARY KEY (ID_RECEPCAO_PRODUTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.BOLETIM_OCORRENCIA_DEV (
            ID_BOLETIM_OCORRENCIA_DEV NUMBER(10) NOT NULL,
            SEQUENCIAL_PEDIDO NUMBER(10),
            OPERACAO VARCHAR2(1),
            SITUACAO VARCHAR2(1),
            PRIMARY KEY (ID_BOLETIM_OCORRENCIA_DEV)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.MULTICTE (
            ID_MULTICTE NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            NUMERO_DOCUMENTO NUMBER(10),
            SERIE VARCHAR2(3),
            CODIGO_FORNECEDOR NUMBER(8),
            CODIGO_CLIENTE NUMBER(8),
            DATA_EMISSAO DATE,
            VALOR_TOTAL NUMBER(15,2),
            SITUACAO VARCHAR2(1),
            CTE_LOG_ERROS VARCHAR2(4000),
            PRIMARY KEY (ID_MULTICTE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.ITEM_MULTICTE (
            ID_ITEM_MULTICTE NUMBER(10) NOT NULL,
            ID_MULTICTE NUMBER(10) NOT NULL,
            CTE_CHAVE_ACESSO VARCHAR2(44),
            PRIMARY KEY (ID_ITEM_MULTICTE)))"),
        QStringLiteral("CREATE INDEX VORNA_VEN.IX_ITEM_MULTICTE_CHAVE ON VORNA_VEN.ITEM_MULTICTE (CTE_CHAVE_ACESSO)"),
        QStringLiteral(R"(CREATE VIEW VORNA_VEN.V_PROPRIEDADE_RURAL AS
            SELECT P.ID_PROPRIEDADE_RURAL, P.DESCRICAO, P.CEP, P.ID_ENTIDADE
              FROM VORNA_PEC.PROPRIEDADE_RURAL P)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_VEN.ENTIDADE SET CPF_CNPJ = '12345678000195' WHERE ID_ENTIDADE = 101"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, SIMPLES_NACIONAL, CPF_CNPJ) VALUES (104, 104, 'Agropecuária Campo Verde Ltda (antigo)', 'J', 0, 0, '12345678000195')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, SIMPLES_NACIONAL, CPF_CNPJ) VALUES (105, 105, 'Pecuária Pantanal Ltda', 'J', 1, 0, '45678901000175')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, SIMPLES_NACIONAL, CPF_CNPJ) VALUES (601, 601, 'João da Silva Pereira', 'F', 1, 0, '123.456.789-09')"),
        // A maker abroad: no Brazilian register number.
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, SIMPLES_NACIONAL, CPF_CNPJ) VALUES (121, 121, 'Química del Plata S.A.', 'J', 1, 0, NULL)"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.MULTICTE (ID_MULTICTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE,
            CODIGO_FORNECEDOR, DATA_EMISSAO, VALOR_TOTAL, SITUACAO)
            VALUES (1, 2, 9001, '1', 102, TRUNC(SYSDATE), 1850.00, 'P'))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ITEM_MULTICTE (ID_ITEM_MULTICTE, ID_MULTICTE, CTE_CHAVE_ACESSO)
            VALUES (1, 1, VORNA.PKG_DEMO.CHAVE_ACESSO(41, 0, '23456789000195', 57, 1, 9001)))"),
        // Company 1's carrier sent today's freight through the multi CT-e integration.
        QStringLiteral(R"(INSERT INTO VORNA_VEN.MULTICTE (ID_MULTICTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE,
            CODIGO_FORNECEDOR, DATA_EMISSAO, VALOR_TOTAL, SITUACAO)
            VALUES (2, 1, 8845, '1', 112, TRUNC(SYSDATE), 640.00, 'P'))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ITEM_MULTICTE (ID_ITEM_MULTICTE, ID_MULTICTE, CTE_CHAVE_ACESSO)
            VALUES (2, 2, VORNA.PKG_DEMO.CHAVE_ACESSO(42, 0, '55666777000181', 57, 1, 8845)))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_DOCUMENTO,
            NUMERO_NOTA_ENTRADA, SERIE, ID_ENTIDADE, DATA_RECEPCAO)
            VALUES (1, 2, 'N', 3201, '1', 101, TRUNC(SYSDATE) - 14))"),
    },
});

} // namespace
} // namespace ne::server
