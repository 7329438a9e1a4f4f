// What the tax helpers of incoming-invoice items read in the materials
// schema: natures of operation with their DIEF operation, the invoice-level
// discount and expenses stored on each item, the fuel data of materials and
// the region of each state. Added to the schema's tables after they exist.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kTaxRules({
    QStringLiteral("VORNA_MAT"),
    31,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NATUREZA_OPERACAO (
            CODIGO_NATUREZA_OPERACAO VARCHAR2(5) NOT NULL,
            DESCRICAO VARCHAR2(100),
            TIPO_NATUREZA VARCHAR2(2),
            OPERACAO_ST_DIEF NUMBER(4),
            OPERACAO_ST_DIEF_SEM NUMBER(4),
            PRIMARY KEY (CODIGO_NATUREZA_OPERACAO)))"),
        // The item's share of the invoice discount and accessory expenses.
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD DESCONTO_NOTA NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD DESPESAS_ACESSORIAS NUMBER(15,2)"),
        // 'P': a finished product, whose fuel data live on the product.
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL ADD TIPO_MATERIAL VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL ADD CODIGO_PRODUTO_ANP VARCHAR2(9)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL ADD INDICE_MISTURA NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ESTADO ADD CODIGO_REGIAO_UF VARCHAR2(2)"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, DESCRICAO, TIPO_NATUREZA, OPERACAO_ST_DIEF, OPERACAO_ST_DIEF_SEM) VALUES ('1102', 'COMPRA PARA COMERCIALIZAÇÃO', 'E', 11, 12)"),
        QStringLiteral("INSERT INTO VORNA_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, DESCRICAO, TIPO_NATUREZA, OPERACAO_ST_DIEF, OPERACAO_ST_DIEF_SEM) VALUES ('5102', 'VENDA DE MERCADORIA', 'S', 21, 22)"),
        QStringLiteral("UPDATE VORNA_MAT.ESTADO SET CODIGO_REGIAO_UF = '4' WHERE UF IN ('SC', 'PR', 'RS')"),
        QStringLiteral("UPDATE VORNA_MAT.ESTADO SET CODIGO_REGIAO_UF = '3' WHERE UF = 'SP'"),
        QStringLiteral("UPDATE VORNA_MAT.ESTADO SET CODIGO_REGIAO_UF = '5' WHERE UF = 'MT'"),
    },
    {
        QStringLiteral(R"(INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, UNIDADE, CODIGO_NCM, ATIVO,
            TIPO_MATERIAL, CODIGO_PRODUTO_ANP, INDICE_MISTURA) VALUES (4001, 'ÓLEO DIESEL B S10', 'L', '27101921', 1,
            'P', NULL, NULL))"),
    },
});

} // namespace
} // namespace ne::server
