// The NF-e roads through the company's e-document manager server.
#include "edoc/nfe/envio_nfe.h"

#include "core/road_registry.h"

namespace ne::edoc::nfe {

void EnviarNFeServidor(const PedidoNFe&, ui::RoadLog&)
{
    throw core::EFuncaoIndisponivel(QStringLiteral("envio de NF-e pelo gerenciador."));
}

void ResolverNFeServidor(const PedidoNFe&, ui::RoadLog&)
{
    throw core::EFuncaoIndisponivel(QStringLiteral("resolução de NF-e pelo gerenciador."));
}

} // namespace ne::edoc::nfe
