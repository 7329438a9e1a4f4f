// Staff schema: employees, who are also the database users, with their
// rights as columns (NO_INSERT/NO_UPDATE/NO_DELETE = 1 withhold the right to
// add, change or delete records in the windows they use).
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kVornaRh({
    QStringLiteral("VORNA_RH"),
    20,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_RH.FUNCIONARIO (
            CODIGO_FUNCIONARIO NUMBER(8) NOT NULL,
            NOME VARCHAR2(60),
            USERNAME VARCHAR2(30),
            ID_ENTIDADE NUMBER(10),
            CTE_PERMITIR_FATURAR NUMBER(1),
            PERMITE_CLIENTE_DEV_ROMANEIO NUMBER(1),
            PERMITE_EXCLUIR_DISTRIB_FIN NUMBER(1),
            ALTERAR_DISTRIBUICAO NUMBER(1),
            NO_INSERT NUMBER(1),
            NO_UPDATE NUMBER(1),
            NO_DELETE NUMBER(1),
            PRIMARY KEY (CODIGO_FUNCIONARIO)))"),
    },
    {},
    {
        QStringLiteral(R"(INSERT INTO VORNA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ID_ENTIDADE,
            CTE_PERMITIR_FATURAR, PERMITE_CLIENTE_DEV_ROMANEIO, PERMITE_EXCLUIR_DISTRIB_FIN, ALTERAR_DISTRIBUICAO)
            VALUES (1, 'USUÁRIO DE DEMONSTRAÇÃO', 'DEMO', 401, 1, 1, 1, 1))"),
        // A user who may only look: the windows open their records locked.
        QStringLiteral(R"(INSERT INTO VORNA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ID_ENTIDADE,
            CTE_PERMITIR_FATURAR, PERMITE_CLIENTE_DEV_ROMANEIO, PERMITE_EXCLUIR_DISTRIB_FIN, ALTERAR_DISTRIBUICAO,
            NO_INSERT, NO_UPDATE, NO_DELETE)
            VALUES (2, 'USUÁRIO DE CONSULTA', 'CONSULTA', NULL, 0, 0, 0, 0, 1, 1, 1))"),
    },
});

} // namespace
} // namespace ne::server
