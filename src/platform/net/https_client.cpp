#include "platform/net/https_client.h"

#include "platform/net/http_request.h"
#include "platform/net/net_error.h"

namespace ne::net {

HttpAnswer HttpsPost(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                     const HttpsOptions& options)
{
    if (url.scheme() != u"https")
        throw ENetError(ENetError::Kind::Connection,
                        QStringLiteral("Endereço do serviço sem HTTPS: %1").arg(url.toString()));
    return PostRequest(url, headers, body, options);
}

} // namespace ne::net
