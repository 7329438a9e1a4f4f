#include "xml_import/rateio_custo.h"

namespace ne::xml_import {

std::vector<Decimal> RateiaPorPesos(const ValoresDoItem& item, const std::vector<Decimal>& pesos)
{
    Decimal soma;
    for (const Decimal& peso : pesos)
        soma = soma + peso;
    const auto centavo = [](const Decimal& v) { return v.Round(2, RoundingMode::HalfEven); };
    std::vector<Decimal> linhas;
    Decimal distribuido;
    for (std::size_t i = 0; i < pesos.size(); ++i) {
        Decimal valor;
        if (!soma.IsZero()) {
            if (i + 1 == pesos.size()) {
                valor = item.Total() - distribuido;
            } else {
                const Decimal s = pesos[i] / soma;
                valor = centavo(s * item.produto) - centavo(s * item.desconto) + centavo(s * item.despesas) +
                        centavo(s * item.frete) + centavo(s * item.ipi) + centavo(s * item.stRetido);
            }
        }
        distribuido = distribuido + valor;
        linhas.push_back(valor);
    }
    return linhas;
}

std::vector<Decimal> RateiaMercadoriaPorPesos(const ValoresDoItem& item, const std::vector<Decimal>& pesos)
{
    Decimal soma;
    for (const Decimal& peso : pesos)
        soma = soma + peso;
    const auto centavo = [](const Decimal& v) { return v.Round(2, RoundingMode::HalfEven); };
    std::vector<Decimal> linhas;
    for (const Decimal& peso : pesos) {
        if (soma.IsZero()) {
            linhas.emplace_back();
            continue;
        }
        const Decimal s = peso / soma;
        linhas.push_back(centavo(s * item.produto) - centavo(s * item.desconto) + centavo(s * item.despesas) +
                         centavo(s * item.frete));
    }
    return linhas;
}

} // namespace ne::xml_import
