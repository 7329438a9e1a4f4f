// What a cattle purchase order is settled by: the breeder's rural property
// the animals come from and the order's value. The order table comes with
// the cattle receptions; these columns follow it.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailFinishVornaPec({
    QStringLiteral("VORNA_PEC"),
    126,
    {
        QStringLiteral("ALTER TABLE VORNA_PEC.ORDEM_COMPRA_GADO ADD ID_PROPRIEDADE_RURAL NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_PEC.ORDEM_COMPRA_GADO ADD VALOR_TOTAL NUMBER(15,2)"),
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
