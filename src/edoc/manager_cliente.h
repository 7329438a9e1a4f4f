#pragma once
// The client side of the e-document manager server: the company's
// connection settings, the cookie the server takes the credentials in, how
// form values and consultation filters are encoded, the answer line of a
// consultation read into a return record, and the contingency rules that
// keep a document sent in contingency in processing.
//
// The settings are a value the caller keeps for its requests; nothing of a
// company outlives the caller. The password is read with the settings and
// never reaches a log or an error text.
#include "core/u_vorna_fiscal.h"
#include "platform/net/http_request.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ne::edoc {

struct ConfiguracaoManager {
    QString host;
    QString porta;
    QString grupo;
    QString usuario;
    QString senha;
    QString delimitador;
    QString cnpj;  // digits only
    double codigoEmpresa = 0;
};

// The company's settings from VORNA_NFE.PARAMETROS, checked in order ("Atenção!
// Host não configurado!", "... Porta não configurada!", "... Grupo não
// configurado!", "... Usuario não configurado!", "... Senha não
// configurada!", "... Delimitador não configurado!"). `cnpj` empty: the
// company's own; the CT-e, trip and MDF-e roads pass their issuer's.
ConfiguracaoManager LeConfiguracaoManager(double codigoEmpresa, const QString& cnpj = {});

// The server's base address: a host without a scheme is reached over
// HTTPS; "http://" only where the host says so.
QUrl EnderecoServidorManager(const ConfiguracaoManager& configuracao);
// "ManagerAPIWeb=cnpj=...&grupo=...&usuario=...&senha=...;", each value
// encoded so that none can end the cookie or add a field to it.
QByteArray CookieManager(const ConfiguracaoManager& configuracao);

// A form value as the manager server reads it: UTF-8 percent-encoded, a
// blank as "+", letters, digits and ! $ ' ( ) * - . _ @ kept.
QByteArray CodificaValorFormulario(const QString& valor);
// A form of name and value lines: "name=encoded&name=encoded".
QByteArray FormularioManager(const std::vector<std::pair<QString, QString>>& campos);
// A consultation's filter: "chave=<encoded>+and+situacao=<encoded>".
QString FiltroConsulta(const std::vector<std::pair<QString, QString>>& condicoes);

// Which tab reads the answer: the MDF-e's have closing fields, the CT-e's
// XML ends in cteProc, the NFS-e's keep the server's situation word.
enum class AbaManager { NFe, CTe, MDFe, NFSe, NFCe };

// An answer line cut at the delimiter in the consultation's order: `quantos`
// fields (missing ones empty; the last present takes the rest of the line
// when no delimiter follows it), and what follows the last field when a
// delimiter closed it (the recipient's XML), else empty.
struct CamposRetornoManager {
    std::vector<QString> campos;
    QString resto;
};
CamposRetornoManager CortaRetornoManager(const QString& linha, const QString& delimitador, int quantos);
// The twelve fields every consultation answers first, into the record.
void PreencheRetornoManager(core::TRetornoManager& r, const std::vector<QString>& campos);

// One answer line into a fresh record (`id_documento` = id). The fields are
// cut at the delimiter in the consultation's order; the last present takes
// the rest; missing ones stay empty. `descricaoSituacao` comes from
// `descricao` (the server's description of a letter) except on the NFS-e
// tab. Raises "Atenção! O Manager eDoc encontrou problemas com este
// documento! Verifique! " and the failure on a line it cannot read.
core::TRetornoManager LerRetornoConsulta(const QString& linha, double id, const QString& delimitador,
                                         AbaManager aba = AbaManager::NFe,
                                         const std::function<QString(const QString&)>& descricao = {});

// Whether a document sent in `modo` ("FS-DA", "CONTINGENCIA", "DPEC",
// "EPEC") is in contingency by its answer line.
bool EmContingencia(const QString& modo, const QString& linha);
// What a result becomes after it was read: the EPEC rejection 468 asks to
// wait for the national environment; a document in contingency stays in
// processing with the mode's code and reason.
void AplicaRegrasContingencia(core::TRetornoManager& retorno, const QString& modo, bool contingencia);
// Whether the manager's consultation of a CT-e or MDF-e gives it no outcome
// yet (processing, registered, sent, rejected, or no situation): the
// resolve posts it again.
bool SemDesfechoNoManager(const core::TRetornoManager& consulta);

// The time limits of the manager's requests: to have the connection
// (NE_MANAGER_TEMPO_CONEXAO_MS or manager/tempo_conexao_ms, 10 s when unset)
// and for the whole answer (NE_MANAGER_TEMPO_LIMITE_MS or
// manager/tempo_limite_ms, 60 s when unset).
struct LimitesManager {
    int conexaoMs = 10000;
    int totalMs = 60000;
};
LimitesManager LeLimitesManager();

// One argument of a GET: "nome=valor" with the value encoded as a form
// value; a bare key ("getconfig") when `valor` is null; `codificado` for a
// value already encoded (a consultation's filter).
struct ArgumentoManager {
    QString nome;
    QString valor;
    bool codificado = false;
};
// The query text of the arguments, joined by "&".
QByteArray ConsultaManager(const std::vector<ArgumentoManager>& argumentos);

// What the server answered: status, headers as sent and the body as text.
struct RespostaManager {
    int status = 0;
    net::HeaderList cabecalhos;
    QByteArray corpo;
    QString Texto() const { return QString::fromUtf8(corpo); }
    QByteArray Cabecalho(const QByteArray& nome) const;
};

// The requests of one caller to the company's manager server. Configuring
// forgets the previous company first, so a failed configuration leaves the
// client refusing every request ("Atenção! O Manager eDoc não está
// configurado.") instead of sending to the previous company's server. Each
// request is given up after the limits of LeLimitesManager.
class ClienteManager {
public:
    // Raises what LeConfiguracaoManager raises.
    void Configura(double codigoEmpresa, const QString& cnpj = {});
    void Configura(ConfiguracaoManager configuracao);
    bool Configurado() const { return configuracao_.has_value(); }
    // The delimiter of the server's answer lines.
    QString Delimitador() const;

    // Time limits other than the installation's (tests, slow roads).
    void DefineLimites(LimitesManager limites) { limites_ = limites; }

    // One request to the path, the cookie with it; answers whatever the
    // server answered. Throws net::ENetError when the server cannot be
    // reached or does not answer in time, and before anything is sent when
    // the credentials would go over plain HTTP the installation does not
    // allow.
    RespostaManager Requisita(const QByteArray& metodo, const QString& caminho, const QByteArray& consulta,
                              const QByteArray* corpo = nullptr) const;
    // GETs the path with the arguments; an HTTP error status throws
    // net::ENetError.
    QString Get(const QString& caminho, const std::vector<ArgumentoManager>& argumentos) const;

    // "/ManagerAPIWeb/<tipo>/consulta" with the fields (the answer's order),
    // the view ("TspdNFe") and the filter (FiltroConsulta); `limite` > 0
    // adds "limite=". The answer passes the raising check.
    QString Consulta(const QString& tipo, const QStringList& campos, const QString& visao, const QString& filtro,
                     int limite = 0) const;
    // The document's XML ("/ManagerAPIWeb/<tipo>/xml?ChaveNota=").
    QString Xml(const QString& tipo, const QString& chave) const;
    // The service status text.
    QString Status(const QString& tipo) const;
    // "/ManagerAPIWeb/<tipo>/modo" with the caller's arguments (Modo,
    // GetConfig, GETVENCIMENTOCERTIFICADO ...); checked.
    QString Modo(const QString& tipo, const std::vector<ArgumentoManager>& argumentos) const;
    // The expiry of the certificate the server signs the kind's documents
    // with ("DD/MM/YYYY HH24:MI:SS", or empty when it has none): asked with
    // the company's group and CNPJ, the NFS-e's also with the city
    // (`nomeCidade`, before the group); checked.
    QString VencimentoCertificado(const QString& tipo, const QString& nomeCidade = {}) const;
    // Asks the server for the document's PDF address ("url=1",
    // "ModoImpressao=PDF" after the caller's arguments) and downloads it
    // into the session's temporary folder; answers the file's path.
    QString ImprimePdf(const QString& tipo, const std::vector<ArgumentoManager>& argumentos) const;
    // Downloads an address the server returned into the session's temporary
    // folder under the address's own file name (or `nomePadrao`); the cookie
    // goes only to the manager server itself. Answers the file's path.
    QString Baixa(const QString& endereco, const QString& nomePadrao = QStringLiteral("documento.pdf")) const;

    // POSTs the form to the path ("/ManagerAPIWeb/nfe/resolve") and answers
    // the body. Throws net::ENetError when the server cannot be reached, does
    // not answer in time or answers an HTTP error.
    QString Post(const QString& caminho, const std::vector<std::pair<QString, QString>>& campos) const;
    // The document kind's send of a TX2 text ("nfe", "nfse" ...); an answer
    // with EXCEPTION raises EManagerException.
    QString Envia(const QString& tipo, const QString& tx2) const;
    void Resolve(const QString& tipo, const QString& chave) const;
    // Raises "Problemas ao descartar NFe do Manager e-Doc!" and the failure.
    void Descarta(const QString& tipo, const QString& chave) const;

private:
    const ConfiguracaoManager& Exige() const;
    std::optional<ConfiguracaoManager> configuracao_;
    std::optional<LimitesManager> limites_;
};

} // namespace ne::edoc
