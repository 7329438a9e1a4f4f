#include "edoc/manager_sincronizacao.h"

#include "platform/net/http_post.h"
#include "platform/net/net_error.h"

namespace ne::edoc {

QUrl EnderecoManager(const QString& host, const QString& porta)
{
    QUrl url = net::EnderecoDeServico(host);
    if (!porta.trimmed().isEmpty())
        url.setPort(porta.trimmed().toInt());
    url.setPath(QString());
    return url;
}

QString SincronizaDocumentosDestinados(const AcessoManager& acesso)
{
    QUrl url = EnderecoManager(acesso.host, acesso.porta);
    url.setPath(QStringLiteral("/ManagerAPIWeb/nfe/envia"));
    const auto valor = [](const QString& texto) { return QUrl::toPercentEncoding(texto); };
    const QByteArray cookie = "ManagerAPIWeb=cnpj=" + valor(acesso.cnpj) + "&grupo=" + valor(acesso.grupo) +
                              "&usuario=" + valor(acesso.usuario) + "&senha=" + valor(acesso.senha) + ";";
    const net::HttpAnswer resposta =
        net::HttpPost(url, {{"Cookie", cookie}, {"Content-Type", "application/x-www-form-urlencoded"}},
                      "arquivo=" + QUrl::toPercentEncoding(QStringLiteral("Documento=dfe")), acesso.tempoLimiteMs);
    if (resposta.status < 200 || resposta.status > 299)
        throw net::ENetError(net::ENetError::Kind::Http,
                             QStringLiteral("O gerenciador de documentos eletrônicos respondeu HTTP %1.")
                                 .arg(resposta.status));
    return QString::fromUtf8(resposta.body);
}

} // namespace ne::edoc
