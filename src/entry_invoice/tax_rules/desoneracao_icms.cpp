/*
 * Decides what becomes of an item's exempted ICMS and hands it back as an action with value and
 * reason; nothing is written to the item here. The configured method picks the branch: some
 * methods try the SUFRAMA and public-body case first, and the rest depends on the benefit, the
 * SEFAZ resolution and the CST classes. The result is a gross-up of the goods value, a plain rate
 * on the base, a clearing or no action.
 */
#include "entry_invoice/tax_rules/desoneracao_icms.h"

#include "entry_invoice/tax_rules/calculo_item.h"

namespace ne::entry_invoice {
namespace {

Decimal Fracao(const Decimal& aliquota)
{
    // The gross-ups divide by 1 minus this fraction, so 100 % would divide by 0.
    if (aliquota >= kCem)
        throw ECalculoItem(kAliquotaDesoneracaoInvalida.toStdString());
    return aliquota / kCem;
}

Desoneracao Grava(const Decimal& valor, bool comAjuste)
{
    return {Desoneracao::Acao::Grava, valor, valor.Sign() > 0 ? kMotivoOutros : 0, comAjuste};
}

Desoneracao Limpa(const ItemDesoneracao& item)
{
    // With no value above 0 stored there is nothing to clear, and the columns stay untouched.
    return item.valorAtual.Sign() > 0 ? Desoneracao{Desoneracao::Acao::Limpa} : Desoneracao{};
}

// Deferral grosses up the whole value, a reducing CST the reduced one.
Desoneracao DiferimentoOuReducao(const ItemDesoneracao& item)
{
    // Deferral wins when the CST both defers and reduces. A reducing CST without a reduction
    // percent clears.
    if (item.diferimento == 0 && item.tipoReducao > 0)
        return item.reducao.Sign() > 0
                   ? Grava(GrossUpReduzidoDesoneracao(item.mercadoria, item.aliquota, item.reducao), true)
                   : Limpa(item);
    return item.diferimento == 1 ? Grava(GrossUpDesoneracao(item.mercadoria, item.aliquota), true) : Limpa(item);
}

// Sales to the free-trade zone or to a public body: the rate on the base.
std::optional<Desoneracao> SuframaOuOrgaoPublico(const ItemDesoneracao& item)
{
    if (!(item.suframa && item.suframaValida) && !item.orgaoPublico)
        return std::nullopt;
    const Decimal valor = item.aliquota * item.base / kCem;
    // A SUFRAMA registration takes precedence over the public-body reason.
    const int motivo = valor.Sign() <= 0                           ? 0
                       : item.orgaoPublico && !item.suframa ? kMotivoOrgaoPublico
                                                                   : kMotivoSuframa;
    return Desoneracao{Desoneracao::Acao::Suframa, valor, motivo, false};
}

Desoneracao MetodoM(const ItemDesoneracao& item, bool elegivel)
{
    if (!elegivel)
        return Limpa(item);
    const Decimal sobreBase = item.aliquota * item.base / kCem;
    if (item.tipoTributacao == 1)
        return item.resolucaoSefaz == 0 ? Grava(sobreBase, false) : DiferimentoOuReducao(item);
    return item.resolucaoSefaz != 0 ? Grava(GrossUpDesoneracao(item.mercadoria, item.aliquota), true)
                                    : Grava(sobreBase, false);
}

// Only the items under a SEFAZ resolution are exempted.
Desoneracao MetodoE(const ItemDesoneracao& item, bool elegivel)
{
    if (!elegivel)
        return Limpa(item);
    // Any value but 1 leaves a stored exemption standing, while a missing benefit clears it.
    if (item.resolucaoSefaz != 1)
        return {};
    return item.tipoTributacao == 1 ? DiferimentoOuReducao(item)
                                    : Grava(GrossUpDesoneracao(item.mercadoria, item.aliquota), true);
}

} // namespace

Decimal GrossUpDesoneracao(const Decimal& mercadoria, const Decimal& aliquota)
{
    const Decimal a = Fracao(aliquota);
    // Goods of 82 at 18 % gross up to 82 / 0.82 = 100, of which 18 is exempted.
    return mercadoria / (Decimal(1) - a) * a;
}

Decimal GrossUpReduzidoDesoneracao(const Decimal& mercadoria, const Decimal& aliquota, const Decimal& reducao)
{
    const Decimal a = Fracao(aliquota);
    const Decimal r = reducao / kCem;
    // Only the ICMS on the part taken off the base is exempted: 82 at 18 % with a reduction of 50
    // % gives 0.91 x 82 / 0.82 - 82 = 9. A reduction of 0 gives 0.
    return (Decimal(1) - a * (Decimal(1) - r)) * mercadoria / (Decimal(1) - a) - mercadoria;
}

Desoneracao CalculaDesoneracao(const ItemDesoneracao& item)
{
    const bool elegivel = item.exigeBeneficio && item.aliquota.Sign() > 0 && item.possuiBeneficio;
    if (item.metodo == u"METODO_M") {
        // Tried before eligibility counts, so this case needs no benefit code.
        if (auto s = SuframaOuOrgaoPublico(item))
            return *s;
        return MetodoM(item, elegivel);
    }
    if (item.metodo == u"METODO_E")
        return MetodoE(item, elegivel);
    if (item.metodo == u"METODO_H") {
        if (auto s = SuframaOuOrgaoPublico(item))
            return *s;
        return MetodoE(item, elegivel);
    }
    if (item.metodo == u"METODO_O" || item.metodo == u"METODO_P")
        return item.suframa ? Desoneracao{} : MetodoE(item, elegivel);
    return {};
}

} // namespace ne::entry_invoice
