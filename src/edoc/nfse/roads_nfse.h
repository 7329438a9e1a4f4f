#pragma once
// The company's service notes (NFS-e) through the e-document manager server:
// the RPS of each note written as TX2 text, the lot sent and its answer lines
// applied to the notes, notes left in processing resolved against the
// server, notes the server only registered discarded there, and issued
// notes e-mailed. The city of Birigui takes a layout of its own, with the
// note's receivable titles and service items, and a manual key step when
// the city hall does not return the note's key.
//
// The roads take the company's settings, the selected notes, the client
// configured for the company and the road log over the road's prompts, so
// the manager window calls them by tab and an unattended run calls them
// the same way. Each note of a lot, a resolve or an e-mail run is handled
// apart: one failure is a red log line and the others go on.
#include "core/u_vorna_fiscal.h"
#include "edoc/tx2.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc {
class ClienteManager;
}

namespace ne::edoc::nfse {

// The company's settings the NFS-e roads read (VORNA_NFE.PARAMETROS and the
// company's registration).
struct ConfiguracaoNFSe {
    double codigoEmpresa = 0;
    QString cnpj;          // digits only
    QString cidade;        // the company's city as registered
    QString uf;
    bool homologacao = false;  // IDENTIFICACAO_AMBIENTE_NFE 2
    // Birigui (SP) sends its own layout and takes the manual key step.
    bool Birigui() const;
    // The city as the manager server names it in the key step ("BiriguiSP")
    // and in a discard ("Birigui").
    QString NomeCidadeServidor() const;
    QString NomeCidadeComUf() const;
};
ConfiguracaoNFSe LeConfiguracaoNFSe(double codigoEmpresa);

// One selected service note, as the list shows it.
struct NotaNFSe {
    double idNotaFiscal = 0;  // also the note's integration id at the server
    QString numeroDocumento;
    QString serie;
    QString situacao;
    QString chaveAcesso;
    QString nomeDestinatario;
    double idEntidadeDestinatario = 0;
};
// The notes of the ids, in the order given (the list's); ids without a note
// are left out.
std::vector<NotaNFSe> LeNotasNFSe(const std::vector<double>& ids);
// The note's number, series and key as stored now, into `nota` (the lot
// numbers a note just before it is sent).
void AtualizarNumeracaoNota(NotaNFSe& nota);

// ---- the RPS text ---------------------------------------------------------

struct FaturaNFSe {
    QString numeroTitulo;
    QString vencimento;  // dd/mm/yyyy
    QString valor;
};

// What one RPS is written from.
struct DadosRPS {
    QString numero;
    tx2::LinhaTX2 tags;                  // the layout's fields, the note's id last
    std::vector<FaturaNFSe> faturas;     // Birigui: the note's receivable titles
    std::vector<tx2::LinhaTX2> servicos;  // Birigui: the service items
    QStringList emailsDestinatario;       // billing addresses of the addressee
    QStringList emailsTransportadora;     // and of the carrier
    QString impressora;                   // the printer line's printer, "" none
};

// "IMPRESSORA=" and the printer, nothing without one.
QStringList LinhaImpressoraNFSe(const QString& impressora);
// The e-mail lines of an RPS: addressee and carrier lists, subject and text;
// nothing when neither has an address.
QStringList LinhasEmailNFSe(const QStringList& destinatario, const QStringList& transportadora,
                            const QString& numero);
// The RPS of one note in the standard or the Birigui layout.
QStringList TextoRPS(const DadosRPS& dados, bool birigui);
// "formato=tx2", "padrao=TecnoNFSe" unless Birigui, "nomecidade=" + city.
QStringList CabecalhoLoteNFSe(const ConfiguracaoNFSe& configuracao);

// The note's print data ("NumeroFatura=...|ValorExtenso=...|EndCobranca=...");
// null when the note has no receivable title.
QString DadosImpressaoNFSe(double idNota);
// The billing addresses ('FA') of an entity, in their order.
QStringList EmailsFaturamentoNFSe(double idEntidade);
// What the RPS of the note is written from, read from the database.
DadosRPS LeDadosRPS(double idNota, const ConfiguracaoNFSe& configuracao, const QString& impressora);
// The note's RPS, stored with the note (ARQUIVO_TX2) and answered.
QStringList GerarNFSe(double idNota, const ConfiguracaoNFSe& configuracao, const QString& impressora);

// ---- the server's answers ---------------------------------------------------

// The fields a consultation asks for, in the answer line's order.
QStringList CamposConsultaNFSe();
// One consultation line into a record: the integration id in `chaveAcesso`
// and `id_documento`, the server's word as a letter ("AUTORIZADA" A,
// "CANCELADA" C, "DENEGADA" G, "REGISTRADA" D: only registered, discarded
// and typed again; "PENDENTE" and "ENVIADA" P: the city may still answer;
// "REJEITADA" D), the word itself in `descricaoSituacao` and, when the
// server gave no reason, the word as the reason too.
core::TRetornoManager LerRetornoNFSe(const QString& linha, const QString& delimitador);
// False when the server answered that it has no such note.
bool NFSeEncontrada(const QString& resposta);

QString ConsultarNFSePorHandle(const ClienteManager& cliente, const QString& handle);
QString ConsultarNFSePorIntegracao(const ClienteManager& cliente, double idNota);
QString ConsultarNFSePorRps(const ClienteManager& cliente, const ConfiguracaoNFSe& configuracao,
                            const QString& numero, const QString& serie);
// The server's handle of the note; raises "NFSe não encontrada no Manager
// e-Doc! CNPJ <cnpj>Código Integração: <id>" when it has none.
QString BuscarHandleNFSe(const ClienteManager& cliente, const ConfiguracaoNFSe& configuracao, double idNota);
// Raises "Problemas ao descartar NFse do Manager e-Doc!" and the failure.
void DescartarNFSe(const ClienteManager& cliente, const ConfiguracaoNFSe& configuracao, double idNota);

// Hooks of later roads: the bank slips of the notes just sent, and the
// closing of a note the server reports cancelled.
struct GanchosNFSe {
    std::function<void(const std::vector<NotaNFSe>& notas, ui::RoadLog& log)> boletosAposEnvio;
    std::function<void(double idNota, const core::TRetornoManager& retorno)> notaCancelada;
};

// The manual key of a Birigui note the city hall rejected without its key:
// asks for the key consulted at the city hall and registers it at the
// manager server's own table. Answers whether a key was registered.
class IChaveManualNFSe {
public:
    virtual ~IChaveManualNFSe() = default;
    virtual bool Registra(const QString& numeroRps, ui::RoadLog& log) = 0;
};

// What a road works with.
struct ContextoNFSe {
    const ClienteManager& cliente;
    ConfiguracaoNFSe configuracao;
    ui::RoadLog& log;
    // The user's printer of e-documents when the user prints through the
    // manager server and chose one; "" writes no printer line.
    QString impressora;
    IChaveManualNFSe* chaveManual = nullptr;  // none: the key step stays off
    GanchosNFSe ganchos;
};

// Writes the result on its note: A, G, P, C (the cancellation's key,
// protocol and date) or D (discarded at the server first, then typing).
void GravarSituacaoNFSe(const ContextoNFSe& contexto, const core::TRetornoManager& retorno);

// ---- the roads ----------------------------------------------------------------

enum class OperacaoNFSe { Envio, Resolucao };
// The send ('E': only notes in typing, at most 50) and resolve ('R': only
// notes in processing) check; the refusal's text, or none.
std::optional<QString> VerificaSelecaoNFSe(const std::vector<NotaNFSe>& notas, OperacaoNFSe operacao);

// The send road: the check (a refusal is a warning and nothing is sent),
// the lot, the answers, the bank-slip hook. `notas` gets the notes' new
// numbers.
void EnviarNFSe(ContextoNFSe& contexto, std::vector<NotaNFSe>& notas);
// The lot alone: each note 'P' and numbered, its RPS appended, the lot
// posted, each answer line applied.
void EnviarLoteNFSe(ContextoNFSe& contexto, std::vector<NotaNFSe>& notas);
// The resolve road: notes in processing brought to their state at the
// server, or back to typing when the server knows none of them.
void ResolverNFSe(ContextoNFSe& contexto, const std::vector<NotaNFSe>& notas);
void ResolverLoteNFSe(ContextoNFSe& contexto, const std::vector<NotaNFSe>& notas);

// The e-mail re-send road: only authorised or cancelled notes, after the
// user's confirmation.
void ReenviarEmailsNFSe(ContextoNFSe& contexto, const std::vector<NotaNFSe>& notas);
// The refusal of an e-mail run, or none.
std::optional<QString> VerificaSelecaoEmailNFSe(const std::vector<NotaNFSe>& notas);
// Mails every note without check or question.
void EnviarEmailsNFSe(ContextoNFSe& contexto, const std::vector<NotaNFSe>& notas);
void EnviarEmailNFSe(ContextoNFSe& contexto, const NotaNFSe& nota);

} // namespace ne::edoc::nfse
