#include "platform/net/http_post.h"

#include "platform/net/net_error.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace ne::net {

HttpAnswer HttpPost(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                    int timeoutMs)
{
    using Kind = ENetError::Kind;
    if (url.scheme() == u"https") {
        HttpsOptions tls;
        tls.connectTimeoutMs = timeoutMs;
        tls.totalTimeoutMs = timeoutMs;
        return HttpsPost(url, headers, body, tls);
    }
    const QString host = url.host() + (url.port() > 0 ? QStringLiteral(":%1").arg(url.port()) : QString());
    if (url.scheme() != u"http" || url.host().isEmpty())
        throw ENetError(Kind::Connection, QStringLiteral("Endereço de serviço inválido: %1")
                                              .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    QNetworkAccessManager manager;
    manager.setAutoDeleteReplies(false);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    QEventLoop loop;
    bool expired = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        expired = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (expired)
        throw ENetError(Kind::Timeout, QStringLiteral("O serviço %1 não respondeu no tempo limite (%2 s).")
                                           .arg(host).arg(timeoutMs / 1000.0));
    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    answer.body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError && answer.status == 0)
        throw ENetError(Kind::Connection, QStringLiteral("Falha na conexão com %1: %2").arg(host, reply->errorString()));
    return answer;
}

} // namespace ne::net
