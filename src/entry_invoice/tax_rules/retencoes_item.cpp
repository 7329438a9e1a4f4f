/*
 * Works out an item's PIS/COFINS bases and retention totals from its arguments alone; the two
 * bases share one gross value and part only in their deductions.
 */
#include "entry_invoice/tax_rules/retencoes_item.h"

namespace ne::entry_invoice {

Decimal TruncaDuasCasas(const Decimal& valor)
{
    return valor.Round(2, RoundingMode::Truncate);
}

BasesPisCofins CalculaBasePisCofins(const Decimal& mercadoria, const Decimal& despesas, const Decimal& desconto,
                                    const Decimal& frete, const Decimal& icmsDestacado, const Decimal& fecp,
                                    const DeducoesPisCofins& deduz)
{
    const Decimal bruto = mercadoria + despesas - desconto + frete;
    // Each tax is floored at zero separately. Goods 1000, expenses 50, discount 30 and freight 20
    // give 1040; deducting ICMS 180 and poverty fund 20 leaves 840.
    auto base = [&](bool icms, bool fecpDeduz) {
        const Decimal b = bruto - (icms ? icmsDestacado : Decimal()) - (fecpDeduz ? fecp : Decimal());
        return b.Sign() < 0 ? Decimal() : b;
    };
    return {base(deduz.icmsPis, deduz.fecpPis), base(deduz.icmsCofins, deduz.fecpCofins)};
}

TotaisPrevidencia TotalizaPrevidencia(const RetencaoPrevidencia& r)
{
    TotaisPrevidencia t;
    t.principal = r.principal - r.subcontratado - r.processoPrincipal;
    t.adicional = r.adicional - r.processoAdicional;
    t.geral = t.principal + t.adicional;
    return t;
}

} // namespace ne::entry_invoice
