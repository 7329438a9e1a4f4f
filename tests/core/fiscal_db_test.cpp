// The ICMS of invoice items with the discount and expenses spread over them,
// and the small tax and finance lookups, on the stand-in database.
#include "support/sql_values.h"
#include "support/stand_in_db.h"

#include "core/u_vorna_db.h"
#include "core/u_vorna_fiscal.h"
#include "platform/ui/application.h"
#include "platform/data/datasource.h"
#include "platform/data/memtable.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "support/ui_testing.h"
#include "platform/util/abort.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using ne::core::CalculaICMSItem;
using ne::core::TDadosICMSItem;

class FiscalDb : public ::testing::Test {
protected:
    ne::test::StandInDb standIn;
    ne::data::Database& db = standIn.Db();
    ne::ui::testing::ScriptedDialogs dialogs;  // a dialog nobody expects fails the test

    void Exec(const QString& sql, ne::data::Params params = {}) { db.ExecSQL(sql, params); }

    // An invoice of company 1 in currency `indice`, items (key, value,
    // stored invoice-discount share).
    void Nota(double sequencial, int indice, std::initializer_list<std::tuple<double, double, double>> itens)
    {
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
                            "CODIGO_INDICE) VALUES (:NOTA, 1, :INDICE)"),
             ne::test::Valores({{"NOTA", sequencial}, {"INDICE", indice}}));
        for (const auto& [item, valor, desconto] : itens)
            Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, "
                                "SEQUENCIAL_NOTA_ENTRADA, VALOR_TOTAL, DESCONTO_NOTA, DESPESAS_ACESSORIAS) "
                                "VALUES (:ITEM, :NOTA, :VALOR, :DESCONTO, 0)"),
                 ne::test::Valores({{"ITEM", item}, {"NOTA", sequencial}, {"VALOR", valor}, {"DESCONTO", desconto}}));
    }
};

// What one computation gives back.
struct Resultado {
    double aliquota, reducao, base, icms, desconto, despesas;
};

Resultado Calcula(TDadosICMSItem dados, double aliquota, double reducao, double base)
{
    dados.Aliquota = aliquota;
    dados.Reducao = reducao;
    dados.BaseICMS = base;
    const ne::core::TResultadoICMSItem r = CalculaICMSItem(dados);
    // -1: no value computed.
    return {r.Aliquota.ToDouble(), r.Reducao.ToDouble(), r.BaseICMS.ToDouble(),
            r.ValorICMS ? r.ValorICMS->ToDouble() : -1, r.DescontoItem.ToDouble(), r.DespesasItem.ToDouble()};
}

TDadosICMSItem Item(double sequencialNota, double sequencialItem, double valor, double totalNota)
{
    TDadosICMSItem dados;
    dados.SequencialNota = sequencialNota;
    dados.SequencialItem = sequencialItem;
    dados.ValorMercadoria = valor;
    dados.TotalNota = totalNota;
    dados.TipoTributacao = 1;
    dados.CalculaValor = 1;
    return dados;
}

TEST_F(FiscalDb, LargestItemTakesTheRoundingRemainderOfTheDiscount)
{
    Nota(901, 1, {{9011, 33.33, 0.03}, {9012, 33.33, 0.03}, {9013, 33.34, 0}});
    TDadosICMSItem maior = Item(901, 9013, 33.34, 100);
    maior.DescontoNota = 0.10;
    maior.AjustaRateio = 1;
    Resultado r = Calcula(maior, 12, 0, 0);
    EXPECT_DOUBLE_EQ(r.desconto, 0.04);
    EXPECT_DOUBLE_EQ(r.base, 33.30);
    EXPECT_DOUBLE_EQ(r.icms, 4.00);  // 33.30 x 12 % = 3.996

    TDadosICMSItem menor = Item(901, 9011, 33.33, 100);
    menor.DescontoNota = 0.10;
    menor.AjustaRateio = 1;
    EXPECT_DOUBLE_EQ(Calcula(menor, 12, 0, 0).desconto, 0.03);

    // Without the adjustment every item keeps its own rounded share.
    maior.AjustaRateio = 0;
    EXPECT_DOUBLE_EQ(Calcula(maior, 12, 0, 0).desconto, 0.03);
}

TEST_F(FiscalDb, OnlyItemOfItsInvoiceGetsNoAdjustment)
{
    Nota(902, 1, {{9021, 33.34, 0}});
    TDadosICMSItem dados = Item(902, 9021, 33.34, 100);
    dados.DescontoNota = 0.10;
    dados.DespesasNota = 1.00;
    dados.AjustaRateio = 1;
    Resultado r = Calcula(dados, 0, 0, 0);
    EXPECT_DOUBLE_EQ(r.desconto, 0.03);
    EXPECT_DOUBLE_EQ(r.despesas, 0.33);
}

TEST_F(FiscalDb, SharesAndBaseRoundToCentsTiesToEven)
{
    Nota(903, 1, {});
    struct Case {
        double valor, descontoItem, total, descontoNota, despesasNota, frete, ipi, reducao;
        double desconto, despesas, base;
    };
    const Case cases[] = {
        // 12.50 of 100.00: 0.125 of a 1.00 discount is a tie, to the even 0.12.
        {12.50, 0, 100, 1.00, 0, 0, 0, 0, 0.12, 0, 12.38},
        // 13.50: 0.135 goes up to the even 0.14; expenses 0.27.
        {13.50, 0, 100, 1.00, 2.00, 0, 0, 0, 0.14, 0.27, 13.63},
        // The item's own discount counts in its weight; freight and IPI enter the base.
        {90, 10, 200, 20.00, 0, 5.00, 3.00, 0, 10.00, 0, 98.00},
        // Base reduced by 33.33 %: 100 - 33.33 = 66.67.
        {100, 0, 100, 0, 0, 0, 0, 33.33, 0, 0, 66.67},
    };
    for (const Case& c : cases) {
        TDadosICMSItem dados = Item(903, 9031, c.valor, c.total);
        dados.ValorDescontoItem = c.descontoItem;
        dados.DescontoNota = c.descontoNota;
        dados.DespesasNota = c.despesasNota;
        dados.ValorFrete = c.frete;
        dados.ValorIPIBase = c.ipi;
        const Resultado r = Calcula(dados, 10, c.reducao, 0);
        EXPECT_DOUBLE_EQ(r.desconto, c.desconto) << c.valor;
        EXPECT_DOUBLE_EQ(r.despesas, c.despesas) << c.valor;
        EXPECT_DOUBLE_EQ(r.base, c.base) << c.valor;
        EXPECT_DOUBLE_EQ(r.reducao, c.reducao);
    }
}

TEST_F(FiscalDb, ZeroInvoiceTotalGivesZeroShares)
{
    Nota(904, 1, {{9041, 0, 0}});
    TDadosICMSItem dados = Item(904, 9041, 50, 0);
    dados.DescontoNota = 5;
    dados.DespesasNota = 2;
    dados.AjustaRateio = 1;
    const Resultado r = Calcula(dados, 10, 0, 0);
    EXPECT_EQ(r.desconto, 0);
    EXPECT_EQ(r.despesas, 0);
    EXPECT_DOUBLE_EQ(r.base, 50);
    EXPECT_DOUBLE_EQ(r.icms, 5);
}

TEST_F(FiscalDb, TaxationTypeDecidesWhatIsComputed)
{
    Nota(905, 1, {});
    // Not taxed: no rate, no reduction, no ICMS; an empty base is filled.
    TDadosICMSItem isento = Item(905, 9051, 80, 80);
    isento.TipoTributacao = 2;
    Resultado r = Calcula(isento, 12, 20, 0);
    EXPECT_EQ(r.aliquota, 0);
    EXPECT_EQ(r.reducao, 0);
    EXPECT_EQ(r.icms, 0);
    EXPECT_DOUBLE_EQ(r.base, 80);

    // Base as given: the base is kept, the deferral still applies.
    TDadosICMSItem informada = isento;
    informada.ICMSBaseInformada = 1;
    informada.PercentualDiferimento = 50;
    r = Calcula(informada, 12, 0, 33.33);
    EXPECT_DOUBLE_EQ(r.base, 33.33);
    EXPECT_DOUBLE_EQ(r.aliquota, 12);
    EXPECT_DOUBLE_EQ(r.icms, 2.00);  // 4.00 halved

    // Taxed with a base already there: kept unless recomputing is asked for.
    TDadosICMSItem tributado = Item(905, 9051, 80, 80);
    EXPECT_DOUBLE_EQ(Calcula(tributado, 10, 0, 70).base, 70);
    tributado.AtualizaBase = 1;
    EXPECT_DOUBLE_EQ(Calcula(tributado, 10, 0, 70).base, 80);

    // A full deferral leaves no ICMS; CalculaValor 0 leaves the value alone.
    tributado.PercentualDiferimento = 100;
    EXPECT_EQ(Calcula(tributado, 10, 0, 0).icms, 0);
    tributado.CalculaValor = 0;
    EXPECT_EQ(Calcula(tributado, 10, 0, 0).icms, -1);
}

TEST_F(FiscalDb, TaxIncludedInThePriceForCompaniesOfCountry5860)
{
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET CODIGO_PAIS_EMPRESA = 5860, MOEDA_NACIONAL = 1"));
    Nota(906, 1, {});
    Nota(907, 2, {});
    Resultado r = Calcula(Item(906, 9061, 1000, 1000), 10, 0, 0);
    EXPECT_DOUBLE_EQ(r.icms, 91);
    EXPECT_DOUBLE_EQ(r.base, 909);
    r = Calcula(Item(907, 9071, 1000, 1000), 10, 0, 0);  // foreign currency: cents
    EXPECT_DOUBLE_EQ(r.icms, 90.91);
    EXPECT_DOUBLE_EQ(r.base, 909.09);
    r = Calcula(Item(906, 9061, 1000, 1000), 0, 0, 0);
    EXPECT_EQ(r.icms, 0);
    EXPECT_DOUBLE_EQ(r.base, 1000);
}

TEST_F(FiscalDb, CountryGivenByTheCallerWinsOverTheConfiguration)
{
    // A road over many items reads the country once and passes it along.
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET CODIGO_PAIS_EMPRESA = 1058, MOEDA_NACIONAL = 1"));
    Nota(908, 1, {});
    TDadosICMSItem dados = Item(908, 9081, 1000, 1000);
    dados.CodigoPaisEmpresa = 5860;
    Resultado r = Calcula(dados, 10, 0, 0);
    EXPECT_DOUBLE_EQ(r.icms, 91);
    EXPECT_DOUBLE_EQ(r.base, 909);

    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET CODIGO_PAIS_EMPRESA = 5860"));
    dados.CodigoPaisEmpresa = 1058;
    r = Calcula(dados, 10, 0, 0);
    EXPECT_DOUBLE_EQ(r.icms, 100);
    EXPECT_DOUBLE_EQ(r.base, 1000);
}

TEST_F(FiscalDb, SinglePhaseTaxationOfFuels)
{
    using ne::core::TributacaoMonofasicaCST;
    EXPECT_TRUE(TributacaoMonofasicaCST(QStringLiteral("061")));
    EXPECT_TRUE(TributacaoMonofasicaCST(QStringLiteral("002")));
    EXPECT_FALSE(TributacaoMonofasicaCST(QStringLiteral("060")));  // marked, but not a single-phase code
    EXPECT_FALSE(TributacaoMonofasicaCST(QStringLiteral("000")));  // not marked
    EXPECT_FALSE(TributacaoMonofasicaCST(QStringLiteral("61")));
    EXPECT_FALSE(TributacaoMonofasicaCST(QString()));

    EXPECT_EQ(ne::core::TributacaoMonofasicaProduto(QStringLiteral("E"), 501), 1);
    EXPECT_EQ(ne::core::TributacaoMonofasicaProduto(QStringLiteral("E"), 502), 0);
    EXPECT_EQ(ne::core::TributacaoMonofasicaProduto(QStringLiteral("E"), 999), 0);
    EXPECT_EQ(ne::core::UnidadeTributavelProduto(501), QStringLiteral("L"));
    EXPECT_EQ(ne::core::UnidadeTributavelProduto(999), QString());

    struct Case {
        double material;
        QDate entrada;
        double adRem, indice;
    };
    const Case cases[] = {
        {4001, QDate(2023, 6, 1), 1.0635, 14},
        {4001, QDate(2024, 1, 31), 1.0635, 14},
        {4001, QDate(2024, 2, 1), 1.12, 14},
        {4001, QDate(2023, 4, 30), 0, 0},
        {1001, QDate(2024, 2, 1), 0, 0},
    };
    for (const Case& c : cases) {
        double adRem = -1, indice = -1;
        ne::core::DadosCombustivelMonofasico(adRem, indice, c.material, QDateTime(c.entrada, QTime(15, 30)));
        EXPECT_DOUBLE_EQ(adRem, c.adRem) << c.entrada.toString().toStdString();
        EXPECT_DOUBLE_EQ(indice, c.indice) << c.entrada.toString().toStdString();
    }
}

TEST_F(FiscalDb, NatureOperationReformAndRegion)
{
    using ne::core::RetornaOperacaoSTDief;
    // 1102 is an operation within the state ('DE').
    EXPECT_EQ(RetornaOperacaoSTDief(QStringLiteral("'DE'"), QStringLiteral("1102"), 10).toInt(), 11);
    EXPECT_EQ(RetornaOperacaoSTDief(QStringLiteral("'DE','FE'"), QStringLiteral("1102"), 0).toInt(), 12);
    EXPECT_TRUE(RetornaOperacaoSTDief(QStringLiteral("'FE'"), QStringLiteral("1102"), 0).isNull());
    EXPECT_THROW(RetornaOperacaoSTDief(QStringLiteral("'E') or (1=1"), QStringLiteral("1102"), 0),
                 ne::data::DataError);

    EXPECT_FALSE(ne::core::ReformaTributariaAtiva(QDateTime(QDate(2025, 12, 31), QTime(23, 0))));
    EXPECT_TRUE(ne::core::ReformaTributariaAtiva(QDateTime(QDate(2026, 1, 1), QTime())));

    Exec(QStringLiteral("INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, UF) VALUES (901, 'A', 'SP')"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, UF) VALUES (902, 'B', ' ')"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, UF) VALUES (903, 'C', 'EX')"));
    EXPECT_EQ(ne::core::RegiaoUFCliente(901), QStringLiteral("3"));
    EXPECT_EQ(ne::core::RegiaoUFCliente(902), QString());
    EXPECT_EQ(ne::core::RegiaoUFCliente(903), QString());
    EXPECT_EQ(ne::core::RegiaoUFCliente(999), QString());
}

TEST_F(FiscalDb, DeferralEditFollowsTheTaxSituation)
{
    ne::ui::App();
    QWidget tela;
    ne::ui::Edit diferimento(&tela, QStringLiteral("E_Diferimento"), ne::ui::ControlKind::DBEdit);
    diferimento.SetText(QStringLiteral("33"));
    ne::core::HabilitaDiferimento(QStringLiteral("051"), diferimento, -1);
    EXPECT_TRUE(diferimento.Enabled());
    EXPECT_EQ(diferimento.Text(), QStringLiteral("33"));
    ne::core::HabilitaDiferimento(QStringLiteral("000"), diferimento, -1);
    EXPECT_FALSE(diferimento.Enabled());
    EXPECT_EQ(diferimento.Text(), QStringLiteral("0"));
    ne::core::HabilitaDiferimento(QString(), diferimento, 1);
    EXPECT_TRUE(diferimento.Enabled());
    EXPECT_THROW(ne::core::HabilitaDiferimento(QStringLiteral("999"), diferimento, -1), ne::data::DataError);

    // The item's deferral field itself is zeroed.
    ne::data::MemTable item;
    item.AddFieldDef(QStringLiteral("PERCENTUAL_DIFERIMENTO"), ne::data::ftFloat);
    item.CreateDataSet();
    item.Append();
    item.FieldByName(u"PERCENTUAL_DIFERIMENTO").SetAsFloat(33);
    ne::data::DataSource fonte;
    fonte.SetDataSet(&item);
    ne::ui::DBNumEdit percentual(&tela, QStringLiteral("E_Percentual"), &fonte,
                                 QStringLiteral("PERCENTUAL_DIFERIMENTO"));
    ne::core::HabilitaDiferimento(QStringLiteral("000"), percentual, -1);
    EXPECT_EQ(item.FieldByName(u"PERCENTUAL_DIFERIMENTO").AsFloat(), 0);
    EXPECT_FALSE(percentual.Enabled());
}

TEST_F(FiscalDb, DueDateReleaseAndCteRight)
{
    const QDateTime vencimento(QDate(2024, 5, 10), QTime());
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.LIBERACAO_VENCIMENTO_PAGAR (CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
                        "NUMERO_TITULO, USUARIO_LIBERADO, DATA_VENCIMENTO) "
                        "VALUES (1, 101, '123/1', 'MARIA', TO_DATE('10/05/2024', 'DD/MM/YYYY'))"));
    using ne::core::VerificaLiberacaoVencimento;
    EXPECT_EQ(VerificaLiberacaoVencimento(QStringLiteral("123/1"), QStringLiteral("MARIA"), 1, 101, vencimento), 1);
    EXPECT_EQ(VerificaLiberacaoVencimento(QStringLiteral("123/1"), QStringLiteral("JOSE"), 1, 101, vencimento), 0);
    EXPECT_EQ(VerificaLiberacaoVencimento(QStringLiteral("123/1"), QStringLiteral("MARIA"), 1, 101,
                                          vencimento.addDays(1)),
              0);

    // The session's user (DEMO on SQLite, the server login on PostgreSQL).
    standIn.Conn().Session().userName = QStringLiteral("DEMO");
    Exec(QStringLiteral("UPDATE VORNA_RH.FUNCIONARIO SET USERNAME = :USUARIO WHERE CODIGO_FUNCIONARIO = 1"),
         ne::test::Valores({{"USUARIO", ne::core::UsuarioAtual()}}));
    EXPECT_NO_THROW(ne::core::VerificaPermissaoCTe());
    const auto recusa = [this] {
        dialogs.Expect(QStringLiteral("O seu Usuário não tem Permissão para Manifestar um CTe (Cadastro de "
                                      "Funcionário aba \"Permissões\" sub-aba \"CTe\". Por Favor Verifique!"));
        EXPECT_THROW(ne::core::VerificaPermissaoCTe(), ne::EAbort);
    };
    Exec(QStringLiteral("UPDATE VORNA_RH.FUNCIONARIO SET CTE_PERMITIR_FATURAR = 0"));
    recusa();
    Exec(QStringLiteral("DELETE FROM VORNA_RH.FUNCIONARIO"));
    recusa();
}

} // namespace
