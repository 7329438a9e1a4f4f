// What the physical reception of Embalagens Sul counted into which warehouse:
// an incoming item of the received document must go to the same warehouse.
// And a second truck of the fleet, coded as its asset like the first, that
// no longer runs.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kItemAssetsVornaVen({
    QStringLiteral("VORNA_VEN"),
    170,
    {},
    {},
    {
        // The boxes of Embalagens Sul's reception 12, counted into the packaging store.
        QStringLiteral("INSERT INTO VORNA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
                       "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE) VALUES (170, 12, 2001, 2, 1000)"),
    },
});

const SchemaRegistrar kItemAssetsVornaFro({
    QStringLiteral("VORNA_FRO"),
    171,
    {},
    {},
    {
        QStringLiteral(R"(INSERT INTO VORNA_FIS.BEM (ID_BEM, CODIGO_BEM, CODIGO_EMPRESA, DESCRICAO, ID_CATEGORIA,
            CODIGO_OBJETO_CUSTO) VALUES (504, 504, 1, 'CAMINHÃO BAÚ DEF-5678', 1, 20))"),
        QStringLiteral("INSERT INTO VORNA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, NUMERO_PLACA, ATIVO_INATIVO, CODIGO_OBJETO_CUSTO) "
                       "VALUES (504, 'DEF5678', 'I', 20)"),
    },
});

} // namespace
} // namespace ne::server
