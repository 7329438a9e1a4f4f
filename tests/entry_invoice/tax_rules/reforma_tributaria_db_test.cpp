// The stand-in's IBS/CBS calculation and social-security retention, on both
// databases: the base less the other taxes, the reference rates, a reduction
// of the classification, deferral, a released base and value, a return, and
// nothing before the reform.
#include "entry_invoice/tax_rules/calculo_item.h"
#include "entry_invoice/tax_rules/reforma_tributaria.h"

#include "platform/data/database.h"
#include "platform/data/storedproc.h"
#include "platform/ui/application.h"
#include "support/stand_in_db.h"

#include <gtest/gtest.h>

namespace {

using namespace ne::entry_invoice;

class ReformaDb : public ::testing::Test {
protected:
    ReformaDb() { ne::ui::App(); }
    ne::test::StandInDb standIn;

    static ParametrosImpostoReforma Item()
    {
        ParametrosImpostoReforma p;
        p.ufDestino = QStringLiteral("SC");
        p.dataEmissao = QDateTime(QDate(2026, 3, 2), QTime(0, 0));
        p.valorProduto = 1000;
        p.valorFrete = 50;
        p.valorDesconto = 10;
        p.valorPis = 16.5;
        p.valorCofins = 76;
        p.valorIcms = 120;
        return p;
    }
};

TEST_F(ReformaDb, BaseLessTheOtherTaxesAtTheReferenceRates)
{
    const RetornoImpostoReforma r = CalculaImpostosReformaTributaria(Item());
    ASSERT_FALSE(r.colunas.empty());
    // 1000 + 50 - 10 - 16.50 - 76 - 120.
    EXPECT_DOUBLE_EQ(r.Numero(u"BASE_CALCULO_IBS_CBS"), 827.5);
    EXPECT_DOUBLE_EQ(r.Numero(u"ALIQUOTA_IBS_UF"), 0.1);
    EXPECT_DOUBLE_EQ(r.Numero(u"VALOR_IBS_UF"), 0.83);
    EXPECT_DOUBLE_EQ(r.Numero(u"VALOR_IBS_MUN"), 0);
    EXPECT_DOUBLE_EQ(r.Numero(u"VALOR_IBS"), 0.83);
    EXPECT_DOUBLE_EQ(r.Numero(u"VALOR_CBS"), 7.45) << "827.50 x 0.9 %, rounded half up";
    EXPECT_EQ(r.Texto(u"CST_IBS_CBS"), QStringLiteral("000"));
    EXPECT_EQ(r.Texto(u"CCLASS_TRIB"), QStringLiteral("000001"));
    EXPECT_FALSE(r.Texto(u"DESCICAO_SITUACAO_TRIBUTARIA").isEmpty());
    EXPECT_DOUBLE_EQ(r.Numero(u"VALOR_CBS_DEVOLVIDO"), 0);
}

TEST_F(ReformaDb, ReductionDeferralReleasesAndReturns)
{
    // A classification with 60 % off, and half of the CBS deferred.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CLASSIFICACAO_FISCAL SET ID_CCLASSTRIB_IBS_CBS = 3 "
                                        "WHERE ID_CLASSIFICACAO_FISCAL = 2"));
    ParametrosImpostoReforma p = Item();
    p.idClassificacaoFiscal = 2;
    p.percDiferimentoCbs = 50;
    RetornoImpostoReforma r = CalculaImpostosReformaTributaria(p);
    EXPECT_EQ(r.Texto(u"CST_IBS_CBS"), QStringLiteral("200"));
    EXPECT_DOUBLE_EQ(r.Numero(u"ALIQUOTA_EFETIVA_CBS"), 0.36);
    // 827.50 x 0.36 % = 2.98, of which 1.49 is deferred.
    EXPECT_DOUBLE_EQ(r.Numero(u"VALOR_DIFERIMENTO_CBS"), 1.49);
    EXPECT_DOUBLE_EQ(r.Numero(u"VALOR_CBS"), 1.49);

    // A released base and a released state value are taken as given.
    p = Item();
    p.calculaBase = 0;
    p.base = 500;
    p.calculaValorIbsUf = 0;
    p.valorIbsUf = 3;
    r = CalculaImpostosReformaTributaria(p);
    EXPECT_DOUBLE_EQ(r.Numero(u"BASE_CALCULO_IBS_CBS"), 500);
    EXPECT_DOUBLE_EQ(r.Numero(u"VALOR_IBS_UF"), 3);
    EXPECT_DOUBLE_EQ(r.Numero(u"VALOR_CBS"), 4.5);

    // A return hands its values back, under the return classification.
    p = Item();
    p.idCclasstribDevolucao = 2;
    r = CalculaImpostosReformaTributaria(p);
    EXPECT_EQ(r.Texto(u"CCLASS_TRIB"), QStringLiteral("000003"));
    EXPECT_DOUBLE_EQ(r.Numero(u"VALOR_CBS_DEVOLVIDO"), r.Numero(u"VALOR_CBS"));

    // Before the reform there is nothing to compute.
    p = Item();
    p.dataEmissao = QDateTime(QDate(2025, 12, 31), QTime(23, 0));
    EXPECT_TRUE(CalculaImpostosReformaTributaria(p).colunas.empty());
}

TEST_F(ReformaDb, SocialSecurityRetentionOfTheServer)
{
    ne::data::StoredProc proc;
    proc.SetDatabaseName(QStringLiteral("Data_Base"));
    proc.SetStoredProcName(QStringLiteral("VORNA_MAT.PKG_ITEM_ENTRADA.CALCULAR_IMPOSTOS_PREVIDENCIA"));
    proc.Prepare();
    for (auto [nome, valor] : {std::pair{"P_PREV_BASE_CALCULO", 1000.0}, {"P_PREV_ALIQUOTA", 11.0},
                               {"P_PREV_BASE_15_ANOS", 100.0}, {"P_PREV_ALIQUOTA_15_ANOS", 4.0},
                               {"P_PREV_BASE_20_ANOS", 200.0}, {"P_PREV_ALIQUOTA_20_ANOS", 3.0},
                               {"P_PREV_BASE_25_ANOS", 300.5}, {"P_PREV_ALIQUOTA_25_ANOS", 2.0},
                               {"P_VALOR_PRINCIPAL", 0.0}, {"P_VALOR_ADICIONAL", 0.0}})
        proc.ParamByName(QString::fromLatin1(nome)).SetAsFloat(valor);
    proc.ExecProc();
    EXPECT_DOUBLE_EQ(proc.ParamByName(u"P_VALOR_PRINCIPAL").AsFloat(), 110);
    EXPECT_DOUBLE_EQ(proc.ParamByName(u"P_VALOR_ADICIONAL").AsFloat(), 16.01) << "4 + 6 + 6.01";
}

} // namespace
