#pragma once
// The company's cargo manifests (MDF-e) through the e-document manager
// server: the selection checks, the batch of TX2 texts posted and each
// manifest's outcome read back by key, the resolve of manifests left in
// processing, the discard, the XML and cancellation XML fetched from the
// server, the emission mode, and the statements that write each situation
// on VORNA_FIS.MDFE ('D' typing, 'P' processing, 'A' authorised, 'G'
// denied, 'C' cancelled, 'E' closed). Each write commits at once, so that a
// manifest is 'P' before its batch is posted and a failure leaves it there
// for the resolve.
//
// The roads take the manager client configured for the manifests' issuer
// and the road log over the road's prompts; the window calls them from its
// MDF-e tab.
#include "core/u_vorna_fiscal.h"
#include "edoc/mdfe/tx2_mdfe.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc {
class ClienteManager;
}

namespace ne::edoc::mdfe {

// The emission form of the mode list: its second entry is the contingency.
struct FormaEmissaoMDFe {
    int codigo = 1;
    QString descricao = QStringLiteral("NORMAL");
};
FormaEmissaoMDFe formaEmissaoMDFe(int itemModo);
// "Normal", "Contingência".
QStringList ModosMDFe();

// One selected manifest, as the list shows it.
struct MDFeSelecionado {
    double id = 0;
    QString numero;
    QString situacao;
    QString chave;
    double sequencialRomaneio = 0;
};
// The manifests of the ids, in the order given.
std::vector<MDFeSelecionado> LeMDFeSelecionados(const std::vector<double>& ids);

struct ContextoMDFe {
    const ClienteManager& cliente;
    ui::RoadLog& log;
    FormaEmissaoMDFe forma;
    QString motivoContingencia;
    // The service status query the send and the resolve run first.
    std::function<void()> consultaStatus;
};

enum class OperacaoMDFe { Envio, Resolucao };
// Every check runs and warns with its own text; false when one failed.
bool verificarSelecaoEnvioMDFe(ContextoMDFe& contexto, const std::vector<MDFeSelecionado>& selecao,
                               OperacaoMDFe operacao);
// The warning when an NF-e of the first manifest's load list is neither
// authorised, cancelled nor a contingency note in typing.
std::optional<QString> NotaBloqueiaEnvioMDFe(const MDFeSelecionado& primeiro);

// "Envia": the checks, the status, the batch. A failure is a red line.
void gerenciarEnvioMDFe(ContextoMDFe& contexto, const std::vector<MDFeSelecionado>& selecao);
// One batch: each manifest's form written, 'P', its TX2 added; posted; each
// key of the answer consulted and stored. Answers the last outcome read.
core::TRetornoManager enviarLoteMDFe(ContextoMDFe& contexto, const std::vector<MDFeSelecionado>& selecao);
// The key of a line of the send's answer: the first of its first two
// fields that is 44 digits; empty when none is.
QString ChaveDaLinhaEnvioMDFe(const QString& linha, const QString& delimitador);

// "Resolve": normal mode only; each manifest in processing brought to the
// server's state.
void gerenciarResolveMDFe(ContextoMDFe& contexto, const std::vector<MDFeSelecionado>& selecao);
core::TRetornoManager resolverMDFe(ContextoMDFe& contexto, double id, const QString& chave);

// The mode text ("NORMAL", "CONTINGENCIA") switched at the server; the
// server's answer after its first delimiter goes to the log. Raises on a
// refusal.
void alterarModoMDFe(ContextoMDFe& contexto, const QString& modo);

// ---- the server's answers ------------------------------------------------

// One consultation line of a manifest, with the contingency rule of the
// form it was sent in ("CONTINGENCIA": REGISTRADA stays 'P').
core::TRetornoManager processarRetornoMDFe(const QString& linha, double id, const QString& delimitador,
                                           const QString& descricaoForma);
core::TRetornoManager consultarMDFe(const ClienteManager& cliente, const QString& chave, double id);
// The whole cancellation event the server keeps; empty (and a red line)
// when it holds none.
QString buscarXmlCancelamentoMDFe(const ClienteManager& cliente, const QString& chave, ui::RoadLog& log);
void descartarMDFe(const ClienteManager& cliente, const QString& chave);

// ---- the situation writers -------------------------------------------------

void setarFormaEmissaoMDFe(TMDFe& mdfe, const FormaEmissaoMDFe& forma, const QString& motivo);
void setarSituacaoMDFeProcessamento(double id);
void setarSituacaoMDFeAutorizado(const core::TRetornoManager& retorno);
void setarSituacaoMDFeCancelado(ContextoMDFe& contexto, double id, const QString& chave);
void setarSituacaoMDFeDenegado(double id);
void setarSituacaoMDFeDigitacao(double id);
void setarSituacaoMDFeEncerrado(const core::TRetornoManager& retorno);
// The XML of the answer, or the server's; a stored XML stays when the server
// answers an error.
void setarXmlMDFe(ContextoMDFe& contexto, const core::TRetornoManager& retorno);
// The answer's XML and situation on the manifest; 'D' only with `descartar`,
// then discarded at the server.
void gravarRetornoMDFe(ContextoMDFe& contexto, const core::TRetornoManager& retorno, bool descartar);
// "MDFe: n : Resultado: code  reason", green, red or black by situation.
void exibirRetornoMDFe(ui::RoadLog& log, const core::TRetornoManager& retorno);

} // namespace ne::edoc::mdfe
