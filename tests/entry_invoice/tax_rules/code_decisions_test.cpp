// What each tax-code check decides from the code's classes: refusals with
// their messages, rate edits closed or available, release boxes.
#include "entry_invoice/tax_rules/codigos_imposto.h"
#include "campos_gravados.h"

#include <gtest/gtest.h>

namespace {

using namespace ne::entry_invoice;
using ne::entry_invoice::testing::CaixaGravada;
using ne::entry_invoice::testing::CampoGravado;

struct CasoCstIcms {
    const char* nome;
    QString cst;
    std::optional<ClasseCstIcms> classe;
    ContextoCstIcms contexto;
    bool aceito;
    const char* mensagem;  // part of it, "" for none
    bool fecha, caixa;
};

TEST(CstIcms, Decisions)
{
    const ClasseCstIcms tributado{1, 0}, diferido{1, 1}, isento{2, 0};
    const CasoCstIcms casos[] = {
        {"not registered", "999", std::nullopt, {}, false, "não cadastrado", false, false},
        {"taxed, the form only adjusts", "000", tributado, {}, true, "", false, true},
        {"taxed, save demands a rate", "000", tributado, {.exigeValores = true, .aliquota = 0, .valor = 10}, false,
         "alíquota de ICMS", false, true},
        {"taxed, save demands a value", "000", tributado, {.exigeValores = true, .aliquota = 12, .valor = 0},
         false, "valor de ICMS", false, true},
        {"deferral accepts a zero value", "051", diferido, {.exigeValores = true, .aliquota = 12, .valor = 0},
         true, "", false, true},
        {"deferral still needs a rate", "051", diferido, {.exigeValores = true, .aliquota = 0, .valor = 0}, false,
         "alíquota de ICMS", false, true},
        {"refund category demands nothing", "000", tributado,
         {.exigeValores = true, .aliquota = 0, .valor = 0, .ressarcimentoSt = true}, true, "", false, true},
        {"untaxed closes and clears", "040", isento, {}, true, "", true, false},
        {"untaxed on save keeps the rate", "040", isento, {.exigeValores = true}, true, "", false, false},
        {"090 on a transfer category is typed", "090", ClasseCstIcms{3, 0}, {.transferencia = true}, true, "",
         false, true},
        {"090 on a special regime is typed", "090", ClasseCstIcms{3, 0}, {.regimeEspecial = true}, true, "",
         false, true},
        {"other untaxed on a transfer closes", "040", isento, {.exigeValores = true, .transferencia = true}, true,
         "", true, false},
    };
    for (const auto& c : casos) {
        const DecisaoCst d = DecideCstIcms(c.cst, c.classe, c.contexto);
        EXPECT_EQ(d.aceito, c.aceito) << c.nome;
        EXPECT_TRUE(d.mensagem.contains(QString::fromUtf8(c.mensagem))) << c.nome << ": " << d.mensagem.toStdString();
        EXPECT_EQ(d.mensagem.isEmpty(), *c.mensagem == 0) << c.nome;
        if (c.classe) {
            EXPECT_EQ(d.fechaAliquota, c.fecha) << c.nome;
            EXPECT_EQ(d.caixaHabilitada, c.caixa) << c.nome;
        }
    }
}

TEST(CstIpi, Decisions)
{
    const ClasseCstEntrada tributado{"E", 1, 0}, aliquotaZero{"E", 1, 1}, naoTributado{"E", 2, 0},
        saida{"S", 1, 0};
    struct Caso {
        const char* nome;
        std::optional<ClasseCstEntrada> classe;
        bool exige;
        double aliquota, valor;
        bool aceito, intactas, fecha, caixa;
        const char* mensagem;
    } casos[] = {
        {"not registered", std::nullopt, false, 0, 0, false, true, false, false, "não cadastrado"},
        {"exit code", saida, false, 5, 5, false, true, false, false, "não é de operações de entrada"},
        {"taxed, no rate on save", tributado, true, 0, 0, false, true, false, false, "alíquota de IPI"},
        {"taxed, no value on save", tributado, true, 5, 0, false, true, false, false, "valor de IPI"},
        {"taxed", tributado, false, 5, 5, true, false, false, true, ""},
        {"zero rate accepted with zeros on save", aliquotaZero, true, 0, 0, true, false, false, true, ""},
        {"zero rate closes in the form", aliquotaZero, false, 0, 0, true, false, true, true, ""},
        {"untaxed closes", naoTributado, false, 5, 5, true, false, true, false, ""},
    };
    for (const auto& c : casos) {
        const DecisaoCst d = DecideCstIpi(c.classe, c.exige, c.aliquota, c.valor);
        EXPECT_EQ(d.aceito, c.aceito) << c.nome;
        EXPECT_EQ(d.edicoesIntactas, c.intactas) << c.nome;
        EXPECT_TRUE(d.mensagem.contains(QString::fromUtf8(c.mensagem))) << c.nome;
        if (!c.intactas) {
            EXPECT_EQ(d.fechaAliquota, c.fecha) << c.nome;
            EXPECT_EQ(d.caixaHabilitada, c.caixa) << c.nome;
        }
    }
}

TEST(CstPisCofins, Decisions)
{
    struct Caso {
        const char* nome;
        std::optional<ClasseCstEntrada> classe;
        bool exige;
        double aliqPis, valorPis, aliqCofins, valorCofins;
        bool aceito, intactas, fecha, caixa;
        const char* mensagem;
    } casos[] = {
        {"not registered", std::nullopt, false, 0, 0, 0, 0, false, true, false, false, "não cadastrado"},
        {"exit code", ClasseCstEntrada{"S", 1, 0}, false, 0, 0, 0, 0, false, true, false, false,
         "não é de operações de entrada"},
        {"either rate 0 on save", ClasseCstEntrada{"E", 1, 0}, true, 1.65, 10, 0, 10, false, true, false, true,
         "alíquota de PIS/Cofins"},
        {"either value 0 on save", ClasseCstEntrada{"E", 1, 0}, true, 1.65, 0, 7.6, 10, false, true, false, true,
         "valor de PIS/Cofins"},
        {"taxed", ClasseCstEntrada{"E", 1, 0}, false, 1.65, 0, 7.6, 0, true, false, false, true, ""},
        {"presumed credit is taxed", ClasseCstEntrada{"E", 3, 0}, true, 1, 1, 1, 1, true, false, false, true, ""},
        {"untaxed clears all four", ClasseCstEntrada{"E", 2, 0}, false, 1, 1, 1, 1, true, false, true, false, ""},
        {"zero rate clears all four", ClasseCstEntrada{"E", 1, 1}, true, 0, 0, 0, 0, true, false, true, true, ""},
        {"other type refuses silently", ClasseCstEntrada{"E", 9, 0}, false, 1, 1, 1, 1, false, true, false, false,
         ""},
    };
    for (const auto& c : casos) {
        const DecisaoCst d =
            DecideCstPisCofins(c.classe, c.exige, c.aliqPis, c.valorPis, c.aliqCofins, c.valorCofins);
        EXPECT_EQ(d.aceito, c.aceito) << c.nome;
        EXPECT_EQ(d.edicoesIntactas, c.intactas) << c.nome;
        EXPECT_EQ(d.fechaAliquota, c.fecha) << c.nome;
        EXPECT_EQ(d.caixaHabilitada, c.caixa) << c.nome;
        EXPECT_TRUE(d.mensagem.contains(QString::fromUtf8(c.mensagem))) << c.nome;
        EXPECT_EQ(d.mensagem.isEmpty(), *c.mensagem == 0) << c.nome;
    }
}

TEST(LiberacaoDeValor, TheBoxReleasesTheEditAndNeedsBothValuesWhenAsked)
{
    CampoGravado valor;
    EXPECT_TRUE(LiberaEdicaoCampo(valor, nullptr));
    EXPECT_TRUE(valor.estados.isEmpty()) << "no box, nothing happens";
    for (bool marcada : {true, false}) {
        CaixaGravada caixa;
        caixa.marcada = marcada;
        LiberaEdicaoCampo(valor, &caixa);
        EXPECT_EQ(valor.estados.back(), marcada ? QStringLiteral("liberado") : QStringLiteral("travado"));
    }

    struct Caso {
        double primeiro, segundo;
        bool marcada;
        bool habilitada, continuaMarcada, liberado;
    } casos[] = {
        {100, 5, true, true, true, true},
        {100, 5, false, true, false, false},
        {0, 5, true, false, false, false},
        {100, 0, true, false, false, false},
        {-1, 5, true, false, false, false},
    };
    for (const Caso& c : casos) {
        CampoGravado base, aliquota, iss;
        base.valor = c.primeiro;
        aliquota.valor = c.segundo;
        CaixaGravada caixa;
        caixa.marcada = c.marcada;
        EXPECT_TRUE(LiberaEdicaoCampoComValores(base, aliquota, iss, &caixa));
        const std::string nome = std::to_string(c.primeiro) + " " + std::to_string(c.segundo);
        EXPECT_EQ(caixa.habilitada, c.habilitada) << nome;
        EXPECT_EQ(caixa.marcada, c.continuaMarcada) << nome;
        EXPECT_EQ(iss.estados, QStringList{c.liberado ? QStringLiteral("liberado") : QStringLiteral("travado")}) << nome;
    }
    CampoGravado base, aliquota, iss;
    EXPECT_TRUE(LiberaEdicaoCampoComValores(base, aliquota, iss, nullptr));
    EXPECT_TRUE(iss.estados.isEmpty());
}

TEST(CstMonofasicoTest, TheFourFuelCodes)
{
    for (const char* cst : {"002", "015", "053", "061"})
        EXPECT_TRUE(CstMonofasico(QString::fromLatin1(cst))) << cst;
    for (const char* cst : {"102", "000", "02", "", "160"})
        EXPECT_FALSE(CstMonofasico(QString::fromLatin1(cst))) << cst;
}

} // namespace
