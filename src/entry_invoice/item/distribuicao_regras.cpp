/*
 * Calculates and checks figures for an invoice item: its distribution balance, the cost object of
 * each asset, and the acceptance of a lot and of CIAP instalments. The functions share no state;
 * the caller passes in the figures and gets back an amount, a refusal or a verdict. ADistribuir
 * starts from BaseDoItem and rounds half up, while LinhaCabeNoSaldo compares through CentavosPar,
 * which rounds ties to the even cent.
 */
#include "entry_invoice/item/distribuicao_regras.h"

namespace ne::entry_invoice {

Decimal CentavosPar(const Decimal& valor)
{
    return valor.Round(2, RoundingMode::HalfEven);
}

// The sum must leave out the row being checked, or an edited row would count against itself.
Decimal SaldoDaLinha(const SaldoItem& item, const Decimal& somaOutrasLinhas)
{
    return item.mercadoria + item.despesas + item.ipi + item.frete - somaOutrasLinhas + item.icmsSt;
}

bool LinhaCabeNoSaldo(const Decimal& saldo, const Decimal& valorLinha)
{
    // Rounding both sides lets a balance of 99.996 take a row of 100.00.
    return CentavosPar(saldo) >= CentavosPar(valorLinha);
}

Decimal BaseDoItem(const BaseDistribuicao& item)
{
    Decimal base = item.valorTotal + item.despesas + item.frete;
    // The header discount is shared out only when the items carry none; the product total is the
    // divisor below, so it must not be zero.
    const bool partilhaDesconto =
        !item.descontosNota.IsZero() && !item.totalProdutosNota.IsZero() && item.descontosItens.Sign() <= 0;
    if (partilhaDesconto)
        base -= (item.descontosNota * item.valorMercadoria / item.totalProdutosNota).Round(2, RoundingMode::HalfUp);
    return base;
}

Decimal ADistribuir(const BaseDistribuicao& item, const Decimal& distribuido)
{
    return BaseDoItem(item).Round(2, RoundingMode::HalfUp) - distribuido;
}

bool SemSaldoParaDistribuir(const Decimal& aDistribuir, const Decimal& distribuido)
{
    // A zero remainder alone is not enough: an item worth zero with nothing distributed has one
    // too.
    return aDistribuir.IsZero() && distribuido.Sign() > 0;
}

// With quantities 2 and 1 and four assets, the first two get the first cost object, the third the
// second, and the fourth stays empty.
std::vector<std::optional<QVariant>> ObjetosCustoDosBens(const std::vector<LocalizacaoBem>& locais, int bens)
{
    std::vector<std::optional<QVariant>> objetos(size_t(std::max(bens, 0)));
    size_t bem = 0;
    for (const LocalizacaoBem& local : locais)
        for (int i = 0; i < local.quantidade && bem < objetos.size(); ++i)
            objetos[bem++] = local.objetoCusto;
    return objetos;
}

std::optional<RecusaLote> VerificaLinhaLote(const LinhaLote& linha, const QDateTime& agora, bool adicionando)
{
    if (!adicionando) {
        if (linha.quantidade.IsZero())
            return RecusaLote{QStringLiteral("Quantidade do Lote não pode ser zero! "), QStringLiteral("Qtde")};
        if (!linha.validade.isValid())
            return RecusaLote{QStringLiteral("Data de Validade não pode ser nula! "), QStringLiteral("Validade")};
        if (linha.numeroLoteFabrica.trimmed().isEmpty())
            return RecusaLote{QStringLiteral("Número do Lote não pode ser nulo! "), QStringLiteral("N° Lote Fábrica")};
        // An expiry equal to the current moment is refused too.
        if (linha.validade <= agora)
            return RecusaLote{QStringLiteral("Data de Validade tem que ser maior que a Data Atual !"),
                              QStringLiteral("Validade")};
    }
    if (!linha.temItem)
        return RecusaLote{QStringLiteral("Sequencial Item Entrada não pode ser nulo !"), {}};
    return std::nullopt;
}

Decimal ValorParcelaCiap(const Decimal& credito, int parcelas)
{
    return parcelas > 0 ? credito / Decimal(parcelas) : Decimal();
}

ConferenciaCiap ConfereParcelasCiap(const Decimal& credito, int parcelasInformadas, int parcelasGravadas,
                                    const Decimal& somaParcelas)
{
    if (parcelasGravadas == 0)
        return ConferenciaCiap::SemParcelas;
    if (parcelasGravadas != parcelasInformadas)
        return ConferenciaCiap::QuantidadeDiverge;
    if (credito.Round(4, RoundingMode::HalfUp) != somaParcelas.Round(4, RoundingMode::HalfUp))
        return ConferenciaCiap::SomaDiverge;
    return ConferenciaCiap::Confere;
}

} // namespace ne::entry_invoice
