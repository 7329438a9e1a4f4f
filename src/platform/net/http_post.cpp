#include "platform/net/http_post.h"

#include "platform/net/http_request.h"
#include "platform/net/net_error.h"
#include "platform/util/settings.h"

namespace ne::net {

bool PermiteCredenciaisSemCriptografia()
{
    return InstallationFlag("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA",
                            QStringLiteral("rede/credenciais_sem_criptografia"));
}

QUrl EnderecoDeServico(const QString& endereco)
{
    QString texto = endereco.trimmed();
    if (!texto.startsWith(u"http://", Qt::CaseInsensitive) && !texto.startsWith(u"https://", Qt::CaseInsensitive))
        texto = QStringLiteral("https://") + texto;
    return QUrl(texto);
}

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
    if (url.scheme() != u"http" || url.host().isEmpty())
        throw ENetError(Kind::Connection, QStringLiteral("Endereço de serviço inválido: %1")
                                              .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    // Credentials over plain HTTP are refused (or logged) by the request
    // itself, before anything is sent.
    HttpsOptions limites;
    limites.connectTimeoutMs = timeoutMs;
    limites.totalTimeoutMs = timeoutMs;
    return PostRequest(url, headers, body, limites);
}

} // namespace ne::net
