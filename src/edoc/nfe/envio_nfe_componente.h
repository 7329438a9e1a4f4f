#pragma once
// What the NF-e roads through the native engine take from around them: the
// TX2 builder, the start of the single-note synchronous send, the company's
// engine, the server's emission-form and carrier checks, and the wait
// between receipt queries. A process may put its own in their place (an
// installation's checks, a test's fixture lot and short waits).
#include "edoc/componente_nfe.h"
#include "edoc/nfe/tx2_nfe.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace ne::edoc::nfe {

// Where a send stands, for whoever watches it from outside (a crash check
// stops the session there).
enum class EtapaEnvioNFe {
    NotaEmProcessamento,  // the note is committed 'P', its TX2 not yet built
    LoteAssinado,         // the signed lot is kept, nothing sent yet
    RespostaRecebida,     // SEFAZ answered the send, nothing of it stored
    ReciboGravado,        // the receipt number is stored on every note
    AntesDoResultado,     // a note's result is about to be stored
};

struct ServicosEnvioNFe {
    std::function<void(TNFe& nota, const OpcoesTX2NFe& opcoes, ui::RoadLog& log)> montarTX2;
    // The start of the technical note that makes a single-note lot
    // synchronous, for the note's model, the environment letter and the company.
    std::function<QDateTime(const QString& modelo, const QString& letraAmbiente, double codigoEmpresa)>
        inicioEnvioSincrono;
    std::function<std::unique_ptr<IComponenteNFe>(double codigoEmpresa)> criaComponente;
    // Stamps the note's emission form (the contingency reason with it); commits.
    std::function<void(double idNota, int forma, const QString& justificativa)> setarFormaEmissao;
    std::function<void(double idNota)> validarRegraTransportadora;
    // Waits `ms` while the window goes on painting its log.
    std::function<void(int ms)> espera;
    // SEFAZ needs a moment before a lot's receipt can answer.
    int esperaPrimeiraConsultaMs = 5000;
    std::function<void(EtapaEnvioNFe etapa, double idNota)> aoPassar;
};

// The installation's own: the TX2 builder, the company's engine from its
// e-document settings, the server's procedures, the event-loop wait.
ServicosEnvioNFe ServicosEnvioNFePadrao();
// Puts `servicos` in place for this process; answers the ones it replaces.
ServicosEnvioNFe TrocaServicosEnvioNFe(ServicosEnvioNFe servicos);
// The company's engine from the services in place, for the roads beside
// the send (a cancellation) to talk to the same SEFAZ.
std::unique_ptr<IComponenteNFe> ComponenteNFeDaEmpresa(double codigoEmpresa);

// True when the load list has a remittance order whose category asks for the
// acquirer's sale-note key and that key or the remittance's closing is
// missing; a database failure is logged in red and answers false.
bool VerificaChaveNotaVendaAdquirente(double sequencialRomaneio, ui::RoadLog& log);

} // namespace ne::edoc::nfe
