#pragma once
// A form with two item areas on each page, products above and services
// below, each with its own running total. When an area is full and more
// remains, the page closes with the carry-forward lines and its boxes
// starred, and the next page opens with the brought-forward lines. The last
// product waits for the page that can also take the last services, so that
// the invoice's totals follow both.
#include "platform/report/text_print.h"

#include <cstddef>
#include <vector>

namespace ne::printing {

class EscritaDuasAreas {
public:
    virtual ~EscritaDuasAreas() = default;
    virtual void Cabecalho() = 0;
    virtual void Produto(std::size_t indice, int linha) = 0;
    virtual void Servico(std::size_t indice, int linha) = 0;
    // The starred boxes and the stub of a page followed by another.
    virtual void PaginaContinuada() = 0;
};

struct AreasDaPagina {
    int primeiraLinhaProdutos = 26;
    int linhasDeProdutos = 10;
    int primeiraLinhaServicos = 42;
    int linhasDeServicos = 13;
    int colunaATransportar = 28;
    int colunaDeTransporte = 2;
};

// Writes the first page's header, then the products and services (their
// totals, in order) over as many pages as they need. Returns the product
// lines used on the last page, the brought-forward line counting as one.
int CompoeDuasAreas(report::ITextPrintEngine& motor, const AreasDaPagina& areas, const std::vector<double>& produtos,
                    const std::vector<double>& servicos, EscritaDuasAreas& escrita);

} // namespace ne::printing
