// What the item form's material entry reads besides the material itself: the
// codes suppliers give the company's materials, whether the material search
// offers them, the value-added-tax parameters a material carries for a
// company abroad and the warehouse each material of a physical reception
// went to; and the PIS/COFINS rate a CFOP's tax note credits.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kItemExitVornaMat({
    QStringLiteral("VORNA_MAT"),
    160,
    {
        // A supplier's own code for one of the company's materials.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.MATERIAL_FORNECEDOR (
            CODIGO_FORNECEDOR NUMBER(8) NOT NULL,
            CODIGO_MATERIAL_FORNECEDOR VARCHAR2(60) NOT NULL,
            CODIGO_MATERIAL NUMBER(10) NOT NULL,
            PRIMARY KEY (CODIGO_FORNECEDOR, CODIGO_MATERIAL_FORNECEDOR)))"),
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD UTILIZA_MATERIAL_FORNECEDOR NUMBER(1)"),
        // The value-added tax of a material bought by a company abroad: its
        // operation code, heading ("rubro"), item, box of the return and rate.
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL ADD IVA_CODIGO_CFOP NUMBER(5)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL ADD IVA_RUBRO VARCHAR2(3)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL ADD IVA_INCISO VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL ADD IVA_CAIXA VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL ADD IVA_ALIQUOTA NUMBER(7,4)"),
        // The warehouse the physical reception put each material into.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.ITEM_RECEPCAO_PRODUTO (
            ID_ITEM_RECEPCAO_PRODUTO NUMBER(10) NOT NULL,
            ID_RECEPCAO_PRODUTO NUMBER(10) NOT NULL,
            CODIGO_MATERIAL NUMBER(10) NOT NULL,
            CODIGO_ALMOXARIFADO NUMBER(6),
            QUANTIDADE NUMBER(15,4),
            PRIMARY KEY (ID_ITEM_RECEPCAO_PRODUTO)))"),
        // The PIS or COFINS rate a CFOP's tax note credits.
        QStringLiteral("ALTER TABLE VORNA_MAT.OBSERVACAO_IMPOSTO ADD ALIQUOTA NUMBER(7,4)"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_MAT.MATERIAL_FORNECEDOR (CODIGO_FORNECEDOR, CODIGO_MATERIAL_FORNECEDOR, "
                       "CODIGO_MATERIAL) VALUES (102, 'CX6040', 2001)"),
        QStringLiteral("INSERT INTO VORNA_MAT.MATERIAL_FORNECEDOR (CODIGO_FORNECEDOR, CODIGO_MATERIAL_FORNECEDOR, "
                       "CODIGO_MATERIAL) VALUES (102, 'FT-TERMO', 2002)"),
        QStringLiteral("INSERT INTO VORNA_MAT.MATERIAL_FORNECEDOR (CODIGO_FORNECEDOR, CODIGO_MATERIAL_FORNECEDOR, "
                       "CODIGO_MATERIAL) VALUES (103, 'DET-CL5', 3001)"),
        // The detergent as a company abroad buys it.
        QStringLiteral("UPDATE VORNA_MAT.MATERIAL SET IVA_CODIGO_CFOP = 1102, IVA_RUBRO = '000', IVA_INCISO = 'A', "
                       "IVA_CAIXA = '10', IVA_ALIQUOTA = 22 WHERE CODIGO_MATERIAL = 3001"),
        // The reception of demo invoice 1 put its boxes where the material keeps them.
        QStringLiteral(R"(INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_DOCUMENTO,
            NUMERO_NOTA_ENTRADA, SERIE, ID_ENTIDADE, DATA_RECEPCAO) VALUES (160, 1, 'N', 45871, '1', 102, TRUNC(SYSDATE) - 7))"),
        QStringLiteral("INSERT INTO VORNA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
                       "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE) VALUES (160, 160, 2001, 2, 1000)"),
    },
});

} // namespace
} // namespace ne::server
