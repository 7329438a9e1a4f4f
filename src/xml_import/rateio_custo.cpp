#include "xml_import/rateio_custo.h"

namespace ne::xml_import {
namespace {

Decimal Soma(const std::vector<Decimal>& pesos)
{
    Decimal soma;
    for (const Decimal& peso : pesos)
        soma = soma + peso;
    return soma;
}

Decimal Centavo(const Decimal& v)
{
    return v.Round(2, RoundingMode::HalfEven);
}

// The goods' share of one line: product less discount plus other expenses
// and freight, each term rounded to the cent.
Decimal Mercadoria(const ValoresDoItem& item, const Decimal& parte)
{
    return Centavo(parte * item.produto) - Centavo(parte * item.desconto) + Centavo(parte * item.despesas) +
           Centavo(parte * item.frete);
}

} // namespace

std::vector<Decimal> RateiaPorPesos(const ValoresDoItem& item, const std::vector<Decimal>& pesos)
{
    const Decimal soma = Soma(pesos);
    std::vector<Decimal> linhas;
    Decimal distribuido;
    for (std::size_t i = 0; i < pesos.size(); ++i) {
        Decimal valor;
        if (!soma.IsZero()) {
            if (i + 1 == pesos.size()) {
                valor = item.Total() - distribuido;
            } else {
                const Decimal s = pesos[i] / soma;
                valor = Mercadoria(item, s) + Centavo(s * item.ipi) + Centavo(s * item.stRetido);
            }
        }
        distribuido = distribuido + valor;
        linhas.push_back(valor);
    }
    return linhas;
}

std::vector<Decimal> RateiaMercadoriaPorPesos(const ValoresDoItem& item, const std::vector<Decimal>& pesos)
{
    const Decimal soma = Soma(pesos);
    std::vector<Decimal> linhas;
    for (const Decimal& peso : pesos)
        linhas.push_back(soma.IsZero() ? Decimal() : Mercadoria(item, peso / soma));
    return linhas;
}

} // namespace ne::xml_import
