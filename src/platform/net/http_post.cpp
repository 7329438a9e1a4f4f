#include "platform/net/http_post.h"

#include "platform/net/http_request.h"
#include "platform/net/net_error.h"
#include "platform/util/settings.h"

#include <QLoggingCategory>

namespace ne::net {
namespace {

Q_LOGGING_CATEGORY(lcHttp, "ne.http")

bool LevaCredenciais(const QList<QPair<QByteArray, QByteArray>>& headers)
{
    for (const auto& header : headers) {
        const QByteArray nome = header.first.toLower();
        if (nome == "authorization" || nome == "proxy-authorization" || nome == "cookie")
            return true;
    }
    return false;
}

} // namespace

bool PermiteCredenciaisSemCriptografia()
{
    const QString valor = InstallationSetting("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA",
                                              QStringLiteral("rede/credenciais_sem_criptografia"))
                              .trimmed()
                              .toLower();
    return valor == u"1" || valor == u"s" || valor == u"sim" || valor == u"true";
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
    const QString host = url.host() + (url.port() > 0 ? QStringLiteral(":%1").arg(url.port()) : QString());
    if (url.scheme() != u"http" || url.host().isEmpty())
        throw ENetError(Kind::Connection, QStringLiteral("Endereço de serviço inválido: %1")
                                              .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    if (LevaCredenciais(headers) || !url.password().isEmpty()) {
        if (!PermiteCredenciaisSemCriptografia())
            throw ENetError(Kind::Connection,
                            QStringLiteral("As credenciais não são enviadas a %1 por HTTP sem criptografia: use um "
                                           "endereço https:// ou permita HTTP sem criptografia na configuração da "
                                           "instalação.")
                                .arg(host));
        qCWarning(lcHttp, "Conexão com %s não criptografada (http://): as credenciais seguem sem criptografia.",
                  qPrintable(host));
    }
    HttpsOptions limites;
    limites.connectTimeoutMs = timeoutMs;
    limites.totalTimeoutMs = timeoutMs;
    return PostRequest(url, headers, body, limites);
}

} // namespace ne::net
