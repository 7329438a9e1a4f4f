// The NFS-e tab's Envia and Resolve: the kernel's NFS-e roads, with the
// company's manager client and the window's road log; the slips of the
// service notes just sent follow the send.
#include "edoc/janelas/gerenciador_janela.h"

#include "core/road_registry.h"
#include "edoc/boletos/boletos_notas.h"
#include "edoc/manager_cliente.h"
#include "edoc/nfse/roads_nfse.h"

namespace ne::edoc::janelas {
namespace {

class RoadsNFSeKernel final : public IRoadsNFSeJanela {
public:
    void Envia(const std::vector<double>& ids, double codigoEmpresa, const QString& impressora,
               ui::RoadLog& log) override
    {
        ClienteManager cliente;
        cliente.Configura(codigoEmpresa);
        nfse::ContextoNFSe contexto{cliente, nfse::LeConfiguracaoNFSe(codigoEmpresa), log, impressora};
        contexto.ganchos.boletosAposEnvio = [](const std::vector<nfse::NotaNFSe>& enviadas, ui::RoadLog& log) {
            std::vector<double> idsEnviadas;
            for (const nfse::NotaNFSe& nota : enviadas)
                idsEnviadas.push_back(nota.idNotaFiscal);
            // A service note is never a return entry: either return-entry rule does.
            boletos::processarBoletosNotas(idsEnviadas, payments::boleto::AbaGerenciador::NFSe, true, log);
        };
        std::vector<nfse::NotaNFSe> notas = nfse::LeNotasNFSe(ids);
        nfse::EnviarNFSe(contexto, notas);
    }
    void Resolve(const std::vector<double>& ids, double codigoEmpresa, ui::RoadLog& log) override
    {
        ClienteManager cliente;
        cliente.Configura(codigoEmpresa);
        nfse::ContextoNFSe contexto{cliente, nfse::LeConfiguracaoNFSe(codigoEmpresa), log};
        nfse::ResolverNFSe(contexto, nfse::LeNotasNFSe(ids));
    }
};

} // namespace

void RegistraRoadsNFSe()
{
    core::Road<IRoadsNFSeJanela>::Register(std::make_shared<RoadsNFSeKernel>());
}

} // namespace ne::edoc::janelas
