// libFuzzer target: untrusted bytes through the TX2 lot reader and through
// every reader of SEFAZ's answers. A lot the reader cannot read is refused
// with its own error and an answer that is not XML with the network error of
// an answer; anything else (a crash, another exception, a sanitizer report,
// a hang) is a finding.
#include <cstddef>
#include <cstdint>

#include "edoc/nativo/lote_tx2.h"
#include "edoc/retornos_sefaz.h"
#include "platform/net/net_error.h"

namespace {

using namespace ne::edoc;

// A few names of each kind, enough to reach the reader's parts, items and
// billing records with a known and an unknown name.
const nativo::DicionarioTX2& Dicionario()
{
    static const nativo::DicionarioTX2 dicionario = [] {
        nativo::DicionarioTX2 d;
        for (const char* campo : {"versao_A02", "ID_A03", "cUF_B02", "nNF_B08", "indIntermed_B25c", "nItem_H02",
                                  "cProd_I02", "nDI_I19", "nAdicao_I26", "nDup_Y08", "xCampo_Z05", "tPag_YA02"})
            d.AdicionaCampo(QString::fromLatin1(campo));
        for (const char* parte : {"DI", "ADI", "detExport", "ExportInd", "OBSCONT", "YA", "YB"})
            d.AdicionaParte(QString::fromLatin1(parte));
        return d;
    }();
    return dicionario;
}

template <typename Leitor>
void Le(Leitor leitor)
{
    try {
        leitor();
    } catch (const ne::net::ENetError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        nativo::LerLoteTX2(texto, Dicionario());
    } catch (const nativo::ErroLoteTX2&) {
    }
    Le([&] { LerRetornoStatusServico(texto); });
    Le([&] { LerRetornoEnvioLote(texto); });
    Le([&] { LerRetornoEventoCTe(texto); });
    Le([&] { LerRetornoConsultaSituacao(texto); });
    Le([&] { LerRetornoConsultaRecibo(texto, 3); });
    Le([&] { LerRetornoEvento(texto); });
    Le([&] { LerRetornoInutilizacao(texto); });
    Le([&] { LerDocZipDistribuicao(texto); });
    Le([&] { LerRetornoResumoNFe(texto); });
    return 0;
}
