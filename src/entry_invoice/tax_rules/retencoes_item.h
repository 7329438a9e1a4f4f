#pragma once
// Small sums of an incoming item: the cut to two places the importers use
// for an item's share, the PIS/COFINS bases of a supplier whose court
// injunction excludes ICMS from them, and the social-security retention
// totals.
#include "platform/util/decimal.h"

namespace ne::entry_invoice {

// Cut (towards zero) to two places: 12.3456 gives 12.34, -1.239 gives -1.23.
Decimal TruncaDuasCasas(const Decimal& valor);

struct DeducoesPisCofins {
    bool icmsPis = false, icmsCofins = false, fecpPis = false, fecpCofins = false;
};
struct BasesPisCofins {
    Decimal pis, cofins;
};
// The goods value with expenses and freight, less the invoice discount and,
// as the flags say, the highlighted ICMS and the poverty fund; never below 0.
BasesPisCofins CalculaBasePisCofins(const Decimal& mercadoria, const Decimal& despesas, const Decimal& desconto,
                                    const Decimal& frete, const Decimal& icmsDestacado, const Decimal& fecp,
                                    const DeducoesPisCofins& deduz);

struct RetencaoPrevidencia {
    Decimal principal, subcontratado, processoPrincipal;  // PREV_RETENCAO_PRINCIPAL, ..._SUBCONTRATADO, PREV_VALOR_PROCESSO_PRINCIPAL
    Decimal adicional, processoAdicional;                 // PREV_RETENCAO_ADICIONAL, PREV_VALOR_PROCESSO_ADICIONAL
};
struct TotaisPrevidencia {
    Decimal principal, adicional, geral;
};
// Not rounded and not bounded: deductions above the retention give a
// negative total.
TotaisPrevidencia TotalizaPrevidencia(const RetencaoPrevidencia& r);

} // namespace ne::entry_invoice
