#include "edoc/nfe/pagamento_tx2_nfe.h"

namespace ne::edoc::nfe {

void GerarPagamentosTX2NFe(QStringList&, const ParametrosPagamentoNFe&, ui::RoadLog&) {}

QString CodigoBandeiraCartao(const QString&)
{
    return QStringLiteral("99");
}

void ConsultarPreAutorizacaoCartao(const std::vector<double>&, ui::RoadLog&) {}
void CapturarVendasCartao(const std::vector<double>&, ui::RoadLog&) {}

} // namespace ne::edoc::nfe
