#include "printing/two_area_form.h"

#include "platform/util/format.h"

namespace ne::printing {

int CompoeDuasAreas(report::ITextPrintEngine& motor, const AreasDaPagina& areas, const std::vector<double>& produtos,
                    const std::vector<double>& servicos, EscritaDuasAreas& escrita)
{
    std::size_t produto = 0;
    std::size_t servico = 0;
    auto produtosRestantes = [&] { return produtos.size() - produto; };
    auto servicosRestantes = [&] { return servicos.size() - servico; };
    int linhaProduto = areas.primeiraLinhaProdutos;
    int linhaServico = areas.primeiraLinhaServicos;
    int produtosNaPagina = 0;
    double totalProdutos = 0;
    double totalServicos = 0;

    escrita.Cabecalho();
    while (produtosRestantes() > 0 || servicosRestantes() > 0) {
        // The last product waits while more services are left than one
        // services area takes.
        const bool ultimoProdutoEspera =
            produtosRestantes() == 1 && servicosRestantes() > static_cast<std::size_t>(areas.linhasDeServicos - 1);
        if (produtosRestantes() > 0 && !ultimoProdutoEspera) {
            totalProdutos += produtos[produto];
            escrita.Produto(produto++, linhaProduto++);
            ++produtosNaPagina;
        }
        // The services go once the products are done or their area is full,
        // and also while the last product waits, so that the services the
        // product waits for move on.
        if (produtosRestantes() == 0 || produtosNaPagina >= areas.linhasDeProdutos || ultimoProdutoEspera) {
            int servicosNaArea = 0;
            // The last service waits for the page of the last product.
            while (servicosRestantes() > 0 && servicosNaArea < areas.linhasDeServicos &&
                   !(produtosRestantes() > 0 && servicosRestantes() == 1)) {
                ++servicosNaArea;
                totalServicos += servicos[servico];
                escrita.Servico(servico++, linhaServico++);
            }
            if (produtosRestantes() == 0 && servicosRestantes() == 0)
                break;
            if (totalProdutos > 0)
                motor.Imp(linhaProduto, areas.colunaATransportar,
                          QStringLiteral("A TRANSPORTAR....    ") + ne::FormatFloat(u"##,###,##0.00", totalProdutos));
            if (totalServicos > 0)
                motor.Imp(linhaServico, areas.colunaATransportar,
                          QStringLiteral("A TRANSPORTAR....    ") + ne::FormatFloat(u"##,###,##0.00", totalServicos));
            escrita.PaginaContinuada();
            motor.Novapagina();
            escrita.Cabecalho();
            linhaProduto = areas.primeiraLinhaProdutos;
            linhaServico = areas.primeiraLinhaServicos;
            // A page opens with the product area's lines all free, whatever
            // the products total carried.
            produtosNaPagina = 0;
            if (totalProdutos > 0) {
                motor.Imp(linhaProduto++, areas.colunaDeTransporte,
                          QStringLiteral("DE TRANSPORTE ..... ") + ne::FormatFloat(u"###,###,##0.00", totalProdutos));
                produtosNaPagina = 1;
            }
            if (totalServicos > 0)
                motor.Imp(linhaServico++, areas.colunaDeTransporte,
                          QStringLiteral("DE TRANSPORTE ..... ") + ne::FormatFloat(u"###,###,##0.00", totalServicos));
        }
    }
    return produtosNaPagina;
}

} // namespace ne::printing
