#include "edoc/nfe_texto/fontes_nfe.h"

#include "edoc/nfe_texto/fontes_entrada_suprimento.h"

namespace ne::edoc::nfe_texto {

std::optional<FontesTipoNFe> FontesDoTipo(const QString& tpnf)
{
    if (tpnf == u"ES")
        return FontesTipoNFe{SqlCabecalhoEntradaSuprimento(), SqlItensEntradaSuprimento(), SqlListagemNotaEntrada(),
                             {}, {}, {}, false};
    if (tpnf == u"EC")
        return FontesTipoNFe{SqlCabecalhoLeiteCooperado(), SqlItensLeiteCooperado(), SqlListagemNotaEntrada(),
                             {}, {}, {}, false};
    if (tpnf == u"F")
        return FontesVenda();
    if (tpnf == u"DE")
        return FontesDevolucaoFornecedor();
    if (tpnf == u"A")
        return FontesNotaAvulsa();
    if (tpnf == u"DS")
        return FontesDevolucaoCliente();
    if (tpnf == u"FE")
        return FontesCompraGado();
    return std::nullopt;
}

} // namespace ne::edoc::nfe_texto
