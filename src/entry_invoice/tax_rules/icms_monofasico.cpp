/*
 * Computes the ICMS of monophasic fuels per taxable unit instead of as a percentage of the price.
 * The purchase quantity is converted to the taxable unit, the CST group selects which rate columns
 * are filled and which are zeroed, and the calculation then works from the rates and quantity held
 * by the item. Within a group the steps build on each other, base before value and retained
 * quantity before retained value, so a released figure feeds the ones after it.
 */
#include "entry_invoice/tax_rules/icms_monofasico.h"

#include "entry_invoice/tax_rules/calculo_item.h"

namespace ne::entry_invoice {
namespace {

Decimal R(const Decimal& valor, int casas)
{
    return valor.Round(casas, RoundingMode::HalfUp);
}

// The fuels whose retained value goes to the destination state in part.
bool ProdutoComDestino(const QString& anp)
{
    return anp == u"420102004" || anp == u"420102005" || anp == u"420105001";
}

} // namespace

QString GrupoCstMonofasico(const QString& cst)
{
    return cst.trimmed().right(2);
}

Decimal QuantidadeUnidadeTributavel(const QString& unidadeTributavel, const QString& unidadeItem,
                                    const Decimal& quantidade)
{
    // Only the item's unit is put in capitals; the taxable unit has to arrive that way to match.
    const QString u = unidadeItem.toUpper();
    const QString& t = unidadeTributavel;
    const bool positiva = quantidade.Sign() > 0;
    if (t == u)
        return quantidade;
    // 2500 KG become 2.5 TON.
    if (t == u"TON" && u == u"KG")
        return positiva ? quantidade / Decimal(1000) : Decimal();
    if (t == u"G" && u == u"KG")
        return positiva ? quantidade * Decimal(1000) : Decimal();
    // The number is kept as it is, but a quantity not above 0 becomes 0, which the final fallback
    // would not do.
    if (t == u"KG" && u == u"MC")
        return positiva ? quantidade : Decimal();
    return quantidade;
}

std::vector<std::pair<QString, Decimal>> ColunasMonofasicoPorGrupo(bool monofasico, const QString& grupo,
                                                                   const AliquotasMonofasico& a)
{
    using Colunas = std::vector<std::pair<QString, Decimal>>;
    auto zeros = [](std::initializer_list<const char*> nomes) {
        Colunas c;
        for (const char* nome : nomes)
            c.emplace_back(QString::fromLatin1(nome), Decimal());
        return c;
    };
    // Takes the first list by value and appends to that copy. The two lists joined for a group
    // share no column, so their order does not decide a value.
    auto junta = [](Colunas a, const Colunas& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Colunas todas =
        zeros({"QBCMONORETEN", "ADREMICMSRETEN", "VICMSMONORETEN", "QBCMONORET", "ADREMICMSRET", "VICMSMONORET",
               "VICMSMONOOP", "VICMSMONODIF", "PERCENTUAL_INDICE_MISTURA", "PERCENTUAL_DESTINO"});
    const Decimal outros(9);  // "Outros": no reduction reason
    if (!monofasico)
        return junta({{QStringLiteral("ICMS"), Decimal()}, {QStringLiteral("MOTREDADREM"), outros}}, todas);
    if (grupo == u"02")
        return junta({{QStringLiteral("ICMS"), a.adRem}, {QStringLiteral("MOTREDADREM"), outros}}, todas);
    // The ad rem rate is stored already reduced: 1.5 with a reduction of 20 % gives 1.2. The
    // retained quantity and value are not in either list, so they keep what they hold until the
    // calculation.
    if (grupo == u"15")
        return junta({{QStringLiteral("ICMS"), R(a.adRem - a.adRem * a.reducao / kCem, 4)},
                      {QStringLiteral("ADREMICMSRETEN"), R(a.adRemRetencao, 4)},
                      {QStringLiteral("REDUCAO_ICMS"), a.reducao},
                      {QStringLiteral("MOTREDADREM"), Decimal(a.motivoReducao)},
                      {QStringLiteral("PERCENTUAL_INDICE_MISTURA"), a.indiceMistura},
                      {QStringLiteral("PERCENTUAL_DESTINO"), a.percentualDestino}},
                     zeros({"QBCMONORET", "ADREMICMSRET", "VICMSMONORET", "VICMSMONOOP", "VICMSMONODIF"}));
    if (grupo == u"53")
        return junta({{QStringLiteral("ICMS"), a.adRem},
                      {QStringLiteral("REDUCAO_ICMS"), a.reducao},
                      {QStringLiteral("ICMS_DIFERIDO"), a.diferimento},
                      {QStringLiteral("MOTREDADREM"), outros}},
                     todas);
    if (grupo == u"61")
        return junta({{QStringLiteral("ICMS"), Decimal()},
                      {QStringLiteral("ADREMICMSRET"), a.adRemRetido},
                      {QStringLiteral("MOTREDADREM"), outros}},
                     zeros({"QBCMONORETEN", "ADREMICMSRETEN", "VICMSMONORETEN", "VICMSMONOOP", "VICMSMONODIF",
                            "PERCENTUAL_INDICE_MISTURA", "PERCENTUAL_DESTINO"}));
    // An unknown group yields no columns at all, so nothing is zeroed either.
    return {};
}

Decimal FatorPercentualDestino(const Decimal& percentualDestino)
{
    // 30 and 0.3 both give 0.3. Exactly 1 counts as the whole value, not as 1 %.
    return percentualDestino <= Decimal(1) ? percentualDestino : percentualDestino / kCem;
}

// Works on its own copy, so the caller's item is unchanged if this throws. A group outside the
// four comes back as it was given.
ItemMonofasico CalculaIcmsMonofasico(ItemMonofasico i)
{
    const Decimal x = i.quantidadeTributavel;
    if (i.grupo == u"02") {
        if (!i.baseLiberada)
            i.base = x;
        if (!i.valorLiberado)
            i.valorIcms = R(i.aliquota * i.base, 2);
    } else if (i.grupo == u"15") {
        const Decimal mistura = i.indiceMistura / kCem;
        // Checked before anything is computed, because the retained quantity divides by 1 minus
        // the blend.
        if (mistura >= Decimal(1))
            throw ECalculoItem(kIndiceMisturaInvalido.toStdString());
        if (!i.baseLiberada)
            i.base = R(x - x * mistura, 4);
        if (!i.valorLiberado)
            i.valorIcms = R(i.aliquota * i.base, 2);
        // Recovers the blended part from the base: 1000 units at 30 % leave a base of 700, and 0.3
        // x 700 / 0.7 = 300. A typed base therefore changes this quantity too.
        if (!i.qBcMonoRetenLiberada)
            i.qBcMonoReten = R(mistura * i.base / (Decimal(1) - mistura), 2);
        if (!i.vIcmsMonoRetenLiberado) {
            i.vIcmsMonoReten = R(i.adRemRetencao * i.qBcMonoReten, 2);
            // The share is applied to the already rounded value, and only for the listed products:
            // 450.00 with a destination of 30 becomes 135.00. Without a percentage the full value
            // stays.
            if (i.percentualDestino.Sign() > 0 && ProdutoComDestino(i.produtoAnp))
                i.vIcmsMonoReten = R(FatorPercentualDestino(i.percentualDestino) * i.vIcmsMonoReten, 2);
        }
    } else if (i.grupo == u"53") {
        if (!i.baseLiberada)
            i.base = x;
        // The operation and deferred values have no release flag and are recomputed each time. A
        // rate of 1.2 on 1000 units gives 1200; with 25 % deferred, 300 is held back and 900 is
        // charged.
        i.vIcmsMonoOp = R(i.aliquota * i.base, 2);
        i.vIcmsMonoDif = i.icmsDiferido.Sign() <= 0 ? Decimal() : R(i.vIcmsMonoOp * i.icmsDiferido / kCem, 2);
        if (!i.valorLiberado)
            i.valorIcms = R(i.vIcmsMonoOp - i.vIcmsMonoDif, 2);
    } else if (i.grupo == u"61") {
        // The ICMS was retained earlier, so base and value are zeroed even when they are released.
        i.base = Decimal();
        i.valorIcms = Decimal();
        if (!i.qBcMonoRetLiberada)
            i.qBcMonoRet = x;
        if (!i.vIcmsMonoRetLiberado)
            i.vIcmsMonoRet = R(i.adRemRetido * i.qBcMonoRet, 2);
    }
    return i;
}

} // namespace ne::entry_invoice
