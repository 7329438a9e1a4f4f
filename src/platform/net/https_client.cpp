#include "platform/net/https_client.h"

#include "platform/net/client_certificate.h"
#include "platform/net/net_error.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace ne::net {
namespace {

QSslConfiguration TlsFor(const HttpsOptions& options)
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

HttpAnswer HttpsPost(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                     const HttpsOptions& options)
{
    using Kind = ENetError::Kind;
    if (url.scheme() != u"https")
        throw ENetError(Kind::Connection, QStringLiteral("Endereço do serviço sem HTTPS: %1").arg(url.toString()));
    QNetworkAccessManager manager;
    manager.setAutoDeleteReplies(false);
    QNetworkRequest request(url);
    request.setSslConfiguration(TlsFor(options));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    QNetworkReply* reply = manager.post(request, body);
    QEventLoop loop;
    bool connected = false;
    enum class Expired { None, Connect, Total } expired = Expired::None;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer totalTimer;
    totalTimer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::encrypted, &loop, [&] {
        connected = true;
        connectTimer.stop();
    });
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
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connectTimer.start(options.connectTimeoutMs);
    totalTimer.start(options.totalTimeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    std::unique_ptr<QNetworkReply> owned(reply);

    const QString host = url.host() + (url.port() > 0 ? QStringLiteral(":%1").arg(url.port()) : QString());
    if (expired == Expired::Connect)
        throw ENetError(Kind::Timeout, QStringLiteral("Tempo esgotado ao conectar com %1 (%2 s).")
                                           .arg(host).arg(options.connectTimeoutMs / 1000.0));
    if (expired == Expired::Total)
        throw ENetError(Kind::Timeout, QStringLiteral("O serviço %1 não respondeu no tempo limite (%2 s).")
                                           .arg(host).arg(options.totalTimeoutMs / 1000.0));
    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    answer.body = reply->readAll();
    // An HTTP error status still carries the server's answer (a SOAP fault):
    // the caller reads it. Anything below HTTP is a connection failure.
    if (reply->error() != QNetworkReply::NoError && answer.status == 0) {
        const bool tls = reply->error() == QNetworkReply::SslHandshakeFailedError;
        throw ENetError(Kind::Connection,
                        (tls ? QStringLiteral("Falha na conexão segura com %1: %2")
                             : QStringLiteral("Falha na conexão com %1: %2"))
                            .arg(host, reply->errorString()));
    }
    return answer;
}

} // namespace ne::net
