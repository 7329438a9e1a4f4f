#pragma once
// The cancellation of the company's authorised CT-e, through the e-document
// manager server or through the native engine's cancellation event. Both
// roads keep one order, so that no database transaction waits on an outside
// call and nothing SEFAZ registered is lost by the database:
//   1. the CT-e in processing with its justification, committed;
//   2. the server's cancellation package tried in a transaction rolled back
//      at once: a refusal stops that CT-e (authorised again) before
//      anything is sent;
//   3. the request, outside any transaction;
//   4. accepted (101, 135): the package run once and the CT-e written
//      cancelled with protocol, justification, user, date and event XML, in
//      one transaction;
//   5. otherwise, or when step 4 fails, the CT-e stays in processing for the
//      resolve, which reads its real state.
// A CT-e issued outside the system is not at the manager: it is cancelled
// in the database alone.
#include <QString>

#include <optional>
#include <vector>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc {
class ClienteManager;
}

namespace ne::edoc::cte {

class IComponenteCTe;

// The refusal of a selection before the question is asked: a CT-e not
// authorised, none selected, one sent in SCAN contingency. None when the
// selection may be cancelled.
std::optional<QString> RecusaCancelamentoCTe(const std::vector<double>& idsCte);

struct PedidoCancelamentoCTe {
    std::vector<double> idsCte;  // in the list's order
    bool confirmado = false;     // false: the dialog was left
    QString justificativa;       // blank: the stored one, else the house default
};

// `grupo`: the company's manager group, sent with each cancellation.
void CancelarCTeServidor(const PedidoCancelamentoCTe& pedido, const ClienteManager& cliente, const QString& grupo,
                         ui::RoadLog& log);
void CancelarCTeComponente(const PedidoCancelamentoCTe& pedido, IComponenteCTe& componente, ui::RoadLog& log);

// A CT-e a send or resolve found cancelled at the server: its date and
// cancellation event read from the server, then the package, 'C', the date
// and the XML in one transaction. A CT-e cancelled already is left alone.
void FecharCTeCanceladoServidor(const ClienteManager& cliente, double idCte, const QString& chave, ui::RoadLog& log);

// A CT-e the engine's resolve found cancelled at SEFAZ (a cancellation whose
// closing failed, or one made elsewhere): the package, 'C', the protocol, the
// date and the procEventoCTe of the key that `respostaSituacao` (SEFAZ's
// situation answer) carries, in one transaction. A CT-e cancelled already
// keeps its package run; only an event XML it lacks is stored.
void FecharCTeCanceladoComponente(double idCte, const QString& chave, const QString& protocolo,
                                  const QString& dataCancelamento, const QByteArray& respostaSituacao);

// The whole procEventoCTe of the server's answer (its first nine
// characters are the server's own); empty when it holds none.
QString ExtrairProcEventoCTe(const QString& resposta);
// The cancellation event the server keeps for the key; empty, and a red
// line, when it has none or cannot be asked.
QString BuscarXMLCancelamentoCTe(const ClienteManager& cliente, const QString& chave, ui::RoadLog& log);

} // namespace ne::edoc::cte
