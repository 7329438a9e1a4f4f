/*
 * Splits the DIFAL of a transport document between the terminus state, the origin state and the
 * poverty fund. Base and value come first from the two functions handed in; form U keeps that
 * base, while the other forms gross it up again when a reduction or a poverty fund applies. Values
 * left unset in the result mean that nothing was calculated.
 */
#include "entry_invoice/tax_rules/difal_partilha.h"

#include "entry_invoice/tax_rules/calculo_item.h"

namespace ne::entry_invoice {
namespace {

// Halves to even in the program.
Decimal Par(const Decimal& valor)
{
    return valor.Round(2, RoundingMode::HalfEven);
}

} // namespace

PartilhaDifal CalculaDifalPartilha(const DifalCte& d, const FuncoesDifal& funcoes)
{
    PartilhaDifal p;
    p.percentualPartilha =
        !d.percentualPartilha || d.percentualPartilha->IsZero() ? Decimal(100) : *d.percentualPartilha;
    p.percentualPobreza =
        !d.percentualPobreza || d.percentualPobreza->Sign() <= 0 ? Decimal() : *d.percentualPobreza;
    const Decimal& ad = d.aliquotaDestino;
    const Decimal& ai = d.aliquotaInterestadual;
    const Decimal& pp = p.percentualPartilha;
    const Decimal& pf = p.percentualPobreza;
    const Decimal& rd = d.reducaoDestino;
    // Any missing rate zeroes all four values, but only a missing terminus rate sets the flag.
    if (!(ad.Sign() > 0 && ai.Sign() > 0 && pp.Sign() > 0)) {
        p.baseDestino = p.valorInicio = p.valorDestino = p.valorPobreza = Decimal();
        p.faltaAliquotaDestino = ad.Sign() <= 0;
        return p;
    }
    if (d.mercadoria.Sign() <= 0)
        return p;
    const ValoresDifal v{d.forma, d.base, CalculaDiferencialAliquota(ai, ad), ai, ad, false, Decimal()};
    const Decimal h = funcoes.base(v);
    Decimal b = funcoes.valor(v, h);
    const Decimal icmsOrigem = Par(ai * d.base / kCem);
    if (d.forma != u"U") {
        if (rd.Sign() <= 0 && pf.Sign() <= 0) {
            p.baseDestino = h;
        } else {
            // Base 1000, rates 12 and 18, fund 2: 1000 - 120 = 880, 880 / 0.80 = 1100, and b = 220
            // - 120 = 100.
            Decimal g = Par(d.base - icmsOrigem);
            if (rd.Sign() > 0)
                g = Par(g - rd * g / kCem);
            Decimal j = (pf + ad) / kCem;
            // When only the fund pushes the sum to 100 % or more, it is left out of the divisor:
            // 99 + 2 falls back to 0.99.
            if (j >= Decimal(1) && ad < kCem)
                j = ad / kCem;
            if (Decimal(1) - j <= Decimal())
                throw ECalculoItem(kDivisorDifalInvalido.toStdString());
            const Decimal l = Par(g / (Decimal(1) - j));
            p.baseDestino = l;
            b = Par(j * l) - icmsOrigem;
        }
        p.valorPobreza = pf.Sign() <= 0 ? Decimal() : Par(pf / kCem * d.base);
        p.valorDestino = Par((b - *p.valorPobreza) * pp / kCem);
        // The origin takes the remainder, so the three parts add up to b.
        p.valorInicio = Par(b - *p.valorPobreza - *p.valorDestino);
    } else {
        p.baseDestino = h;
        Decimal reduzida = h;
        if (rd.Sign() > 0) {
            reduzida = (h - rd * h / kCem).Round(2, RoundingMode::HalfUp);
            b = Par(ad / kCem * reduzida) - icmsOrigem;
        }
        p.valorDestino = Par(pp / kCem * b);
        p.valorInicio = Par(b * (kCem - pp) / kCem);
        // Here the fund is charged on the reduced base and is not taken out of b.
        p.valorPobreza = pf.Sign() <= 0 ? Decimal() : Par(pf / kCem * reduzida);
    }
    return p;
}

} // namespace ne::entry_invoice
