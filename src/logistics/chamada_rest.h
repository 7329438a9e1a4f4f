#pragma once
// What every exchange of the trip form with a monitoring service shares and
// can be told without a window: the situation a status gives the log row,
// the operation words, the Portuguese texts of client-error statuses, the
// key search in an answer, the addresses built from data, and the REST
// client with the authentication of the road installed.
#include "platform/net/http_request.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

namespace ne::logistics {

// "Integração Concluida", "Integração Pendente (Cliente)" (300 to 414),
// "... (Servidor)" (500 to 511), "... (Falha)" (999), else "ERRO DESCONHECIDO".
QString SituacaoPorStatus(int status);
// 0 when the status is 200 to 299 (nothing to resolve), else 1.
int ResolvePorStatus(int status);
// The identifier of a log row: the identifier, a blank and the kind word, or
// the word alone; cut to what the column holds.
QString IdentificadorLog(const QString& identificador, int tipo);
// The error text of a client-error status; empty for any other status.
QString TextoStatusRetorno(int status);
// The text the send button shows for a failed road.
QString TextoFalhaEnvio(int status, const QString& mensagem, bool casoUrl = true);
// The first non-empty value under `chave` (any case, blanks around the name
// ignored), searched depth first through objects and the first element of
// arrays; empty for an answer that is not a JSON object.
QString BuscaCampoJson(const QString& json, const QString& chave);
// `valor` made safe as one segment of an address (percent-encoded UTF-8).
QString SegmentoUrl(const QString& valor);
// Every ":placeholder" of `endereco` replaced by the encoded value.
QString SubstituiMarcador(QString endereco, const QString& marcador, const QString& valor);
// A decimal text with its commas made points ("1234,5" -> "1234.5").
QString TextoDecimal(const QString& valor);
// Planned times of the trip document: local time with the local offset
// ("...T08:30:00.000-03:00"; "Z" when the offset is zero).
QString HoraComFuso(const QDateTime& local);

// The REST client of one form: the authorization of the road stays on it
// until the next authentication; every request has the installation's time
// limits and verified TLS. A redirect is followed only to the same scheme
// and host with the credentials; elsewhere it is followed without them.
class ClienteRest {
public:
    struct Resposta {
        int status = 0;     // 0: no answer arrived
        QByteArray corpo;
        QString Texto() const { return QString::fromUtf8(corpo); }
    };
    void DefineAutorizacao(const QByteArray& valor) { autorizacao_ = valor; }
    void LimpaAutorizacao() { autorizacao_.clear(); }
    const QByteArray& Autorizacao() const { return autorizacao_; }
    // Headers sent on every request (the application code of a service).
    void DefineCabecalhos(net::HeaderList cabecalhos) { cabecalhos_ = std::move(cabecalhos); }

    // What a body holds: a login's may carry the password itself, which
    // then travels as a credential (encrypted only, unless the installation
    // allows plain http).
    enum class Corpo { Comum, ComSenha };
    // Throws ENetError for a transport failure; the last answer is kept
    // (status 0 after a failure).
    Resposta Executa(const QByteArray& metodo, const QString& endereco, const QByteArray& corpo,
                     const QByteArray& tipoConteudo = "application/json", Corpo conteudo = Corpo::Comum);
    const Resposta& Ultima() const { return ultima_; }
    void Reinicia() { ultima_ = {}; }

private:
    QByteArray autorizacao_;
    net::HeaderList cabecalhos_;
    Resposta ultima_;
};

} // namespace ne::logistics
