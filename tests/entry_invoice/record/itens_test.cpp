// The items of an invoice on the stand-in database: what a new item starts
// with, taken from its invoice's category, its company's country and the
// item entered last; and the IPI code an item of a company abroad gets back
// when it is changed.
#include "nota_fixture.h"

#include "entry_invoice/record/itens_nota.h"

#include <optional>
#include <utility>

namespace ne::entry_invoice::testing {
namespace {

class ItensTest : public NotaTest {
protected:
    // An invoice of `empresa` in `categoria`, with stored items of those CFOPs
    // and ICMS codes, in the order they were entered.
    using Itens = std::initializer_list<std::pair<const char*, const char*>>;
    void InsereNota(int chave, int empresa, int categoria, Itens itensGravados = {})
    {
        Exec(QStringLiteral(
                 "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
                 "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, SENHA, ORIGEM, "
                 "CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, "
                 "IMPORTADA) VALUES (:NOTA, 102, :EMPRESA, :NUMERO, '1', 'NF', TRUNC(SYSDATE), TRUNC(SYSDATE), 0, 0, "
                 ":SENHA, 'M', 'N', 'A', :CATEGORIA, 1, 'C', 1, 0)"),
             ne::test::Valores(
                 {{"NOTA", chave}, {"EMPRESA", empresa}, {"NUMERO", chave}, {"SENHA", chave}, {"CATEGORIA", categoria}}));
        int item = chave * 10;
        for (const auto& [cfop, cst] : itensGravados)
            Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                                "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_NATUREZA_OPERACAO, "
                                "CODIGO_SITUACAO_TRIBUTARIA) VALUES (:ITEM, :NOTA, 2001, 2, :CFOP, :CST)"),
                 ne::test::Valores({{"ITEM", ++item},
                                    {"NOTA", chave},
                                    {"CFOP", QString::fromLatin1(cfop)},
                                    {"CST", QString::fromLatin1(cst)}}));
    }
    data::Query& Item() { return *itens.Q_Item_Entrada; }

    ItensNotaEntrada itens;

    ItensTest() { itens.ComPadroesDeNovoItem = true; }
};

TEST_F(ItensTest, ANewItemStartsFromItsCategoryCountryAndTheLastItem)
{
    // Category 1 credits the DIFAL but no ICMS; category 2 imports.
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET CREDITA_ICMS = 0, CREDITA_IPI = 1, "
         "CREDITA_DIFERENCIAL_ALIQUOTA = 1, IMPORTACAO = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET CREDITA_ICMS = 1, CREDITA_IPI = 0, "
         "CREDITA_DIFERENCIAL_ALIQUOTA = 0, IMPORTACAO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 2");
    struct Caso {
        const char* nome;
        int empresa, categoria;
        Itens gravados;
        int paisEmpresa;                            // the configured country of the group
        QVariant creditaIcms, creditaIpi, creditaDifal, tipoDi, cfop, cstIcms, cstIpi;
    };
    const QVariant nulo;
    const QString estrangeiro = QStringLiteral("003");
    const Caso casos[] = {
        {"first item, category with its row", 1, 1, {}, 1058, 0, 1, 1, nulo, nulo, nulo, nulo},
        {"no category row", 1, 999, {}, 1058, 1, 0, nulo, nulo, nulo, nulo, nulo},
        {"import category", 1, 2, {}, 1058, 1, 0, 0, 0, nulo, nulo, nulo},
        {"the last item's CFOP and CST", 1, 1, {{"1102", "000"}, {"2102", "020"}}, 1058, 0, 1, 1, nulo,
         QStringLiteral("2102"), QStringLiteral("020"), nulo},
        {"a company abroad", 3, 1, {}, 1058, 0, 1, 1, nulo, nulo, nulo, estrangeiro},
        {"the value-added-tax configuration", 1, 1, {}, 5860, 0, 1, 1, nulo, nulo, nulo, estrangeiro},
    };
    int chave = 9700;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET CODIGO_PAIS_EMPRESA = :PAIS"),
             ne::test::Valores({{"PAIS", caso.paisEmpresa}}));
        InsereNota(++chave, caso.empresa, caso.categoria, caso.gravados);
        std::optional<bool> cfopCopiado;
        itens.AposPadroesNovoItem = [&](bool copiado) { cfopCopiado = copiado; };
        itens.Abre(chave);
        Item().Insert();
        const auto valor = [this](const char16_t* coluna) { return Item().FieldByName(coluna).Value(); };
        const auto igual = [](const QVariant& a, const QVariant& b) {
            return a.isNull() || b.isNull() ? a.isNull() == b.isNull() : a.toString() == b.toString();
        };
        EXPECT_EQ(valor(u"SEQUENCIAL_NOTA_ENTRADA").toInt(), chave);
        EXPECT_GT(valor(u"SEQUENCIAL_ITEM_ENTRADA").toDouble(), 0);
        EXPECT_PRED2(igual, valor(u"CREDITA_ICMS"), caso.creditaIcms);
        EXPECT_PRED2(igual, valor(u"CREDITA_IPI"), caso.creditaIpi);
        EXPECT_PRED2(igual, valor(u"CREDITA_DIFERENCIAL_ALIQUOTA"), caso.creditaDifal);
        EXPECT_PRED2(igual, valor(u"TIPO_DI"), caso.tipoDi);
        EXPECT_PRED2(igual, valor(u"CODIGO_NATUREZA_OPERACAO"), caso.cfop);
        EXPECT_PRED2(igual, valor(u"CODIGO_SITUACAO_TRIBUTARIA"), caso.cstIcms);
        EXPECT_PRED2(igual, valor(u"SITUACAO_TRIBUTARIA_IPI"), caso.cstIpi);
        EXPECT_EQ(cfopCopiado, !caso.cfop.isNull());
        // Every case: PIS/COFINS without credit, the computed values at zero.
        EXPECT_EQ(valor(u"SITUACAO_TRIBUTARIA_PIS").toString(), QStringLiteral("70"));
        EXPECT_EQ(valor(u"SITUACAO_TRIBUTARIA_COFINS").toString(), QStringLiteral("70"));
        for (const char16_t* zero : {u"CREDITA_PIS", u"CREDITA_COFINS", u"VALOR_MERCADORIA", u"VALOR_ICMS_ST",
                                     u"LIBERADO_VALOR_ICMS_NFE1", u"LIBERADO_VALOR_CBS", u"VALOR_FCP_ST_RET",
                                     u"PREV_POSSUI_CONTRIBUICAO"}) {
            EXPECT_FALSE(Item().FieldByName(zero).IsNull()) << QString::fromUtf16(zero).toStdString();
            EXPECT_EQ(valor(zero).toDouble(), 0) << QString::fromUtf16(zero).toStdString();
        }
        EXPECT_EQ(valor(u"MOTREDADREM").toInt(), 9);
        EXPECT_EQ(valor(u"IMPORT_TIPO_INTERMEDIADOR").toInt(), 1);
        EXPECT_EQ(valor(u"CALCULAR_DEPRECIACAO").toInt(), 1);
        Item().Cancel();
    }
}

TEST_F(ItensTest, AnItemOfACompanyAbroadGetsItsIpiCodeBackWhenChanged)
{
    struct Caso {
        const char* nome;
        int empresa, paisEmpresa;
        const char* ipi;  // the stored IPI code
        QString depois;
    };
    const Caso casos[] = {
        {"abroad without a code", 3, 1058, nullptr, QStringLiteral("003")},
        {"abroad with its code", 3, 1058, "49", QStringLiteral("49")},
        {"abroad under the value-added-tax configuration", 3, 5860, nullptr, QString()},
        {"in Brazil", 1, 1058, nullptr, QString()},
    };
    int chave = 9720;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET CODIGO_PAIS_EMPRESA = :PAIS"),
             ne::test::Valores({{"PAIS", caso.paisEmpresa}}));
        InsereNota(++chave, caso.empresa, 1, {{"1102", "000"}});
        if (caso.ipi)
            Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET SITUACAO_TRIBUTARIA_IPI = :IPI "
                                "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                 ne::test::Valores({{"IPI", QString::fromLatin1(caso.ipi)}, {"NOTA", chave}}));
        itens.Abre(chave);
        Item().Edit();
        EXPECT_EQ(Item().FieldByName(u"SITUACAO_TRIBUTARIA_IPI").AsString(), caso.depois);
        // And the item is stored so.
        Item().Post();
        Item().ApplyUpdates();
        Item().CommitUpdates();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT SITUACAO_TRIBUTARIA_IPI FROM VORNA_MAT.ITEM_ENTRADA "
                                        "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                         ne::test::Valores({{"NOTA", chave}}))
                      .toString(),
                  caso.depois);
    }
}

TEST_F(ItensTest, TheHeaderTotalsAreTheItemsSums)
{
    InsereNota(9740, 1, 1, {{"1102", "000"}, {"1102", "000"}});
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 200, VALOR_TOTAL_PRESUMIDO_CBS = 9 "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 9740");
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_ICMS_ST = 1.5, VALOR_FRETE = 2, VALOR_IMPOSTO_IMPORTACAO = 3, "
         "QBCMONORETEN = 4, VICMSMONORETEN = 5, VALOR_FCP_ST = 0.25, VALOR_FCP_ST_RET = 0.5, BASE_CALCULO_IBS_CBS = 100, "
         "VALOR_IBS_UF = 0.1, VALOR_IBS_MUN = 0.05, VALOR_CBS = 0.9, VALOR_CBS_DEVOLVIDO = 0.01 "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 9740");
    ItensNotaEntrada::AtualizaNotaPelosItens(9740, false);
    const std::pair<const char*, double> totais[] = {
        {"SUBSTITUICAO_ICMS", 3},     {"FRETE", 4},          {"VALOR_IMPOSTO_IMPORTACAO", 6}, {"QBCMONORETEN", 8},
        {"VICMSMONORETEN", 10},       {"VALOR_FCP_ST", 0.5}, {"VALOR_FCP_ST_RET", 1},         {"BASE_CALCULO_IBS_CBS", 200},
        {"VALOR_TOTAL_IBS_UF", 0.2},  {"VALOR_TOTAL_IBS_MUN", 0.1}, {"VALOR_TOTAL_IBS", 0.3}, {"VALOR_TOTAL_CBS", 1.8},
        {"VALOR_CBS_DEVOLVIDO", 0.02}, {"VALOR_TOTAL_PRESUMIDO_CBS", 0},
        // products + freight + ST + FCP-ST
        {"VALOR_TOTAL", 207.5}};
    for (const auto& [coluna, valor] : totais)
        EXPECT_NEAR(Scalar(QStringLiteral("SELECT %1 FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9740")
                               .arg(QString::fromLatin1(coluna)))
                        .toDouble(),
                    valor, 1e-9)
            << coluna;
}

// The invoice's own discount stays unless its items carry the discount; the
// total takes off the discount that ends up stored, not the one before.
TEST_F(ItensTest, TheHeaderTotalTakesOffTheDiscountItKeeps)
{
    InsereNota(9741, 1, 1, {{"1102", "000"}, {"1102", "000"}});
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_FRETE = 2, VALOR_DESCONTO_ITEM = 1.25 "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 9741");
    const struct {
        bool descontoPelosItens;
        double descontos;
        double total;
    } casos[] = {{false, 7, 197}, {true, 2.5, 201.5}};
    for (const auto& caso : casos) {
        Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 200, DESCONTOS = 7 WHERE SEQUENCIAL_NOTA_ENTRADA = 9741");
        ItensNotaEntrada::AtualizaNotaPelosItens(9741, caso.descontoPelosItens);
        EXPECT_NEAR(Scalar(QStringLiteral("SELECT DESCONTOS FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9741"))
                        .toDouble(),
                    caso.descontos, 1e-9)
            << caso.descontoPelosItens;
        EXPECT_NEAR(Scalar(QStringLiteral("SELECT VALOR_TOTAL FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9741"))
                        .toDouble(),
                    caso.total, 1e-9)
            << caso.descontoPelosItens;
    }
}

} // namespace
} // namespace ne::entry_invoice::testing
