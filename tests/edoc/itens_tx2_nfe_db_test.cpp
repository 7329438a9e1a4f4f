// The items of an NF-e's TX2 on the stand-in: each tax group's fields only
// for its codes, the import declaration with its additions, the export
// detail over containers, the fuel origin, the presumed credit and the
// returned document by path; and the demo notes' items, then the whole demo
// notes, through the native engine up to the national schema.
#include "edoc/nfe/itens_tx2_nfe.h"
#include "edoc/nfe/tx2_nfe.h"

#include "core/u_vorna_db.h"
#include "edoc/nativo/escritor_nfe.h"
#include "edoc/nativo/lote_nfe_fixture.h"
#include "fakes/test_pki.h"
#include "platform/net/client_certificate.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <QDate>

#include <gtest/gtest.h>

#include <map>

namespace ne::edoc::nfe {
namespace {

using Colunas = std::map<QString, QVariant>;

class ItensTX2NFeTest : public ::testing::Test {
protected:
    void Executa(const QString& sql, const Colunas& valores = {})
    {
        data::Params params;
        for (const auto& [nome, valor] : valores) {
            const bool texto = valor.metaType().id() == QMetaType::QString;
            auto& p = params.CreateParam(texto ? data::ftString : data::ftFloat, nome);
            if (valor.isNull())
                p.Clear();
            else if (texto)
                p.SetAsString(valor.toString());
            else
                p.SetAsFloat(valor.toDouble());
        }
        standIn.Db().ExecSQL(sql, params);
    }

    void CriaNota(double id, int tipoDocumento)
    {
        Executa(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, TIPO_DOCUMENTO, SITUACAO) "
                               "SELECT :ID, 1, :TIPO, 'D' FROM DUAL WHERE NOT EXISTS "
                               "(SELECT 1 FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID)"),
                {{"ID", id}, {"TIPO", tipoDocumento}});
    }

    // An item of the note with its tax figures; the columns named by the
    // case, bound.
    void CriaItem(double idItem, double idNota, QVariant produto, double quantidade, const Colunas& tributos)
    {
        Executa(QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, SEQUENCIAL_PRODUTO, "
                               "CODIGO_PRODUTO, DESCRICAO, UNIDADE_MEDIDA, VALOR_UNITARIO, QUANTIDADE) "
                               "VALUES (:ID, :NOTA, :PRODUTO, 'P-1', 'PRODUTO DE TESTE', 'KG', 10, :QUANTIDADE)"),
                {{"ID", idItem}, {"NOTA", idNota}, {"PRODUTO", produto}, {"QUANTIDADE", quantidade}});
        QStringList nomes{"ID_ITEM_NOTA"};
        QStringList marcas{":ID_ITEM_NOTA"};
        Colunas valores{{"ID_ITEM_NOTA", idItem}};
        for (const auto& [nome, valor] : tributos) {
            nomes << nome;
            marcas << ':' + nome;
            valores[nome] = valor;
        }
        Executa(QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA_TRIBUTOS (%1) VALUES (%2)")
                    .arg(nomes.join(", "), marcas.join(", ")),
                valores);
    }

    QStringList Itens(double idNota, CaminhoEmissao caminho = CaminhoEmissao::Servidor, int reforma = 0)
    {
        ParametrosItensNFe parametros;
        parametros.idNota = idNota;
        parametros.codigoEmpresa = 1;
        parametros.caminho = caminho;
        parametros.reformaTributariaAtiva = reforma;
        QStringList linhas;
        IncluirItensNFe(linhas, parametros);
        return linhas;
    }

    static QStringList Entre(const QStringList& linhas, const QString& prefixo)
    {
        QStringList encontradas;
        for (const QString& linha : linhas)
            if (linha.startsWith(prefixo))
                encontradas << linha;
        return encontradas;
    }

    test::StandInDb standIn;
};

struct CasoItem {
    const char* nome;
    Colunas tributos;
    QStringList escritas;
    QStringList ausentes;  // field names that must not be written
};

TEST_F(ItensTX2NFeTest, EachTaxGroupWritesOnlyTheFieldsOfItsCodes)
{
    const std::vector<CasoItem> casos{
        {"no EAN nor DUN-14", {}, {"cEAN_I03=SEM GTIN", "cEANTrib_I12=SEM GTIN", "nItemPed_I61=000001"},
         {"indEscala_I05d", "xPed_I60", "pDevol_UA02", "vIPIDevol_UA04"}},
        {"a DUN-14 names the commercial unit only", {{"DUN14", "17891234567892"}, {"EAN", "7891234567895"}},
         {"cEAN_I03=17891234567892", "cEANTrib_I12=7891234567895"}, {"cBarra_I03a", "cBarraTrib_I71"}},
        {"the item's own bar code beside a missing GTIN, for both units", {{"CODIGO_BARRAS", " PROD-0042-CX "}},
         {"cEAN_I03=SEM GTIN", "cBarra_I03a=PROD-0042-CX", "cEANTrib_I12=SEM GTIN", "cBarraTrib_I71=PROD-0042-CX"},
         {}},
        {"the customer's text, order and commercial unit",
         {{"DESCRICAO_CLIENTE", "PICANHA DO CLIENTE"}, {"CEST", "1700100"}, {"UNIDADE_COMERCIAL", "PC"},
          {"QUANTIDADE_COMERCIAL", 5}, {"VALOR_UNITARIO_COMERCIAL", 20}, {"PEDIDO_CLIENTE", " PED-0001-ABCDEFGHIJ "},
          {"ITEM_PEDIDO_CLIENTE", "7"}},
         {"xProd_I04=PICANHA DO CLIENTE - PRODUTO DE TESTE", "indEscala_I05d=S", "uCom_I09=PC", "qCom_I10=5.0000",
          "vUnCom_I10a=20.0000000000", "uTrib_I13=KG", "qTrib_I14=10.0000", "xPed_I60=PED-0001-ABCDEF",
          "nItemPed_I61=000007"},
         {}},
        {"a return of value only, with returned IPI",
         {{"TIPO_DEVOLUCAO", "V"}, {"PERCENTUAL_DEVOLUCAO", 100}, {"VALOR_IPI_DEVOLVIDO", 3.5}, {"VALOR_FRETE", 0}},
         {"qCom_I10=0", "qTrib_I14=0", "pDevol_UA02=100.00", "vIPIDevol_UA04=3.50"}, {"vFrete_I15"}},
        {"an EAN", {{"EAN", "7891234567895"}}, {"cEAN_I03=7891234567895", "cEANTrib_I12=7891234567895"}, {}},
        {"CST 900: origin 9 as 0, group 00",
         {{"CST_ICMS", "900"}, {"BASE_ICMS", 100}, {"ALIQUOTA_ICMS", 12}, {"VALOR_ICMS", 12}},
         {"orig_N11=0", "CST_N12=00", "modBC_N13=3", "vBC_N15=100.00", "pICMS_N16=12.0000", "vICMS_N17=12.00"},
         {"pRedBC_N14", "vBCFCP_N17a", "pFCP_N17b", "modBCST_N18", "vICMSDeson_N28a"}},
        {"CST 40 exempt, reason 7",
         {{"CST_ICMS", "040"}, {"BASE_ICMS", 100}, {"VALOR_ICMS_DESONERADO", 5}, {"MOTIVO_DESONERACAO", 7}},
         {"CST_N12=40", "vICMSDeson_N28a=5.00", "motDesICMS_N28=7", "indDeduzDeson_N28b=1"},
         {"modBC_N13", "vBC_N15", "pICMS_N16", "vICMS_N17"}},
        {"CST 00 with poverty fund",
         {{"CST_ICMS", "000"}, {"BASE_ICMS", 100}, {"ALIQUOTA_ICMS", 18}, {"VALOR_ICMS", 18}, {"ALIQUOTA_FCP", 2},
          {"VALOR_FCP", 2}},
         {"pICMS_N16=16.0000", "vICMS_N17=16.00", "pFCP_N17b=2.0000", "vFCP_N17c=2.00"},
         {"vBCFCP_N17a"}},
        {"interstate sale to a final consumer without registration: the destination's share",
         {{"CST_ICMS", "000"}, {"BASE_ICMS", 100}, {"ALIQUOTA_ICMS", 14}, {"VALOR_ICMS", 14}, {"ALIQUOTA_FCP", 2},
          {"VALOR_FCP", 2}, {"VENDA_INTERESTADUAL_NAO_CONTRIBUINTE", 1}, {"BASE_UF_DESTINO", 100},
          {"ALIQUOTA_INTERNA_UF_DESTINO", 18}, {"ALIQUOTA_INTERESTADUAL", 12}, {"ALIQUOTA_FCP_UF_DESTINO", 2},
          {"VALOR_FCP_UF_DESTINO", 2}, {"VALOR_ICMS_UF_DESTINO", 6}},
         {"vBCUFDest_NA03=100.00", "vBCFCPUFDest_NA04=100.00", "pFCPUFDest_NA05=2.0000", "pICMSUFDest_NA07=18.0000",
          "pICMSInter_NA09=12.00", "pICMSInterPart_NA11=100.0000", "vFCPUFDest_NA13=2.00", "vICMSUFDest_NA15=6.00",
          "vICMSUFRemet_NA17=0.00"},
         {"pFCP_N17b", "vFCP_N17c"}},
        {"the same sale where the destination has no internal rate",
         {{"CST_ICMS", "000"}, {"ALIQUOTA_FCP", 2}, {"VENDA_INTERESTADUAL_NAO_CONTRIBUINTE", 1},
          {"ALIQUOTA_INTERNA_UF_DESTINO", 0}},
         {}, {"vBCUFDest_NA03", "pFCP_N17b"}},
        {"CST 02, a fuel's own monophasic ICMS: by quantity at an ad rem rate",
         {{"CST_ICMS", "002"}, {"BASE_ICMS", 1000}, {"ALIQUOTA_ICMS", 1.12}, {"VALOR_ICMS", 1120}},
         {"CST_N12=02", "qBCMono_N37a=1000.0000", "adRemICMS_N38=1.1200", "vICMSMono_N39=1120.00"},
         {"modBC_N13", "vBC_N15", "pICMS_N16", "vICMS_N17", "qBCMonoReten_N39a", "vICMSMonoOp_N39f",
          "qBCMonoRet_N43a"}},
        {"CST 15, also withheld for the next stages at a reduced rate",
         {{"CST_ICMS", "015"}, {"BASE_ICMS", 500}, {"ALIQUOTA_ICMS", 1.47}, {"VALOR_ICMS", 735}, {"QBCMONORETEN", 135},
          {"ADREMICMSRETEN", 1.47}, {"VICMSMONORETEN", 178.61}, {"PERCENTUAL_REDUCAO_ADREM", 10}, {"MOTREDADREM", 1}},
         {"qBCMono_N37a=500.0000", "vICMSMono_N39=735.00", "qBCMonoReten_N39a=135.0000", "adRemICMSReten_N39b=1.4700",
          "vICMSMonoReten_N39c=178.61", "pRedAdRem_N39d=10.00", "motRedAdRem_N39e=1"},
         {"vICMSMonoOp_N39f", "pDif_N16b"}},
        {"CST 15 at the full rate: no reduction named",
         {{"CST_ICMS", "015"}, {"QBCMONORETEN", 135}, {"MOTREDADREM", 9}}, {"vICMSMonoReten_N39c=0.00"},
         {"pRedAdRem_N39d", "motRedAdRem_N39e"}},
        {"CST 53, part of the operation's ICMS deferred",
         {{"CST_ICMS", "053"}, {"BASE_ICMS", 130}, {"ALIQUOTA_ICMS", 1.22}, {"VICMSMONOOP", 158.6},
          {"PERCENTUAL_DIFERIMENTO_ICMS", 40}, {"VICMSMONODIF", 63.44}, {"VALOR_ICMS", 95.16}},
         {"qBCMono_N37a=130.0000", "adRemICMS_N38=1.2200", "vICMSMonoOp_N39f=158.60", "pDif_N16b=40.0000",
          "vICMSMonoDif_N39g=63.44", "vICMSMono_N39=95.16"},
         {"qBCMonoReten_N39a", "pRedAdRem_N39d"}},
        {"CST 61, withheld before: the earlier quantity, rate and value only",
         {{"CST_ICMS", "061"}, {"BASE_ICMS", 800}, {"QBCMONORET", 800}, {"ADREMICMSRET", 1.12}, {"VICMSMONORET", 896}},
         {"CST_N12=61", "qBCMonoRet_N43a=800.0000", "adRemICMSRet_N44=1.1200", "vICMSMonoRet_N45=896.00"},
         {"qBCMono_N37a", "vICMSMono_N39", "vBC_N15"}},
        {"CST 20 reduced base",
         {{"CST_ICMS", "020"}, {"PERCENTUAL_REDUCAO_BC", 10}, {"BASE_ICMS", 90}, {"ALIQUOTA_ICMS", 12},
          {"VALOR_ICMS", 10.8}},
         {"pRedBC_N14=10.0000", "vBC_N15=90.00", "vICMS_N17=10.80"},
         {"modBCST_N18", "pFCP_N17b"}},
        {"PIS and COFINS CST 03 by quantity",
         {{"CST_PIS", "03"}, {"VALOR_PIS", 1.5}, {"CST_COFINS", "03"}, {"VALOR_COFINS", 7}},
         {"CST_Q06=03", "qBCProd_Q10=10.0000", "vAliqProd_Q11=1.5000", "vPIS_Q09=1.50", "qBCProd_S09=10.0000",
          "vAliqProd_S10=7.0000", "vCOFINS_S11=7.00"},
         {"vBC_Q07", "pPIS_Q08", "vBC_S07", "pCOFINS_S08"}},
        {"PIS CST 01 by rate",
         {{"CST_PIS", "01"}, {"BASE_PIS", 100}, {"ALIQUOTA_PIS", 1.65}, {"VALOR_PIS", 1.65}},
         {"vBC_Q07=100.00", "pPIS_Q08=1.6500", "vPIS_Q09=1.65"},
         {"qBCProd_Q10", "vAliqProd_Q11"}},
        {"PIS CST 06 not taxed", {{"CST_PIS", "06"}, {"BASE_PIS", 100}}, {"CST_Q06=06"}, {"vBC_Q07", "vPIS_Q09"}},
        {"IPI not taxed and no import tax", {{"CST_IPI", "53"}, {"BASE_IPI", 100}, {"VALOR_II", 0}},
         {"CST_O09=53", "cEnq_O06=999"}, {"vBC_O10", "vIPI_O14", "vII_P04"}},
        {"IPI taxed", {{"CST_IPI", "50"}, {"ENQUADRAMENTO_IPI", "1"}, {"BASE_IPI", 100}, {"ALIQUOTA_IPI", 5},
          {"VALOR_IPI", 5}},
         {"cEnq_O06=001", "vBC_O10=100.00", "pIPI_O13=5.0000", "vIPI_O14=5.00"}, {}},
    };
    double id = 7100100;
    for (const CasoItem& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ++id;
        CriaNota(id, 1);
        CriaItem(id * 10 + 1, id, {}, 10, caso.tributos);
        const QStringList linhas = Itens(id);
        ASSERT_GE(linhas.size(), 2);
        EXPECT_EQ(linhas.front(), "INCLUIRITEM");
        EXPECT_EQ(linhas.back(), "SALVARITEM");
        for (const QString& escrita : caso.escritas)
            EXPECT_TRUE(linhas.contains(escrita)) << escrita.toStdString() << "\n" << linhas.join('\n').toStdString();
        for (const QString& ausente : caso.ausentes)
            EXPECT_TRUE(Entre(linhas, ausente + '=').isEmpty()) << ausente.toStdString();
        EXPECT_TRUE(linhas.contains("vTotTrib_M02=0.00")) << "approximate taxes 0 when unknown";
    }
}

// Under the tax reform the IBS/CBS CST picks the item's group: the regular
// rates with their deferral, tax given back and a government buyer's rates,
// the monophasic values (620) or the credit transferred (800); the selective
// tax has its own CST. Before the reform none of it is written.
TEST_F(ItensTX2NFeTest, TheIbsCbsCstPicksTheItemsTaxReformGroup)
{
    const Colunas regular{{"CST_IBS_CBS", "000"}, {"CCLASS_TRIB", "000001"}, {"BASE_IBS_CBS", 100},
                          {"ALIQUOTA_IBS_UF", 0.1}, {"VALOR_IBS_UF", 0.1}, {"ALIQUOTA_CBS", 0.9}, {"VALOR_CBS", 0.9}};
    const auto com = [](Colunas colunas, const Colunas& mais) {
        for (const auto& [nome, valor] : mais)
            colunas[nome] = valor;
        return colunas;
    };
    struct Caso {
        const char* nome;
        Colunas tributos;
        bool governo;  // sold to a government body
        int reforma;
        QStringList escritas;
        QStringList ausentes;
    };
    const std::vector<Caso> casos{
        {"regular rates, nothing deferred or given back", regular, false, 1,
         {"CST_UB13=000", "vBC_UB16=100.00", "vIBSUF_UB35=0.10", "vIBS_UB85=0.10", "vCBS_UB69=0.90"},
         {"pDif_UB22", "vDevTrib_UB25", "pDif_UB60", "vDevTrib_UB63", "pAliqIBSUF_UB82b", "qBCMono_UB85",
          "vIBS_UB107", "CSTIS_UB02"}},
        {"deferral and tax given back, per tax",
         com(regular, {{"CST_IBS_CBS", "510"}, {"PERCENTUAL_DIFERIMENTO_IBS_UF", 50}, {"VALOR_DIFERIMENTO_IBS_UF", 0.05},
                       {"PERCENTUAL_DIFERIMENTO_CBS", 100}, {"VALOR_DIFERIMENTO_CBS", 0.9},
                       {"VALOR_DEVOLVIDO_IBS_MUN", 0}, {"VALOR_DEVOLVIDO_CBS", 0.2}}),
         false, 1,
         {"pDif_UB22=50.0000", "vDif_UB23=0.05", "pDif_UB60=100.0000", "vDif_UB61=0.90", "vDevTrib_UB63=0.20"},
         {"pDif_UB41", "vDevTrib_UB25", "vDevTrib_UB44"}},
        {"a government buyer: the rates the purchase would have borne",
         com(regular, {{"ALIQUOTA_COMPRA_GOV_IBS_UF", 0.1}, {"VALOR_COMPRA_GOV_IBS_UF", 0.1},
                       {"ALIQUOTA_COMPRA_GOV_CBS", 0.9}, {"VALOR_COMPRA_GOV_CBS", 0.9}}),
         true, 1,
         {"pAliqIBSUF_UB82b=0.1000", "vTribIBSUF_UB82c=0.10", "pAliqIBSMun_UB82d=0.0000", "vTribIBSMun_UB82e=0.00",
          "pAliqCBS_UB82f=0.9000", "vTribCBS_UB82g=0.90"},
         {}},
        {"the same rates sold to a private buyer",
         com(regular, {{"ALIQUOTA_COMPRA_GOV_IBS_UF", 0.1}, {"VALOR_COMPRA_GOV_IBS_UF", 0.1}}), false, 1, {},
         {"pAliqIBSUF_UB82b", "vTribIBSUF_UB82c"}},
        {"monophasic fuel: its quantity and values, not the regular rates",
         com(regular, {{"CST_IBS_CBS", "620"}, {"QUANTIDADE_BC_MONO", 100}, {"AD_REM_IBS", 0.01}, {"AD_REM_CBS", 0.09},
                       {"VALOR_IBS_MONO", 1}, {"VALOR_CBS_MONO", 9}}),
         false, 1,
         {"CST_UB13=620", "qBCMono_UB85=100.0000", "adRemIBS_UB86=0.0100", "adRemCBS_UB87=0.0900",
          "vIBSMono_UB88=1.00", "vCBSMono_UB89=9.00", "vTotIBSMonoItem_UB102=1.00", "vTotCBSMonoItem_UB103=9.00"},
         {"vBC_UB16", "pIBSUF_UB18", "vCBS_UB69", "vIBS_UB107"}},
        {"a transferred credit: the IBS and CBS alone",
         com(regular, {{"CST_IBS_CBS", "800"}, {"VALOR_IBS_MUN", 0.05}}), false, 1,
         {"CST_UB13=800", "vIBS_UB107=0.15", "vCBS_UB108=0.90"}, {"vBC_UB16", "qBCMono_UB85"}},
        {"a provisional taxation: the regular one it stands for",
         com(regular, {{"CST_IBS_CBS", "550"}, {"CST_IBS_CBS_REGULAR", "000"}, {"CCLASS_TRIB_REGULAR", "000001"},
                       {"ALIQUOTA_REGULAR_IBS_UF", 0.1}, {"VALOR_REGULAR_IBS_UF", 0.1}, {"ALIQUOTA_REGULAR_CBS", 0.9},
                       {"VALOR_REGULAR_CBS", 0.9}}),
         false, 1,
         {"vBC_UB16=100.00", "CSTReg_UB69=000", "cClassTribReg_UB70=000001", "pAliqEfetRegIBSUF_UB71=0.1000",
          "vTribRegIBSUF_UB72=0.10", "pAliqEfetRegIBSMun_UB73=0.0000", "vTribRegIBSMun_UB74=0.00",
          "pAliqEfetRegCBS_UB75=0.9000", "vTribRegCBS_UB76=0.90"},
         {}},
        {"the operation's presumed credit, the CBS's under a suspensive condition, before the free zone's",
         com(regular, {{"CODIGO_CRED_PRES_IBS_CBS", "01"}, {"BASE_CRED_PRES_IBS_CBS", 100}, {"ALIQUOTA_CRED_PRES_IBS", 0},
                       {"ALIQUOTA_CRED_PRES_CBS", 0.5}, {"VALOR_CRED_PRES_CBS", 0.5},
                       {"CRED_PRES_CONDICAO_SUSPENSIVA", 1}, {"TIPO_CRED_PRES_IBS_ZFM", "1"},
                       {"VALOR_CRED_PRES_IBS_ZFM", 0.3}}),
         false, 1,
         {"vBCCredPres_UB121=100.00", "cCredPres_UB122=01", "pCredPres_UB128=0.5000",
          "vCredPresCondSus_UB130=0.50"},
         {"pCredPres_UB124", "vCredPres_UB125", "vCredPresCondSus_UB126", "vCredPres_UB129", "tpCredPresIBSZFM_UB133",
          "CSTReg_UB69", "vIBSEstCred_UB117"}},
        {"the free zone's presumed credit and a credit reversed",
         com(regular, {{"COMPETENCIA_APURACAO", "2026-11"}, {"TIPO_CRED_PRES_IBS_ZFM", "1"},
                       {"VALOR_CRED_PRES_IBS_ZFM", 0.3}, {"VALOR_ESTORNO_CREDITO_IBS", 0.1},
                       {"VALOR_ESTORNO_CREDITO_CBS", 0.9}}),
         false, 1,
         {"competApur_UB132=2026-11", "tpCredPresIBSZFM_UB133=1", "vCredPresIBSZFM_UB134=0.30",
          "vIBSEstCred_UB117=0.10", "vCBSEstCred_UB118=0.90"},
         {"cCredPres_UB122"}},
        {"monophasic fuel withheld, withheld before and deferred: the item's totals net of the deferral",
         com(regular, {{"CST_IBS_CBS", "620"}, {"QUANTIDADE_BC_MONO", 100}, {"VALOR_IBS_MONO", 1}, {"VALOR_CBS_MONO", 9},
                       {"QUANTIDADE_BC_MONO_RETEN", 27}, {"AD_REM_IBS_RETEN", 0.01}, {"VALOR_IBS_MONO_RETEN", 0.27},
                       {"AD_REM_CBS_RETEN", 0.09}, {"VALOR_CBS_MONO_RETEN", 2.43}, {"QUANTIDADE_BC_MONO_RET", 50},
                       {"AD_REM_IBS_RET", 0.01}, {"VALOR_IBS_MONO_RET", 0.5}, {"AD_REM_CBS_RET", 0.09},
                       {"VALOR_CBS_MONO_RET", 4.5}, {"PERCENTUAL_DIFERIMENTO_IBS_MONO", 10},
                       {"VALOR_DIFERIMENTO_IBS_MONO", 0.1}, {"PERCENTUAL_DIFERIMENTO_CBS_MONO", 10},
                       {"VALOR_DIFERIMENTO_CBS_MONO", 0.9}}),
         false, 1,
         {"qBCMono_UB85=100.0000", "qBCMonoReten_UB91=27.0000", "adRemIBSReten_UB92=0.0100", "vIBSMonoReten_UB93=0.27",
          "adRemCBSReten_UB93a=0.0900", "vCBSMonoReten_UB94=2.43", "qBCMonoRet_UB95=50.0000", "adRemIBSRet_UB96=0.0100",
          "vIBSMonoRet_UB97=0.50", "adRemCBSRet_UB97a=0.0900", "vCBSMonoRet_UB98=4.50", "pDifIBS_UB99=10.0000",
          "vIBSMonoDif_UB100=0.10", "pDifCBS_UB100a=10.0000", "vCBSMonoDif_UB101=0.90",
          "vTotIBSMonoItem_UB102=1.17", "vTotCBSMonoItem_UB103=10.53"},
         {"vBC_UB16"}},
        {"monophasic fuel taxed before only: no own quantity",
         {{"CST_IBS_CBS", "620"}, {"CCLASS_TRIB", "620001"}, {"QUANTIDADE_BC_MONO_RET", 50},
          {"VALOR_IBS_MONO_RET", 0.5}, {"VALOR_CBS_MONO_RET", 4.5}},
         false, 1, {"vIBSMonoRet_UB97=0.50", "vTotIBSMonoItem_UB102=0.00", "vTotCBSMonoItem_UB103=0.00"},
         {"qBCMono_UB85", "vIBSMono_UB88", "qBCMonoReten_UB91", "pDifIBS_UB99"}},
        {"a competence adjusted: last month's IBS and CBS",
         com(regular, {{"CST_IBS_CBS", "811"}, {"COMPETENCIA_APURACAO", "2026-11"}, {"VALOR_IBS_MUN", 0.05}}), false, 1,
         {"CST_UB13=811", "competApur_UB113=2026-11", "vIBS_UB114=0.15", "vCBS_UB115=0.90"},
         {"vBC_UB16", "vIBS_UB107", "qBCMono_UB85"}},
        {"the selective tax",
         {{"CST_IS", "000"}, {"CCLASS_TRIB_IS", "000001"}, {"BASE_IS", 100}, {"ALIQUOTA_IS", 0.25}, {"VALOR_IS", 0.25}},
         false, 1,
         {"CSTIS_UB02=000", "cClassTribIS_UB03=000001", "vBCIS_UB04=100.00", "pIS_UB05=0.2500", "vIS_UB09=0.25"},
         {"CST_UB13"}},
        {"before the reform",
         com(regular, {{"PERCENTUAL_DIFERIMENTO_IBS_UF", 50}, {"CST_IS", "000"}, {"VALOR_IS", 0.25},
                       {"CST_IBS_CBS_REGULAR", "000"}, {"VALOR_ESTORNO_CREDITO_IBS", 0.1},
                       {"CODIGO_CRED_PRES_IBS_CBS", "01"}, {"TIPO_CRED_PRES_IBS_ZFM", "1"}}),
         true, 0, {},
         {"CST_UB13", "vBC_UB16", "pDif_UB22", "pAliqIBSUF_UB82b", "CSTIS_UB02", "vIS_UB09", "CSTReg_UB69",
          "vIBSEstCred_UB117", "cCredPres_UB122", "tpCredPresIBSZFM_UB133"}},
    };
    Executa(QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA) "
                           "VALUES (7100611, 7100611, 'CAMARA MUNICIPAL', 'J', 1)"));
    Executa(QStringLiteral("INSERT INTO VORNA_NFE.ENTIDADE_COMPRA_GOVERNAMENTAL (ID_ENTIDADE, TIPO_ENTE_GOV) "
                           "VALUES (7100611, 4)"));
    double id = 7100600;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ++id;
        CriaNota(id, 1);
        if (caso.governo)
            Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = 7100611 WHERE ID_NOTA_FISCAL = :ID"),
                    {{"ID", id}});
        CriaItem(id * 10 + 1, id, {}, 10, caso.tributos);
        const QStringList linhas = Itens(id, CaminhoEmissao::Componente, caso.reforma);
        for (const QString& escrita : caso.escritas)
            EXPECT_TRUE(linhas.contains(escrita)) << escrita.toStdString() << "\n" << linhas.join('\n').toStdString();
        for (const QString& ausente : caso.ausentes)
            EXPECT_TRUE(Entre(linhas, ausente + '=').isEmpty()) << ausente.toStdString();
    }
}

TEST_F(ItensTX2NFeTest, TheBenefitCodeGoesWithAReducedBaseOfCst51Only)
{
    const Colunas reduzida{{"PERCENTUAL_REDUCAO_BC", 33.3333}, {"BASE_ICMS", 66.67}, {"ALIQUOTA_ICMS", 17},
                           {"VALOR_ICMS", 11.33}, {"CODIGO_BENEFICIO_RBC", "SC830001"}};
    struct Caso {
        const char* cst;
        double reducao;
        bool escreve;
    };
    double id = 7100650;
    for (const Caso& caso : std::vector<Caso>{{"051", 33.3333, true}, {"051", 0, false}, {"020", 33.3333, false}}) {
        SCOPED_TRACE(std::string(caso.cst) + " " + std::to_string(caso.reducao));
        ++id;
        Colunas tributos = reduzida;
        tributos["CST_ICMS"] = caso.cst;
        tributos["PERCENTUAL_REDUCAO_BC"] = caso.reducao;
        CriaNota(id, 1);
        CriaItem(id * 10 + 1, id, {}, 10, tributos);
        EXPECT_EQ(Itens(id).contains("cBenefRBC_N14a=SC830001"), caso.escreve);
    }
}

TEST_F(ItensTX2NFeTest, BoxInvoicingSellsBoxesUnderTheProductsValidGtin14)
{
    CriaNota(7100151, 1);
    CriaItem(71001511, 7100151, 502, 100,
             {{"EAN", "7891234567895"}, {"QTDE_EMBALAGEM", 4}, {"CONTABILIZA_QTDE_EXPEDIDA", 1}});
    Executa(QStringLiteral("DELETE FROM VORNA_VEN.PRODUTO_EAN WHERE SEQUENCIAL_PRODUTO = 502"));
    Executa(QStringLiteral("INSERT INTO VORNA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, PADRAO, EAN) "
                           "VALUES (502, 1, '14', :GTIN)"),
            {{"GTIN", "17891234567892"}});
    EXPECT_TRUE(Itens(7100151).contains("uCom_I09=KG")) << "only the installation that invoices boxes";

    Executa(QStringLiteral("INSERT INTO VORNA.PARAMETERS (NAME, VALUE) VALUES ('SELVACRE', 'S')"));
    QStringList linhas = Itens(7100151);
    for (const char* linha : {"uCom_I09=CX", "qCom_I10=25.0000", "vUnCom_I10a=40.0000000000",
                              "cEAN_I03=17891234567892", "uTrib_I13=KG", "qTrib_I14=100.0000"})
        EXPECT_TRUE(linhas.contains(linha)) << linha << "\n" << linhas.join('\n').toStdString();

    // A GTIN-14 whose check digit is wrong gives way to the EAN.
    Executa(QStringLiteral("UPDATE VORNA_VEN.PRODUTO_EAN SET EAN = '17891234567893' WHERE SEQUENCIAL_PRODUTO = 502"));
    EXPECT_TRUE(Itens(7100151).contains("cEAN_I03=7891234567895"));
    Executa(QStringLiteral("UPDATE VORNA_NFE.ITEM_NOTA_TRIBUTOS SET EAN = NULL WHERE ID_ITEM_NOTA = 71001511"));
    EXPECT_TRUE(Itens(7100151).contains("cEAN_I03=SEM GTIN"));
}

TEST_F(ItensTX2NFeTest, TheImportDeclarationHoldsItsAdditionsAndFuelOriginWritesNoSecondDeclaration)
{
    CriaNota(7100201, 0);
    CriaItem(71002011, 7100201, 501, 100,
             {{"NUMERO_DI", "2612345678"}, {"LOCAL_DESEMBARACO", "ITAJAI"},
              {"UF_DESEMBARACO", "SC"}, {"VIA_TRANSPORTE", 1}, {"DESPESAS_ADUANEIRAS", 150}, {"TIPO_INTERMEDIO", 1},
              {"CODIGO_EXPORTADOR", "EXP-1"}, {"SEQUENCIAL_ITEM_ENTRADA", 71002011}, {"NUMERO_ATO_DRAWBACK", "20260000011"}});
    Executa(QStringLiteral("UPDATE VORNA_NFE.ITEM_NOTA_TRIBUTOS SET DATA_DESEMBARACO = TO_DATE('2026-12-01', 'YYYY-MM-DD') "
                           "WHERE ID_ITEM_NOTA = 71002011"));
    for (const auto& [id, adicao, desconto] :
         std::vector<std::tuple<double, int, double>>{{710020111, 2, 12.5}, {710020112, 1, 0}})
        Executa(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA_ADICAO (ID_ITEM_ENTRADA_ADICAO, SEQUENCIAL_ITEM_ENTRADA, "
                               "NUMERO_ADICAO, SEQUENCIAL_ADICAO, CODIGO_FABRICANTE, VALOR_DESCONTO) "
                               "VALUES (:ID, 71002011, :ADICAO, 1, 'FAB', :DESCONTO)"),
                {{"ID", id}, {"ADICAO", adicao}, {"DESCONTO", desconto}});
    Executa(QStringLiteral("DELETE FROM VORNA_VEN.PRODUTO_ORIGEM_COMBUSTIVEL WHERE SEQUENCIAL_PRODUTO = 501"));
    Executa(QStringLiteral("INSERT INTO VORNA_VEN.PRODUTO_ORIGEM_COMBUSTIVEL (ID_PRODUTO_ORIGEM_COMBUSTIVEL, "
                           "SEQUENCIAL_PRODUTO, INDICADOR_IMPORTACAO, UF_ORIGEM, PERCENTUAL_ORIGEM) "
                           "VALUES (7100201, 501, 1, 'PR', 40)"));
    Executa(QStringLiteral("INSERT INTO VORNA_VEN.PRODUTO_ORIGEM_COMBUSTIVEL (ID_PRODUTO_ORIGEM_COMBUSTIVEL, "
                           "SEQUENCIAL_PRODUTO, INDICADOR_IMPORTACAO, UF_ORIGEM, PERCENTUAL_ORIGEM) "
                           "VALUES (7100202, 501, NULL, 'SP', 60)"));

    const QStringList linhas = Itens(7100201, CaminhoEmissao::Componente);
    const qsizetype di = linhas.indexOf("INCLUIRPARTE=DI");
    ASSERT_GE(di, 0) << linhas.join('\n').toStdString();
    const QStringList esperado{"INCLUIRPARTE=DI", "nDI_I19=2612345678", "dDI_I20=2026-12-01", "xLocDesemb_I21=ITAJAI",
                               "UFDesemb_I22=SC", "dDesemb_I23=2026-12-01", "tpViaTransp_I23a=1",
                               "vAFRMM_I23b=150.00", "tpIntermedio_I23c=1", "cExportador_I24=EXP-1",
                               "INCLUIRPARTE=ADI", "nAdicao_I26=1", "nSeqAdic_I27=1", "cFabricante_I28=FAB",
                               "nDraw_I29a=20260000011", "SALVARPARTE=ADI",
                               "INCLUIRPARTE=ADI", "nAdicao_I26=2", "nSeqAdic_I27=2", "cFabricante_I28=FAB",
                               "vDescDI_I29=12.50", "nDraw_I29a=20260000011", "SALVARPARTE=ADI", "SALVARPARTE=DI"};
    EXPECT_EQ(linhas.mid(di, esperado.size()), esperado);
    EXPECT_EQ(linhas.count("INCLUIRPARTE=DI"), 1) << "no declaration of additions only after a fuel origin";
    const qsizetype origem = linhas.indexOf("INCLUIRPARTE=LA18");
    ASSERT_GT(origem, di);
    EXPECT_EQ(linhas.mid(origem, 10),
              (QStringList{"INCLUIRPARTE=LA18", "indImport_LA19=0", "cUFOrig_LA20=35", "pOrig_LA21=60.0000",
                           "SALVARPARTE=LA18", "INCLUIRPARTE=LA18", "indImport_LA19=1", "cUFOrig_LA20=41",
                           "pOrig_LA21=40.0000", "SALVARPARTE=LA18"}));
    EXPECT_TRUE(linhas.contains("cProdANP_LA02=820101034"));

    // The same item on an exit note carries no declaration.
    Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET TIPO_DOCUMENTO = 1 WHERE ID_NOTA_FISCAL = 7100201"));
    EXPECT_FALSE(Itens(7100201).contains("INCLUIRPARTE=DI"));
}

TEST_F(ItensTX2NFeTest, ContainersShareTheItemsQuantityAndTheDrawbackOpensEachExportDetail)
{
    CriaNota(7100301, 1);
    CriaItem(71003011, 7100301, {}, 10, {{"NUMERO_DRAWBACK", "20260000022"}});
    for (int sequencia = 1; sequencia <= 3; ++sequencia)
        Executa(QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA_EXPORTACAO (ID_ITEM_NOTA, SEQUENCIA, NUMERO_RE, CHAVE_NFE, "
                               "CONTAINER) VALUES (71003011, :SEQUENCIA, '260001', :CHAVE, :CONTAINER)"),
                {{"SEQUENCIA", sequencia}, {"CHAVE", QString(44, QChar('0' + sequencia))},
                 {"CONTAINER", QStringLiteral("CONT%1").arg(sequencia)}});
    const QStringList linhas = Itens(7100301);
    EXPECT_EQ(Entre(linhas, "qExport_I55="),
              (QStringList{"qExport_I55=3.3334", "qExport_I55=3.3333", "qExport_I55=3.3333"}));
    const qsizetype detalhe = linhas.indexOf("INCLUIRPARTE=detExport");
    ASSERT_GE(detalhe, 0);
    EXPECT_EQ(linhas.mid(detalhe, 8),
              (QStringList{"INCLUIRPARTE=detExport", "nDraw_I51=20260000022", "INCLUIRPARTE=ExportInd",
                           "nRE_I53=000000260001", "chNFe_I54=" + QString(44, '1'), "qExport_I55=3.3334",
                           "SALVARPARTE=ExportInd", "SALVARPARTE=detExport"}));
    EXPECT_EQ(linhas.count("INCLUIRPARTE=detExport"), 3);

    // Without export links the drawback alone makes the detail.
    Executa(QStringLiteral("DELETE FROM VORNA_NFE.ITEM_NOTA_EXPORTACAO WHERE ID_ITEM_NOTA = 71003011"));
    const QStringList soDrawback = Itens(7100301);
    const qsizetype so = soDrawback.indexOf("INCLUIRPARTE=detExport");
    ASSERT_GE(so, 0);
    EXPECT_EQ(soDrawback.mid(so, 3),
              (QStringList{"INCLUIRPARTE=detExport", "nDraw_I51=20260000022", "SALVARPARTE=detExport"}));
}

// The item parts are read for the whole note at once: each item must still
// get only its own rows, and the container shares be reckoned per item.
TEST_F(ItensTX2NFeTest, EachItemOfTheNoteGetsOnlyItsOwnParts)
{
    CriaNota(7100401, 1);
    CriaItem(71004011, 7100401, {}, 10, {{"NUMERO_LOTE", "L-1"}, {"PECAS_CAIXA", 12}});
    CriaItem(71004012, 7100401, {}, 5, {{"NUMERO_DRAWBACK", "20260000044"}});
    for (const auto& [item, sequencia] :
         std::vector<std::pair<double, int>>{{71004011, 1}, {71004011, 2}, {71004011, 3}, {71004012, 1}, {71004012, 2}})
        Executa(QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA_EXPORTACAO (ID_ITEM_NOTA, SEQUENCIA, NUMERO_RE, CHAVE_NFE, "
                               "CONTAINER) VALUES (:ITEM, :SEQUENCIA, '260001', :CHAVE, 'CONT')"),
                {{"ITEM", item}, {"SEQUENCIA", sequencia}, {"CHAVE", QString(44, QChar('0' + sequencia))}});

    const QStringList linhas = Itens(7100401);
    const qsizetype segundo = linhas.lastIndexOf(QStringLiteral("INCLUIRITEM"));
    ASSERT_GT(segundo, 0) << linhas.join('\n').toStdString();
    const QStringList primeiro = linhas.mid(0, segundo);
    const QStringList ultimo = linhas.mid(segundo);
    EXPECT_EQ(Entre(primeiro, "qExport_I55="),
              (QStringList{"qExport_I55=3.3334", "qExport_I55=3.3333", "qExport_I55=3.3333"}));
    EXPECT_EQ(Entre(ultimo, "qExport_I55="), (QStringList{"qExport_I55=2.5000", "qExport_I55=2.5000"}));
    EXPECT_EQ(Entre(primeiro, "nDraw_I51="), QStringList{});
    EXPECT_EQ(Entre(ultimo, "nDraw_I51="), (QStringList{"nDraw_I51=20260000044", "nDraw_I51=20260000044"}));
    EXPECT_EQ(Entre(primeiro, "nLote_I81="), QStringList{"nLote_I81=L-1"});
    EXPECT_FALSE(ultimo.contains("INCLUIRPARTE=I80"));
}

TEST_F(ItensTX2NFeTest, PresumedCreditAndReturnedDocumentByPath)
{
    CriaNota(7100401, 1);
    CriaNota(7100402, 1);
    Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :CHAVE WHERE ID_NOTA_FISCAL = 7100402"),
            {{"CHAVE", QString(44, '4')}});
    CriaItem(71004021, 7100402, {}, 1, {{"CODIGO_MATERIAL", 4001}});
    CriaItem(71004011, 7100401, {}, 1,
             {{"CODIGO_MATERIAL", 4001}, {"CODIGO_CREDITO_PRESUMIDO", "SC123456"}, {"PERCENTUAL_CREDITO_PRESUMIDO", 3},
              {"VALOR_CREDITO_PRESUMIDO", 0.3}, {"ID_NOTA_FISCAL_DEVOLVIDA", 7100402}});
    // A second item returns goods of another note.
    CriaNota(7100403, 1);
    Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :CHAVE WHERE ID_NOTA_FISCAL = 7100403"),
            {{"CHAVE", QString(44, '5')}});
    CriaItem(71004031, 7100403, {}, 1, {{"CODIGO_MATERIAL", 4002}});
    CriaItem(71004012, 7100401, {}, 1, {{"CODIGO_MATERIAL", 4002}, {"ID_NOTA_FISCAL_DEVOLVIDA", 7100403}});
    Executa(QStringLiteral("DELETE FROM VORNA_FIS.PARAMETRO_LIVROS WHERE CODIGO_EMPRESA = 1"));
    Executa(QStringLiteral("INSERT INTO VORNA_FIS.PARAMETRO_LIVROS (CODIGO_EMPRESA, ENVIA_GRUPO_CRED_PRESUMIDO_XML) "
                           "VALUES (1, 0)"));
    const QStringList credito{"INCLUIRPARTE=I05G", "cCredPresumido_I05h=SC123456", "pCredPresumido_I05i=3.0000",
                              "vCredPresumido_I05j=0.30", "SALVARPARTE=I05G"};
    struct Caso {
        const char* nome;
        CaminhoEmissao caminho;
        int chave;  // the company's presumed-credit switch
        int reforma;
        bool escreveCredito;
        bool escreveReferencia;
    };
    for (const Caso& caso : std::vector<Caso>{{"server path", CaminhoEmissao::Servidor, 0, 1, true, false},
                                              {"component, switch off", CaminhoEmissao::Componente, 0, 0, false, false},
                                              {"component, switch on, reform", CaminhoEmissao::Componente, 1, 1, true,
                                               true}}) {
        SCOPED_TRACE(caso.nome);
        Executa(QStringLiteral("UPDATE VORNA_FIS.PARAMETRO_LIVROS SET ENVIA_GRUPO_CRED_PRESUMIDO_XML = :CHAVE"),
                {{"CHAVE", caso.chave}});
        const QStringList linhas = Itens(7100401, caso.caminho, caso.reforma);
        const qsizetype i05g = linhas.indexOf("INCLUIRPARTE=I05G");
        EXPECT_EQ(i05g >= 0, caso.escreveCredito);
        if (i05g >= 0)
            EXPECT_EQ(linhas.mid(i05g, credito.size()), credito);
        EXPECT_EQ(linhas.contains("chaveAcesso_VC02=" + QString(44, '4')), caso.escreveReferencia);
        if (caso.escreveReferencia) {
            EXPECT_TRUE(linhas.contains("nItem_VC03=1"));
            data::Params nenhum;
            QStringList guardadas;
            for (const auto& linha : standIn.Db().SelectRows(
                     QStringLiteral("SELECT CARACTER FROM VORNA.CLAUSULA_IN WHERE CHAVE = 33 ORDER BY CARACTER"), nenhum))
                guardadas << linha.front().toString();
            EXPECT_EQ(guardadas, (QStringList{QString(44, '4'), QString(44, '5')}))
                << "every item's returned note kept aside for the note's references";
        }
    }
}

const net::ClientCertificate& Certificado()
{
    static const auto certificado =
        net::ClientCertificate::Load(test::TestPki::Get().clientPfx, test::TestPki::Get().password);
    return certificado;
}

TEST_F(ItensTX2NFeTest, TheDemoNotesItemsConvertAndValidateInTheEngine)
{
    qputenv("NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR);
    // The demo notes, should their own script not have run.
    CriaNota(9000502, 0);
    CriaNota(9000504, 1);
    CriaNota(9000505, 1);
    // One item under the tax reform, with its reduced rates, of a batch, sold
    // to another state's final consumer and returning goods with their IPI.
    CriaNota(7100501, 1);
    CriaItem(71005011, 7100501, {}, 2,
             {{"NCM", "02012020"}, {"CFOP", "5102"}, {"CST_ICMS", "000"}, {"BASE_ICMS", 20}, {"ALIQUOTA_ICMS", 12},
              {"VALOR_ICMS", 2.4}, {"CST_PIS", "01"}, {"BASE_PIS", 20}, {"ALIQUOTA_PIS", 1.65}, {"VALOR_PIS", 0.33},
              {"CST_COFINS", "01"}, {"BASE_COFINS", 20}, {"ALIQUOTA_COFINS", 7.6}, {"VALOR_COFINS", 1.52},
              {"CST_IBS_CBS", "200"}, {"CCLASS_TRIB", "200003"}, {"BASE_IBS_CBS", 20}, {"ALIQUOTA_IBS_UF", 0.1},
              {"VALOR_IBS_UF", 0.01}, {"ALIQUOTA_IBS_MUN", 0}, {"VALOR_IBS_MUN", 0}, {"ALIQUOTA_CBS", 0.9},
              {"VALOR_CBS", 0.07}, {"REDUCAO_IBS_CBS", 1}, {"REDUCAO_ALIQUOTA_IBS_UF", 60},
              {"ALIQUOTA_EFETIVA_IBS_UF", 0.04}, {"REDUCAO_ALIQUOTA_IBS_MUN", 60}, {"ALIQUOTA_EFETIVA_IBS_MUN", 0},
              {"REDUCAO_ALIQUOTA_CBS", 60}, {"ALIQUOTA_EFETIVA_CBS", 0.36}, {"NUMERO_LOTE", "L123"},
              {"PECAS_CAIXA", 12}, {"PERCENTUAL_DEVOLUCAO", 50}, {"VALOR_IPI_DEVOLVIDO", 1},
              {"VENDA_INTERESTADUAL_NAO_CONTRIBUINTE", 1}, {"BASE_UF_DESTINO", 20}, {"ALIQUOTA_INTERNA_UF_DESTINO", 18},
              {"ALIQUOTA_INTERESTADUAL", 12}, {"VALOR_ICMS_UF_DESTINO", 1.2}});
    Executa(QStringLiteral("UPDATE VORNA_NFE.ITEM_NOTA_TRIBUTOS SET DATA_FABRICACAO = TO_DATE('2026-12-01', 'YYYY-MM-DD'), "
                           "DATA_VALIDADE = TO_DATE('2027-03-01', 'YYYY-MM-DD') WHERE ID_ITEM_NOTA = 71005011"));

    const auto& leiaute = nativo::LeiauteEscrita::NFe400();
    int numero = 800;
    for (const double nota : {9000502.0, 9000504.0, 9000505.0, 7100501.0}) {
        SCOPED_TRACE(QString::number(nota, 'f', 0).toStdString());
        const QStringList itens = Itens(nota, CaminhoEmissao::Componente, 1);
        ASSERT_TRUE(itens.contains("INCLUIRITEM"));
        nativo::LoteTX2 lote;
        ASSERT_NO_THROW(lote = nativo::LerLoteTX2(nativo::NotaTX2(++numero, 3, {}, itens).join("\n"),
                                                  leiaute.Dicionario()))
            << itens.join('\n').toStdString();
        std::vector<nativo::NotaNFe> notas;
        ASSERT_NO_THROW(notas = nativo::EscreveNotasNFe(lote, leiaute));
        nativo::AssinaNotas(notas, Certificado());
        try {
            nativo::ValidaEnviNFe(nativo::EnvelopeEnviNFe("1", false, notas), notas);
        } catch (const std::exception& erro) {
            ADD_FAILURE() << erro.what() << "\n" << notas.front().xml.toStdString();
        }
        if (nota == 9000505.0)
            EXPECT_NE(notas.front().xml.indexOf("<origComb><indImport>0</indImport><cUFOrig>35</cUFOrig>"), -1);
        if (nota == 7100501.0) {
            EXPECT_NE(notas.front().xml.indexOf("<IBSCBS><CST>200</CST><cClassTrib>200003</cClassTrib>"), -1);
            EXPECT_NE(notas.front().xml.indexOf("<ICMSUFDest><vBCUFDest>20.00</vBCUFDest><pICMSUFDest>18.0000"
                                                "</pICMSUFDest><pICMSInter>12.00</pICMSInter>"),
                      -1);
            EXPECT_NE(notas.front().xml.indexOf("<impostoDevol><pDevol>50.00</pDevol><IPI><vIPIDevol>1.00</vIPIDevol>"
                                                "</IPI></impostoDevol>"),
                      -1);
            EXPECT_NE(notas.front().xml.indexOf("<rastro><nLote>L123</nLote><qLote>12.000</qLote>"
                                                "<dFab>2026-12-01</dFab><dVal>2027-03-01</dVal></rastro>"),
                      -1);
        }
    }
}

// The reform's demo sale to a city hall: the government purchase, each
// item's IBS/CBS group and the totals the component path writes; the server
// path sends none of the reform's groups. The reduced ICMS base names its
// benefit on both.
void ConfereReformaTributaria(const QByteArray& xml, bool componente)
{
    const char* const partes[] = {
        "<gCompraGov><tpEnteGov>4</tpEnteGov><pRedutor>10.0000</pRedutor><tpOperGov>1</tpOperGov></gCompraGov>",
        "<gIBSUF><pIBSUF>0.1000</pIBSUF><gDif><pDif>50.0000</pDif><vDif>0.15</vDif></gDif><vIBSUF>0.15</vIBSUF>"
        "</gIBSUF>",
        "<gCBS><pCBS>0.9000</pCBS><gDif><pDif>50.0000</pDif><vDif>1.35</vDif></gDif><gDevTrib><vDevTrib>0.20"
        "</vDevTrib></gDevTrib><vCBS>1.35</vCBS></gCBS><gTribCompraGov><pAliqIBSUF>0.0900</pAliqIBSUF>",
        "<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS><vBCIS>600.00</vBCIS><pIS>0.2500</pIS>"
        "<vIS>1.50</vIS></IS><IBSCBS><CST>620</CST><cClassTrib>620001</cClassTrib><gIBSCBSMono><gMonoPadrao>"
        "<qBCMono>100.0000</qBCMono>",
        "<vTotIBSMonoItem>1.00</vTotIBSMonoItem><vTotCBSMonoItem>9.00</vTotCBSMonoItem></gIBSCBSMono>",
        "<IBSCBS><CST>800</CST><cClassTrib>800001</cClassTrib><gTransfCred><vIBS>0.20</vIBS><vCBS>1.80</vCBS>"
        "</gTransfCred></IBSCBS>",
        "<ISTot><vIS>1.50</vIS></ISTot><IBSCBSTot><vBCIBSCBS>300.00</vBCIBSCBS><gIBS><gIBSUF><vDif>0.15</vDif>"
        "<vDevTrib>0.00</vDevTrib><vIBSUF>0.15</vIBSUF></gIBSUF>",
        "<gCBS><vDif>1.35</vDif><vDevTrib>0.20</vDevTrib><vCBS>1.35</vCBS><vCredPres>0.00</vCredPres>"
        "<vCredPresCondSus>0.00</vCredPresCondSus></gCBS><gMono><vIBSMono>1.00</vIBSMono><vCBSMono>9.00</vCBSMono>",
    };
    for (const char* parte : partes)
        if (componente)
            EXPECT_NE(xml.indexOf(parte), -1) << parte << "\n" << xml.toStdString();
    EXPECT_NE(xml.indexOf("<pRedBC>33.3333</pRedBC><cBenefRBC>SC830001</cBenefRBC><vBC>133.33</vBC>"), -1)
        << "the ICMS benefit code on both paths";
    if (!componente)
        for (const char* grupo : {"<gCompraGov>", "<IBSCBS>", "<IS>", "<IBSCBSTot>"})
            EXPECT_EQ(xml.indexOf(grupo), -1) << grupo;
}

// The demo sale of fuels taxed once in their chain: each item's monophasic
// ICMS group on both paths; on the component path the reform's monophasic
// IBS/CBS (own, withheld, withheld before, deferred), the regular taxation
// behind a suspension, the presumed credits, the credit reversed, the
// competence adjusted, and the totals with the note's total including the
// taxes charged on top of it.
void ConfereMonofasicos(const QByteArray& xml, bool componente)
{
    const char* const icms[] = {
        "<ICMS02><orig>0</orig><CST>02</CST><qBCMono>1000.0000</qBCMono><adRemICMS>1.1200</adRemICMS>"
        "<vICMSMono>1120.00</vICMSMono></ICMS02>",
        "<ICMS15><orig>0</orig><CST>15</CST><qBCMono>500.0000</qBCMono><adRemICMS>1.4700</adRemICMS><vICMSMono>"
        "735.00</vICMSMono><qBCMonoReten>135.0000</qBCMonoReten><adRemICMSReten>1.4700</adRemICMSReten>"
        "<vICMSMonoReten>178.61</vICMSMonoReten><pRedAdRem>10.00</pRedAdRem><motRedAdRem>1</motRedAdRem></ICMS15>",
        "<ICMS53><orig>0</orig><CST>53</CST><qBCMono>130.0000</qBCMono><adRemICMS>1.2200</adRemICMS><vICMSMonoOp>"
        "158.60</vICMSMonoOp><pDif>40.0000</pDif><vICMSMonoDif>63.44</vICMSMonoDif><vICMSMono>95.16</vICMSMono>"
        "</ICMS53>",
        "<ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>800.0000</qBCMonoRet><adRemICMSRet>1.1200</adRemICMSRet>"
        "<vICMSMonoRet>896.00</vICMSMonoRet></ICMS61>",
        "<vFCPSTRet>0</vFCPSTRet><qBCMono>1630.00</qBCMono><vICMSMono>1950.16</vICMSMono><qBCMonoReten>135.00"
        "</qBCMonoReten><vICMSMonoReten>178.61</vICMSMonoReten><qBCMonoRet>800.00</qBCMonoRet><vICMSMonoRet>896.00"
        "</vICMSMonoRet><vProd>13950.00</vProd>",
    };
    for (const char* parte : icms)
        EXPECT_NE(xml.indexOf(parte), -1) << parte << "\n" << xml.toStdString();
    const char* const reforma[] = {
        "<gMonoPadrao><qBCMono>1000.0000</qBCMono><adRemIBS>0.0100</adRemIBS><adRemCBS>0.0900</adRemCBS><vIBSMono>"
        "10.00</vIBSMono><vCBSMono>90.00</vCBSMono></gMonoPadrao><gMonoDif><pDifIBS>10.0000</pDifIBS><vIBSMonoDif>"
        "1.00</vIBSMonoDif><pDifCBS>10.0000</pDifCBS><vCBSMonoDif>9.00</vCBSMonoDif></gMonoDif><vTotIBSMonoItem>"
        "9.00</vTotIBSMonoItem><vTotCBSMonoItem>81.00</vTotCBSMonoItem></gIBSCBSMono>",
        "</gMonoPadrao><gMonoReten><qBCMonoReten>135.0000</qBCMonoReten><adRemIBSReten>0.0100</adRemIBSReten>"
        "<vIBSMonoReten>1.35</vIBSMonoReten><adRemCBSReten>0.0900</adRemCBSReten><vCBSMonoReten>12.15"
        "</vCBSMonoReten></gMonoReten><vTotIBSMonoItem>6.35</vTotIBSMonoItem><vTotCBSMonoItem>57.15</vTotCBSMonoItem>",
        "<gTribRegular><CSTReg>000</CSTReg><cClassTribReg>000001</cClassTribReg><pAliqEfetRegIBSUF>0.1000"
        "</pAliqEfetRegIBSUF><vTribRegIBSUF>1.04</vTribRegIBSUF><pAliqEfetRegIBSMun>0.0000</pAliqEfetRegIBSMun>"
        "<vTribRegIBSMun>0.00</vTribRegIBSMun><pAliqEfetRegCBS>0.9000</pAliqEfetRegCBS><vTribRegCBS>9.36"
        "</vTribRegCBS></gTribRegular></gIBSCBS><gCredPresOper><vBCCredPres>1040.00</vBCCredPres><cCredPres>01"
        "</cCredPres><gIBSCredPres><pCredPres>0.0500</pCredPres><vCredPres>0.52</vCredPres></gIBSCredPres>"
        "<gCBSCredPres><pCredPres>0.5000</pCredPres><vCredPres>5.20</vCredPres></gCBSCredPres></gCredPresOper>"
        "</IBSCBS>",
        "<gIBSCBSMono><gMonoRet><qBCMonoRet>800.0000</qBCMonoRet><adRemIBSRet>0.0100</adRemIBSRet><vIBSMonoRet>8.00"
        "</vIBSMonoRet><adRemCBSRet>0.0900</adRemCBSRet><vCBSMonoRet>72.00</vCBSMonoRet></gMonoRet><vTotIBSMonoItem>"
        "0.00</vTotIBSMonoItem>",
        "</gIBSCBS><gEstornoCred><vIBSEstCred>0.20</vIBSEstCred><vCBSEstCred>1.80</vCBSEstCred></gEstornoCred>"
        "<gCredPresIBSZFM><competApur>2026-11</competApur><tpCredPresIBSZFM>1</tpCredPresIBSZFM><vCredPresIBSZFM>"
        "0.30</vCredPresIBSZFM></gCredPresIBSZFM></IBSCBS>",
        "<IBSCBS><CST>811</CST><cClassTrib>811001</cClassTrib><gAjusteCompet><competApur>2026-11</competApur><vIBS>"
        "0.10</vIBS><vCBS>0.90</vCBS></gAjusteCompet></IBSCBS>",
        "<vBCIBSCBS>1490.00</vBCIBSCBS>",
        "<vIBS>1.49</vIBS><vCredPres>0.52</vCredPres><vCredPresCondSus>0.00</vCredPresCondSus></gIBS>",
        "<vCBS>13.41</vCBS><vCredPres>5.20</vCredPres><vCredPresCondSus>0.00</vCredPresCondSus></gCBS>",
        "<gMono><vIBSMono>15.00</vIBSMono><vCBSMono>135.00</vCBSMono><vIBSMonoReten>1.35</vIBSMonoReten>"
        "<vCBSMonoReten>12.15</vCBSMonoReten><vIBSMonoRet>8.00</vIBSMonoRet><vCBSMonoRet>72.00</vCBSMonoRet></gMono>"
        "<gEstornoCred><vIBSEstCred>0.20</vIBSEstCred><vCBSEstCred>1.80</vCBSEstCred></gEstornoCred></IBSCBSTot>"
        "<vNFTot>13964.90</vNFTot></total>",
    };
    for (const char* parte : reforma)
        EXPECT_EQ(xml.indexOf(parte) != -1, componente) << parte << "\n" << xml.toStdString();
}

// What SEFAZ will be handed: each demo note's whole TX2 on both paths, with
// its items and payments, read by the engine, its key the note's, signed
// and checked against the national schema.
TEST_F(ItensTX2NFeTest, EveryDemoNoteConvertsSignsAndValidatesInTheEngine)
{
    qputenv("NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR);
    const auto& leiaute = nativo::LeiauteEscrita::NFe400();
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log{semNinguem};
    // The return carries cattle with their transit guide.
    Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET UF_GTA = 'SC', SERIE_GTA = 'A', NUMERO_GTA = '421234' "
                           "WHERE ID_NOTA_FISCAL = 9000503"));
    // The card sale goes to another address; the return also gives back the
    // company's own paper note and a supplier's producer note.
    Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ID_ENTIDADE_ENTREGA = 9000513 WHERE ID_NOTA_FISCAL = 9000501"));
    const QString devolvida = QStringLiteral(
        "INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, TIPO_DOCUMENTO, "
        "ID_ENTIDADE_DEST, ID_MODELO_DOCUMENTO_EFD, ESPECIE, SERIE, NUMERO_DOCUMENTO, DATA_EMISSAO) VALUES "
        "(:ID, 1, :EMITENTE, 'F', :TIPO, 9000513, 1, :ESPECIE, 'U', 321, TO_DATE('2026-03-05', 'YYYY-MM-DD'))");
    Executa(devolvida, {{"ID", 9000581}, {"EMITENTE", 1}, {"TIPO", 1}, {"ESPECIE", QStringLiteral("NF")}});
    Executa(devolvida, {{"ID", 9000582}, {"EMITENTE", 0}, {"TIPO", 0}, {"ESPECIE", QStringLiteral("NFP")}});
    // Its load list pulls a trailer, with its carrier registration.
    Executa(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET PLACA_CARRETA = 'RAA-1B22' WHERE SEQUENCIAL_ROMANEIO = 9061"));
    Executa(QStringLiteral("INSERT INTO VORNA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, NUMERO_PLACA, UF_PLACA, ATIVO_INATIVO, "
                           "RNTC) VALUES (9000581, 'RAA-1B22', 'PR', 'A', '045123789')"));
    for (const int id : {9000581, 9000582})
        Executa(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_DEVOLUCAO (ID_NOTA_FISCAL, ID_NOTA_FISCAL_DEVOLVIDA) "
                               "VALUES (9000503, :DEVOLVIDA)"),
                {{"DEVOLVIDA", id}});
    for (const CaminhoEmissao caminho : {CaminhoEmissao::Componente, CaminhoEmissao::Servidor}) {
        for (const int id : {9000501, 9000502, 9000503, 9000504, 9000505, 9000506, 9000601, 9000602, 9000603}) {
            SCOPED_TRACE(caminho == CaminhoEmissao::Componente ? "component path" : "server path");
            SCOPED_TRACE(id);
            TNFe nota;
            nota.id_nota = id;
            OpcoesTX2NFe opcoes;
            opcoes.caminho = caminho;
            MontarTX2NFe(nota, opcoes, log);
            const QStringList lote = CabecalhoLoteNFe(1) + *nota.NFe;
            std::vector<nativo::NotaNFe> notas;
            try {
                notas = nativo::EscreveNotasNFe(
                    nativo::LerLoteTX2(lote.join(QStringLiteral("\r\n")), leiaute.Dicionario()), leiaute);
                ASSERT_EQ(notas.size(), 1u);
                EXPECT_EQ(notas.front().chave, nota.chave_acesso);
                nativo::AssinaNotas(notas, Certificado());
                nativo::ValidaEnviNFe(nativo::EnvelopeEnviNFe("1", false, notas), notas);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what() << "\n"
                              << (notas.empty() ? lote.join(u'\n') : QString::fromUtf8(notas.front().xml)).toStdString();
                continue;
            }
            const QByteArray& xml = notas.front().xml;
            if (id == 9000501) {
                EXPECT_NE(xml.indexOf("<CNPJPag>01027058000191</CNPJPag><UFPag>SP</UFPag><card>"), -1);
                EXPECT_NE(xml.indexOf("</detPag><vTroco>0.00</vTroco></pag>"), -1);
                EXPECT_NE(xml.indexOf("<obsCont xCampo=\"Filial\"><xTexto>FILIAL BLUMENAU</xTexto></obsCont>"), -1);
            }
            if (id == 9000501)
                EXPECT_NE(xml.indexOf("<reboque><placa>RAA1B22</placa><UF>PR</UF><RNTC>045123789</RNTC></reboque>"), -1);
            if (id == 9000501 && caminho == CaminhoEmissao::Componente)
                EXPECT_NE(xml.indexOf("<entrega><CNPJ>90005030000183</CNPJ><xNome>EMBALAGENS PLANALTO LTDA</xNome>"),
                          -1);
            if (id == 9000503) {
                EXPECT_NE(xml.indexOf("<refNF><cUF>42</cUF><AAMM>2603</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod>"
                                      "<serie>0</serie><nNF>321</nNF></refNF>"),
                          -1);
                EXPECT_NE(xml.indexOf("<refNFP><cUF>42</cUF><AAMM>2603</AAMM><CNPJ>90005030000183</CNPJ>"
                                      "<IE>255000002</IE><mod>04</mod><serie>0</serie><nNF>321</nNF></refNFP>"),
                          -1);
            }
            if (id == 9000502)
                EXPECT_NE(xml.indexOf("<dest><idEstrangeiro>US-77410</idEstrangeiro><xNome>"), -1);
            if (id == 9000601)
                ConfereReformaTributaria(xml, caminho == CaminhoEmissao::Componente);
            if (id == 9000603)
                ConfereMonofasicos(xml, caminho == CaminhoEmissao::Componente);
            if (id == 9000602) {
                // The cattle purchase: the property's paper producer note, the
                // producer's electronic note, and on the component path the
                // guide typed on the note.
                EXPECT_NE(xml.indexOf("<refNFP><cUF>42</cUF><AAMM>" + QDate::currentDate().toString("yyMM").toUtf8() +
                                      "</AAMM><CNPJ>90006140000160</CNPJ><IE>254100777</IE><mod>04</mod>"
                                      "<serie>1</serie><nNF>310</nNF></refNFP>"),
                          -1);
                EXPECT_EQ(xml.count("<NFref>"), 2);
                EXPECT_NE(xml.indexOf("<NFref><refNFe>42"), -1);
                EXPECT_EQ(xml.indexOf("<guiaTransito><tpGuia>1</tpGuia><UFGuia>SC</UFGuia><serieGuia>B</serieGuia>"
                                      "<nGuia>420987</nGuia></guiaTransito>") != -1,
                          caminho == CaminhoEmissao::Componente);
            }
            if (id == 9000503 && caminho == CaminhoEmissao::Componente)
                EXPECT_NE(xml.indexOf("<agropecuario><guiaTransito><tpGuia>1</tpGuia><UFGuia>SC</UFGuia>"
                                      "<serieGuia>A</serieGuia><nGuia>421234</nGuia></guiaTransito></agropecuario>"),
                          -1);
        }
    }
}

} // namespace
} // namespace ne::edoc::nfe
