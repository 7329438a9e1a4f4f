// The entry-tax rule lookups on the stand-in's demo rules (priority, dates,
// a failing table), the configuration switch, the tax-code checks with their
// messages and the server's rounding at the halves, on both databases.
#include "entry_invoice/tax_rules/aliquota_credito_pis_cofins.h"
#include "entry_invoice/tax_rules/calculo_item.h"
#include "entry_invoice/tax_rules/codigos_imposto.h"
#include "entry_invoice/tax_rules/regras_imposto_entrada.h"
#include "campos_gravados.h"

#include "platform/data/database.h"
#include "platform/data/memtable.h"
#include "platform/ui/application.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace {

using namespace ne::entry_invoice;
using ne::Decimal;
using ne::entry_invoice::testing::CaixaGravada;
using ne::entry_invoice::testing::CampoGravado;

class RegrasDb : public ::testing::Test {
protected:
    RegrasDb() { ne::ui::App(); }
    ne::test::StandInDb standIn;
    // A message must be announced with Expect before the call that shows it.
    ne::ui::testing::ScriptedDialogs dialogs;

    void Exec(const QString& sql) { standIn.Db().ExecSQL(sql); }
};

// Packaging (NCM 4819, classification 3) from a Simples Nacional supplier of Paraná.
TRetornaRegra IcmsEmbalagem(const QDate& entrada)
{
    // Category 1, from PR to SC, nature 0, regime 2, classification 3; only the entry date varies,
    // so a different result comes from the validity alone.
    return RetornaRegraIcms(1, QStringLiteral("PR"), QStringLiteral("SC"), 0, 2, 3, entrada);
}

TEST_F(RegrasDb, IcmsTheMostSpecificValidRuleWins)
{
    TRetornaRegra regra = IcmsEmbalagem(QDate(2025, 3, 10));
    // ASSERT rather than EXPECT: a lookup without a rule returns one element, and the indexing
    // below would run past its end.
    ASSERT_EQ(regra.size(), pos_icms::Count);
    EXPECT_EQ(regra[pos_icms::Id].toInt(), 2) << "level 1 beats the general rule of key 1";
    EXPECT_EQ(regra[pos_icms::Cfop].toString(), QStringLiteral("2102"));
    EXPECT_EQ(regra[pos_icms::Cst].toString(), QStringLiteral("020"));
    EXPECT_DOUBLE_EQ(regra[pos_icms::Aliquota].toDouble(), 12);
    EXPECT_DOUBLE_EQ(regra[pos_icms::Reducao].toDouble(), 41.67);
    EXPECT_DOUBLE_EQ(regra[pos_icms::AliquotaInterno].toDouble(), 17);
    EXPECT_DOUBLE_EQ(regra[pos_icms::AdRemRetencao].toDouble(), 0) << "only CST 015 carries its rate there";

    // The expired rule serves up to its last day; the next day the current one.
    EXPECT_EQ(IcmsEmbalagem(QDate(2023, 12, 31))[pos_icms::Id].toInt(), 3);
    // Key 3 ends on 31 December 2023 and key 2 serves from the next day, so the two periods meet
    // without a gap or an overlap.
    EXPECT_EQ(IcmsEmbalagem(QDate(2024, 1, 1))[pos_icms::Id].toInt(), 2);
    EXPECT_FALSE(RegraEncontrada(IcmsEmbalagem(QDate(2019, 12, 31)))) << "before every rule";

    // Another NCM falls back to the rule with empty match columns.
    EXPECT_EQ(RetornaRegraIcms(1, "PR", "SC", 0, 2, 4, QDate(2025, 3, 10))[pos_icms::Id].toInt(), 1);
    // Another category (the customer return types its own taxes) or another
    // state: no rule, one element 0.
    const TRetornaRegra nenhuma = RetornaRegraIcms(3, "PR", "SC", 0, 2, 3, QDate(2025, 3, 10));
    // The size must hold before element 0 is read.
    ASSERT_EQ(nenhuma.size(), 1);
    EXPECT_EQ(nenhuma[0].toInt(), 0);
    EXPECT_FALSE(RegraEncontrada(RetornaRegraIcms(1, "RS", "SC", 0, 2, 3, QDate(2025, 3, 10))));
}

TEST_F(RegrasDb, IcmsAdRemOfTheMonophasicCode)
{
    // The new rule names neither nature nor regime, so it matches on classification 1 alone. That
    // is level 6, which still beats the level 8 of the general rule with empty match columns.
    Exec(QStringLiteral(
        "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, "
        "UF_ORIGEM, UF_DESTINO, ID_CLASSIFICACAO_FISCAL, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, "
        "ALIQUOTA, ALIQUOTA_AD_REM_ICMS_RET_ANT, ALIQUOTA_DESTINO) "
        "VALUES (10, 1, 'PR', 'SC', 1, '2556', '015', 1.12, 0.95, 60)"));
    const TRetornaRegra regra = RetornaRegraIcms(1, "PR", "SC", 0, 2, 1, QDate(2025, 3, 10));
    EXPECT_EQ(regra[pos_icms::Id].toInt(), 10);
    // For CST 015 the rule's ALIQUOTA, 1.12, comes back in the ad rem position, which is 0 for the
    // CST 020 rule of the test above.
    EXPECT_DOUBLE_EQ(regra[pos_icms::AdRemRetencao].toDouble(), 1.12);
    EXPECT_DOUBLE_EQ(regra[pos_icms::AdRemRetido].toDouble(), 0.95);
    EXPECT_DOUBLE_EQ(regra[pos_icms::PercentualDestino].toDouble(), 60);
}

TEST_F(RegrasDb, IpiAndPisCofinsLevels)
{
    const QDate dia(2025, 3, 10);
    // Category 1, classification 3, partner 102. The three lookups that follow step down from the
    // supplier's rule to the NCM's and then to the general one.
    TRetornaRegra ipi = RetornaRegraIpi(1, 3, 102, dia);
    ASSERT_EQ(ipi.size(), pos_ipi::Count);
    EXPECT_EQ(ipi[pos_ipi::Id].toInt(), 2) << "the supplier's own rule";
    EXPECT_EQ(ipi[pos_ipi::Cst].toString(), QStringLiteral("00"));
    EXPECT_DOUBLE_EQ(ipi[pos_ipi::Aliquota].toDouble(), 5);
    EXPECT_EQ(ipi[pos_ipi::CreditaIpi].toInt(), 1);
    EXPECT_EQ(RetornaRegraIpi(1, 3, 999, dia)[pos_ipi::Id].toInt(), 1) << "the NCM's rule for anyone else";
    EXPECT_EQ(RetornaRegraIpi(1, 4, 102, dia)[pos_ipi::Id].toInt(), 3) << "another NCM: the general rule";
    EXPECT_FALSE(RegraEncontrada(RetornaRegraIpi(3, 4, 102, dia))) << "another category";

    // PIS/COFINS takes the regime, here 2, between the classification and the partner, an argument
    // that the IPI lookup does not have.
    TRetornaRegra pis = RetornaRegraPisCofins(1, 3, 2, 102, dia);
    ASSERT_EQ(pis.size(), pos_pis_cofins::Count);
    EXPECT_EQ(pis[pos_pis_cofins::Id].toInt(), 1);
    EXPECT_EQ(pis[pos_pis_cofins::Cst].toString(), QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(pis[pos_pis_cofins::AliquotaCofins].toDouble(), 7.6);
    EXPECT_EQ(pis[pos_pis_cofins::TipoCredito].toInt(), 101);
    EXPECT_EQ(RetornaRegraPisCofins(1, 4, 2, 102, dia)[pos_pis_cofins::Id].toInt(), 3) << "another NCM: the general rule";
    EXPECT_FALSE(RegraEncontrada(RetornaRegraPisCofins(3, 4, 2, 102, dia))) << "another category";
}

TEST_F(RegrasDb, AFailingLookupRaisesInsteadOfMeaningNoRule)
{
    // Without its table the query fails. If that error were swallowed, the caller would get the
    // same answer as for an item that no rule serves.
    Exec(QStringLiteral("DROP TABLE VORNA_FIS.PARAMETRO_IMP_ENT_IPI"));
    EXPECT_ANY_THROW(RetornaRegraIpi(1, 3, 102, QDate(2025, 3, 10)));
    // The failure stays with the IPI lookup; the PIS/COFINS rules live in another table and are
    // still found.
    EXPECT_TRUE(RegraEncontrada(RetornaRegraPisCofins(1, 3, 2, 102, QDate(2025, 3, 10))));
}

TEST_F(RegrasDb, ConfigurationSwitch)
{
    // The switch has no flag of its own in these cases: it is on while the configuration row holds
    // a start date.
    EXPECT_TRUE(ImpostoEntradaAutomatico());
    EXPECT_EQ(InicioImpostoEntradaAuto().toDateTime().date(), QDate(2024, 1, 1));
    // An empty start date turns the automatic taxes off.
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    EXPECT_FALSE(ImpostoEntradaAutomatico());
    // A missing configuration row behaves like an empty date: the switch is off and the start is
    // null, with no exception.
    Exec(QStringLiteral("DELETE FROM VORNA.CONFIG_VORNA"));
    EXPECT_FALSE(ImpostoEntradaAutomatico());
    EXPECT_TRUE(InicioImpostoEntradaAuto().isNull());
}

TEST_F(RegrasDb, ServerRoundingHalvesAwayFromZero)
{
    // The values are text so that Decimal gets the exact halves; 2.675 and 1.005 have no exact
    // binary form. 1.005 and -0.125 tell this rounding from half-to-even, which would give 1.00
    // and -0.12.
    struct Caso {
        const char* valor;
        const char* esperado;
    } casos[] = {{"2.675", "2.68"}, {"1.005", "1.01"}, {"-0.125", "-0.13"}, {"0.124", "0.12"}, {"30", "30"}};
    for (const auto& c : casos)
        EXPECT_EQ(Redonda(Decimal::Parse(QString::fromLatin1(c.valor)), 2), Decimal::Parse(QString::fromLatin1(c.esperado)))
            << c.valor;
}

TEST_F(RegrasDb, CfopAndCreditChecks)
{
    EXPECT_TRUE(ValidaCfopEntrada(2102));
    // CFOPs starting with 5 are for goods going out. The code is known but has the wrong
    // direction, so its message differs from the one for 9999, which is not accepted as a CFOP at
    // all.
    dialogs.Expect(QStringLiteral("O CFOP informado não é de Entrada!"));
    EXPECT_FALSE(ValidaCfopEntrada(5102));
    dialogs.Expect(QStringLiteral("É necessário informar um CFOP válido!"));
    EXPECT_FALSE(ValidaCfopEntrada(9999));

    ne::data::MemTable item;
    item.AddFieldDef(QStringLiteral("DESCRICAO_TIPO_CREDITO"), ne::data::ftString, 200);
    item.CreateDataSet();
    // The description field needs a current row to be written to, hence the table is created and a
    // row appended first.
    item.Append();
    ne::data::Field& descricao = item.FieldByName(u"DESCRICAO_TIPO_CREDITO");
    // An accepted credit type also fills the description field passed in, so the check has an
    // effect beyond its result.
    EXPECT_TRUE(ValidaTipoCreditoCfop(&descricao, 2102, 101));
    EXPECT_TRUE(descricao.AsString().startsWith(QStringLiteral("CRÉDITO VINCULADO")));
    dialogs.Expect(QStringLiteral("Tipo de Crédito não permitido para o CFOP 1102! "));
    EXPECT_FALSE(ValidaTipoCreditoCfop(&descricao, 1102, 101));
    // A refusal clears the description that the accepted call had written, so no text of an
    // earlier code stays beside a refused one.
    EXPECT_TRUE(descricao.IsNull());
    dialogs.Expect(QStringLiteral("Base de Crédito não permitido para o CFOP 2556! "));
    // The description field is optional: with nullptr the check only answers and shows its
    // message.
    EXPECT_FALSE(ValidaBaseCreditoCfop(nullptr, 2556, 1));
    EXPECT_TRUE(ValidaBaseCreditoCfop(nullptr, 2556, 2));
}

TEST_F(RegrasDb, NaturalPersonSupplierAndPisCofinsCode)
{
    // The supplier is added here so that code 50 can be refused for a natural person; the same
    // code passes below for company 102.
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF, ID_ENTIDADE) "
                        "VALUES (601, 'João da Silva Pereira', 'SC', 601)"));
    dialogs.Expect(QStringLiteral("Situação Tributária 50 de Pis/Cofins não permitida para pessoa física!"));
    EXPECT_FALSE(ValidaCstPisCofinsPessoaFisica(QStringLiteral("50"), 601));
    EXPECT_EQ(dialogs.Seen().back().caption, QStringLiteral("..:: Atenção ::.."));
    EXPECT_TRUE(ValidaCstPisCofinsPessoaFisica(QStringLiteral("70"), 601));
    EXPECT_TRUE(ValidaCstPisCofinsPessoaFisica(QStringLiteral("50"), 102)) << "a company";
    // An unknown supplier is let through, so this check does not report a missing supplier.
    EXPECT_TRUE(ValidaCstPisCofinsPessoaFisica(QStringLiteral("50"), 999)) << "a supplier not found";
}

TEST_F(RegrasDb, IcmsCodeCheckAdjustsTheEdits)
{
    // Recorders stand in for the form's edits and check box: they keep the value and, in estados,
    // the state changes in the order they came.
    CampoGravado aliquota, valor;
    CaixaGravada caixa;
    aliquota.valor = 12;
    valor.valor = 50;
    // CST 040 is accepted, but the call still changes the form: the rate is closed and zeroed, the
    // value goes from 50 to 0 and is locked, and the box is unticked and disabled.
    EXPECT_TRUE(ValidaCstIcms(QStringLiteral("040"), false, aliquota, 0, valor, &caixa, QStringLiteral("1"), 0));
    // The whole list is compared, so both the order and the absence of further changes are pinned.
    EXPECT_EQ(aliquota.estados, QStringList({"fechado", "zerado"}));
    EXPECT_EQ(valor.valor, 0);
    EXPECT_FALSE(caixa.habilitada);
    EXPECT_FALSE(caixa.marcada);
    EXPECT_EQ(valor.estados.back(), QStringLiteral("travado"));

    // A refund category never demands the ICMS, even on the save.
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET RESSARCIMENTO_ST = 1 "
                        "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    // Edits with no value given, which would fail the demand for a rate above zero if the category
    // were not a refund.
    CampoGravado semAliquota, semValor;
    EXPECT_TRUE(ValidaCstIcms(QStringLiteral("000"), true, semAliquota, 0, semValor, nullptr, QStringLiteral("1"), 0));
    dialogs.Expect(QStringLiteral("A alíquota de ICMS deve ser maior que zero"));
    // Only the category differs from the accepted call above: "x" becomes 0, which misses the
    // refund category 1, so the rate is demanded again.
    EXPECT_FALSE(ValidaCstIcms(QStringLiteral("000"), true, semAliquota, 0, semValor, nullptr, QStringLiteral("x"), 0))
        << "a category key that is not a number counts as 0";
    dialogs.Expect(QStringLiteral("Código Situação Tributária de ICMS não cadastrado"));
    // The same recorder serves as rate and as value, so one empty list shows that an unknown code
    // is refused before either edit is touched.
    CampoGravado intacto;
    EXPECT_FALSE(ValidaCstIcms(QStringLiteral("999"), false, intacto, 0, intacto, nullptr, QStringLiteral("1"), 0));
    EXPECT_TRUE(intacto.estados.isEmpty());
}

TEST_F(RegrasDb, ClassesOfTheCodes)
{
    // The codes go in as ICMS, IPI and PIS/COFINS; the classes of the three come back in one
    // struct.
    ClassesCst c = LeClassesCst(QStringLiteral("020"), QStringLiteral("00"), QStringLiteral("50"));
    EXPECT_EQ(c.tipoIcms, 1);
    EXPECT_EQ(c.tipoReducao, 1);
    EXPECT_EQ(c.tipoIpi, 1);
    EXPECT_EQ(c.tipoPisCofins, 1);
    EXPECT_EQ(c.incideCustoMedio, 1);
    // Empty codes are accepted for the taxes that are not of interest.
    EXPECT_EQ(LeClassesCst(QStringLiteral("010"), {}, {}).substituicao, 1);
    c = LeClassesCst(QStringLiteral("999"), QStringLiteral("99"), {});
    EXPECT_EQ(c.tipoIcms + c.substituicao + c.tipoIpi + c.tipoPisCofins, 0) << "unknown codes count as 0";
}

TEST_F(RegrasDb, DifalCalculationFormAndValues)
{
    // Packaging from Paraná on a rule of its own, against the general rule.
    ItemFormaDifal item{"020", "PR", "SC", 102, 2001, 1, 0, 2, 3, "2102", QDate(2025, 3, 10)};
    // The two rules get different forms, so the letter returned tells which rule was used: D for
    // key 2, U for key 1.
    Exec(QStringLiteral("UPDATE VORNA_FIS.PARAMETRO_IMP_ENT_ICMS SET DIFAL_FORMA_CALCULO = 'D' WHERE ID_PARAMETRO_IMP_ENT_ICMS = 2"));
    Exec(QStringLiteral("UPDATE VORNA_FIS.PARAMETRO_IMP_ENT_ICMS SET DIFAL_FORMA_CALCULO = 'U' WHERE ID_PARAMETRO_IMP_ENT_ICMS = 1"));
    EXPECT_EQ(RetornaFormaCalculoDifal(item), QStringLiteral("D")) << "regime and NCM rank before an empty rule";
    // Key 2 carries CST 020, so an item with 000 can no longer use it, although its other criteria
    // still match.
    item.cst = QStringLiteral("000");
    EXPECT_EQ(RetornaFormaCalculoDifal(item), QStringLiteral("U")) << "another CST leaves the general rule";

    // Without automatic entry taxes the rules do not count: the classification's exception, then the supplier.
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    Exec(QStringLiteral("UPDATE VORNA_FIS.CLASSIFICACAO_FISCAL SET POSSUI_EXCECAO_REGRA_DIFAL = 1, "
                        "FORMA_CALCULO_DIFAL = 'D' WHERE ID_CLASSIFICACAO_FISCAL = 3"));
    // The CST is still 000, which gave U while the rules counted; D now comes from the exception
    // of the classification.
    EXPECT_EQ(RetornaFormaCalculoDifal(item), QStringLiteral("D"));
    // Changing the material leaves the exception behind, so the form of supplier 103 shows
    // through.
    item.material = 3001;
    item.fornecedor = 103;
    EXPECT_EQ(RetornaFormaCalculoDifal(item), QStringLiteral("B"));
    item.fornecedor = 999;
    // U is the fallback when neither the exception nor the supplier gives a form.
    EXPECT_EQ(RetornaFormaCalculoDifal(item), QStringLiteral("U")) << "nothing says";

    // The destination rate less the interstate one: 12 - 7 = 5.
    EXPECT_EQ(CalculaDiferencialAliquota(Decimal(7), Decimal(12)), Decimal(5));
    // Form U leaves the base as it is: 5 % of 1000 is 50.
    ValoresDifal unica{"U", Decimal(1000), Decimal(5), Decimal(12), Decimal(17)};
    Difal d = CalculaDifal(unica);
    EXPECT_EQ(d.base, Decimal(1000));
    EXPECT_EQ(d.valor, Decimal(50));
    // With form D the figures agree with taking the 12 % out of 1000, which leaves 880, and
    // dividing by 1 - 0.17, which gives 1060.24. The tax is 60.24, not 5 % of the new base, which
    // would be 53.01.
    ValoresDifal dupla{"D", Decimal(1000), Decimal(5), Decimal(12), Decimal(17)};
    d = CalculaDifal(dupla);
    EXPECT_EQ(d.base, Decimal::Parse(u"1060.24"));
    EXPECT_EQ(d.valor, Decimal::Parse(u"60.24"));
    // The release flag makes the typed 900 replace the 1060.24 that would be computed.
    dupla.baseLiberada = true;
    dupla.baseDigitada = Decimal(900);
    EXPECT_EQ(CalculaBaseDifal(dupla), Decimal(900)) << "a released base is the one typed";
}

TEST_F(RegrasDb, ItemSaveChecksStopAtTheFirstRefusal)
{
    // The item row holds the columns that the save check goes through; codes and descriptions are
    // text, credit codes, rates and values are numbers.
    ne::data::MemTable item;
    for (const char* texto : {"CODIGO_NATUREZA_OPERACAO", "CODIGO_SITUACAO_TRIBUTARIA", "SITUACAO_TRIBUTARIA_IPI",
                              "SITUACAO_TRIBUTARIA_PIS", "DESCRICAO_BASE_CREDITO", "DESCRICAO_TIPO_CREDITO"})
        item.AddFieldDef(QString::fromLatin1(texto), ne::data::ftString, 200);
    for (const char* numero : {"CODIGO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "ICMS", "VALOR_ICMS_NFE", "IPI",
                               "VALOR_IPI_NFE", "ALIQUOTA_PERCENTUAL_PIS", "VALOR_PIS_NFE",
                               "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_COFINS_NFE"})
        item.AddFieldDef(QString::fromLatin1(numero), ne::data::ftFloat);
    item.CreateDataSet();
    item.Append();
    // Writes one column of the appended row by name. It holds the table by reference, so later
    // calls change the row that the checks read.
    auto set = [&item](const char* campo, const QVariant& valor) { item.FieldByName(QString::fromLatin1(campo)).SetValue(valor); };
    set("CODIGO_NATUREZA_OPERACAO", "2102");
    set("CODIGO_BASE_CREDITO", 1);
    set("CODIGO_TIPO_CREDITO", 101);
    set("CODIGO_SITUACAO_TRIBUTARIA", "000");
    set("ICMS", 12);
    set("VALOR_ICMS_NFE", 12);
    set("SITUACAO_TRIBUTARIA_IPI", "00");
    set("IPI", 5);
    set("VALOR_IPI_NFE", 5);
    set("SITUACAO_TRIBUTARIA_PIS", "50");
    set("ALIQUOTA_PERCENTUAL_PIS", 1.65);
    set("VALOR_PIS_NFE", 1.65);
    set("ALIQUOTA_PERCENTUAL_COFINS", 7.6);
    set("VALOR_COFINS_NFE", 7.6);
    const CategoriaItem categoria{QStringLiteral("1")};
    // The row is complete and consistent and no dialog is expected. The refusals below change it
    // one value at a time, starting from here.
    EXPECT_TRUE(ValidaCodigosImpostoItem(item, categoria, 102));
    // The save check also fills in the description of credit base 1.
    EXPECT_EQ(item.FieldByName(u"DESCRICAO_BASE_CREDITO").AsString(), QStringLiteral("AQUISIÇÃO DE BENS PARA REVENDA"));

    set("VALOR_IPI_NFE", 0);
    // The IPI rate is still 5 with code 00, so a value of 0 is refused.
    dialogs.Expect(QStringLiteral("O valor de IPI deve ser maior que zero"));
    EXPECT_FALSE(ValidaCodigosImpostoItem(item, categoria, 102));
    set("CODIGO_TIPO_CREDITO", 106);
    // The IPI value is still 0, so the row now has two faults, but a single message is expected:
    // the checks stop at the first one.
    dialogs.Expect(QStringLiteral("Tipo de Crédito não permitido para o CFOP 2102! "));
    EXPECT_FALSE(ValidaCodigosImpostoItem(item, categoria, 102)) << "the credit check comes before the IPI";
}

// The credit rate of an item's PIS or COFINS: the company's own tax note of
// the CFOP before the one of every company, cut to the presumed credit of the
// fiscal classification; a note that cannot be read credits nothing.
TEST_F(RegrasDb, PisCofinsCreditRateOfTheCfopsNoteCutToThePresumedCredit)
{
    // Key, CFOP, tax type, taxation type, company and rate in percent. Type 3 serves PIS and 4
    // COFINS in the cases below; a NULL company makes the note valid for companies without one of
    // their own.
    for (const char* nota : {"(160, 1102, 3, 1, NULL, 1.65)", "(161, 1102, 3, 1, 1, 1.2)", "(162, 1102, 4, 1, NULL, 7.6)"})
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.OBSERVACAO_IMPOSTO (ID_OBSERVACAO_IMPOSTO, SEQUENCIAL_NATUREZA_OPERACAO, "
                            "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_EMPRESA, ALIQUOTA) VALUES ") +
             QString::fromLatin1(nota));
    ne::data::MemTable item;
    // The function gets the whole item but needs only these three columns here; the classification
    // is reached through the material.
    for (const char* coluna : {"CODIGO_MATERIAL", "CODIGO_NATUREZA_OPERACAO", "CODIGO_EMPRESA"})
        item.AddFieldDef(QString::fromLatin1(coluna), ne::data::ftFloat);
    item.CreateDataSet();
    item.Append();
    // Rewrites the same row before each lookup, so the cases do not depend on one another.
    const auto taxa = [&item](double cfop, double empresa, TributoCreditoPisCofins imposto) {
        item.FieldByName(u"CODIGO_MATERIAL").SetValue(3001);
        item.FieldByName(u"CODIGO_NATUREZA_OPERACAO").SetValue(cfop);
        item.FieldByName(u"CODIGO_EMPRESA").SetValue(empresa);
        return BuscaAliquotaPisCofins(item, imposto);
    };
    // Rates come back as fractions. Company 1 has its own note, 1.2 % or 0.012, and half of it is
    // 0.006; company 2 falls back to the shared 1.65 %, giving 0.0165 and then 0.00825. CFOP 2102
    // has no note here and credits 0.
    const struct {
        double cfop, empresa;
        TributoCreditoPisCofins imposto;
        const char *semPresumido, *comPresumido;
    } casos[] = {
        {1102, 1, TributoCreditoPisCofins::Pis, "0.012", "0.006"},
        {1102, 2, TributoCreditoPisCofins::Pis, "0.0165", "0.00825"},
        {1102, 1, TributoCreditoPisCofins::Cofins, "0.076", "0.038"},
        {2102, 1, TributoCreditoPisCofins::Cofins, "0", "0"},
    };
    // This pass must run before the UPDATE below: without a presumed credit the note's rate is
    // used whole.
    for (const auto& c : casos)
        EXPECT_EQ(taxa(c.cfop, c.empresa, c.imposto), Decimal::Parse(QString::fromLatin1(c.semPresumido)))
            << c.cfop << " " << c.empresa;
    // Half of the credit presumed for the detergent's classification.
    Exec(QStringLiteral("UPDATE VORNA_FIS.CLASSIFICACAO_FISCAL SET CREDITO_PRESUMIDO_PIS_COFINS = 50 "
                        "WHERE ID_CLASSIFICACAO_FISCAL = 4"));
    // The same cases again; only the presumed 50 % has changed, so each rate is halved and the 0
    // stays 0.
    for (const auto& c : casos)
        EXPECT_EQ(taxa(c.cfop, c.empresa, c.imposto), Decimal::Parse(QString::fromLatin1(c.comPresumido)))
            << c.cfop << " " << c.empresa;
    Exec(QStringLiteral("DROP TABLE VORNA_MAT.OBSERVACAO_IMPOSTO"));
    // Unlike the rule lookups, which throw when their table is gone, this one answers 0.
    EXPECT_TRUE(taxa(1102, 1, TributoCreditoPisCofins::Pis).IsZero());
}

} // namespace
