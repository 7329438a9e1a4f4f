#pragma once
// The steps other roads add around an NF-e send or resolve: the payment
// steps of the load lists, the bank slips and the pallet voucher of the
// notes just sent, the trip monitoring, the carrier's e-mail and the
// expedition file, the e-mail after the send. Each is a road its own folder
// registers under its name; one not registered writes a black "... não
// disponível" line and the send goes on, since the notes themselves were
// already sent.
#include "core/road_registry.h"

#include <QString>

#include <vector>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc::nfe {

struct PedidoNFe;

enum class GanchoNFe {
    PagamentosAntesEnvio,    // load list: supplier-payment pre-authorisation, card pre-authorisation
    PagamentosAposEnvio,     // load list: supplier-payment invoicing and slips, card capture
    PagamentosAposResolve,   // load list: card capture after a resolve
    PagamentosAposCancelamento,  // the finance service's invoicing of a note just cancelled
    BoletosAposEnvio,        // the bank slips of the notes just sent
    ValePallet,              // the pallet voucher of the first note
    MonitoramentoViagem,     // trip monitoring and traceability of the load list
    EmailTransportadora,     // the carrier's e-mail of the load list's notes
    ArquivoExpedicao,        // the expedition file by e-mail
    EmailAposEnvio,          // the authorised notes' e-mail
};

// What a step of another road does with the notes of one send or resolve.
class IGanchoNFe {
public:
    virtual ~IGanchoNFe() = default;
    virtual void Executa(const PedidoNFe& pedido, ui::RoadLog& log) = 0;
    static QString RoadDescription(const QString& chave) { return chave; }
};

// The step's name, also its key in the registry ("boletos após o envio").
QString NomeGancho(GanchoNFe gancho);
void RegistraGancho(GanchoNFe gancho, std::shared_ptr<IGanchoNFe> implementacao);
void RemoveGancho(GanchoNFe gancho);
// Runs the step when registered; otherwise writes "<nome> não disponível"
// in black. A failure of the step itself propagates to the road.
void ExecutaGancho(GanchoNFe gancho, const PedidoNFe& pedido, ui::RoadLog& log);

} // namespace ne::edoc::nfe
