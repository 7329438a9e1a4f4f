// The items of the company's NF-e as the TX2 builder reads them: the item
// view VW_ITEM_NFE2 over the issued items and their tax figures, the parts an
// item may carry (import declaration and additions, export links, fuel
// origin of the product, batch), the GTIN check and the item number of a
// product in an issued note; and the demo notes' item parts.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/server_registry.h"

namespace ne::server {
namespace {

// Holds the stored side of an item's tax data and two lookups the server offers over items. The
// tax table has at most one row per item, and VW_ITEM_NFE2 left-joins it to the item, so an item
// without tax figures still shows, with nulls there and a total of quantity times unit price
// rounded to cents (2.5 at 1.111 gives 2.78). The view also numbers the items of each note from 1
// in order of item id, and NITEMNFE searches by that numbering. The GTIN check stands apart: it
// works on its argument alone and reads no table.
const SchemaRegistrar kItensNFe({
    QStringLiteral("VORNA_NFE"),
    990,
    {
        // The tax figures and part data of an issued item, one row per item.
        QStringLiteral(R"(CREATE TABLE VORNA_NFE.ITEM_NOTA_TRIBUTOS (
            ID_ITEM_NOTA NUMBER(12) NOT NULL,
            CODIGO_MATERIAL NUMBER(10),
            EAN VARCHAR2(14),
            DUN14 VARCHAR2(14),
            NCM VARCHAR2(8),
            CEST VARCHAR2(7),
            CFOP VARCHAR2(4),
            VALOR_TOTAL NUMBER(15,2),
            VALOR_FRETE NUMBER(15,2),
            VALOR_DESCONTO NUMBER(15,2),
            VALOR_OUTROS NUMBER(15,2),
            QTDE_EMBALAGEM NUMBER(10),
            CONTABILIZA_QTDE_EXPEDIDA NUMBER(1),
            PEDIDO_CLIENTE VARCHAR2(15),
            ITEM_PEDIDO_CLIENTE VARCHAR2(6),
            CST_ICMS VARCHAR2(3),
            CSOSN VARCHAR2(3),
            MODALIDADE_BC NUMBER(1),
            PERCENTUAL_REDUCAO_BC NUMBER(7,4),
            BASE_ICMS NUMBER(15,2),
            ALIQUOTA_ICMS NUMBER(7,4),
            VALOR_ICMS NUMBER(15,2),
            ALIQUOTA_FCP NUMBER(7,4),
            VALOR_FCP NUMBER(15,2),
            MODALIDADE_BC_ST NUMBER(1),
            MVA_ST NUMBER(7,4),
            BASE_ICMS_ST NUMBER(15,2),
            ALIQUOTA_ICMS_ST NUMBER(7,4),
            VALOR_ICMS_ST NUMBER(15,2),
            VALOR_ICMS_DESONERADO NUMBER(15,2),
            MOTIVO_DESONERACAO NUMBER(2),
            CST_IPI VARCHAR2(2),
            ENQUADRAMENTO_IPI VARCHAR2(3),
            BASE_IPI NUMBER(15,2),
            ALIQUOTA_IPI NUMBER(7,4),
            VALOR_IPI NUMBER(15,2),
            BASE_II NUMBER(15,2),
            DESPESAS_ADUANEIRAS NUMBER(15,2),
            VALOR_II NUMBER(15,2),
            VALOR_IOF NUMBER(15,2),
            CST_PIS VARCHAR2(2),
            BASE_PIS NUMBER(15,2),
            ALIQUOTA_PIS NUMBER(7,4),
            VALOR_PIS NUMBER(15,4),
            CST_COFINS VARCHAR2(2),
            BASE_COFINS NUMBER(15,2),
            ALIQUOTA_COFINS NUMBER(7,4),
            VALOR_COFINS NUMBER(15,4),
            VALOR_TRIBUTOS NUMBER(15,2),
            UF_CONSUMO VARCHAR2(2),
            PERCENTUAL_GLP NUMBER(7,4),
            PERCENTUAL_GN_NACIONAL NUMBER(7,4),
            PERCENTUAL_GN_IMPORTADO NUMBER(7,4),
            VALOR_PARTIDA NUMBER(15,2),
            CST_IBS_CBS VARCHAR2(3),
            CCLASS_TRIB VARCHAR2(6),
            BASE_IBS_CBS NUMBER(15,2),
            ALIQUOTA_IBS_UF NUMBER(7,4),
            VALOR_IBS_UF NUMBER(15,2),
            ALIQUOTA_IBS_MUN NUMBER(7,4),
            VALOR_IBS_MUN NUMBER(15,2),
            ALIQUOTA_CBS NUMBER(7,4),
            VALOR_CBS NUMBER(15,2),
            REDUCAO_IBS_CBS NUMBER(1),
            REDUCAO_ALIQUOTA_IBS_UF NUMBER(7,4),
            ALIQUOTA_EFETIVA_IBS_UF NUMBER(7,4),
            REDUCAO_ALIQUOTA_IBS_MUN NUMBER(7,4),
            ALIQUOTA_EFETIVA_IBS_MUN NUMBER(7,4),
            REDUCAO_ALIQUOTA_CBS NUMBER(7,4),
            ALIQUOTA_EFETIVA_CBS NUMBER(7,4),
            CODIGO_CREDITO_PRESUMIDO VARCHAR2(10),
            PERCENTUAL_CREDITO_PRESUMIDO NUMBER(7,4),
            VALOR_CREDITO_PRESUMIDO NUMBER(15,2),
            INFORMACAO_ADICIONAL VARCHAR2(500),
            SEQUENCIAL_ITEM_ENTRADA NUMBER(10),
            NUMERO_DI VARCHAR2(15),
            DATA_DESEMBARACO DATE,
            LOCAL_DESEMBARACO VARCHAR2(60),
            UF_DESEMBARACO VARCHAR2(2),
            VIA_TRANSPORTE NUMBER(2),
            TIPO_INTERMEDIO NUMBER(1),
            DOCUMENTO_INTERMEDIARIO VARCHAR2(14),
            UF_INTERMEDIARIO VARCHAR2(2),
            CODIGO_EXPORTADOR VARCHAR2(60),
            NUMERO_ATO_DRAWBACK VARCHAR2(20),
            NUMERO_DRAWBACK VARCHAR2(20),
            DRAWBACK_CONTAINER VARCHAR2(20),
            REGISTRO_EXPORTACAO_CONTAINER VARCHAR2(20),
            ID_NOTA_FISCAL_DEVOLVIDA NUMBER(12),
            NUMERO_LOTE VARCHAR2(20),
            PECAS_CAIXA NUMBER(11,3),
            DATA_FABRICACAO DATE,
            DATA_VALIDADE DATE,
            PRIMARY KEY (ID_ITEM_NOTA)))"),
        // What an exit item exports: the notes it is linked to, with their
        // registration; a container row shares the item's quantity.
        QStringLiteral(R"(CREATE TABLE VORNA_NFE.ITEM_NOTA_EXPORTACAO (
            ID_ITEM_NOTA NUMBER(12) NOT NULL,
            SEQUENCIA NUMBER(4) NOT NULL,
            NUMERO_RE VARCHAR2(20),
            CHAVE_NFE VARCHAR2(44),
            QUANTIDADE NUMBER(15,4),
            CONTAINER VARCHAR2(20),
            PRIMARY KEY (ID_ITEM_NOTA, SEQUENCIA)))"),
        // Where a product's fuel came from: imported or not, the producer's
        // state and its share.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.PRODUTO_ORIGEM_COMBUSTIVEL (
            ID_PRODUTO_ORIGEM_COMBUSTIVEL NUMBER(10) NOT NULL,
            SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL,
            INDICADOR_IMPORTACAO NUMBER(1),
            UF_ORIGEM VARCHAR2(2),
            PERCENTUAL_ORIGEM NUMBER(7,4),
            PRIMARY KEY (ID_PRODUTO_ORIGEM_COMBUSTIVEL)))"),
        QStringLiteral("ALTER TABLE VORNA_FIS.PARAMETRO_LIVROS ADD ENVIA_GRUPO_CRED_PRESUMIDO_XML NUMBER(1)"),
        QStringLiteral(R"(CREATE VIEW VORNA_NFE.VW_ITEM_NFE2 AS
            SELECT I.ID_ITEM_NOTA, I.ID_NOTA_FISCAL, N.CODIGO_EMPRESA, N.TIPO_DOCUMENTO,
                   ROW_NUMBER() OVER (PARTITION BY I.ID_NOTA_FISCAL ORDER BY I.ID_ITEM_NOTA) AS NUMERO_ITEM,
                   I.SEQUENCIAL_PRODUTO, I.CODIGO_PRODUTO, I.DESCRICAO, I.UNIDADE_MEDIDA AS UNIDADE,
                   I.QUANTIDADE, I.VALOR_UNITARIO, NVL(T.VALOR_TOTAL, ROUND(I.QUANTIDADE * I.VALOR_UNITARIO, 2)) AS VALOR_TOTAL,
                   P.CODIGO_PRODUTO_ANP AS ANP, P.DESCRICAO AS DESCRICAO_ANP, E.UF AS UF_DESTINATARIO,
                   T.CODIGO_MATERIAL, T.EAN, T.DUN14, T.NCM, T.CEST, T.CFOP, T.VALOR_FRETE, T.VALOR_DESCONTO,
                   T.VALOR_OUTROS, T.QTDE_EMBALAGEM, T.CONTABILIZA_QTDE_EXPEDIDA, T.PEDIDO_CLIENTE,
                   T.ITEM_PEDIDO_CLIENTE, T.CST_ICMS, T.CSOSN, T.MODALIDADE_BC, T.PERCENTUAL_REDUCAO_BC, T.BASE_ICMS,
                   T.ALIQUOTA_ICMS, T.VALOR_ICMS, T.ALIQUOTA_FCP, T.VALOR_FCP, T.MODALIDADE_BC_ST, T.MVA_ST,
                   T.BASE_ICMS_ST, T.ALIQUOTA_ICMS_ST, T.VALOR_ICMS_ST, T.VALOR_ICMS_DESONERADO,
                   T.MOTIVO_DESONERACAO, T.CST_IPI, T.ENQUADRAMENTO_IPI, T.BASE_IPI, T.ALIQUOTA_IPI, T.VALOR_IPI,
                   T.BASE_II, T.DESPESAS_ADUANEIRAS, T.VALOR_II, T.VALOR_IOF, T.CST_PIS, T.BASE_PIS,
                   T.ALIQUOTA_PIS, T.VALOR_PIS, T.CST_COFINS, T.BASE_COFINS, T.ALIQUOTA_COFINS, T.VALOR_COFINS,
                   T.VALOR_TRIBUTOS, T.UF_CONSUMO, T.PERCENTUAL_GLP, T.PERCENTUAL_GN_NACIONAL,
                   T.PERCENTUAL_GN_IMPORTADO, T.VALOR_PARTIDA, T.CST_IBS_CBS, T.CCLASS_TRIB, T.BASE_IBS_CBS,
                   T.ALIQUOTA_IBS_UF, T.VALOR_IBS_UF, T.ALIQUOTA_IBS_MUN, T.VALOR_IBS_MUN, T.ALIQUOTA_CBS,
                   T.VALOR_CBS, T.REDUCAO_IBS_CBS, T.REDUCAO_ALIQUOTA_IBS_UF, T.ALIQUOTA_EFETIVA_IBS_UF,
                   T.REDUCAO_ALIQUOTA_IBS_MUN, T.ALIQUOTA_EFETIVA_IBS_MUN, T.REDUCAO_ALIQUOTA_CBS,
                   T.ALIQUOTA_EFETIVA_CBS, T.CODIGO_CREDITO_PRESUMIDO, T.PERCENTUAL_CREDITO_PRESUMIDO,
                   T.VALOR_CREDITO_PRESUMIDO, T.INFORMACAO_ADICIONAL, T.SEQUENCIAL_ITEM_ENTRADA, T.NUMERO_DI,
                   T.DATA_DESEMBARACO, T.LOCAL_DESEMBARACO, T.UF_DESEMBARACO, T.VIA_TRANSPORTE,
                   T.TIPO_INTERMEDIO, T.DOCUMENTO_INTERMEDIARIO, T.UF_INTERMEDIARIO, T.CODIGO_EXPORTADOR,
                   T.NUMERO_ATO_DRAWBACK, T.NUMERO_DRAWBACK, T.DRAWBACK_CONTAINER,
                   T.REGISTRO_EXPORTACAO_CONTAINER, T.ID_NOTA_FISCAL_DEVOLVIDA, T.NUMERO_LOTE, T.PECAS_CAIXA,
                   T.DATA_FABRICACAO, T.DATA_VALIDADE
              FROM VORNA_NFE.ITEM_NOTA I
              JOIN VORNA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL
              LEFT JOIN VORNA_NFE.ITEM_NOTA_TRIBUTOS T ON T.ID_ITEM_NOTA = I.ID_ITEM_NOTA
              LEFT JOIN VORNA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
              LEFT JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = N.ID_ENTIDADE_DEST)"),
    },
    {},
    {},
});

// A GTIN's check digit (GS1, modulo 10) over 8, 12, 13 or 14 digits.
bool GtinValido(const QString& gtin)
{
    // Blanks around the code do not count towards its length, so " 12345670 " is taken as eight
    // characters. A blank inside the code stays and fails the digit test below.
    const QString codigo = gtin.trimmed();
    // The length has to be tested before anything else: the last line reads the final character,
    // which an empty string does not have, so an empty code must leave here. Lengths in between,
    // such as 9 to 11, are refused whatever their digits add up to.
    if (!(codigo.size() == 8 || codigo.size() == 12 || codigo.size() == 13 || codigo.size() == 14))
        return false;
    // At most 13 digits are added, each worth at most 9 times 3, so the sum cannot pass 351 and an
    // int is ample.
    int soma = 0;
    // Stops one short of the end: the last character is the check digit, which is compared with
    // the sum and must not be part of it.
    for (int i = 0; i < codigo.size() - 1; ++i) {
        // digitValue() gives -1 for a character that is not a digit, which would quietly lower the
        // sum instead of refusing the code, so a letter ends the check here.
        if (!codigo[i].isDigit())
            return false;
        // The weights alternate counting from the right: the digit beside the check digit weighs
        // 3, the one before it 1, and so on. Taking the distance from the end lets one formula
        // serve all four lengths; the first digit weighs 3 in codes of 8, 12 and 14 digits but 1
        // in a code of 13.
        const int peso = ((codigo.size() - 1 - i) % 2 == 1) ? 3 : 1;
        // For 12345670 the seven digits before the last give 3 + 2 + 9 + 4 + 15 + 6 + 21 = 60.
        soma += codigo[i].digitValue() * peso;
    }
    // The check digit is what lifts the sum to the next multiple of ten: a sum of 86 asks for 4.
    // The outer modulo covers a sum that is already a multiple, where 10 - 0 would give 10: the
    // sum 60 of 12345670 asks for 0, its last digit. The digit test is repeated here because the
    // loop never looked at this character.
    return codigo.back().isDigit() && (10 - soma % 10) % 10 == codigo.back().digitValue();
}

// Both functions are lambdas without captured state, so a result depends on the call's arguments
// and, for the item number, on the database behind the call. Arguments are read by position, so
// the indexes used in a body must follow the order of the parameter list given after it: in
// NITEMNFE the note id is 0 and the code is 1.
const PackageRegistrar kFuncoesItensNFe([](ne::data::ServerRegistry& registry) {
    // 1 when the code is a GTIN whose check digit is right, else 0.
    registry.AddFunction(
        QStringLiteral("VORNA.VALIDA_GTIN"),
        [](ne::data::ServerCall& call) -> QVariant { return GtinValido(call.ArgString(0)) ? 1 : 0; },
        ne::data::ftInteger, {{QStringLiteral("P_GTIN"), ne::data::ftString, ne::data::ptInput}});
    // The number of the first item of an issued note with that material or
    // product code; null when the note has none.
    registry.AddFunction(
        QStringLiteral("VORNA_NFE.PKG_ITEM_NOTA.NITEMNFE"),
        [](ne::data::ServerCall& call) -> QVariant {
            // The names given to the parameters here must match the :ID_NOTA_FISCAL and :CODIGO
            // markers of the statement, not the P_ names under which the function declares its own
            // arguments.
            ne::data::Params params;
            // Limits the search to one note; item numbers restart at 1 in each note, so without it
            // the smallest number could come from another note.
            params.CreateParam(ne::data::ftFloat, QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(call.ArgFloat(0));
            // One parameter feeds both places where :CODIGO stands, so the caller need not say
            // whether it passes a material code or a product code.
            params.CreateParam(ne::data::ftString, QStringLiteral("CODIGO")).SetAsString(call.ArgString(1));
            // The view numbers the items before this WHERE filters them, so the result is the
            // position in the whole note: if items 2 and 3 of a note carry the code, the answer is
            // 2, not 1. The material code is compared as text, so a code with letters is never
            // turned into a number, and "007" does not match material 7. An item without a tax row
            // has no material code and can match by product code only.
            const std::vector<QVariant> linha = call.Db().SelectRow(
                QStringLiteral("SELECT MIN(NUMERO_ITEM) FROM VORNA_NFE.VW_ITEM_NFE2 WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL "
                               "AND (TO_CHAR(CODIGO_MATERIAL) = :CODIGO OR CODIGO_PRODUTO = :CODIGO)"),
                params);
            // MIN without GROUP BY gives one row even when nothing matches, holding null, and that
            // null is the function's answer for an unknown code. The test for an empty row keeps
            // front() from being called on an empty vector and gives null as well.
            return linha.empty() ? QVariant() : linha.front();
        },
        ne::data::ftInteger,
        {{QStringLiteral("P_ID_NOTA_FISCAL"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_CODIGO"), ne::data::ftString, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
