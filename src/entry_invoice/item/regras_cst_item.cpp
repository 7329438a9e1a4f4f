/*
 * Works out, from plain values, which controls an ICMS code enables, how they are painted and
 * labelled, and what happens to the book-remark box. The functions touch no widget, keep no state
 * and do not call one another, so the same input gives the same answer in any order. "Leave it as
 * it is" has its own form in the results: a missing map entry, an unset optional or Acao::Nada. A
 * caller must tell these from "disabled".
 */
#include "entry_invoice/item/regras_cst_item.h"

namespace ne::entry_invoice {

std::map<ControleMonofasico, EstadoControle> RegrasMonofasicoPorCst(const SituacaoMonofasico& s)
{
    using C = ControleMonofasico;
    std::map<ControleMonofasico, EstadoControle> r;
    // A second call for the same control replaces the first, so a later rule wins.
    const auto liga = [&r](C c, bool habilitado, PinturaControle p = PinturaControle::Padrao) {
        r[c] = {habilitado, p};
    };
    const bool manual = !s.automatico;  // what the rules leave to the user
    // The release boxes other than the exemption's get no entry here, so an ordinary code leaves
    // them as they stand.
    if (!s.monofasico) {
        liga(C::AliquotaIcms, manual, PinturaControle::FaceBotao);
        liga(C::BaseIcms, true);
        liga(C::BaseIbsCbs, !s.devolucao);
        liga(C::AliquotaDesoneracao, true);
        liga(C::ValorDesoneracao, true);
        liga(C::LiberaDesoneracao, s.reducaoHabilitada);
        for (C c : {C::QtdRetencao, C::ValorRetencao, C::PercentualDestino, C::AdRemRetencao, C::MotivoReducaoAdRem,
                    C::QtdRetido, C::AdRemRetido, C::ValorRetido})
            liga(c, false);
        return r;
    }
    bool ok = false;
    // "02" becomes 2 and "61" becomes 61. Text that is no number, or another group, returns the
    // empty map.
    const int grupo = s.grupo.toInt(&ok);
    if (!ok || (grupo != 2 && grupo != 15 && grupo != 53 && grupo != 61))
        return r;
    // Every group: no exemption and no highlighted ICMS on a fuel.
    for (C c : {C::AliquotaDesoneracao, C::ValorDesoneracao, C::LiberaDesoneracao, C::IcmsDestacado})
        liga(c, false);
    liga(C::LiberaBaseIcms, grupo != 61);
    liga(C::ReducaoIcms, grupo == 15 && manual && !s.solicitaBoletim);
    liga(C::IcmsDiferido, grupo == 53 && manual);
    // Retention of the blended biofuel: only group 15 retains now.
    liga(C::LiberaQtdRetencao, grupo == 15);
    liga(C::LiberaValorRetencao, grupo == 15);
    const PinturaControle retencao = grupo == 15 ? PinturaControle::Amarelo : PinturaControle::Padrao;
    // Group 15 with the release ticked gives an enabled yellow edit; group 2 is disabled whatever
    // the tick.
    liga(C::QtdRetencao, grupo != 2 && s.liberaQtdRetencao, retencao);
    liga(C::ValorRetencao, grupo != 2 && s.liberaValorRetencao, retencao);
    for (C c : {C::PercentualDestino, C::AdRemRetencao, C::MotivoReducaoAdRem})
        liga(c, grupo == 15 && manual);
    // Retained earlier: only group 61 brings what was retained before.
    liga(C::LiberaQtdRetido, grupo == 61);
    liga(C::LiberaValorRetido, grupo == 61);
    const PinturaControle retido = grupo == 61 ? PinturaControle::Amarelo : PinturaControle::Padrao;
    liga(C::QtdRetido, grupo != 2 && s.liberaQtdRetido, retido);
    liga(C::ValorRetido, grupo != 2 && s.liberaValorRetido, retido);
    liga(C::AdRemRetido, grupo == 61 && manual);
    if (grupo == 61) {
        // The ICMS was charged before: rate and bases are not this invoice's.
        if (s.automatico)
            liga(C::AliquotaIcms, false, PinturaControle::FaceBotao);
        liga(C::BaseIcms, false);
        liga(C::BaseIbsCbs, false);
        liga(C::LiberaBaseIbsCbs, false);
    }
    return r;
}

RotulosIcms RotulosMonofasico(bool monofasico)
{
    if (monofasico)
        return {QStringLiteral("Valor ad rem"), QStringLiteral("Base ICMS Monofásico"), QStringLiteral("Valor ICMS"),
                false};
    return {QStringLiteral("Alíquota"), QStringLiteral("Base Cálculo"), QStringLiteral("Valor Imposto"), true};
}

bool AbaDifalVisivel(const QString& cfop, bool cteDifal)
{
    // The first CFOP digit tells the origin of an entry: 2 another state, 3 abroad. "2102" shows
    // the tab; "1102" needs cteDifal.
    const QString c = cfop.trimmed();
    return c.startsWith(u'2') || c.startsWith(u'3') || cteDifal;
}

std::optional<EstadoIcmsDestacado> IcmsDestacadoHabilitado(bool monofasico, const QString& situacaoNota,
                                                           int tipoTributacao)
{
    if (monofasico)
        return std::nullopt;
    const QString s = situacaoNota.left(1);
    if (s == u"C" || s == u"F" || s == u"O" || s == u"R")
        return EstadoIcmsDestacado{false, false, false};
    // A negative type locks the edit but leaves its read-only flag alone, as a locked invoice
    // does.
    if (tipoTributacao < 0)
        return EstadoIcmsDestacado{false, false, false};
    // Type 1 gives disabled and read-only; 0 or 2 gives enabled and writable.
    const bool habilitado = tipoTributacao != 1;
    return EstadoIcmsDestacado{habilitado, !habilitado, true};
}

ObsLivrosAoSairCst ObsLivrosAoSairDoCst(const SituacaoObsLivros& s)
{
    using Acao = ObsLivrosAoSairCst::Acao;
    if (s.situacaoNota == u"F")
        return {false, Acao::Nada};
    ObsLivrosAoSairCst r{!s.habilitaCheck, Acao::Nada};
    if (!s.cstMudou)
        return r;
    // Tested before the monophasic case, so a first code runs the box's rule on a fuel as well.
    if (s.cstAnteriorVazio) {
        r.acao = Acao::Clica;
        return r;
    }
    if (s.monofasico)
        return r;
    // A missing type is empty text and counts as untaxed. From "" to "1" gives Marca, or Desmarca
    // when habilitaCheck is set; from "1" to "1" nothing happens.
    const bool eraTributado = s.tipoAnterior == u"1", ficaTributado = s.tipoNovo == u"1";
    if (!eraTributado && ficaTributado)
        r.acao = s.habilitaCheck ? Acao::Desmarca : Acao::Marca;
    else if (eraTributado && !ficaTributado)
        r.acao = Acao::Clica;
    return r;
}

} // namespace ne::entry_invoice
