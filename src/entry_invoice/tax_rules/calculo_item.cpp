#include "entry_invoice/tax_rules/calculo_item.h"

#include "core/routine_query.h"
#include "entry_invoice/tax_rules/retencoes_item.h"
#include "platform/data/query.h"

#include <QSet>

namespace ne::entry_invoice {
namespace {

Decimal Se(bool condicao, const Decimal& valor)
{
    return condicao ? valor : Decimal();
}

} // namespace

Decimal Arredonda2(const Decimal& valor)
{
    return valor.Round(2, RoundingMode::HalfUp);
}

Decimal RedondaValores(const Decimal& valor, int casas)
{
    return valor.Round(casas, RoundingMode::HalfEven);
}

Decimal Redonda(const Decimal& valor, int casas)
{
    auto query = core::ConsultaDataBase(
        QStringLiteral("select /*PRG #1757*/ round(:valor,:casas_decimais) valor from dual "));
    query->ParamByName(u"valor").SetAsDecimal(valor);
    query->ParamByName(u"casas_decimais").SetAsInteger(casas);
    return data::DecimalOfValue(core::PrimeiroValor(*query));
}

TotalItem CalculaTotalItem(const ValoresItem& valores, const std::function<Decimal(const Decimal&, int)>& redonda)
{
    TotalItem total;
    const Decimal produto = valores.valorUnitario * valores.quantidade;
    total.bruto = redonda ? redonda(produto, 2) : Arredonda2(produto);
    Decimal descontoDigitado = valores.valorDesconto;
    if (descontoDigitado > total.bruto) {
        total.descontoExcedido = true;
        descontoDigitado = 0;
    }
    const Decimal desconto = valores.percentualDesconto.IsZero()
                                 ? descontoDigitado
                                 : total.bruto * valores.percentualDesconto / kCem;
    if (!total.bruto.IsZero())
        total.valorMercadoria = total.bruto - desconto;
    return total;
}

std::optional<Decimal> CalculaValorUnitarioItem(const Decimal& valorMercadoria, const ValoresItem& valores)
{
    if (valorMercadoria.Sign() <= 0 || valores.valorUnitario.Sign() > 0)
        return std::nullopt;
    const Decimal bruto = valores.percentualDesconto.Sign() > 0
                              ? valorMercadoria / ((kCem - valores.percentualDesconto) / kCem)
                              : valorMercadoria + valores.valorDesconto;
    if (valores.quantidade.IsZero())
        throw ECalculoItem(kQuantidadeZeroValorUnitario.toStdString());
    return bruto / valores.quantidade;
}

ResultadoImpostos CalculaImpostosPorClasse(const EntradaImpostos& e, const AtualizaImpostos& atualiza)
{
    ResultadoImpostos r;
    const Decimal descontoImposto = e.naoConsideraDesconto ? Decimal() : e.desconto;
    if (e.tipoIpi == 1) {
        if (atualiza.baseIpi)
            r.baseIpi = e.mercadoria + e.despesas - descontoImposto + e.frete;
        if (atualiza.valorIpi)
            r.valorIpi = e.aliquotaIpi * r.baseIpi.value_or(e.baseIpi) / kCem;
    } else {
        // An untaxed IPI enters the base of the other taxes as a cost.
        r.aliquotaIpi = Decimal();
        if (atualiza.baseIpi)
            r.baseIpi = e.mercadoria + e.despesas - descontoImposto + e.valorIpi + e.frete;
        if (atualiza.valorIpi)
            r.valorIpi = Decimal();
    }

    Decimal basePis = e.basePis, baseCofins = e.baseCofins;
    if (atualiza.basePisCofins && !e.notaComplemento) {
        // The discount always leaves the PIS/COFINS base.
        basePis = baseCofins = e.mercadoria + e.despesas - e.desconto + e.frete;
        r.basePis = basePis;
        r.baseCofins = baseCofins;
    }
    // A supplier's court injunction keeps the highlighted ICMS out of the
    // bases whatever asked for the recalculation.
    if (e.basesSemIcms) {
        basePis = e.basesSemIcms->pis;
        baseCofins = e.basesSemIcms->cofins;
        r.basePis = basePis;
        r.baseCofins = baseCofins;
    }
    if (e.tipoPisCofins == 1 || e.tipoPisCofins == 3) {
        if (atualiza.valorPis)
            r.valorPis = e.aliquotaPis * basePis / kCem;
        if (atualiza.valorCofins) {
            if (!e.icmsDestacado) {
                baseCofins = basePis;
                r.baseCofins = baseCofins;
            }
            r.valorCofins = e.aliquotaCofins * baseCofins / kCem;
        }
    } else {
        r.aliquotaPis = r.aliquotaCofins = r.valorPis = r.valorCofins = Decimal();
    }

    if (atualiza.baseIss)
        r.baseIss = e.mercadoria + e.despesas - descontoImposto;
    if (atualiza.valorIss)
        r.valorIss = e.aliquotaIss * r.baseIss.value_or(e.baseIss) / kCem;
    return r;
}

CreditosPorSituacao MarcaCreditosPorSituacao(int categoriaCreditaIcms, int categoriaCreditaIpi, int tipoIcms,
                                             int substituicao, int tipoIpi, int tipoPisCofins, int incideCustoMedio)
{
    CreditosPorSituacao c;
    c.icms = categoriaCreditaIcms == 1 && tipoIcms == 1;
    c.icmsSt = substituicao == 1;
    c.ipi = categoriaCreditaIpi == 1 && tipoIpi == 1;
    c.pis = c.cofins = tipoPisCofins == 1 && incideCustoMedio == 1;
    return c;
}

IcmsRegimeEspecial CalculaIcmsRegimeEspecial(const Decimal& base, const Decimal& aliquota,
                                             const Decimal& aliquotaDesoneracao)
{
    const Decimal baseReduzida = base - base * aliquotaDesoneracao / kCem;
    const Decimal icms = baseReduzida * aliquota / kCem;
    const Decimal desonerado = base * aliquota / kCem - icms;
    return {RedondaValores(icms), RedondaValores(desonerado)};
}

Decimal CustoLinhaItem(const LinhaCusto& l, RegraCusto regra)
{
    const bool importador = regra == RegraCusto::Importador;
    Decimal participacao = l.totalProdutosNota.IsZero()
                               ? Decimal()
                               : (l.valorMercadoria + l.valorDesconto) * kCem / l.totalProdutosNota;
    if (importador)
        participacao = TruncaDuasCasas(participacao);
    const Decimal descontoNota = Arredonda2(l.descontosNota * participacao / kCem);
    const Decimal despesas = Arredonda2(l.despesasNota * participacao / kCem);
    const Decimal frete = Arredonda2(l.frete);
    const Decimal creditoIpi = Se(l.creditaIpi, Arredonda2(l.aliquotaIpi * l.valorMercadoria / kCem));
    Decimal creditoIcms;
    if (l.creditaIcms) {
        const Decimal g =
            Arredonda2(importador ? l.valorMercadoria + l.valorDesconto : l.valorMercadoria) - descontoNota;
        const Decimal aliquota = Arredonda2(l.aliquotaIcms);
        const Decimal baseReduzida = Arredonda2(g - Arredonda2(l.reducaoIcms) * g / kCem);
        // A base reduced to nothing credits the ICMS of the unreduced value.
        creditoIcms = baseReduzida.IsZero() ? Arredonda2(g * aliquota / kCem)
                                            : Arredonda2(aliquota * baseReduzida / kCem);
    }
    const Decimal creditoPis = Se(l.creditaPis, Arredonda2(l.valorPis));
    const Decimal creditoCofins = Se(l.creditaCofins, Arredonda2(l.valorCofins));
    const Decimal st = Se(l.creditaIcmsSt, Arredonda2(l.valorIcmsSt));
    const Decimal stRetido =
        Se(l.creditaIcmsSt && l.valorIcmsStRetido.Sign() > 0 && l.valorIcmsSt.IsZero(),
           Arredonda2(l.valorIcmsStRetido));
    // The importers add the DIFAL they worked out whatever the item's flag.
    const Decimal difal = Se(l.creditaDifal || importador, Arredonda2(l.valorDifal));
    return Arredonda2(Arredonda2(l.valorMercadoria + l.valorDesconto) + Arredonda2(l.valorIpi) - creditoIpi -
                      creditoIcms - creditoPis - creditoCofins - descontoNota + despesas + frete + st + stRetido +
                      difal);
}

Decimal CustoUnitarioCadeia(const NotaCadeia& nota, const FontesCusto& fontes, RegraCusto regra)
{
    // Forward to the last complement of the chain.
    NotaCadeia atual = nota;
    QSet<double> vistas{atual.sequencial};
    while (auto proxima = fontes.complemento(atual)) {
        if (vistas.contains(proxima->sequencial))
            break;
        vistas.insert(proxima->sequencial);
        atual = *proxima;
    }
    // Back to the first invoice, costing the material's row of each.
    Decimal total;
    Decimal quantidade;
    vistas = {atual.sequencial};
    while (true) {
        if (auto linha = fontes.linha(atual)) {
            total = Arredonda2(total + CustoLinhaItem(*linha, regra));
            quantidade = linha->quantidadeUnd;
        }
        auto origem = fontes.origem(atual);
        if (!origem || vistas.contains(origem->sequencial))
            break;
        vistas.insert(origem->sequencial);
        atual = *origem;
    }
    return total / (quantidade.IsZero() ? Decimal(1) : quantidade);
}

} // namespace ne::entry_invoice
