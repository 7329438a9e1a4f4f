#pragma once
// The installation's VORNA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO(id, form,
// reason): a note about to be sent in a form gets that form in its access
// key (the 35th digit, and the check digit made again), and, in a
// contingency form, the moment it entered contingency and the reason; back
// in the normal form both are cleared.
#include "platform/data/server_registry.h"

#include <vector>

namespace ne::server {

void SetarFormaEmissaoNFe(ne::data::ServerCall& call);
std::vector<ne::data::ArgSpec> ParametrosSetarFormaEmissaoNFe();

} // namespace ne::server
