// What the cost lines of a payable take from the fiscal schema: the
// accounting histories a line may carry and the accounting parameters that
// show them.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesCostVornaFis({
    QStringLiteral("VORNA_FIS"),
    150,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.HISTORICO (
            ID_HISTORICO NUMBER(10) NOT NULL,
            CODIGO_HISTORICO NUMBER(8) NOT NULL,
            DESCRICAO VARCHAR2(100),
            PRIMARY KEY (ID_HISTORICO)))"),
        // Named accounting parameters ('p$...'), one numeric value each.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.PARAMETRO_CONTABIL (
            NOME VARCHAR2(60) NOT NULL,
            VALOR_N NUMBER(15,4),
            PRIMARY KEY (NOME)))"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_FIS.HISTORICO (ID_HISTORICO, CODIGO_HISTORICO, DESCRICAO) VALUES (1, 101, 'PAGAMENTO DE FORNECEDOR')"),
        QStringLiteral("INSERT INTO VORNA_FIS.HISTORICO (ID_HISTORICO, CODIGO_HISTORICO, DESCRICAO) VALUES (2, 102, 'MANUTENÇÃO DE INSTALAÇÕES')"),
        QStringLiteral("INSERT INTO VORNA_FIS.PARAMETRO_CONTABIL (NOME, VALOR_N) VALUES ('p$_visualiza_historico_titulo_pagar', 1)"),
    },
});

} // namespace
} // namespace ne::server
