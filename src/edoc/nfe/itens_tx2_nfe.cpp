#include "edoc/nfe/itens_tx2_nfe.h"

namespace ne::edoc::nfe {

void IncluirItensNFe(QStringList&, const ParametrosItensNFe&) {}

} // namespace ne::edoc::nfe
