#pragma once
// The cancellation of the company's authorised NF-e, through the e-document
// manager server or through the native engine. Both roads keep one order,
// so that no database transaction waits on an outside call and nothing is
// registered at SEFAZ that the database then loses:
//   1. the note in processing with its justification, committed;
//   2. the reversal package tried in a transaction rolled back at once: a
//      refusal stops that note with its message before anything is sent;
//   3. the cancellation request;
//   4. cancelled: the reversal run once and the note written cancelled with
//      its protocol, date and event XML, in one transaction;
//   5. otherwise the note stays in processing for the resolve, which reads
//      its real state.
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc {
class ClienteManager;
class IComponenteNFe;
}

namespace ne::edoc::nfe {

// SEFAZ takes the justification on one line, 15 to 255 characters.
inline constexpr int kMinimoJustificativa = 15;
inline constexpr int kMaximoJustificativa = 255;
// The typed lines joined by blanks, trimmed.
QString JustificativaEmUmaLinha(const QString& texto);
// The dialog's refusal of a typed justification; empty when it passes.
QString RecusaJustificativa(const QString& texto);

// What the cancellation dialog answered.
struct RespostaCancelamentoNFe {
    bool confirmado = false;  // false: the dialog was left
    QString justificativa;
    QString motivo;
    int reimprime = 0;
    double idRecepcaoProduto = 0;        // 0: none
    double sequencialPedidoDestino = 0;  // 0: none
    // Several notes shipped with the reader: each note's own reception or
    // destination order, by note id, in place of the two above.
    struct DestinoNota {
        double idRecepcaoProduto = 0;
        double sequencialPedidoDestino = 0;
    };
    std::map<double, DestinoNota> porNota;
};

struct PedidoCancelamentoNFe {
    double codigoEmpresa = 0;
    std::vector<double> idsNotas;  // in the list's order
    RespostaCancelamentoNFe resposta;
};

void CancelarNFeServidor(const PedidoCancelamentoNFe& pedido, ui::RoadLog& log);
// The service notes (NFS-e), on both windows through the company's manager
// server, in the same order; a note the server cancelled is closed at once
// with the cancellation date and no protocol.
void CancelarNFSe(const PedidoCancelamentoNFe& pedido, ui::RoadLog& log);
// `componente`: the company's NF-e engine (CriaComponenteEmissaoNFe).
// A consumer note (model 65) among the notes goes to the company's NFC-e
// engine, made by `componenteNFCe` at the first such note; it is not put in
// processing first (its point of sale settles it, not this window's
// resolve), and its coupon is cancelled with it in the closing. Without
// `componenteNFCe` such a note is refused with a red line.
using FabricaComponenteNFCe = std::function<std::unique_ptr<IComponenteNFe>()>;
void CancelarNFeComponente(const PedidoCancelamentoNFe& pedido, ui::RoadLog& log, IComponenteNFe& componente,
                           const FabricaComponenteNFCe& componenteNFCe = {});

// The closing of a note found cancelled (a resolve): the reversal with the
// note's own stored justification, then 'C', the protocol, the date
// ("dd/mm/yyyy hh:mm:ss" or SEFAZ's form) and the event XML, in one
// transaction. Raises the database's message; the note is then unchanged.
// A note already cancelled keeps its reversal; only an event XML it lacks
// is stored.
void FecharNFeCancelada(double idNota, const QString& protocolo, const QString& dataCancelamento,
                        const QString& xmlEvento);

// The notes printed on paper forms ('A', "Impressa"), cancelled in the
// database alone: the reversal and 'C' with the cancellation date, nothing
// sent to SEFAZ. A note in another situation is refused with a warning and
// the others go on; a failure rolls that note back and raises its text.
void CancelarNotasImpressas(const PedidoCancelamentoNFe& pedido, ui::RoadLog& log);

// The processed cancellation event (the whole procEventoNFe) of the key as
// the manager server keeps it, or as the engine left it in its folder;
// empty when there is none.
QString XmlCancelamentoNFeServidor(const ClienteManager& cliente, const QString& chave);
QString XmlCancelamentoNFeComponente(IComponenteNFe& componente, const QString& chave);

} // namespace ne::edoc::nfe
