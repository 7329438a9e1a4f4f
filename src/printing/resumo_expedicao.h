#pragma once
// TF_Relatorio_Resumo_Expedicao: the product summary of the load lists
// printed together ("Resumo por Produto"): boxes and pieces per product,
// with the units and kilos that fall under the customers' restrictions, and
// optionally per product line. The loading report's form builds it after
// filling the IN list with key 0 with those load lists.
#include "forms/listagem.h"

#include <QString>

#include <memory>

namespace ne::data {
class Query;
}

namespace ne::printing {

class TF_Relatorio_Resumo_Expedicao : public forms::TF_Relatorio_Default {
public:
    // `romaneios`: the load-list numbers joined by "," (for the title);
    // `porLinha`: the product-line sections too.
    TF_Relatorio_Resumo_Expedicao(const QString& romaneios, bool porLinha);
    ~TF_Relatorio_Resumo_Expedicao() override;

    std::unique_ptr<data::Query> Q_ProdutoCaixa;
    std::unique_ptr<data::Query> Q_ProdutoPeca;
    std::unique_ptr<data::Query> Q_LinhaCaixa;
    std::unique_ptr<data::Query> Q_LinhaPeca;

private:
    struct Secoes;
    std::unique_ptr<Secoes> secoes_;
};

} // namespace ne::printing
