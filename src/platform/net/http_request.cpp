#include "platform/net/http_request.h"

#include "platform/net/client_certificate.h"
#include "platform/net/net_error.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace ne::net {
namespace {

QSslConfiguration TlsFor(const HttpRequestOptions& options)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!options.caBundle.isEmpty()) {
        const QList<QSslCertificate> authorities = QSslCertificate::fromPath(options.caBundle, QSsl::Pem);
        if (authorities.isEmpty())
            throw ENetError(ENetError::Kind::Connection,
                            QStringLiteral("Nenhuma autoridade certificadora encontrada em %1.").arg(options.caBundle));
        tls.setCaCertificates(authorities);
    }
    if (options.certificate) {
        tls.setLocalCertificate(options.certificate->Certificate());
        tls.setPrivateKey(options.certificate->Key());
        if (!options.certificate->Chain().isEmpty()) {
            QList<QSslCertificate> chain{options.certificate->Certificate()};
            chain += options.certificate->Chain();
            tls.setLocalCertificateChain(chain);
        }
    }
    return tls;
}

} // namespace

QByteArray HttpResponse::Header(const QByteArray& name) const
{
    const QByteArray wanted = name.toLower();
    for (const auto& [key, value] : headers)
        if (key.toLower() == wanted)
            return value;
    return {};
}

HttpAnswer PostRequest(const QUrl& url, const HeaderList& headers, const QByteArray& body, const HttpsOptions& options)
{
    HttpRequestOptions request;
    request.method = "POST";
    request.url = url;
    request.headers = headers;
    request.body = body;
    request.hasBody = true;
    request.connectTimeoutMs = options.connectTimeoutMs;
    request.totalTimeoutMs = options.totalTimeoutMs;
    request.caBundle = options.caBundle;
    request.certificate = options.certificate;
    const HttpResponse response = HttpRequest(request);
    return HttpAnswer{response.status, response.contentType, response.body};
}

QByteArray BasicAuthorization(const QString& user, const QString& password)
{
    return "Basic " + (user + u':' + password).toUtf8().toBase64();
}

QByteArray BearerAuthorization(const QString& token)
{
    return "Bearer " + token.toUtf8();
}

HttpResponse HttpRequest(const HttpRequestOptions& options)
{
    using Kind = ENetError::Kind;
    const QUrl& url = options.url;
    const QString host = url.host() + (url.port() > 0 ? QStringLiteral(":%1").arg(url.port()) : QString());
    const bool https = url.scheme() == u"https";
    if ((!https && url.scheme() != u"http") || url.host().isEmpty())
        throw ENetError(Kind::Connection, QStringLiteral("Endereço de serviço inválido: %1")
                                              .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));

    QNetworkAccessManager manager;
    manager.setAutoDeleteReplies(false);
    QNetworkRequest request(url);
    if (https)
        request.setSslConfiguration(TlsFor(options));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : options.headers)
        request.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply> reply(options.hasBody
                                             ? manager.sendCustomRequest(request, options.method, options.body)
                                             : manager.sendCustomRequest(request, options.method));
    QEventLoop loop;
    bool connected = false;
    enum class Expired { None, Connect, Total } expired = Expired::None;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer totalTimer;
    totalTimer.setSingleShot(true);
    // Connected: the secure channel stands (HTTPS) or the request went out.
    const auto haveConnection = [&] {
        connected = true;
        connectTimer.stop();
    };
    QObject::connect(reply.get(), &QNetworkReply::encrypted, &loop, haveConnection);
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &loop, haveConnection);
    QObject::connect(&connectTimer, &QTimer::timeout, &loop, [&] {
        if (!connected) {
            expired = Expired::Connect;
            reply->abort();
        }
    });
    QObject::connect(&totalTimer, &QTimer::timeout, &loop, [&] {
        expired = Expired::Total;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connectTimer.start(std::max(1, options.connectTimeoutMs));
    totalTimer.start(std::max(1, options.totalTimeoutMs));
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (expired == Expired::Connect)
        throw ENetError(Kind::Timeout, QStringLiteral("Tempo esgotado ao conectar com %1 (%2 s).")
                                           .arg(host).arg(options.connectTimeoutMs / 1000.0));
    if (expired == Expired::Total)
        throw ENetError(Kind::Timeout, QStringLiteral("O serviço %1 não respondeu no tempo limite (%2 s).")
                                           .arg(host).arg(options.totalTimeoutMs / 1000.0));
    HttpResponse answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    answer.headers = reply->rawHeaderPairs();
    answer.body = reply->readAll();
    // An HTTP error status still carries the server's answer: the caller
    // reads it. Anything below HTTP is a connection failure.
    if (reply->error() != QNetworkReply::NoError && answer.status == 0) {
        const QNetworkReply::NetworkError error = reply->error();
        if (error == QNetworkReply::ConnectionRefusedError)
            throw ENetError(Kind::Connection,
                            QStringLiteral("Falha na conexão com %1: %2").arg(host, reply->errorString()),
                            ENetError::Cause::Refused);
        const bool tls = error == QNetworkReply::SslHandshakeFailedError;
        throw ENetError(Kind::Connection,
                        (tls ? QStringLiteral("Falha na conexão segura com %1: %2")
                             : QStringLiteral("Falha na conexão com %1: %2"))
                            .arg(host, reply->errorString()),
                        tls ? ENetError::Cause::Tls : ENetError::Cause::Other);
    }
    return answer;
}

} // namespace ne::net
