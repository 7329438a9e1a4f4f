// Products of the sales schema as the fuel tax helpers read them: the
// material a product is made of, its fiscal classification and its ANP fuel
// code and blend index; and the package that says whether a product's fuel
// is taxed single-phase.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

const SchemaRegistrar kFuelProducts({
    QStringLiteral("VORNA_VEN"),
    32,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.PRODUTO (
            SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL,
            CODIGO_MATERIAL NUMBER(10),
            UNIDADE VARCHAR2(6),
            DESCRICAO VARCHAR2(100),
            ID_CLASSIFICACAO_FISCAL NUMBER(10),
            CODIGO_PRODUTO_ANP VARCHAR2(9),
            INDICE_MISTURA NUMBER(7,4),
            TRIBUTACAO_MONOFASICA NUMBER(1),
            PRIMARY KEY (SEQUENCIAL_PRODUTO)))"),
    },
    {},
    {
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, UNIDADE, DESCRICAO,
            ID_CLASSIFICACAO_FISCAL, CODIGO_PRODUTO_ANP, INDICE_MISTURA, TRIBUTACAO_MONOFASICA)
            VALUES (501, 4001, 'L', 'ÓLEO DIESEL B S10', 1, '820101034', 14, 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, UNIDADE, DESCRICAO,
            ID_CLASSIFICACAO_FISCAL, CODIGO_PRODUTO_ANP, INDICE_MISTURA, TRIBUTACAO_MONOFASICA)
            VALUES (502, 1001, 'KG', 'CARCAÇA BOVINA RESFRIADA', 2, NULL, NULL, 0))"),
    },
});

// 1 when the product's fuel is taxed single-phase; null for an unknown
// product. The operation type ('E' entry, 'S' exit) gives the same answer
// in the stand-in.
const PackageRegistrar kPkgProdutoOrigemCombustivel([](ne::data::ServerRegistry& registry) {
    registry.AddFunction(
        QStringLiteral("VORNA_VEN.PKG_PRODUTO_ORIGEM_COMBUSTIVEL.PRODUTO_TRIBUTACAO_MONOFASICA"),
        [](ne::data::ServerCall& call) -> QVariant {
            ne::data::Params params;
            params.CreateParam(ne::data::ftFloat, QStringLiteral("SEQUENCIAL_PRODUTO")).SetAsFloat(call.ArgFloat(0));
            const std::vector<QVariant> row = call.Db().SelectRow(
                QStringLiteral("SELECT NVL(TRIBUTACAO_MONOFASICA, 0) FROM VORNA_VEN.PRODUTO "
                               "WHERE SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO"),
                params);
            return row.empty() ? QVariant() : row.front();
        },
        ne::data::ftInteger,
        {{QStringLiteral("P_SEQUENCIAL_PRODUTO"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_TIPO"), ne::data::ftString, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
