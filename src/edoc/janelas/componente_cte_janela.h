#pragma once
// The CT-e engine the component-path window works with.
#include "edoc/cte/envio_cte.h"

#include <memory>

namespace ne::edoc::janelas {

// The company's CT-e engine, signing with its own certificate; a carrier's
// (`emitente` not 0) is refused.
std::unique_ptr<cte::IComponenteCTe> ComponenteCTeDaEmpresa(double codigoEmpresa, double emitente);

} // namespace ne::edoc::janelas
