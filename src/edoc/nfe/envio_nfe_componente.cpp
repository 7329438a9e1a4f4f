// The NF-e roads through the native engine.
#include "edoc/nfe/envio_nfe.h"

#include "core/road_registry.h"

namespace ne::edoc::nfe {

void EnviarNFeComponente(const PedidoNFe&, ui::RoadLog&, ui::FormBusy*)
{
    throw core::EFuncaoIndisponivel(QStringLiteral("envio de NF-e pelos componentes fiscais."));
}

void ResolverNFeComponente(const PedidoNFe&, ui::RoadLog&, ui::FormBusy*)
{
    throw core::EFuncaoIndisponivel(QStringLiteral("resolução de NF-e pelos componentes fiscais."));
}

} // namespace ne::edoc::nfe
