#pragma once
// The PSP side of the PIX client: the authentication state, one pipeline
// every request runs through (authentication, URL, headers, TLS material,
// events, transmission with redirects kept on the PSP's own host and
// gzip/deflate answers, the problem document of an error), and the
// credentials held scrambled. A concrete PSP gives the addresses of its
// environments and its token request.
#include "payments/pix_cd_loc.h"
#include "payments/pix_segredo.h"
#include "platform/net/http_request.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <optional>

namespace ne::net {
class ClientCertificate;
}

namespace ne::payments::pix {

using ordered_json = nlohmann::ordered_json;

// The PIX API's problem document of an error answer.
struct Problema {
    QString type, title, detail, correlationId, violacoes;
    int status = 0;
    void Clear() { *this = Problema(); }
};

struct RespostaHttp {
    int status = 0;
    QByteArray corpo;
    QString textoStatus;
};

class PixPSP {
public:
    explicit PixPSP(PixCDLoc* loc);
    virtual ~PixPSP();
    PixPSP(const PixPSP&) = delete;
    PixPSP& operator=(const PixPSP&) = delete;

    PixCDLoc* Loc() const { return loc_; }

    // The receiver's key; "Chave Inválida: <key>" for a text of no kind.
    void SetChavePIX(const QString& chave);
    const QString& ChavePIX() const { return chave_; }
    TipoChave TipoDaChave() const { return tipoChave_; }

    void SetClientID(const QString& valor);
    void SetClientSecret(const QString& valor);
    void SetSenhaPFX(const QString& valor) { senhaPfx_.Define(valor); }
    void SetArquivoCertificado(const QString& caminho) { arquivoCertificado_ = caminho.trimmed(); certificado_.clear(); }
    void SetArquivoChavePrivada(const QString& caminho) { arquivoChave_ = caminho.trimmed(); chave_mem_.Define({}); }
    void SetArquivoPFX(const QString& caminho) { arquivoPfx_ = caminho.trimmed(); pfx_.clear(); }
    void SetCertificado(const QByteArray& pem) { certificado_ = pem; arquivoCertificado_.clear(); }
    void SetChavePrivada(const QByteArray& pem) { chave_mem_.Define(QString::fromLatin1(pem)); arquivoChave_.clear(); }
    void SetPFX(const QByteArray& conteudo) { pfx_ = conteudo; arquivoPfx_.clear(); }
    const QString& ArquivoChavePrivada() const { return arquivoChave_; }

    // The authorities the PSP's certificate must chain to; empty: the
    // system's.
    QString caBundle;

    // Authentication state.
    bool Autenticado() const { return autenticado_; }
    const QDateTime& ValidadeToken() const { return validade_; }
    // A token renewed this long before it expires (the clocks of the PSP and
    // ours never agree to the second).
    int margemRenovacaoS = 60;
    std::function<void(QString& token, QDateTime& validade)> onAntesAutenticar;
    std::function<void(const QString& token, const QDateTime& validade)> onDepoisAutenticar;
    std::function<void(QString& url, QByteArray& metodo, net::HeaderList& headers, QByteArray& corpo)> quandoTransmitirHttp;
    std::function<void(const QString& url, const QByteArray& metodo, const net::HeaderList& headers, int& status,
                       QByteArray& corpo)>
        quandoReceberRespostaHttp;

    void VerificarAutenticacao();

    // One request of an endpoint ("/loc"), its path parameters and query.
    // A 401 drops the token, authenticates once more and repeats the call.
    RespostaHttp AcessarEndPoint(const QByteArray& metodo, const QString& endpoint, const QStringList& caminho = {},
                                 const QByteArray& corpo = {}, const QByteArray& tipoConteudo = "application/json");
    // The transmission of one request, following redirects within the host.
    RespostaHttp TransmitirHttp(QByteArray metodo, QString url, QByteArray corpo, const QByteArray& tipoConteudo,
                                const std::optional<QString>& bearer = std::nullopt);
    // Fills `problema` from an error answer; a 401 drops the authentication.
    void TratarRetornoComErro(const RespostaHttp& resposta, Problema& problema);

protected:
    virtual QString NomeClasse() const { return QStringLiteral("TPixCDPSP"); }
    virtual QString ObterURLAmbiente(Ambiente ambiente) const;
    virtual void Autenticar();
    // The PSP's own headers of every send.
    virtual void ConfigurarHeaders(net::HeaderList& headers, const QByteArray& metodo, const QString& url);
    virtual void ConfigurarParametrosConsulta(QUrlQuery&) {}
    // Whether the client certificate goes with this request.
    virtual bool UsarCertificado(const QByteArray& metodo, const QString& url) const;

    void RenovarToken();
    void DefineToken(const QString& token, const QString& refresh, const QDateTime& validade);
    const Segredo& Token() const { return token_; }
    TextoClaro ClientID() const { return clientId_.Revela(); }
    TextoClaro ClientSecret() const { return clientSecret_.Revela(); }
    // The private key given in memory (PEM), when no file names it.
    TextoClaro ChavePrivadaEmMemoria() const { return chave_mem_.Revela(); }
    void Log(const QString& linha, int nivel) const;
    bool MaterialTls() const;
    std::unique_ptr<net::ClientCertificate> Certificado() const;
    // Raises `erro` after logging it at level 1.
    [[noreturn]] void Falha(const EPixException& erro) const;
    [[noreturn]] void FalhaHttp(const QString& mensagem) const { Falha(EPixHttpException(mensagem)); }

    bool autenticado_ = false;

private:
    // One hop of a transmission (its headers, logs and client certificate);
    // the hook may change the method, address and body.
    net::HttpResponse EnviaPedidoHttp(QByteArray& metodo, QString& url, QByteArray& corpo, const QByteArray& tipoConteudo,
                                      const std::optional<QString>& bearer);
    // Where a redirect leads, when it stays on the PSP's own host.
    std::optional<QUrl> DestinoDaRedirecao(const net::HttpResponse& r, const QString& url, const QUrl& origem) const;
    // The answer's body decompressed, through the answer hook, logged.
    RespostaHttp RespostaRecebida(const net::HttpResponse& r, const QString& url, const QByteArray& metodo);

    PixCDLoc* loc_;
    QString chave_;
    TipoChave tipoChave_ = TipoChave::Nenhuma;
    Segredo clientId_, clientSecret_, senhaPfx_, token_, refresh_, chave_mem_;
    QDateTime validade_;
    QString arquivoCertificado_, arquivoChave_, arquivoPfx_;
    QByteArray certificado_, pfx_;
};

// Answers of the PIX documents: the location and the charge as the PSP
// returned them.
struct Location {
    qlonglong id = 0;
    QString location, tipoCob, txid;
    ordered_json json;
};

// /loc, /cob and /cobv of the standard API.
class EndPointLoc {
public:
    explicit EndPointLoc(PixPSP& psp) : psp_(psp) {}
    ordered_json locSolicitada = ordered_json::object();
    Location locCompleta;
    QString copiaECola;
    Problema problema;
    void Clear();
    // POST /loc; 201 is success.
    bool CriarLocation(const QString& txid);
    // GET /loc/{id}; 200 is success. An empty id sends nothing.
    bool ConsultarLocation(const QString& idLocation);

private:
    PixPSP& psp_;
};

// A charge (immediate /cob or with due date /cobv).
class EndPointCob {
public:
    EndPointCob(PixPSP& psp, bool vencimento) : psp_(psp), vencimento_(vencimento) {}
    ordered_json cobSolicitada = ordered_json::object();
    ordered_json cobCompleta;
    Problema problema;
    // PUT /cob/{txid} (or /cobv/{txid}); 201 is success.
    bool CriarCobranca(const QString& txid);
    // GET /cob/{txid}; 200 is success.
    bool ConsultarCobranca(const QString& txid);
    // PATCH /cobv/{txid} with `alteracao`; 200 is success.
    bool RevisarCobranca(const QString& txid, const ordered_json& alteracao);

private:
    QString Caminho() const { return vencimento_ ? QStringLiteral("/cobv") : QStringLiteral("/cob"); }
    PixPSP& psp_;
    bool vencimento_;
};

// A transaction id of 32 hexadecimal digits (a fresh GUID without braces
// and dashes).
QString NovoTxId();

} // namespace ne::payments::pix
