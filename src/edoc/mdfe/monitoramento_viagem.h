#pragma once
// What the managers hand the company's trip services once the NF-e of load
// lists are sent or cancelled: each load list ready for it goes to the REST
// trip integration (layouts 'T' and 'A'), to the SOAP delivery tracking
// (layout 'R': the trip's XML sent, and withdrawn when the load list keeps no
// approved note) and to the meat-traceability export. A load list is ready
// once none of its exit notes is still being generated ('G'); a transshipment
// part travels under its master's number.
//
// Each hook writes its lines into the road's log and never stops the road:
// the failure of one load list is a red line naming it, and the next follows.
#include <QString>

#include <vector>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc::mdfe {

// The company's trip settings (VORNA_VEN.PARAMETROS).
struct MonitoramentoEmpresa {
    bool sistemaMonitoramento = false;  // monitoring on with the SOAP layout 'R'
    bool integracaoViagem = false;      // monitoring on with a REST layout 'T' or 'A'
    bool integracaoSafeTrace = false;
};
MonitoramentoEmpresa LeMonitoramentoEmpresa(double codigoEmpresa);

// The load lists of the manager's load-list view (key 14) to the REST trip
// integration.
void integrarMonitoramentoViagem(int empresa, ui::RoadLog& log);
// The load lists of the notes under key 1: their trip sent to, or withdrawn
// from, the SOAP delivery tracking; exported to the traceability service.
void enviarXmlMonitoramentoViagem(int empresa, ui::RoadLog& log);
void cancelarMonitoramentoViagemRomaneio(int empresa, ui::RoadLog& log);
void integrarSafeTraceRomaneio(int empresa, ui::RoadLog& log);

// After an NF-e send, with the sent notes under key 1, in this order: the
// trip XML, the traceability export, the REST integration, each where the
// company uses it.
void MonitoramentoAposEnvioNFe(int empresa, const std::vector<double>& idsNotas, ui::RoadLog& log);
// After an NF-e cancellation, with the cancelled notes under key 1: the
// withdrawal of their trips where the company uses the SOAP tracking.
void MonitoramentoAposCancelamentoNFe(int empresa, const std::vector<double>& idsNotas, ui::RoadLog& log);

// The load-list numbers of the notes under key 1, distinct, joined by CR LF:
// what the commitment term prints.
QString RomaneiosDasNotasSelecionadas();

} // namespace ne::edoc::mdfe
