// The CT-e freight letter an invoice of a subcontracted carriage names: the
// CT-e's total service value, and a demo letter.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailDocsVornaFis({
    QStringLiteral("VORNA_FIS"),
    185,
    {
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD VALOR_TOTAL_SERVICO NUMBER(15,2)"),
    },
    {},
    {
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SERIE, CHAVE_ACESSO,
            DATA_EMISSAO, VALOR_TOTAL_SERVICO) VALUES (8501, 1, 4321, '1',
            VORNA.PKG_DEMO.CHAVE_ACESSO(42, 3, '55666777000181', 57, 1, 4321), TRUNC(SYSDATE) - 3, 1850.00))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_CARTA_FRETE (SEQUENCIAL_CARTA_FRETE, ID_CTE, NUMERO_CARTA_FRETE,
            DATA_EMISSAO, VALOR) VALUES (8501, 8501, 77, TRUNC(SYSDATE) - 3, 1200.00))"),
    },
});

} // namespace
} // namespace ne::server
