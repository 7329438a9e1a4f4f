// Cattle purchase orders: the animals bought from a breeder's rural property,
// which the invoice of live animals settles.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailFinishVornaPec({
    QStringLiteral("VORNA_PEC"),
    121,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.ORDEM_COMPRA_GADO (
            ID_ORDEM_COMPRA_GADO NUMBER(10) NOT NULL,
            ID_ENTIDADE NUMBER(10),
            ID_PROPRIEDADE_RURAL NUMBER(10),
            DATA_EMISSAO DATE,
            VALOR_TOTAL NUMBER(15,2),
            PRIMARY KEY (ID_ORDEM_COMPRA_GADO)))"),
    },
    {},
    {
        QStringLiteral(R"(INSERT INTO VORNA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_ENTIDADE, ID_PROPRIEDADE_RURAL,
            DATA_EMISSAO, VALOR_TOTAL) VALUES (4401, 601, 1, TRUNC(SYSDATE) - 10, 184500))"),
        QStringLiteral(R"(INSERT INTO VORNA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_ENTIDADE, ID_PROPRIEDADE_RURAL,
            DATA_EMISSAO, VALOR_TOTAL) VALUES (4402, 601, 1, TRUNC(SYSDATE) - 3, 92250))"),
        // An order whose value was never set cannot be settled.
        QStringLiteral(R"(INSERT INTO VORNA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_ENTIDADE, ID_PROPRIEDADE_RURAL,
            DATA_EMISSAO, VALOR_TOTAL) VALUES (4403, 601, 1, TRUNC(SYSDATE) - 1, 0))"),
    },
});

} // namespace
} // namespace ne::server
