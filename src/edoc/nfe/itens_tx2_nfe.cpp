/*
 * Turns the items of one note into TX2 lines appended to the caller's list. The SQL does most of
 * the work: each result column becomes a field under its tag, already formatted as text, and the
 * C++ decides which queries run and how their rows nest. The items come from one query; the
 * optional parts (import, export, fuel origin, batch and others) are then read for the whole note,
 * grouped by item id and looked up while the items are written in order. The emission path chooses
 * between the component and the server variants. The referenced keys set aside here go into a
 * shared IN-list that the note's own references use afterwards.
 */
#include "edoc/nfe/itens_tx2_nfe.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/tx2.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"

#include <QHash>

namespace ne::edoc::nfe {
// The item writer's own helpers, apart from the note writer's that share
// this namespace and, in unity builds, a translation unit.
namespace itens {
namespace {

// The IN-list key under which the note's referenced keys are gathered, so
// that a key an item refers to is not referred to again by the note.
constexpr int kChavesReferenciadas = 33;

// The item fields of the 4.00 layout. Each value is formatted here as the
// layout wants it; a field that does not belong to the item's codes is null
// and so writes no line.
// Under the consumption-tax reform the item's IBS/CBS CST says which group
// it fills (IBS_CBS): 620 the monophasic fuel group (its own tax, the tax
// withheld for the next stages, withheld before, deferred), 800 the credit
// transferred, 811 a competence adjusted, any other the regular rates with
// their deferral, the tax given back, the regular taxation a provisional
// one stands for and, sold to a government body, the rates the purchase
// would have borne; a credit reversed and a presumed credit (of the
// operation, else of the Manaus free zone) go with any CST, the selective
// tax with its own. A fuel taxed once in its chain carries its ICMS by
// quantity at an ad rem rate (ICMS CST 02, 15, 53, 61).
const QString kTagsNFeItem = QStringLiteral(R"(SELECT
    TO_CHAR(B.NUMERO_ITEM) AS "nItem_H02",
    B.CODIGO_PRODUTO AS "cProd_I02",
    CASE WHEN B.CAIXA = 1 THEN
           CASE WHEN B.GTIN14 IS NOT NULL AND VORNA.VALIDA_GTIN(B.GTIN14) = 1 THEN B.GTIN14
                ELSE NVL(B.EAN, 'SEM GTIN') END
         ELSE NVL(NVL(B.DUN14, B.EAN), 'SEM GTIN') END AS "cEAN_I03",
    CASE WHEN :MODELO_DOC = '65' AND :AMBIENTE = 'H' AND B.NUMERO_ITEM = 1
         THEN 'NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'
         WHEN B.DESCRICAO_CLIENTE IS NOT NULL THEN B.DESCRICAO_CLIENTE || ' - ' || B.DESCRICAO
         ELSE B.DESCRICAO END AS "xProd_I04",
    B.NCM AS "NCM_I05",
    B.CEST AS "CEST_I05c",
    CASE WHEN B.CEST IS NOT NULL THEN 'S' END AS "indEscala_I05d",
    B.CFOP AS "CFOP_I08",
    CASE WHEN B.CAIXA = 1 THEN 'CX' ELSE NVL(B.UNIDADE_COMERCIAL, B.UNIDADE) END AS "uCom_I09",
    CASE WHEN B.TIPO_DEVOLUCAO = 'V' THEN '0'
         ELSE TO_CHAR(CASE WHEN B.CAIXA = 1 THEN B.QUANTIDADE / B.QTDE_EMBALAGEM
                           ELSE NVL(B.QUANTIDADE_COMERCIAL, B.QUANTIDADE) END, 'FM99999999990.0000') END AS "qCom_I10",
    TO_CHAR(CASE WHEN B.CAIXA = 1 THEN B.VALOR_UNITARIO * B.QTDE_EMBALAGEM
                 ELSE NVL(B.VALOR_UNITARIO_COMERCIAL, B.VALOR_UNITARIO) END, 'FM99999999990.0000000000') AS "vUnCom_I10a",
    TO_CHAR(B.VALOR_TOTAL, 'FM9999999999990.00') AS "vProd_I11",
    NVL(B.EAN, 'SEM GTIN') AS "cEANTrib_I12",
    B.UNIDADE AS "uTrib_I13",
    CASE WHEN B.TIPO_DEVOLUCAO = 'V' THEN '0' ELSE TO_CHAR(B.QUANTIDADE, 'FM99999999990.0000') END AS "qTrib_I14",
    TO_CHAR(B.VALOR_UNITARIO, 'FM99999999990.0000000000') AS "vUnTrib_I14a",
    CASE WHEN B.VALOR_FRETE > 0 THEN TO_CHAR(B.VALOR_FRETE, 'FM9999999999990.00') END AS "vFrete_I15",
    CASE WHEN B.VALOR_DESCONTO > 0 THEN TO_CHAR(B.VALOR_DESCONTO, 'FM9999999999990.00') END AS "vDesc_I17",
    CASE WHEN B.VALOR_OUTROS > 0 THEN TO_CHAR(B.VALOR_OUTROS, 'FM9999999999990.00') END AS "vOutro_I17a",
    '1' AS "indTot_I17b",
    SUBSTR(TRIM(B.PEDIDO_CLIENTE), 1, 15) AS "xPed_I60",
    LPAD(NVL(B.ITEM_PEDIDO_CLIENTE, TO_CHAR(B.NUMERO_ITEM)), 6, '0') AS "nItemPed_I61",
    CASE WHEN B.ANP IS NOT NULL THEN B.ANP END AS "cProdANP_LA02",
    CASE WHEN B.ANP IS NOT NULL THEN B.DESCRICAO_ANP END AS "descANP_LA03",
    CASE WHEN B.ANP = '210203001' THEN TO_CHAR(B.PERCENTUAL_GLP, 'FM990.0000') END AS "pGLP_LA03a",
    CASE WHEN B.ANP = '210203001' THEN TO_CHAR(B.PERCENTUAL_GN_NACIONAL, 'FM990.0000') END AS "pGNn_LA03b",
    CASE WHEN B.ANP = '210203001' THEN TO_CHAR(B.PERCENTUAL_GN_IMPORTADO, 'FM990.0000') END AS "pGNi_LA03c",
    CASE WHEN B.ANP = '210203001' THEN TO_CHAR(B.VALOR_PARTIDA, 'FM9999999999990.00') END AS "vPart_LA03d",
    CASE WHEN B.ANP IS NOT NULL THEN NVL(B.UF_CONSUMO, B.UF_DESTINATARIO) END AS "UFCons_LA06",
    TO_CHAR(NVL(B.VALOR_TRIBUTOS, 0), 'FM9999999999990.00') AS "vTotTrib_M02",
    B.ORIGEM AS "orig_N11",
    CASE WHEN B.CSOSN IS NULL THEN B.CST END AS "CST_N12",
    B.CSOSN AS "CSOSN_N12a",
    CASE WHEN B.CST IN ('00', '10', '20', '51', '70', '90') THEN TO_CHAR(NVL(B.MODALIDADE_BC, 3)) END AS "modBC_N13",
    CASE WHEN B.CST IN ('20', '51', '70', '90') AND B.PERCENTUAL_REDUCAO_BC > 0
         THEN TO_CHAR(B.PERCENTUAL_REDUCAO_BC, 'FM990.0000') END AS "pRedBC_N14",
    CASE WHEN B.CST = '51' AND B.PERCENTUAL_REDUCAO_BC > 0 AND B.CODIGO_BENEFICIO_RBC IS NOT NULL
              AND SYSDATE >= VORNA_PDV.DATAVIGENCIANOTATECNICA('2019.001', :EMPRESA, :MODELO_DOC, 1.62, :AMBIENTE)
         THEN B.CODIGO_BENEFICIO_RBC END AS "cBenefRBC_N14a",
    CASE WHEN B.CST IN ('00', '10', '20', '51', '70', '90')
         THEN TO_CHAR(NVL(B.BASE_ICMS, 0), 'FM9999999999990.00') END AS "vBC_N15",
    CASE WHEN B.CST IN ('00', '10', '20', '51', '70', '90')
         THEN TO_CHAR(NVL(B.ALIQUOTA_ICMS, 0) - NVL(B.ALIQUOTA_FCP, 0), 'FM990.0000') END AS "pICMS_N16",
    CASE WHEN B.CST IN ('00', '10', '20', '51', '70', '90')
         THEN TO_CHAR(NVL(B.VALOR_ICMS, 0) - NVL(B.VALOR_FCP, 0), 'FM9999999999990.00') END AS "vICMS_N17",
    CASE WHEN B.CST IN ('10', '20', '51', '70', '90') AND B.FCP = 1 AND B.DIFAL = 0
         THEN TO_CHAR(NVL(B.BASE_ICMS, 0), 'FM9999999999990.00') END AS "vBCFCP_N17a",
    CASE WHEN B.CST IN ('00', '10', '20', '51', '70', '90') AND B.FCP = 1 AND B.DIFAL = 0
         THEN TO_CHAR(B.ALIQUOTA_FCP, 'FM990.0000') END AS "pFCP_N17b",
    CASE WHEN B.CST IN ('00', '10', '20', '51', '70', '90') AND B.FCP = 1 AND B.DIFAL = 0
         THEN TO_CHAR(NVL(B.VALOR_FCP, 0), 'FM9999999999990.00') END AS "vFCP_N17c",
    CASE WHEN B.CST IN ('10', '30', '70', '90') THEN TO_CHAR(NVL(B.MODALIDADE_BC_ST, 4)) END AS "modBCST_N18",
    CASE WHEN B.CST IN ('10', '30', '70', '90') AND B.MVA_ST > 0
         THEN TO_CHAR(B.MVA_ST, 'FM990.0000') END AS "pMVAST_N19",
    CASE WHEN B.CST IN ('10', '30', '70', '90')
         THEN TO_CHAR(NVL(B.BASE_ICMS_ST, 0), 'FM9999999999990.00') END AS "vBCST_N21",
    CASE WHEN B.CST IN ('10', '30', '70', '90')
         THEN TO_CHAR(NVL(B.ALIQUOTA_ICMS_ST, 0), 'FM990.0000') END AS "pICMSST_N22",
    CASE WHEN B.CST IN ('10', '30', '70', '90')
         THEN TO_CHAR(NVL(B.VALOR_ICMS_ST, 0), 'FM9999999999990.00') END AS "vICMSST_N23",
    CASE WHEN B.CST IN ('20', '30', '40', '41', '50', '70', '90') AND B.VALOR_ICMS_DESONERADO > 0
         THEN TO_CHAR(B.VALOR_ICMS_DESONERADO, 'FM9999999999990.00') END AS "vICMSDeson_N28a",
    CASE WHEN B.CST IN ('20', '30', '40', '41', '50', '70', '90') AND B.VALOR_ICMS_DESONERADO > 0
         THEN TO_CHAR(B.MOTIVO_DESONERACAO) END AS "motDesICMS_N28",
    CASE WHEN B.CST IN ('20', '30', '40', '41', '50', '70', '90') AND B.VALOR_ICMS_DESONERADO > 0
         THEN DECODE(B.MOTIVO_DESONERACAO, 7, '1', '0') END AS "indDeduzDeson_N28b",
    CASE WHEN B.CST IN ('02', '15', '53') THEN TO_CHAR(NVL(B.BASE_ICMS, 0), 'FM99999999990.0000') END AS "qBCMono_N37a",
    CASE WHEN B.CST IN ('02', '15', '53') THEN TO_CHAR(NVL(B.ALIQUOTA_ICMS, 0), 'FM990.0000') END AS "adRemICMS_N38",
    CASE WHEN B.CST = '53' THEN TO_CHAR(NVL(B.VICMSMONOOP, 0), 'FM9999999999990.00') END AS "vICMSMonoOp_N39f",
    CASE WHEN B.CST = '53' AND B.PERCENTUAL_DIFERIMENTO_ICMS > 0
         THEN TO_CHAR(B.PERCENTUAL_DIFERIMENTO_ICMS, 'FM990.0000') END AS "pDif_N16b",
    CASE WHEN B.CST = '53' AND B.PERCENTUAL_DIFERIMENTO_ICMS > 0
         THEN TO_CHAR(NVL(B.VICMSMONODIF, 0), 'FM9999999999990.00') END AS "vICMSMonoDif_N39g",
    CASE WHEN B.CST IN ('02', '15', '53') THEN TO_CHAR(NVL(B.VALOR_ICMS, 0), 'FM9999999999990.00') END AS "vICMSMono_N39",
    CASE WHEN B.CST = '15' THEN TO_CHAR(NVL(B.QBCMONORETEN, 0), 'FM99999999990.0000') END AS "qBCMonoReten_N39a",
    CASE WHEN B.CST = '15' THEN TO_CHAR(NVL(B.ADREMICMSRETEN, 0), 'FM990.0000') END AS "adRemICMSReten_N39b",
    CASE WHEN B.CST = '15' THEN TO_CHAR(NVL(B.VICMSMONORETEN, 0), 'FM9999999999990.00') END AS "vICMSMonoReten_N39c",
    CASE WHEN B.CST = '15' AND B.PERCENTUAL_REDUCAO_ADREM > 0
         THEN TO_CHAR(B.PERCENTUAL_REDUCAO_ADREM, 'FM990.00') END AS "pRedAdRem_N39d",
    CASE WHEN B.CST = '15' AND B.PERCENTUAL_REDUCAO_ADREM > 0 THEN TO_CHAR(NVL(B.MOTREDADREM, 9)) END
        AS "motRedAdRem_N39e",
    CASE WHEN B.CST = '61' THEN TO_CHAR(NVL(B.QBCMONORET, 0), 'FM99999999990.0000') END AS "qBCMonoRet_N43a",
    CASE WHEN B.CST = '61' THEN TO_CHAR(NVL(B.ADREMICMSRET, 0), 'FM990.0000') END AS "adRemICMSRet_N44",
    CASE WHEN B.CST = '61' THEN TO_CHAR(NVL(B.VICMSMONORET, 0), 'FM9999999999990.00') END AS "vICMSMonoRet_N45",
    CASE WHEN B.CST_IPI IS NOT NULL THEN LPAD(NVL(B.ENQUADRAMENTO_IPI, '999'), 3, '0') END AS "cEnq_O06",
    B.CST_IPI AS "CST_O09",
    CASE WHEN B.TAG_IPI = '07' THEN TO_CHAR(NVL(B.BASE_IPI, 0), 'FM9999999999990.00') END AS "vBC_O10",
    CASE WHEN B.TAG_IPI = '07' THEN TO_CHAR(NVL(B.ALIQUOTA_IPI, 0), 'FM990.0000') END AS "pIPI_O13",
    CASE WHEN B.TAG_IPI = '07' THEN TO_CHAR(NVL(B.VALOR_IPI, 0), 'FM9999999999990.00') END AS "vIPI_O14",
    CASE WHEN NVL(B.VALOR_II, 0) <> 0 THEN TO_CHAR(NVL(B.BASE_II, 0), 'FM9999999999990.00') END AS "vBC_P02",
    CASE WHEN NVL(B.VALOR_II, 0) <> 0 THEN TO_CHAR(NVL(B.DESPESAS_ADUANEIRAS, 0), 'FM9999999999990.00') END AS "vDespAdu_P03",
    CASE WHEN NVL(B.VALOR_II, 0) <> 0 THEN TO_CHAR(B.VALOR_II, 'FM9999999999990.00') END AS "vII_P04",
    CASE WHEN NVL(B.VALOR_II, 0) <> 0 THEN TO_CHAR(NVL(B.VALOR_IOF, 0), 'FM9999999999990.00') END AS "vIOF_P05",
    B.CST_PIS AS "CST_Q06",
    CASE WHEN B.PIS_POR_ALIQUOTA = 1 THEN TO_CHAR(NVL(B.BASE_PIS, 0), 'FM9999999999990.00') END AS "vBC_Q07",
    CASE WHEN B.PIS_POR_ALIQUOTA = 1 THEN TO_CHAR(NVL(B.ALIQUOTA_PIS, 0), 'FM990.0000') END AS "pPIS_Q08",
    CASE WHEN B.PIS_POR_ALIQUOTA = 1 OR B.CST_PIS = '03'
         THEN TO_CHAR(NVL(B.VALOR_PIS, 0), 'FM9999999999990.00') END AS "vPIS_Q09",
    CASE WHEN B.CST_PIS = '03' THEN TO_CHAR(B.QUANTIDADE, 'FM99999999990.0000') END AS "qBCProd_Q10",
    CASE WHEN B.CST_PIS = '03' THEN TO_CHAR(NVL(B.VALOR_PIS, 0), 'FM9999999990.0000') END AS "vAliqProd_Q11",
    CASE WHEN B.GRUPO_UF_DESTINO = 1 THEN TO_CHAR(NVL(B.BASE_UF_DESTINO, 0), 'FM9999999999990.00') END
        AS "vBCUFDest_NA03",
    CASE WHEN B.GRUPO_UF_DESTINO = 1 AND NVL(B.ALIQUOTA_FCP_UF_DESTINO, 0) <> 0
         THEN TO_CHAR(NVL(B.BASE_UF_DESTINO, 0), 'FM9999999999990.00') END AS "vBCFCPUFDest_NA04",
    CASE WHEN B.GRUPO_UF_DESTINO = 1 AND NVL(B.ALIQUOTA_FCP_UF_DESTINO, 0) <> 0
         THEN TO_CHAR(B.ALIQUOTA_FCP_UF_DESTINO, 'FM990.0000') END AS "pFCPUFDest_NA05",
    CASE WHEN B.GRUPO_UF_DESTINO = 1 THEN TO_CHAR(B.ALIQUOTA_INTERNA_UF_DESTINO, 'FM990.0000') END
        AS "pICMSUFDest_NA07",
    CASE WHEN B.GRUPO_UF_DESTINO = 1 THEN TO_CHAR(NVL(B.ALIQUOTA_INTERESTADUAL, 0), 'FM990.00') END
        AS "pICMSInter_NA09",
    CASE WHEN B.GRUPO_UF_DESTINO = 1 THEN '100.0000' END AS "pICMSInterPart_NA11",
    CASE WHEN B.GRUPO_UF_DESTINO = 1 AND NVL(B.ALIQUOTA_FCP_UF_DESTINO, 0) <> 0
         THEN TO_CHAR(NVL(B.VALOR_FCP_UF_DESTINO, 0), 'FM9999999999990.00') END AS "vFCPUFDest_NA13",
    CASE WHEN B.GRUPO_UF_DESTINO = 1 THEN TO_CHAR(NVL(B.VALOR_ICMS_UF_DESTINO, 0), 'FM9999999999990.00') END
        AS "vICMSUFDest_NA15",
    CASE WHEN B.GRUPO_UF_DESTINO = 1 THEN '0.00' END AS "vICMSUFRemet_NA17",
    B.CST_COFINS AS "CST_S06",
    CASE WHEN B.COFINS_POR_ALIQUOTA = 1 THEN TO_CHAR(NVL(B.BASE_COFINS, 0), 'FM9999999999990.00') END AS "vBC_S07",
    CASE WHEN B.COFINS_POR_ALIQUOTA = 1 THEN TO_CHAR(NVL(B.ALIQUOTA_COFINS, 0), 'FM990.0000') END AS "pCOFINS_S08",
    CASE WHEN B.CST_COFINS = '03' THEN TO_CHAR(B.QUANTIDADE, 'FM99999999990.0000') END AS "qBCProd_S09",
    CASE WHEN B.CST_COFINS = '03' THEN TO_CHAR(NVL(B.VALOR_COFINS, 0), 'FM9999999990.0000') END AS "vAliqProd_S10",
    CASE WHEN B.COFINS_POR_ALIQUOTA = 1 OR B.CST_COFINS = '03'
         THEN TO_CHAR(NVL(B.VALOR_COFINS, 0), 'FM9999999999990.00') END AS "vCOFINS_S11",
    CASE WHEN B.SELETIVO = 1 THEN B.CST_IS END AS "CSTIS_UB02",
    CASE WHEN B.SELETIVO = 1 THEN B.CCLASS_TRIB_IS END AS "cClassTribIS_UB03",
    CASE WHEN B.SELETIVO = 1 THEN TO_CHAR(NVL(B.BASE_IS, 0), 'FM9999999999990.00') END AS "vBCIS_UB04",
    CASE WHEN B.SELETIVO = 1 THEN TO_CHAR(NVL(B.ALIQUOTA_IS, 0), 'FM990.0000') END AS "pIS_UB05",
    CASE WHEN B.SELETIVO = 1 THEN TO_CHAR(NVL(B.VALOR_IS, 0), 'FM9999999999990.00') END AS "vIS_UB09",
    CASE WHEN B.REFORMA = 1 THEN B.CST_IBS_CBS END AS "CST_UB13",
    CASE WHEN B.REFORMA = 1 THEN B.CCLASS_TRIB END AS "cClassTrib_UB14",
    CASE WHEN B.IBS_CBS = 'R' THEN TO_CHAR(NVL(B.BASE_IBS_CBS, 0), 'FM9999999999990.00') END AS "vBC_UB16",
    CASE WHEN B.IBS_CBS = 'R' THEN TO_CHAR(NVL(B.ALIQUOTA_IBS_UF, 0), 'FM990.0000') END AS "pIBSUF_UB18",
    CASE WHEN B.IBS_CBS = 'R' AND B.PERCENTUAL_DIFERIMENTO_IBS_UF > 0
         THEN TO_CHAR(B.PERCENTUAL_DIFERIMENTO_IBS_UF, 'FM990.0000') END AS "pDif_UB22",
    CASE WHEN B.IBS_CBS = 'R' AND B.PERCENTUAL_DIFERIMENTO_IBS_UF > 0
         THEN TO_CHAR(NVL(B.VALOR_DIFERIMENTO_IBS_UF, 0), 'FM9999999999990.00') END AS "vDif_UB23",
    CASE WHEN B.IBS_CBS = 'R' AND B.VALOR_DEVOLVIDO_IBS_UF > 0
         THEN TO_CHAR(B.VALOR_DEVOLVIDO_IBS_UF, 'FM9999999999990.00') END AS "vDevTrib_UB25",
    CASE WHEN B.IBS_CBS = 'R' AND B.REDUCAO_IBS_CBS = 1
         THEN TO_CHAR(NVL(B.REDUCAO_ALIQUOTA_IBS_UF, 0), 'FM990.0000') END AS "pRedAliq_UB27",
    CASE WHEN B.IBS_CBS = 'R' AND B.REDUCAO_IBS_CBS = 1
         THEN TO_CHAR(NVL(B.ALIQUOTA_EFETIVA_IBS_UF, 0), 'FM990.0000') END AS "pAliqEfet_UB28",
    CASE WHEN B.IBS_CBS = 'R' THEN TO_CHAR(NVL(B.VALOR_IBS_UF, 0), 'FM9999999999990.00') END AS "vIBSUF_UB35",
    CASE WHEN B.IBS_CBS = 'R' THEN TO_CHAR(NVL(B.ALIQUOTA_IBS_MUN, 0), 'FM990.0000') END AS "pIBSMun_UB37",
    CASE WHEN B.IBS_CBS = 'R' AND B.PERCENTUAL_DIFERIMENTO_IBS_MUN > 0
         THEN TO_CHAR(B.PERCENTUAL_DIFERIMENTO_IBS_MUN, 'FM990.0000') END AS "pDif_UB41",
    CASE WHEN B.IBS_CBS = 'R' AND B.PERCENTUAL_DIFERIMENTO_IBS_MUN > 0
         THEN TO_CHAR(NVL(B.VALOR_DIFERIMENTO_IBS_MUN, 0), 'FM9999999999990.00') END AS "vDif_UB42",
    CASE WHEN B.IBS_CBS = 'R' AND B.VALOR_DEVOLVIDO_IBS_MUN > 0
         THEN TO_CHAR(B.VALOR_DEVOLVIDO_IBS_MUN, 'FM9999999999990.00') END AS "vDevTrib_UB44",
    CASE WHEN B.IBS_CBS = 'R' AND B.REDUCAO_IBS_CBS = 1
         THEN TO_CHAR(NVL(B.REDUCAO_ALIQUOTA_IBS_MUN, 0), 'FM990.0000') END AS "pRedAliq_UB46",
    CASE WHEN B.IBS_CBS = 'R' AND B.REDUCAO_IBS_CBS = 1
         THEN TO_CHAR(NVL(B.ALIQUOTA_EFETIVA_IBS_MUN, 0), 'FM990.0000') END AS "pAliqEfet_UB47",
    CASE WHEN B.IBS_CBS = 'R' THEN TO_CHAR(NVL(B.VALOR_IBS_MUN, 0), 'FM9999999999990.00') END AS "vIBSMun_UB54",
    CASE WHEN B.IBS_CBS = 'R' THEN TO_CHAR(NVL(B.VALOR_IBS_UF, 0) + NVL(B.VALOR_IBS_MUN, 0),
                                            'FM9999999999990.00') END AS "vIBS_UB85",
    CASE WHEN B.IBS_CBS = 'R' THEN TO_CHAR(NVL(B.ALIQUOTA_CBS, 0), 'FM990.0000') END AS "pCBS_UB56",
    CASE WHEN B.IBS_CBS = 'R' AND B.PERCENTUAL_DIFERIMENTO_CBS > 0
         THEN TO_CHAR(B.PERCENTUAL_DIFERIMENTO_CBS, 'FM990.0000') END AS "pDif_UB60",
    CASE WHEN B.IBS_CBS = 'R' AND B.PERCENTUAL_DIFERIMENTO_CBS > 0
         THEN TO_CHAR(NVL(B.VALOR_DIFERIMENTO_CBS, 0), 'FM9999999999990.00') END AS "vDif_UB61",
    CASE WHEN B.IBS_CBS = 'R' AND B.VALOR_DEVOLVIDO_CBS > 0
         THEN TO_CHAR(B.VALOR_DEVOLVIDO_CBS, 'FM9999999999990.00') END AS "vDevTrib_UB63",
    CASE WHEN B.IBS_CBS = 'R' AND B.REDUCAO_IBS_CBS = 1
         THEN TO_CHAR(NVL(B.REDUCAO_ALIQUOTA_CBS, 0), 'FM990.0000') END AS "pRedAliq_UB66",
    CASE WHEN B.IBS_CBS = 'R' AND B.REDUCAO_IBS_CBS = 1
         THEN TO_CHAR(NVL(B.ALIQUOTA_EFETIVA_CBS, 0), 'FM990.0000') END AS "pAliqEfet_UB67",
    CASE WHEN B.IBS_CBS = 'R' THEN TO_CHAR(NVL(B.VALOR_CBS, 0), 'FM9999999999990.00') END AS "vCBS_UB69",
    CASE WHEN B.REGULAR = 1 THEN B.CST_IBS_CBS_REGULAR END AS "CSTReg_UB69",
    CASE WHEN B.REGULAR = 1 THEN B.CCLASS_TRIB_REGULAR END AS "cClassTribReg_UB70",
    CASE WHEN B.REGULAR = 1 THEN TO_CHAR(NVL(B.ALIQUOTA_REGULAR_IBS_UF, 0), 'FM990.0000') END AS "pAliqEfetRegIBSUF_UB71",
    CASE WHEN B.REGULAR = 1 THEN TO_CHAR(NVL(B.VALOR_REGULAR_IBS_UF, 0), 'FM9999999999990.00') END AS "vTribRegIBSUF_UB72",
    CASE WHEN B.REGULAR = 1 THEN TO_CHAR(NVL(B.ALIQUOTA_REGULAR_IBS_MUN, 0), 'FM990.0000') END
        AS "pAliqEfetRegIBSMun_UB73",
    CASE WHEN B.REGULAR = 1 THEN TO_CHAR(NVL(B.VALOR_REGULAR_IBS_MUN, 0), 'FM9999999999990.00') END
        AS "vTribRegIBSMun_UB74",
    CASE WHEN B.REGULAR = 1 THEN TO_CHAR(NVL(B.ALIQUOTA_REGULAR_CBS, 0), 'FM990.0000') END AS "pAliqEfetRegCBS_UB75",
    CASE WHEN B.REGULAR = 1 THEN TO_CHAR(NVL(B.VALOR_REGULAR_CBS, 0), 'FM9999999999990.00') END AS "vTribRegCBS_UB76",
    CASE WHEN B.IBS_CBS = 'R' AND B.COMPRA_GOVERNAMENTAL = 1
         THEN TO_CHAR(NVL(B.ALIQUOTA_COMPRA_GOV_IBS_UF, 0), 'FM990.0000') END AS "pAliqIBSUF_UB82b",
    CASE WHEN B.IBS_CBS = 'R' AND B.COMPRA_GOVERNAMENTAL = 1
         THEN TO_CHAR(NVL(B.VALOR_COMPRA_GOV_IBS_UF, 0), 'FM9999999999990.00') END AS "vTribIBSUF_UB82c",
    CASE WHEN B.IBS_CBS = 'R' AND B.COMPRA_GOVERNAMENTAL = 1
         THEN TO_CHAR(NVL(B.ALIQUOTA_COMPRA_GOV_IBS_MUN, 0), 'FM990.0000') END AS "pAliqIBSMun_UB82d",
    CASE WHEN B.IBS_CBS = 'R' AND B.COMPRA_GOVERNAMENTAL = 1
         THEN TO_CHAR(NVL(B.VALOR_COMPRA_GOV_IBS_MUN, 0), 'FM9999999999990.00') END AS "vTribIBSMun_UB82e",
    CASE WHEN B.IBS_CBS = 'R' AND B.COMPRA_GOVERNAMENTAL = 1
         THEN TO_CHAR(NVL(B.ALIQUOTA_COMPRA_GOV_CBS, 0), 'FM990.0000') END AS "pAliqCBS_UB82f",
    CASE WHEN B.IBS_CBS = 'R' AND B.COMPRA_GOVERNAMENTAL = 1
         THEN TO_CHAR(NVL(B.VALOR_COMPRA_GOV_CBS, 0), 'FM9999999999990.00') END AS "vTribCBS_UB82g",
    CASE WHEN B.MONO_PADRAO = 1 THEN TO_CHAR(B.QUANTIDADE_BC_MONO, 'FM99999999990.0000') END AS "qBCMono_UB85",
    CASE WHEN B.MONO_PADRAO = 1 THEN TO_CHAR(NVL(B.AD_REM_IBS, 0), 'FM990.0000') END AS "adRemIBS_UB86",
    CASE WHEN B.MONO_PADRAO = 1 THEN TO_CHAR(NVL(B.AD_REM_CBS, 0), 'FM990.0000') END AS "adRemCBS_UB87",
    CASE WHEN B.MONO_PADRAO = 1 THEN TO_CHAR(NVL(B.VALOR_IBS_MONO, 0), 'FM9999999999990.00') END AS "vIBSMono_UB88",
    CASE WHEN B.MONO_PADRAO = 1 THEN TO_CHAR(NVL(B.VALOR_CBS_MONO, 0), 'FM9999999999990.00') END AS "vCBSMono_UB89",
    CASE WHEN B.MONO_RETEN = 1 THEN TO_CHAR(B.QUANTIDADE_BC_MONO_RETEN, 'FM99999999990.0000') END
        AS "qBCMonoReten_UB91",
    CASE WHEN B.MONO_RETEN = 1 THEN TO_CHAR(NVL(B.AD_REM_IBS_RETEN, 0), 'FM990.0000') END AS "adRemIBSReten_UB92",
    CASE WHEN B.MONO_RETEN = 1 THEN TO_CHAR(NVL(B.VALOR_IBS_MONO_RETEN, 0), 'FM9999999999990.00') END
        AS "vIBSMonoReten_UB93",
    CASE WHEN B.MONO_RETEN = 1 THEN TO_CHAR(NVL(B.AD_REM_CBS_RETEN, 0), 'FM990.0000') END AS "adRemCBSReten_UB93a",
    CASE WHEN B.MONO_RETEN = 1 THEN TO_CHAR(NVL(B.VALOR_CBS_MONO_RETEN, 0), 'FM9999999999990.00') END
        AS "vCBSMonoReten_UB94",
    CASE WHEN B.MONO_RET = 1 THEN TO_CHAR(B.QUANTIDADE_BC_MONO_RET, 'FM99999999990.0000') END AS "qBCMonoRet_UB95",
    CASE WHEN B.MONO_RET = 1 THEN TO_CHAR(NVL(B.AD_REM_IBS_RET, 0), 'FM990.0000') END AS "adRemIBSRet_UB96",
    CASE WHEN B.MONO_RET = 1 THEN TO_CHAR(NVL(B.VALOR_IBS_MONO_RET, 0), 'FM9999999999990.00') END
        AS "vIBSMonoRet_UB97",
    CASE WHEN B.MONO_RET = 1 THEN TO_CHAR(NVL(B.AD_REM_CBS_RET, 0), 'FM990.0000') END AS "adRemCBSRet_UB97a",
    CASE WHEN B.MONO_RET = 1 THEN TO_CHAR(NVL(B.VALOR_CBS_MONO_RET, 0), 'FM9999999999990.00') END
        AS "vCBSMonoRet_UB98",
    CASE WHEN B.MONO_DIF = 1 THEN TO_CHAR(NVL(B.PERCENTUAL_DIFERIMENTO_IBS_MONO, 0), 'FM990.0000') END
        AS "pDifIBS_UB99",
    CASE WHEN B.MONO_DIF = 1 THEN TO_CHAR(NVL(B.VALOR_DIFERIMENTO_IBS_MONO, 0), 'FM9999999999990.00') END
        AS "vIBSMonoDif_UB100",
    CASE WHEN B.MONO_DIF = 1 THEN TO_CHAR(NVL(B.PERCENTUAL_DIFERIMENTO_CBS_MONO, 0), 'FM990.0000') END
        AS "pDifCBS_UB100a",
    CASE WHEN B.MONO_DIF = 1 THEN TO_CHAR(NVL(B.VALOR_DIFERIMENTO_CBS_MONO, 0), 'FM9999999999990.00') END
        AS "vCBSMonoDif_UB101",
    CASE WHEN B.IBS_CBS = 'M' THEN TO_CHAR(NVL(B.VALOR_IBS_MONO, 0) + NVL(B.VALOR_IBS_MONO_RETEN, 0)
                                            - NVL(B.VALOR_DIFERIMENTO_IBS_MONO, 0), 'FM9999999999990.00') END
        AS "vTotIBSMonoItem_UB102",
    CASE WHEN B.IBS_CBS = 'M' THEN TO_CHAR(NVL(B.VALOR_CBS_MONO, 0) + NVL(B.VALOR_CBS_MONO_RETEN, 0)
                                            - NVL(B.VALOR_DIFERIMENTO_CBS_MONO, 0), 'FM9999999999990.00') END
        AS "vTotCBSMonoItem_UB103",
    CASE WHEN B.IBS_CBS = 'T' THEN TO_CHAR(NVL(B.VALOR_IBS_UF, 0) + NVL(B.VALOR_IBS_MUN, 0),
                                            'FM9999999999990.00') END AS "vIBS_UB107",
    CASE WHEN B.IBS_CBS = 'T' THEN TO_CHAR(NVL(B.VALOR_CBS, 0), 'FM9999999999990.00') END AS "vCBS_UB108",
    CASE WHEN B.IBS_CBS = 'A' THEN B.COMPETENCIA_APURACAO END AS "competApur_UB113",
    CASE WHEN B.IBS_CBS = 'A' THEN TO_CHAR(NVL(B.VALOR_IBS_UF, 0) + NVL(B.VALOR_IBS_MUN, 0),
                                            'FM9999999999990.00') END AS "vIBS_UB114",
    CASE WHEN B.IBS_CBS = 'A' THEN TO_CHAR(NVL(B.VALOR_CBS, 0), 'FM9999999999990.00') END AS "vCBS_UB115",
    CASE WHEN B.ESTORNO = 1 THEN TO_CHAR(NVL(B.VALOR_ESTORNO_CREDITO_IBS, 0), 'FM9999999999990.00') END
        AS "vIBSEstCred_UB117",
    CASE WHEN B.ESTORNO = 1 THEN TO_CHAR(NVL(B.VALOR_ESTORNO_CREDITO_CBS, 0), 'FM9999999999990.00') END
        AS "vCBSEstCred_UB118",
    CASE WHEN B.CRED_PRES = 1 THEN TO_CHAR(NVL(B.BASE_CRED_PRES_IBS_CBS, 0), 'FM9999999999990.00') END
        AS "vBCCredPres_UB121",
    CASE WHEN B.CRED_PRES = 1 THEN B.CODIGO_CRED_PRES_IBS_CBS END AS "cCredPres_UB122",
    CASE WHEN B.CRED_PRES = 1 AND B.ALIQUOTA_CRED_PRES_IBS > 0
         THEN TO_CHAR(B.ALIQUOTA_CRED_PRES_IBS, 'FM990.0000') END AS "pCredPres_UB124",
    CASE WHEN B.CRED_PRES = 1 AND B.ALIQUOTA_CRED_PRES_IBS > 0 AND B.SUSPENSIVA = 0
         THEN TO_CHAR(NVL(B.VALOR_CRED_PRES_IBS, 0), 'FM9999999999990.00') END AS "vCredPres_UB125",
    CASE WHEN B.CRED_PRES = 1 AND B.ALIQUOTA_CRED_PRES_IBS > 0 AND B.SUSPENSIVA = 1
         THEN TO_CHAR(NVL(B.VALOR_CRED_PRES_IBS, 0), 'FM9999999999990.00') END AS "vCredPresCondSus_UB126",
    CASE WHEN B.CRED_PRES = 1 AND B.ALIQUOTA_CRED_PRES_CBS > 0
         THEN TO_CHAR(B.ALIQUOTA_CRED_PRES_CBS, 'FM990.0000') END AS "pCredPres_UB128",
    CASE WHEN B.CRED_PRES = 1 AND B.ALIQUOTA_CRED_PRES_CBS > 0 AND B.SUSPENSIVA = 0
         THEN TO_CHAR(NVL(B.VALOR_CRED_PRES_CBS, 0), 'FM9999999999990.00') END AS "vCredPres_UB129",
    CASE WHEN B.CRED_PRES = 1 AND B.ALIQUOTA_CRED_PRES_CBS > 0 AND B.SUSPENSIVA = 1
         THEN TO_CHAR(NVL(B.VALOR_CRED_PRES_CBS, 0), 'FM9999999999990.00') END AS "vCredPresCondSus_UB130",
    CASE WHEN B.CRED_PRES_ZFM = 1 THEN B.COMPETENCIA_APURACAO END AS "competApur_UB132",
    CASE WHEN B.CRED_PRES_ZFM = 1 THEN B.TIPO_CRED_PRES_IBS_ZFM END AS "tpCredPresIBSZFM_UB133",
    CASE WHEN B.CRED_PRES_ZFM = 1 THEN TO_CHAR(NVL(B.VALOR_CRED_PRES_IBS_ZFM, 0), 'FM9999999999990.00') END
        AS "vCredPresIBSZFM_UB134",
    CASE WHEN B.PERCENTUAL_DEVOLUCAO > 0 THEN TO_CHAR(B.PERCENTUAL_DEVOLUCAO, 'FM990.00') END AS "pDevol_UA02",
    CASE WHEN B.VALOR_IPI_DEVOLVIDO > 0 THEN TO_CHAR(B.VALOR_IPI_DEVOLVIDO, 'FM9999999999990.00') END AS "vIPIDevol_UA04",
    B.INFORMACAO_ADICIONAL AS "infAdProd_V01",
    TO_CHAR(B.ID_ITEM_NOTA) AS "id_item_nota"
  FROM (SELECT I.*,
               CASE WHEN I.CONTABILIZA_QTDE_EXPEDIDA = 1 AND I.QTDE_EMBALAGEM > 1
                          AND EXISTS (SELECT 1 FROM VORNA.PARAMETERS P WHERE P.NAME = 'SELVACRE')
                    THEN 1 ELSE 0 END AS CAIXA,
               (SELECT MAX(E.EAN) FROM VORNA_VEN.PRODUTO_EAN E
                 WHERE E.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO AND E.CODIGO_EMPRESA = :EMPRESA
                   AND E.PADRAO = '14') AS GTIN14,
               CASE WHEN SUBSTR(I.CST_ICMS, 1, 1) = '9' THEN '0' ELSE SUBSTR(I.CST_ICMS, 1, 1) END AS ORIGEM,
               SUBSTR(I.CST_ICMS, 2, 2) AS CST,
               CASE WHEN NVL(I.ALIQUOTA_FCP, 0) <> 0 THEN 1 ELSE 0 END AS FCP,
               NVL(I.VENDA_INTERESTADUAL_NAO_CONTRIBUINTE, 0) AS DIFAL,
               CASE WHEN I.VENDA_INTERESTADUAL_NAO_CONTRIBUINTE = 1 AND I.ALIQUOTA_INTERNA_UF_DESTINO > 0
                    THEN 1 ELSE 0 END AS GRUPO_UF_DESTINO,
               CASE WHEN I.CST_IPI IN ('00', '49', '50', '99') THEN '07' WHEN I.CST_IPI IS NOT NULL THEN '08' END AS TAG_IPI,
               CASE WHEN I.CST_PIS IN ('01', '02') OR I.CST_PIS NOT IN ('01', '02', '03', '04', '06', '07', '08', '09')
                    THEN 1 ELSE 0 END AS PIS_POR_ALIQUOTA,
               CASE WHEN I.CST_COFINS IN ('01', '02')
                      OR I.CST_COFINS NOT IN ('01', '02', '03', '04', '06', '07', '08', '09')
                    THEN 1 ELSE 0 END AS COFINS_POR_ALIQUOTA,
               CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND I.CST_IBS_CBS IS NOT NULL THEN 1 ELSE 0 END AS REFORMA,
               CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND I.CST_IBS_CBS IS NOT NULL THEN
                    CASE I.CST_IBS_CBS WHEN '620' THEN 'M' WHEN '800' THEN 'T' WHEN '811' THEN 'A' ELSE 'R' END
                    END AS IBS_CBS,
               CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND I.CST_IBS_CBS NOT IN ('620', '800', '811')
                         AND I.CST_IBS_CBS_REGULAR IS NOT NULL THEN 1 ELSE 0 END AS REGULAR,
               CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND I.CST_IBS_CBS = '620' AND I.QUANTIDADE_BC_MONO IS NOT NULL
                    THEN 1 ELSE 0 END AS MONO_PADRAO,
               CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND I.CST_IBS_CBS = '620'
                         AND I.QUANTIDADE_BC_MONO_RETEN IS NOT NULL THEN 1 ELSE 0 END AS MONO_RETEN,
               CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND I.CST_IBS_CBS = '620' AND I.QUANTIDADE_BC_MONO_RET IS NOT NULL
                    THEN 1 ELSE 0 END AS MONO_RET,
               CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND I.CST_IBS_CBS = '620'
                         AND (I.PERCENTUAL_DIFERIMENTO_IBS_MONO > 0 OR I.PERCENTUAL_DIFERIMENTO_CBS_MONO > 0)
                    THEN 1 ELSE 0 END AS MONO_DIF,
               CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND I.CST_IBS_CBS IS NOT NULL
                         AND (I.VALOR_ESTORNO_CREDITO_IBS > 0 OR I.VALOR_ESTORNO_CREDITO_CBS > 0)
                    THEN 1 ELSE 0 END AS ESTORNO,
               CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND I.CST_IBS_CBS IS NOT NULL
                         AND I.CODIGO_CRED_PRES_IBS_CBS IS NOT NULL THEN 1 ELSE 0 END AS CRED_PRES,
               NVL(I.CRED_PRES_CONDICAO_SUSPENSIVA, 0) AS SUSPENSIVA,
               CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND I.CST_IBS_CBS IS NOT NULL
                         AND I.CODIGO_CRED_PRES_IBS_CBS IS NULL AND I.TIPO_CRED_PRES_IBS_ZFM IS NOT NULL
                    THEN 1 ELSE 0 END AS CRED_PRES_ZFM,
               CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND I.CST_IS IS NOT NULL THEN 1 ELSE 0 END AS SELETIVO,
               CASE WHEN G.TIPO_ENTE_GOV > 0 THEN 1 ELSE 0 END AS COMPRA_GOVERNAMENTAL
          FROM VORNA_NFE.VW_ITEM_NFE2 I
          JOIN VORNA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL
          LEFT JOIN VORNA_NFE.ENTIDADE_COMPRA_GOVERNAMENTAL G ON G.ID_ENTIDADE = N.ID_ENTIDADE_DEST
         WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL) B
 ORDER BY B.NUMERO_ITEM)");

// The returned note's key and the item's number in it, for an item that
// returns goods of one of the company's notes, issued under the tax reform.
const QString kTagsNFeItemDfeRef = QStringLiteral(R"(SELECT
    D.CHAVE_ACESSO AS "chaveAcesso_VC02",
    TO_CHAR(VORNA_NFE.PKG_ITEM_NOTA.NITEMNFE(D.ID_NOTA_FISCAL, NVL(TO_CHAR(I.CODIGO_MATERIAL), I.CODIGO_PRODUTO)))
        AS "nItem_VC03",
    TO_CHAR(I.ID_ITEM_NOTA) AS "id_item_nota",
    TO_CHAR(I.ID_ITEM_NOTA) AS "item_da_nota"
  FROM VORNA_NFE.VW_ITEM_NFE2 I
  JOIN VORNA_NFE.NOTA_FISCAL D ON D.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL_DEVOLVIDA
 WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND :REFORMA_TRIBUTARIA_ATIVA = 1
   AND D.CHAVE_ACESSO IS NOT NULL)");

// The import declaration of an entry item. The customs expenses go to
// AFRMM only by sea; the intermediary only when someone else imported.
const QString kTagsNFeItemDI = QStringLiteral(R"(SELECT
    I.NUMERO_DI AS "nDI_I19",
    TO_CHAR(I.DATA_DESEMBARACO, 'YYYY-MM-DD') AS "dDI_I20",
    I.LOCAL_DESEMBARACO AS "xLocDesemb_I21",
    I.UF_DESEMBARACO AS "UFDesemb_I22",
    TO_CHAR(I.DATA_DESEMBARACO, 'YYYY-MM-DD') AS "dDesemb_I23",
    TO_CHAR(I.VIA_TRANSPORTE) AS "tpViaTransp_I23a",
    CASE WHEN I.VIA_TRANSPORTE = 1 THEN TO_CHAR(NVL(I.DESPESAS_ADUANEIRAS, 0), 'FM9999999999990.00') END
        AS "vAFRMM_I23b",
    TO_CHAR(I.TIPO_INTERMEDIO) AS "tpIntermedio_I23c",
    CASE WHEN I.TIPO_INTERMEDIO <> 1 AND LENGTH(I.DOCUMENTO_INTERMEDIARIO) = 14 THEN I.DOCUMENTO_INTERMEDIARIO END
        AS "CNPJ_I23d",
    CASE WHEN I.TIPO_INTERMEDIO <> 1 AND LENGTH(I.DOCUMENTO_INTERMEDIARIO) = 11 THEN I.DOCUMENTO_INTERMEDIARIO END
        AS "CPF_I23d1",
    CASE WHEN I.TIPO_INTERMEDIO <> 1 AND I.UF_INTERMEDIARIO <> 'EX' THEN I.UF_INTERMEDIARIO END AS "UFTerceiro_I23e",
    I.CODIGO_EXPORTADOR AS "cExportador_I24",
    TO_CHAR(I.ID_ITEM_NOTA) AS "id_item_nota",
    TO_CHAR(I.ID_ITEM_NOTA) AS "item_da_nota"
  FROM VORNA_NFE.VW_ITEM_NFE2 I
 WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND I.TIPO_DOCUMENTO = 0 AND I.NUMERO_DI IS NOT NULL)");

// The additions of the import declarations. The sequence runs through the whole item and does not
// restart at a new addition number: rows with additions 1, 1 and 2 get nSeqAdic 1, 2 and 3. Its
// sort must stay equal to the final ORDER BY, or the lines would come out with their sequence
// numbers shuffled. A zero or null discount becomes null and so writes no field, and the drawback
// act is the item's own, repeated on each of its additions.
const QString kTagsNFeItemDIAdicoes = QStringLiteral(R"(SELECT
    TO_CHAR(A.NUMERO_ADICAO) AS "nAdicao_I26",
    TO_CHAR(ROW_NUMBER() OVER (PARTITION BY I.ID_ITEM_NOTA ORDER BY A.NUMERO_ADICAO, A.SEQUENCIAL_ADICAO)) AS "nSeqAdic_I27",
    A.CODIGO_FABRICANTE AS "cFabricante_I28",
    CASE WHEN NVL(A.VALOR_DESCONTO, 0) <> 0 THEN TO_CHAR(A.VALOR_DESCONTO, 'FM9999999999990.00') END AS "vDescDI_I29",
    I.NUMERO_ATO_DRAWBACK AS "nDraw_I29a",
    TO_CHAR(A.ID_ITEM_ENTRADA_ADICAO) AS "id_item_entrada_adicao",
    TO_CHAR(I.ID_ITEM_NOTA) AS "item_da_nota"
  FROM VORNA_MAT.ITEM_ENTRADA_ADICAO A
  JOIN VORNA_NFE.VW_ITEM_NFE2 I ON I.SEQUENCIAL_ITEM_ENTRADA = A.SEQUENCIAL_ITEM_ENTRADA
 WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL
 ORDER BY A.NUMERO_ADICAO, A.SEQUENCIAL_ADICAO)");

// The presumed credit of an item, read only where its value is above zero; a null value fails that
// comparison too, so such an item has no row and no group. A missing percentage is still sent, as
// 0.0000. The id is selected twice because the grouping takes off the last column and leaves the
// other in the row.
const QString kTagsNFeItemCredPresumido = QStringLiteral(R"(SELECT
    I.CODIGO_CREDITO_PRESUMIDO AS "cCredPresumido_I05h",
    TO_CHAR(NVL(I.PERCENTUAL_CREDITO_PRESUMIDO, 0), 'FM990.0000') AS "pCredPresumido_I05i",
    TO_CHAR(I.VALOR_CREDITO_PRESUMIDO, 'FM9999999999990.00') AS "vCredPresumido_I05j",
    TO_CHAR(I.ID_ITEM_NOTA) AS "id_item_nota",
    TO_CHAR(I.ID_ITEM_NOTA) AS "item_da_nota"
  FROM VORNA_NFE.VW_ITEM_NFE2 I
 WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND I.VALOR_CREDITO_PRESUMIDO > 0)");

// The drawback and registration of the container product behind the item.
const QString kTagsNFeItemExportacao = QStringLiteral(R"(SELECT
    I.DRAWBACK_CONTAINER AS "nDraw_I51",
    I.REGISTRO_EXPORTACAO_CONTAINER AS "nRE_I53",
    TO_CHAR(I.ID_ITEM_NOTA) AS "id_item_nota",
    TO_CHAR(I.ID_ITEM_NOTA) AS "item_da_nota"
  FROM VORNA_NFE.VW_ITEM_NFE2 I
 WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND I.DRAWBACK_CONTAINER IS NOT NULL)");

// The item's export links. Over the containers of an indirect export the
// item's quantity is shared equally, each share cut to four decimals, and
// the first container takes what the cut left over, so that the shares add
// up to the item.
const QString kDetExportIndireta = QStringLiteral(R"(SELECT
    CASE WHEN E.CONTAINER IS NOT NULL THEN LPAD(E.NUMERO_RE, 12, '0') ELSE SUBSTR(E.NUMERO_RE, 1, 12) END AS "nRE_I53",
    E.CHAVE_NFE AS "chNFe_I54",
    TO_CHAR(CASE WHEN E.CONTAINER IS NULL THEN E.QUANTIDADE
                 ELSE TRUNC(E.QUANTIDADE_ITEM / E.CONTAINERS, 4)
                      + CASE WHEN E.ORDEM = 1
                             THEN E.QUANTIDADE_ITEM - TRUNC(E.QUANTIDADE_ITEM / E.CONTAINERS, 4) * E.CONTAINERS
                             ELSE 0 END END, 'FM99999999990.0000') AS "qExport_I55",
    TO_CHAR(E.SEQUENCIA) AS "sequencia",
    TO_CHAR(E.ID_ITEM_NOTA) AS "item_da_nota"
  FROM (SELECT X.*, I.QUANTIDADE AS QUANTIDADE_ITEM,
               ROW_NUMBER() OVER (PARTITION BY X.ID_ITEM_NOTA ORDER BY X.SEQUENCIA) AS ORDEM,
               SUM(CASE WHEN X.CONTAINER IS NOT NULL THEN 1 ELSE 0 END) OVER (PARTITION BY X.ID_ITEM_NOTA)
                   AS CONTAINERS
          FROM VORNA_NFE.ITEM_NOTA_EXPORTACAO X
          JOIN VORNA_NFE.VW_ITEM_NFE2 I ON I.ID_ITEM_NOTA = X.ID_ITEM_NOTA
         WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND I.TIPO_DOCUMENTO = 1) E
 ORDER BY E.SEQUENCIA)");

// Gives a row for each item of the note, also for those with a null drawback number, so finding a
// row does not mean there is a drawback: the caller has to test the text. The first column has no
// tag alias because it is not written as a field; its value is read by position and put into a
// line by hand.
const QString kBuscaDrawBack = QStringLiteral(R"(SELECT
    I.NUMERO_DRAWBACK,
    TO_CHAR(I.ID_ITEM_NOTA) AS "item_da_nota"
  FROM VORNA_NFE.VW_ITEM_NFE2 I
 WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL)");

// The origins of a fuel belong to the product, not to the item, so two items of the same product
// each get the full list. The LEFT JOIN keeps an origin whose state is not found, with a null
// cUFOrig, rather than dropping its share from the percentages. Rows with indicator 0 come before
// those with 1, a null one counting as 0, and then by state, which keeps the output the same from
// one emission to the next.
const QString kTagsNFeItemIndicadorOrigemCombustivel = QStringLiteral(R"(SELECT
    TO_CHAR(NVL(O.INDICADOR_IMPORTACAO, 0)) AS "indImport_LA19",
    TO_CHAR(U.CODIGO_ORGAO_SEFAZ) AS "cUFOrig_LA20",
    TO_CHAR(NVL(O.PERCENTUAL_ORIGEM, 0), 'FM990.0000') AS "pOrig_LA21",
    TO_CHAR(O.ID_PRODUTO_ORIGEM_COMBUSTIVEL) AS "id_produto_origem_combustivel",
    TO_CHAR(I.ID_ITEM_NOTA) AS "item_da_nota"
  FROM VORNA_VEN.PRODUTO_ORIGEM_COMBUSTIVEL O
  JOIN VORNA_NFE.VW_ITEM_NFE2 I ON I.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO
  LEFT JOIN VORNA_MAT.ESTADO U ON U.UF = O.UF_ORIGEM
 WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL
 ORDER BY NVL(O.INDICADOR_IMPORTACAO, 0), O.UF_ORIGEM)");

// The batch of the item: lot, pieces per box, production and expiry.
const QString kTagsNfeItemRastro = QStringLiteral(R"(SELECT
    I.NUMERO_LOTE AS "nLote_I81",
    TO_CHAR(I.PECAS_CAIXA, 'FM99999990.000') AS "qLote_I82",
    TO_CHAR(I.DATA_FABRICACAO, 'YYYY-MM-DD') AS "dFab_I83",
    TO_CHAR(I.DATA_VALIDADE, 'YYYY-MM-DD') AS "dVal_I84",
    TO_CHAR(I.ID_ITEM_NOTA) AS "id_item_nota",
    TO_CHAR(I.ID_ITEM_NOTA) AS "item_da_nota"
  FROM VORNA_NFE.VW_ITEM_NFE2 I
 WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND I.NUMERO_LOTE IS NOT NULL)");

// A null flag reads as 0, but a company with no row in this table gives no row at all; both cases
// have to end as "do not send", and the second is handled where the row is read.
const QString kEnviaGrupoCreditoPresumido = QStringLiteral(
    "SELECT NVL(ENVIA_GRUPO_CRED_PRESUMIDO_XML, 0) FROM VORNA_FIS.PARAMETRO_LIVROS WHERE CODIGO_EMPRESA = :EMPRESA");

// The connection is looked up by alias on each call and not kept here, so the readers below follow
// whatever alias is current. The caller gets a reference and does not own the database.
data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("itens da NF-e"));
}


// The one way the item and part queries are run. The parameter sets are built so that each query
// receives just the names its text uses; a new placeholder in a query needs its parameter added
// where that set is built.
std::vector<tx2::LinhaTX2> Linhas(const QString& sql, const data::Params& params)
{
    return tx2::LinhasDaConsulta(Banco(), sql, params);
}

// Writes a part that holds nothing but its own fields: opened, filled and closed in one go. A part
// with another part inside it cannot use this for the outer one, since the inner part has to come
// before the closing line; the import declaration and the export detail open and close theirs by
// hand for that reason.
void EscreveParte(QStringList& linhas, const QString& parte, const tx2::LinhaTX2& campos)
{
    linhas << tx2::IncluirParte(parte);
    tx2::EscreveCampos(linhas, campos);
    // Has to carry the same name as the opening line, and to follow the last field, or later
    // fields would fall into this part.
    linhas << tx2::SalvarParte(parte);
}

// The rows of one item part for every item of the note, by item. Each part
// is read once for the whole note (a note of many items would otherwise
// cost a few round trips an item); its query names the item last
// ("item_da_nota"), which is taken off so that each row is as the writer
// has always written it, and the rows of an item keep the query's order.
class LinhasPorItem {
public:
    // An empty set, for a part that is not read in this emission. Lookups in it find nothing, so
    // the writer needs no separate test for whether the part was asked for.
    LinhasPorItem() = default;
    // Runs the query at once and keeps the grouped rows; nothing is read later. The query must
    // select the item id as its last column, whatever its other columns are.
    LinhasPorItem(const QString& sql, const data::Params& params)
    {
        // The rows are taken by non-const reference because each one is shortened and then moved
        // into its group; the result set lives until the loop ends, and nothing reads it
        // afterwards.
        for (tx2::LinhaTX2& linha : Linhas(sql, params)) {
            // The key is copied out before the column is removed, as the removal destroys the
            // value it came from. A row without columns would make back() undefined, so every
            // query used here has to select at least the item id.
            const QString item = linha.back().second.toString();
            // Removes only the last column. Queries that also select the id as "id_item_nota" keep
            // that one in the row, which is why they name it twice.
            linha.pop_back();
            // The first row of an item creates its list and the later ones go to its end, so an
            // ORDER BY in the query that does not mention the item still holds within each item.
            // Rows of different items may come mixed: 7, 9, 7 gives two rows under 7 and one under
            // 9.
            porItem_[item].push_back(std::move(linha));
        }
    }

    // The rows of an item, or an empty list when it has none, so callers can loop without a test.
    // The reference points into this object and is good only while the object lives unchanged; the
    // writer keeps the parts constant through its whole loop.
    const std::vector<tx2::LinhaTX2>& Do(const QString& item) const
    {
        // Static because a reference to it is returned: a local list would be gone by the time the
        // caller looked at it. It is const, so the one empty list can be shared by all lookups
        // that find nothing.
        static const std::vector<tx2::LinhaTX2> nenhuma;
        // A find rather than the index operator, so that asking for an item without rows does not
        // add an empty entry.
        const auto it = porItem_.constFind(item);
        // Both branches are const lvalues of the same type, so the result refers to the stored
        // list. Returning a value in either branch would make a temporary and leave the caller
        // with a dangling reference.
        return it == porItem_.cend() ? nenhuma : *it;
    }

    // For the parts written once per item. It gives null when the item has no row, which the
    // writer uses as its test for leaving the part out; rows after the first are ignored, so a
    // part that may repeat has to go through Do instead.
    const tx2::LinhaTX2* Primeira(const QString& item) const
    {
        const auto& linhas = Do(item);
        return linhas.empty() ? nullptr : &linhas.front();
    }

private:
    // Keyed by the item id as text. The item query and the part queries all produce it with a
    // plain TO_CHAR, so the same id gives the same key; a format mask in one of them would make
    // its rows impossible to find. The hash has no order of its own, and needs none, because the
    // items are walked in the order of the item query.
    QHash<QString, std::vector<tx2::LinhaTX2>> porItem_;
};

// Writes the items of a single note. It keeps only references to the output list and to the
// parameters, so both must outlive it; it is made as a temporary for one call. Everything is read
// first and written after, with the private methods split the same way: LePartes gathers the rows,
// and the Escreve methods turn them into lines.
class EscritorItens {
public:
    EscritorItens(QStringList& linhas, const ParametrosItensNFe& parametros)
        : linhas_(linhas), parametros_(parametros)
    {
    }

    // Works in three steps: settle the options of the path, read the items and their parts, then
    // write item by item. Inside an item the order is fixed: its own fields, the returned note,
    // the import declaration, the presumed credit, the export fields, the indirect export, the
    // fuel origins and the batch, all between the item's opening and closing lines.
    void Escreve()
    {
        // Decides four things below: whether the company's presumed credit flag is consulted,
        // whether the tax reform fields are filled, whether the list of referenced keys is
        // cleared, and whether the returned notes are read.
        const bool componente = parametros_.caminho == CaminhoEmissao::Componente;
        // The server path always sends the presumed credit; the component
        // path only for companies that declare it in their books.
        const bool enviaCreditoPresumido = !componente || EnviaGrupoCreditoPresumido();
        // Starts from the note's id and adds what only the item query needs. This set is not the
        // one used for the parts, whose queries do not name these parameters.
        data::Params params = DaNota();
        params.CreateParam(data::ftString, QStringLiteral("MODELO_DOC")).SetAsString(parametros_.modeloDocumento);
        params.CreateParam(data::ftString, QStringLiteral("AMBIENTE")).SetAsString(parametros_.letraAmbiente);
        params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(parametros_.codigoEmpresa);
        // On the server path the reform is passed as 0 whatever the parameters say. The query's
        // flags for IBS/CBS and for the selective tax all require 1, so with 0 those fields are
        // null and write no line. With 1, an item of CST 000 falls into the regular group 'R' and
        // gets vBC_UB16 and the rates, while one of CST 620 falls into 'M' and gets the monophasic
        // fields.
        params.CreateParam(data::ftInteger, QStringLiteral("REFORMA_TRIBUTARIA_ATIVA"))
            .SetAsInteger(componente ? parametros_.reformaTributariaAtiva : 0);
        // Cleared once for the note, not per item, so that every item's
        // returned note stays aside, not only the last one's.
        if (componente)
            core::LimpaClausulaIn(kChavesReferenciadas);
        // The rows come sorted by item number, and this is the order in which the items are
        // written. The loop below does not sort again.
        const std::vector<tx2::LinhaTX2> itens = Linhas(kTagsNFeItem, params);
        // A note without items adds no line and spares the part queries. On the component path the
        // list of referenced keys has been cleared by then, so it holds nothing left from a
        // previous note.
        if (itens.empty())
            return;
        // All parts are read before the first line is written. If one of these queries raises, the
        // caller's list is still as it was and has no half-written item in it.
        const PartesDosItens partes = LePartes(componente, enviaCreditoPresumido);
        for (const tx2::LinhaTX2& item : itens) {
            // The id is taken from the last column, so "id_item_nota" must stay last in the item
            // query: a column added after it would become the key, and the parts would no longer
            // be found. Unlike in the part rows, the column is not removed here and goes on to the
            // field writer with the rest.
            const QString idItem = item.back().second.toString();
            // Opens the item. What follows up to the matching save belongs to it, and nothing
            // inside this loop may return or skip ahead, or the item would stay open.
            linhas_ << tx2::kIncluirItem;
            tx2::EscreveCampos(linhas_, item);
            // Found only on the component path, since the server path leaves this part empty. The
            // key is read as the first column, so "chaveAcesso_VC02" must stay first in its query.
            if (const tx2::LinhaTX2* referenciado = partes.documentoReferenciado.Primeira(idItem)) {
                // The note this item returns: its key goes with the item and
                // is kept aside so that the note's references do not name it
                // again.
                core::InsereClausulaIn(kChavesReferenciadas, referenciado->front().second.toString());
                tx2::EscreveCampos(linhas_, *referenciado);
            }
            // Writes nothing for an item without a declaration, so it is called for all items
            // without a test.
            EscreveDI(partes, idItem);
            // Covers both reasons for leaving the group out: the part was not read because the
            // company does not send it, or the item has no credit above zero.
            if (const tx2::LinhaTX2* credito = partes.creditoPresumido.Primeira(idItem))
                EscreveParte(linhas_, QStringLiteral("I05G"), *credito);
            // These fields go straight into the item, with no part around them, unlike the links
            // of an indirect export written next.
            if (const tx2::LinhaTX2* exportacao = partes.exportacao.Primeira(idItem))
                tx2::EscreveCampos(linhas_, *exportacao);
            EscreveExportacaoIndireta(partes, idItem);
            // Each fuel origin stands alone: an import declaration holding
            // only additions after it would be refused by SEFAZ's schema.
            for (const tx2::LinhaTX2& origem : partes.origensCombustivel.Do(idItem))
                EscreveParte(linhas_, QStringLiteral("LA18"), origem);
            // One batch per item at most, with its four fields in a part of its own.
            if (const tx2::LinhaTX2* rastro = partes.rastro.Primeira(idItem))
                EscreveParte(linhas_, QStringLiteral("I80"), *rastro);
            // Closes the item only after all its parts have been closed, so that the next one
            // starts from the top level.
            linhas_ << tx2::kSalvarItem;
        }
    }

private:
    // What was read for the whole note, one set of rows per part. It is filled once by LePartes
    // and then only looked up, so the pointers and references taken from it hold through the loop.
    struct PartesDosItens {
        // Stays empty on the server path.
        LinhasPorItem documentoReferenciado;
        LinhasPorItem declaracao;
        // May hold rows of items that have no declaration, as its query does not ask for one; they
        // are not written, because the additions are looked up only after the declaration is
        // found.
        LinhasPorItem adicoes;
        // Stays empty when the company does not send the group.
        LinhasPorItem creditoPresumido;
        LinhasPorItem exportacao;
        // Holds a row for each item, with or without a drawback number.
        LinhasPorItem drawback;
        // Filled only for exit notes, as the declaration is only for entry notes; the two are not
        // both found for one item.
        LinhasPorItem exportacaoIndireta;
        LinhasPorItem origensCombustivel;
        LinhasPorItem rastro;
    };

    // Makes a new set on each call, so that a caller can add its own parameters without changing
    // what the other queries receive.
    data::Params DaNota() const
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(parametros_.idNota);
        return params;
    }

    // Reads each part in one query for all the items: a note of 50 items costs at most nine
    // queries here, where reading them item by item would cost up to 450. The two options leave
    // out the queries whose result would not be written.
    PartesDosItens LePartes(bool componente, bool enviaCreditoPresumido) const
    {
        // Shared by the part queries that need nothing but the note's id. It is constant so that
        // no parameter meant for one of them reaches the others.
        const data::Params daNota = DaNota();
        // The parts skipped below remain in this empty state, which the writer reads as items
        // without that part.
        PartesDosItens partes{};
        if (componente) {
            // A separate set, because this query also names the reform flag. With the flag at 0
            // the query returns no row, so the returned notes are referred to from the items only
            // under the reform.
            data::Params params = DaNota();
            params.CreateParam(data::ftInteger, QStringLiteral("REFORMA_TRIBUTARIA_ATIVA"))
                .SetAsInteger(parametros_.reformaTributariaAtiva);
            partes.documentoReferenciado = LinhasPorItem(kTagsNFeItemDfeRef, params);
        }
        partes.declaracao = LinhasPorItem(kTagsNFeItemDI, daNota);
        partes.adicoes = LinhasPorItem(kTagsNFeItemDIAdicoes, daNota);
        // Skipping the query is what keeps the group out of the note: the writer does not look at
        // the option again.
        if (enviaCreditoPresumido)
            partes.creditoPresumido = LinhasPorItem(kTagsNFeItemCredPresumido, daNota);
        partes.exportacao = LinhasPorItem(kTagsNFeItemExportacao, daNota);
        partes.drawback = LinhasPorItem(kBuscaDrawBack, daNota);
        // Here the quantities are already shared out by the query. An item of 10 over 3 containers
        // gives 3.3333 for each after the cut, 9.9999 in all, and the first takes the 0.0001 left
        // over: 3.3334, 3.3333 and 3.3333 add up to 10. A link without a container keeps its own
        // quantity and takes no part in the division.
        partes.exportacaoIndireta = LinhasPorItem(kDetExportIndireta, daNota);
        // Read through the product, so the same origins may appear under several items of the
        // note.
        partes.origensCombustivel = LinhasPorItem(kTagsNFeItemIndicadorOrigemCombustivel, daNota);
        partes.rastro = LinhasPorItem(kTagsNfeItemRastro, daNota);
        return partes;
    }

    // Whether the company declares the presumed credit in its books. Asked only on the component
    // path, and once per note, because the answer belongs to the company and not to the item.
    bool EnviaGrupoCreditoPresumido() const
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(parametros_.codigoEmpresa);
        const std::vector<QVariant> linha = Banco().SelectRow(kEnviaGrupoCreditoPresumido, params);
        return !linha.empty() && tx2::ValorTexto(linha.front()).toString().toDouble() == 1;
    }

    // Writes the declaration with its additions nested in it. An item has one declaration here,
    // and as many additions as its query found, possibly none.
    void EscreveDI(const PartesDosItens& partes, const QString& idItem)
    {
        const tx2::LinhaTX2* declaracao = partes.declaracao.Primeira(idItem);
        // Returning before the opening line keeps an empty declaration out of the note, and with
        // it the additions of an item that has no declaration number.
        if (!declaracao)
            return;
        // Opened by hand because the additions have to be written before the closing line;
        // EscreveParte would close the declaration right after its own fields.
        linhas_ << tx2::IncluirParte(QStringLiteral("DI"));
        tx2::EscreveCampos(linhas_, *declaracao);
        // In the order of the query, by addition number and then sequence, which is also the order
        // in which nSeqAdic was counted.
        for (const tx2::LinhaTX2& adicao : partes.adicoes.Do(idItem))
            EscreveParte(linhas_, QStringLiteral("ADI"), adicao);
        // Must come after the last addition; anything the item writes from here on is outside the
        // declaration.
        linhas_ << tx2::SalvarParte(QStringLiteral("DI"));
    }

    // Writes one export detail for each link of the item, with the drawback number repeated in
    // each. With number 123 and two links there are two details, both with nDraw_I51=123; with the
    // number and no link, a single detail holding just the number; with links and no number,
    // details without that line; with neither, nothing.
    void EscreveExportacaoIndireta(const PartesDosItens& partes, const QString& idItem)
    {
        const tx2::LinhaTX2* drawback = partes.drawback.Primeira(idItem);
        // A missing row, a null number and one made only of spaces all end as an empty text, so
        // the tests below need to look only at this. The column is read by position and must stay
        // first in its query.
        const QString numeroDrawback = drawback ? drawback->front().second.toString().trimmed() : QString();
        // Built once, in the name=value form of a field line, because the column it comes from
        // carries no tag name that the field writer could use.
        const auto linhaDrawback = QStringLiteral("nDraw_I51=") + numeroDrawback;
        // A reference to the grouped rows, not a copy; it is the shared empty list when the item
        // has no link.
        const auto& exportacoes = partes.exportacaoIndireta.Do(idItem);
        for (const tx2::LinhaTX2& exportacao : exportacoes) {
            // The outer part is opened by hand: it holds the drawback line itself, while the
            // registration, the key and the quantity go into the inner part.
            linhas_ << tx2::IncluirParte(QStringLiteral("detExport"));
            // Written before the inner part is opened, so that it belongs to the detail and not to
            // the link. Without a number the line is left out, not sent empty.
            if (!numeroDrawback.isEmpty())
                linhas_ << linhaDrawback;
            // Opened and closed inside the detail, once for each link, so that a detail does not
            // gather the links of several containers.
            EscreveParte(linhas_, QStringLiteral("ExportInd"), exportacao);
            linhas_ << tx2::SalvarParte(QStringLiteral("detExport"));
        }
        // The drawback would otherwise be lost for an item without links, since the loop above is
        // the only other place that writes it. The test on the links keeps it from being written a
        // second time for an item that has them.
        if (exportacoes.empty() && !numeroDrawback.isEmpty())
            linhas_ << tx2::IncluirParte(QStringLiteral("detExport")) << linhaDrawback
                    << tx2::SalvarParte(QStringLiteral("detExport"));
    }

    // The caller's list, only ever appended to; lines already in it stay where they are, ahead of
    // the items.
    QStringList& linhas_;
    // Kept by reference and not copied, so the parameters must not be a temporary that ends before
    // Escreve returns.
    const ParametrosItensNFe& parametros_;
};

} // namespace
} // namespace itens

// The entry point of the item section. It has to run before the note's own references are written
// on the component path, because the keys they must leave out are gathered here. The writer lives
// only for this statement, so the references it holds to both arguments stay valid.
void IncluirItensNFe(QStringList& linhas, const ParametrosItensNFe& parametros)
{
    itens::EscritorItens(linhas, parametros).Escreve();
}

} // namespace ne::edoc::nfe
