#pragma once
// The events of an authorised cargo manifest, on both paths: its
// cancellation with the clerk's justification, its closing at the trip's end
// in the issuer's town, and a driver included on the road.
//
// The loops, checks and writes are the same on both paths; only the event
// itself goes either to the manager server or to the company's MDF-e engine
// (IEventosMDFe). No transaction stays open while an event is out: the
// manifest is put in processing and committed before a cancellation is
// sent, and what SEFAZ answered is written in a transaction of its own, so
// a cancellation SEFAZ accepted but that could not be recorded stays 'P' for
// the resolve.
#include "core/u_vorna_fiscal.h"
#include "edoc/mdfe/roads_mdfe.h"
#include "edoc/mdfe/roads_mdfe_nativo.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ne::edoc::mdfe {

// What an event needs of one manifest: the issuer's town and state close
// it there; the event time is the server's, in the issuer state's zone.
struct ManifestoEvento {
    double id = 0;
    QString numero;
    QString situacao;
    QString chave;
    QString protocolo;      // of the authorisation
    QString dataHoraEvento; // "2026-12-19T10:00:00-03:00"
    QString dataEncerramento; // the closing day, else today, "YYYY-MM-DD"
    QString codigoUf;
    QString codigoMunicipio;
};
std::optional<ManifestoEvento> LeManifestoEvento(double id);

// SEFAZ's answer to one event, as either path reads it.
struct RetornoEventoMDFe {
    QString protocolo;
    QString codigo;   // "135" registered
    QString mensagem;
    QString data;     // "dd/MM/yyyy HH:mm:ss"
    QString xml;      // the processed event, when the path has it
};
// The engine's retEventoMDFe for the event `tipoEvento` of `chave`: an
// answer of another key or type registers nothing here.
RetornoEventoMDFe RetornoEventoDoMotor(const QByteArray& resposta, const QString& chave, const QString& tipoEvento);

// The employee a driver inclusion names.
struct CondutorMDFe {
    double idEntidade = 0;
    QString cpf;
    QString nome;
};
std::optional<CondutorMDFe> DadosCondutorMDFe(double codigoFuncionario);
// The drivers to pick from: the employees of the installation's driver
// functions ("Código", "CPF", "Nome").
QString SqlPesquisaCondutor();

class IEventosMDFe {
public:
    virtual ~IEventosMDFe() = default;
    virtual ui::RoadLog& Log() = 0;
    // Each sends its event and answers what SEFAZ said; raises when the
    // event got no answer or the server refused the request.
    virtual RetornoEventoMDFe Cancela(const ManifestoEvento& m, const QString& justificativa) = 0;
    virtual RetornoEventoMDFe Encerra(const ManifestoEvento& m) = 0;
    virtual RetornoEventoMDFe IncluiCondutor(const ManifestoEvento& m, const CondutorMDFe& condutor, int sequencia) = 0;
    // The manifest's situation as SEFAZ holds it.
    virtual core::TRetornoManager Consulta(const ManifestoEvento& m) = 0;
};
// The contexts outlive the roads made of them.
std::unique_ptr<IEventosMDFe> EventosPeloServidor(ContextoMDFe& contexto);
std::unique_ptr<IEventosMDFe> EventosPeloMotor(ContextoMDFeNativo& contexto);

// ---- cancellation ----------------------------------------------------------

// The refusal of a selection: a manifest neither authorised nor closed (a
// closed one is refused later, by itself), or none.
std::optional<QString> verificarSelecaoCancelamentoMDFe(const std::vector<MDFeSelecionado>& selecao);
// After the dialog (and the server's status), each manifest; the first
// failure ends the loop and is raised.
void gerenciarCancelamentoMDFe(IEventosMDFe& eventos, const std::vector<MDFeSelecionado>& selecao,
                               const QString& justificativa);
void cancelarMDFe(IEventosMDFe& eventos, double id, const QString& justificativa);
// Raises SEFAZ's message unless the event was registered ("135"); then the
// manifest is cancelled with its protocol, justification, user, date and
// event XML. Answers the status code.
QString validaRetornoCancelamentoMDFe(ui::RoadLog& log, const RetornoEventoMDFe& retorno, double id,
                                      const QString& justificativa);

// ---- closing ---------------------------------------------------------------

// Each manifest after the server's status; the first failure ends the loop
// and is raised after the closing's error box.
void encerrarMDFeSelecionados(IEventosMDFe& eventos, const std::vector<MDFeSelecionado>& selecao);
void encerrarMDFe(IEventosMDFe& eventos, double id);

// ---- driver inclusion --------------------------------------------------------

// The driver on each selected manifest, stopping at the first one not
// authorised (false: the clerk's log is cleared); a failure is raised after
// the inclusion's error box.
bool inserirCondutorMDFe(IEventosMDFe& eventos, const std::vector<MDFeSelecionado>& selecao,
                         double codigoFuncionario);
// The next inclusion event of the manifest: one after the last recorded.
int ProximaSequenciaCondutor(double id);
void gravarCondutorMDFe(const CondutorMDFe& condutor, double id, int sequencia);

} // namespace ne::edoc::mdfe
