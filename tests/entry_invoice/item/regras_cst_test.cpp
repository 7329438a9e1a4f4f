// What the ICMS code and the CFOP decide on the item form, as tables: the
// fields each monophasic fuel group opens, the captions, the DIFAL tab, the
// highlighted ICMS and the book-remark box.
#include "entry_invoice/item/regras_cst_item.h"

#include <gtest/gtest.h>

namespace {

using namespace ne::entry_invoice;
using C = ControleMonofasico;
using P = PinturaControle;

const EstadoControle kLigado{true, P::Padrao}, kDesligado{false, P::Padrao};

std::optional<EstadoControle> Estado(const SituacaoMonofasico& s, C controle)
{
    const auto regras = RegrasMonofasicoPorCst(s);
    const auto it = regras.find(controle);
    return it == regras.end() ? std::nullopt : std::optional(it->second);
}

SituacaoMonofasico Grupo(const char* grupo)
{
    SituacaoMonofasico s;
    s.monofasico = true;
    s.grupo = QString::fromLatin1(grupo);
    return s;
}

TEST(RegrasMonofasico, EachGroupOpensItsOwnFields)
{
    struct Caso {
        const char* grupo;
        C controle;
        std::optional<EstadoControle> esperado;
    };
    const Caso casos[] = {
        // taxed: nothing of retention, the rate is the fuel's
        {"02", C::ReducaoIcms, kDesligado},
        {"02", C::LiberaBaseIcms, kLigado},
        {"02", C::QtdRetencao, kDesligado},
        {"02", C::AliquotaIcms, std::nullopt},
        // retention of the blended biofuel: the reduction, destination share and ad rem typed
        {"15", C::ReducaoIcms, kLigado},
        {"15", C::PercentualDestino, kLigado},
        {"15", C::MotivoReducaoAdRem, kLigado},
        {"15", C::LiberaQtdRetencao, kLigado},
        {"15", C::LiberaQtdRetido, kDesligado},
        {"15", C::IcmsDiferido, kDesligado},
        // deferral: the deferred share typed, nothing retained now
        {"53", C::IcmsDiferido, kLigado},
        {"53", C::ReducaoIcms, kDesligado},
        {"53", C::LiberaQtdRetencao, kDesligado},
        // retained earlier: the retained figures, no base of this invoice
        {"61", C::LiberaQtdRetido, kLigado},
        {"61", C::AdRemRetido, kLigado},
        {"61", C::BaseIcms, kDesligado},
        {"61", C::BaseIbsCbs, kDesligado},
        {"61", C::LiberaBaseIbsCbs, kDesligado},
        {"61", C::LiberaBaseIcms, kDesligado},
        {"61", C::AliquotaIcms, std::nullopt},
        // a fuel has no exemption and no highlighted ICMS, whatever its group
        {"15", C::AliquotaDesoneracao, kDesligado},
        {"53", C::LiberaDesoneracao, kDesligado},
        {"61", C::IcmsDestacado, kDesligado},
        // a group that is no number changes nothing
        {"X5", C::ReducaoIcms, std::nullopt},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Estado(Grupo(c.grupo), c.controle), c.esperado)
            << "group " << c.grupo << ", control " << int(c.controle);
    EXPECT_TRUE(RegrasMonofasicoPorCst(Grupo("X5")).empty());
}

TEST(RegrasMonofasico, ReleasedFiguresOpenWithTheirBoxAndTheirGroupsYellow)
{
    SituacaoMonofasico s = Grupo("15");
    EXPECT_EQ(Estado(s, C::QtdRetencao), (EstadoControle{false, P::Amarelo}));
    s.liberaQtdRetencao = true;
    EXPECT_EQ(Estado(s, C::QtdRetencao), (EstadoControle{true, P::Amarelo}));
    // Another group's released figure opens too, in the plain colours.
    s.liberaValorRetido = true;
    EXPECT_EQ(Estado(s, C::ValorRetido), kLigado);
    s.grupo = QStringLiteral("61");
    EXPECT_EQ(Estado(s, C::ValorRetido), (EstadoControle{true, P::Amarelo}));
    EXPECT_EQ(Estado(s, C::QtdRetencao), kLigado);
    // Taxed at the source: nothing released opens.
    s.grupo = QStringLiteral("02");
    EXPECT_EQ(Estado(s, C::QtdRetencao), kDesligado);
    EXPECT_EQ(Estado(s, C::ValorRetido), kDesligado);
}

TEST(RegrasMonofasico, UnderTheAutomaticRulesOrABulletinTheRulesFieldsStayShut)
{
    SituacaoMonofasico s = Grupo("15");
    s.automatico = true;
    for (C c : {C::ReducaoIcms, C::PercentualDestino, C::AdRemRetencao, C::MotivoReducaoAdRem})
        EXPECT_EQ(Estado(s, c), kDesligado) << int(c);
    s.automatico = false;
    s.solicitaBoletim = true;
    EXPECT_EQ(Estado(s, C::ReducaoIcms), kDesligado);
    s = Grupo("53");
    s.automatico = true;
    EXPECT_EQ(Estado(s, C::IcmsDiferido), kDesligado);
    s = Grupo("61");
    s.automatico = true;
    EXPECT_EQ(Estado(s, C::AliquotaIcms), (EstadoControle{false, P::FaceBotao}));
    EXPECT_EQ(Estado(s, C::AdRemRetido), kDesligado);
}

TEST(RegrasMonofasico, AnOrdinaryCodeOfAFuelShutsTheFuelFields)
{
    SituacaoMonofasico s;  // the tab shown for a fuel sold under an ordinary code
    s.reducaoHabilitada = true;
    EXPECT_EQ(Estado(s, C::AliquotaIcms), (EstadoControle{true, P::FaceBotao}));
    EXPECT_EQ(Estado(s, C::BaseIcms), kLigado);
    EXPECT_EQ(Estado(s, C::BaseIbsCbs), kLigado);
    EXPECT_EQ(Estado(s, C::AliquotaDesoneracao), kLigado);
    EXPECT_EQ(Estado(s, C::LiberaDesoneracao), kLigado);
    for (C c : {C::QtdRetencao, C::ValorRetencao, C::PercentualDestino, C::AdRemRetencao, C::QtdRetido,
                C::AdRemRetido, C::ValorRetido})
        EXPECT_EQ(Estado(s, c), kDesligado) << int(c);
    for (C c : {C::LiberaBaseIcms, C::ReducaoIcms, C::IcmsDestacado, C::LiberaQtdRetencao})
        EXPECT_EQ(Estado(s, c), std::nullopt) << int(c);
    // The exemption's box follows the reduction; a return types no IBS/CBS base.
    s.reducaoHabilitada = false;
    s.devolucao = true;
    s.automatico = true;
    EXPECT_EQ(Estado(s, C::LiberaDesoneracao), kDesligado);
    EXPECT_EQ(Estado(s, C::BaseIbsCbs), kDesligado);
    EXPECT_EQ(Estado(s, C::AliquotaIcms), (EstadoControle{false, P::FaceBotao}));
}

TEST(RegrasCfopCst, CaptionsDifalTabAndHighlightedIcms)
{
    EXPECT_EQ(RotulosMonofasico(true).aliquota, QStringLiteral("Valor ad rem"));
    EXPECT_EQ(RotulosMonofasico(true).base, QStringLiteral("Base ICMS Monofásico"));
    EXPECT_EQ(RotulosMonofasico(true).valor, QStringLiteral("Valor ICMS"));
    EXPECT_FALSE(RotulosMonofasico(true).percentualVisivel);
    EXPECT_EQ(RotulosMonofasico(false).aliquota, QStringLiteral("Alíquota"));
    EXPECT_EQ(RotulosMonofasico(false).base, QStringLiteral("Base Cálculo"));
    EXPECT_EQ(RotulosMonofasico(false).valor, QStringLiteral("Valor Imposto"));
    EXPECT_TRUE(RotulosMonofasico(false).percentualVisivel);

    struct Difal {
        const char* cfop;
        bool cte, visivel;
    };
    for (const Difal& d : {Difal{"2102", false, true}, Difal{"3102", false, true}, Difal{"1102", false, false},
                           Difal{"1102", true, true}, Difal{"", false, false}})
        EXPECT_EQ(AbaDifalVisivel(QString::fromLatin1(d.cfop), d.cte), d.visivel) << d.cfop << " " << d.cte;

    struct Destacado {
        bool monofasico;
        const char* situacao;
        int tipo;
        std::optional<bool> habilitado;
        bool somenteLeitura, alteraLeitura;
    };
    const Destacado casos[] = {
        {false, "A", 2, true, false, true},   // untaxed: typed from the document
        {false, "A", 1, false, true, true},   // taxed: the computed ICMS, read-only
        {false, "D", -1, false, false, false}, // no code yet
        {false, "F", 2, false, false, false}, // closed, cancelled, in analysis or refused: locked
        {false, "C", 2, false, false, false},
        {false, "O", 2, false, false, false},
        {false, "R", 2, false, false, false},
        {true, "A", 2, std::nullopt, false, false},  // a fuel's group decides
    };
    for (const Destacado& c : casos) {
        const auto e = IcmsDestacadoHabilitado(c.monofasico, QString::fromLatin1(c.situacao), c.tipo);
        ASSERT_EQ(e.has_value(), c.habilitado.has_value()) << c.situacao << " " << c.tipo;
        if (!e)
            continue;
        EXPECT_EQ(e->habilitado, *c.habilitado) << c.situacao << " " << c.tipo;
        EXPECT_EQ(e->somenteLeitura, c.somenteLeitura) << c.situacao << " " << c.tipo;
        EXPECT_EQ(e->alteraLeitura, c.alteraLeitura) << c.situacao << " " << c.tipo;
    }
}

TEST(RegrasCfopCst, BookRemarkBoxOnLeavingTheCode)
{
    using A = ObsLivrosAoSairCst::Acao;
    struct Caso {
        const char* situacao;
        bool habilitaCheck, mudou, anteriorVazio, monofasico;
        const char *tipoAnterior, *tipoNovo;
        bool habilitado;
        A acao;
    };
    const Caso casos[] = {
        {"F", false, true, false, false, "2", "1", false, A::Nada},  // closed: locked, untouched
        {"A", false, false, false, false, "2", "1", true, A::Nada},  // unchanged code
        {"A", true, false, false, false, "2", "1", false, A::Nada},  // code typed by hand: locked
        {"A", false, true, true, false, "", "1", true, A::Clica},    // first code of the item
        {"A", false, true, false, false, "2", "1", true, A::Marca},  // onto a taxed code
        {"A", true, true, false, false, "2", "1", false, A::Desmarca},
        {"A", false, true, false, false, "1", "2", true, A::Clica},  // away from a taxed code
        {"A", false, true, false, false, "1", "1", true, A::Nada},
        {"A", false, true, false, false, "2", "", true, A::Nada},
        {"A", false, true, false, true, "2", "1", true, A::Nada},    // a fuel keeps the box
    };
    for (const Caso& c : casos) {
        SituacaoObsLivros s{QString::fromLatin1(c.situacao), c.habilitaCheck, c.mudou, c.anteriorVazio,
                            c.monofasico, QString::fromLatin1(c.tipoAnterior), QString::fromLatin1(c.tipoNovo)};
        const ObsLivrosAoSairCst r = ObsLivrosAoSairDoCst(s);
        EXPECT_EQ(r.habilitado, c.habilitado) << c.situacao << c.tipoAnterior << c.tipoNovo;
        EXPECT_EQ(r.acao, c.acao) << c.situacao << " " << c.tipoAnterior << " -> " << c.tipoNovo;
    }
}

} // namespace
