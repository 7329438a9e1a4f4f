// What a cost line of an incoming invoice is checked against in the
// management schema: the commitment groups (only expense 'D' and
// non-operating 'I' commitments take an invoice's cost), the accounts a
// commitment charges per company and cost object, and the cost objects each
// employee may charge.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kCostChecksVornaGer({
    QStringLiteral("VORNA_GER"),
    125,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_GER.GRUPO_EMPENHO (
            CODIGO_GRUPO_EMPENHO NUMBER(6) NOT NULL,
            DESCRICAO VARCHAR2(60),
            TIPO VARCHAR2(1),
            PRIMARY KEY (CODIGO_GRUPO_EMPENHO)))"),
        QStringLiteral("ALTER TABLE VORNA_GER.EMPENHO ADD CODIGO_GRUPO_EMPENHO NUMBER(6)"),
        QStringLiteral(R"(CREATE TABLE VORNA_GER.EMPENHO_CONTA (
            CODIGO_EMPENHO NUMBER(8) NOT NULL,
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            CODIGO_OBJETO_CUSTO NUMBER(8) NOT NULL,
            CODIGO_CONTA_CONTABIL NUMBER(10),
            PRIMARY KEY (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_GER.OBJETO_CUSTO_FUNCIONARIO (
            CODIGO_OBJETO_CUSTO NUMBER(8) NOT NULL,
            CODIGO_FUNCIONARIO NUMBER(8) NOT NULL,
            PRIMARY KEY (CODIGO_OBJETO_CUSTO, CODIGO_FUNCIONARIO)))"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_GER.GRUPO_EMPENHO (CODIGO_GRUPO_EMPENHO, DESCRICAO, TIPO) "
                       "VALUES (1, 'DESPESAS OPERACIONAIS', 'D')"),
        QStringLiteral("INSERT INTO VORNA_GER.GRUPO_EMPENHO (CODIGO_GRUPO_EMPENHO, DESCRICAO, TIPO) "
                       "VALUES (2, 'NÃO OPERACIONAIS', 'I')"),
        QStringLiteral("INSERT INTO VORNA_GER.GRUPO_EMPENHO (CODIGO_GRUPO_EMPENHO, DESCRICAO, TIPO) "
                       "VALUES (3, 'RECEITAS', 'R')"),
    },
    {
        QStringLiteral("UPDATE VORNA_GER.EMPENHO SET CODIGO_GRUPO_EMPENHO = 1"),
        // A revenue commitment: active and financial, but no invoice cost may go to it.
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO, "
                       "CODIGO_GRUPO_EMPENHO) VALUES (4, 'VENDA DE SUBPRODUTOS', 1, 1, 3)"),
        // Raw material to slaughter and maintenance, fleet maintenance to
        // maintenance and shipping, for company 1.
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO, "
                       "CODIGO_CONTA_CONTABIL) VALUES (1, 1, 10, 2)"),
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO, "
                       "CODIGO_CONTA_CONTABIL) VALUES (1, 1, 20, 2)"),
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO, "
                       "CODIGO_CONTA_CONTABIL) VALUES (2, 1, 20, NULL)"),
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO, "
                       "CODIGO_CONTA_CONTABIL) VALUES (2, 1, 30, NULL)"),
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO, "
                       "CODIGO_CONTA_CONTABIL) VALUES (4, 1, 10, NULL)"),
        // The demo user charges every active cost object but the compressors (50).
        QStringLiteral("INSERT INTO VORNA_GER.OBJETO_CUSTO_FUNCIONARIO (CODIGO_OBJETO_CUSTO, CODIGO_FUNCIONARIO) "
                       "SELECT O.CODIGO_OBJETO_CUSTO, 1 FROM VORNA_GER.OBJETO_CUSTO O WHERE O.CODIGO_OBJETO_CUSTO <> 50"),
    },
});

} // namespace
} // namespace ne::server
