/*
 * Turns the outcome of a REST exchange into log and screen texts, finds values in JSON answers,
 * prepares values for addresses, and sends the requests. The text helpers keep no state. The
 * client keeps the authorization, the extra headers and the last answer between calls, so the
 * authorization must be set before a request that needs it. Each call clears the last answer
 * first, which is why a transport exception leaves status 0 there.
 */
#include "logistics/chamada_rest.h"

#include "payments/integracao_rest.h"
#include "platform/net/net_error.h"

#include <nlohmann/json.hpp>

#include <QTimeZone>

namespace ne::logistics {
namespace {

using json = nlohmann::ordered_json;

// A redirect may follow a few hops of one service before the road gives up.
constexpr int kMaxRedirecionamentos = 5;

// Strings lose their JSON quotes and null becomes empty text, which the search treats as not
// found; numbers and booleans keep their JSON notation, as 12 or true.
QString TextoDoValor(const json& valor)
{
    if (valor.is_string())
        return QString::fromStdString(valor.get<std::string>());
    if (valor.is_null())
        return {};
    return QString::fromStdString(valor.dump());
}

// Depth first: objects searched whole, arrays in their first element only.
bool Procura(const json& objeto, const QString& chave, QString& achado)
{
    // A name is compared only when its value is a scalar; objects and arrays are entered, but
    // their own names never match.
    for (auto it = objeto.begin(); it != objeto.end(); ++it) {
        const json& valor = it.value();
        if (valor.is_object()) {
            if (Procura(valor, chave, achado))
                return true;
        } else if (valor.is_array()) {
            // The exception ends the whole search, not just this branch: looking for "id" in
            // {"itens":[],"id":5} gives empty text, while {"id":5,"itens":[]} gives "5".
            if (valor.empty() || !valor.front().is_object())
                throw std::runtime_error("array sem objeto");
            if (Procura(valor.front(), chave, achado))
                return true;
        } else if (QString::fromStdString(it.key()).trimmed().compare(chave, Qt::CaseInsensitive) == 0) {
            // An empty match does not stop the search, so a later key of the same name with a
            // value still wins.
            achado = TextoDoValor(valor);
            if (!achado.isEmpty())
                return true;
        }
    }
    return false;
}

} // namespace

QString SituacaoPorStatus(int status)
{
    if (status >= 200 && status <= 299)
        return QStringLiteral("Integração Concluida");
    if (status >= 300 && status <= 414)
        return QStringLiteral("Integração Pendente (Cliente)");
    if (status >= 500 && status <= 511)
        return QStringLiteral("Integração Pendente (Servidor)");
    if (status == 999)
        return QStringLiteral("Integração Pendente (Falha)");
    return QStringLiteral("ERRO DESCONHECIDO");
}

// Status 0, kept when no answer arrived, also gives 1, so such a row still counts as unresolved.
int ResolvePorStatus(int status)
{
    return status >= 200 && status <= 299 ? 0 : 1;
}

QString IdentificadorLog(const QString& identificador, int tipo)
{
    const QString palavra = payments::PalavraOperacaoLog(tipo);
    const QString texto = identificador.isEmpty() ? palavra : identificador + u' ' + palavra;
    // The cut comes after the join, so an identifier of 200 characters or more leaves no room for
    // the kind word.
    return texto.left(200);
}

QString TextoStatusRetorno(int status)
{
    if (status == 400 || status == 404)
        return QStringLiteral("Falha de Comunicação, verifique a URL no Cadastro de API");
    if (status == 401)
        return QStringLiteral("Acesso não Autorizado, verifique as Credenciais no Cadastro de API");
    if (status == 403)
        return QStringLiteral("Falha de Comunicação, verifique as regras de Acesso a Internet");
    // The range contains the statuses tested above, so it has to come after them.
    if (status >= 400 && status <= 499)
        return QStringLiteral("Falha de Comunicação");
    return {};
}

QString TextoFalhaEnvio(int status, const QString& mensagem, bool casoUrl)
{
    // With casoUrl false a 404 falls through to the message, while a 400 points to the URL either
    // way.
    if ((status == 404 && casoUrl) || status == 400)
        return QStringLiteral("Falha de Comunicação, verifique a URL no Cadastro de API");
    if (status == 403)
        return QStringLiteral("Falha de Comunicação, verifique as regras de Acesso a Internet");
    if (status == 401)
        return QStringLiteral("Acesso não Autorizado, verifique as Credenciais no Cadastro de API");
    // An aborted operation gives empty text instead of an error; other messages are passed on
    // unchanged.
    if (mensagem.compare(QStringLiteral("Operation aborted"), Qt::CaseInsensitive) == 0)
        return {};
    return mensagem;
}

QString BuscaCampoJson(const QString& texto, const QString& chave)
{
    // The last argument turns parse exceptions off: malformed text gives a discarded value, which
    // the next test catches.
    const json documento = json::parse(payments::ParaAscii7(texto).toStdString(), nullptr, false);
    if (documento.is_discarded() || !documento.is_object())
        return {};
    QString achado;
    try {
        if (Procura(documento, chave.trimmed(), achado))
            return achado;
    } catch (const std::exception&) {
    }
    return {};
}

QString SegmentoUrl(const QString& valor)
{
    // The encoded text is pure ASCII, so Latin-1 loses nothing. A slash in the value becomes %2F
    // and cannot start a new segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(valor));
}

QString SubstituiMarcador(QString endereco, const QString& marcador, const QString& valor)
{
    return endereco.replace(marcador, SegmentoUrl(valor));
}

QString TextoDecimal(const QString& valor)
{
    QString texto = valor;
    return texto.replace(u',', u'.');
}

QString HoraComFuso(const QDateTime& local)
{
    const QString base = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const int offset = local.offsetFromUtc();
    if (offset == 0)
        return base + u'Z';
    // The sign is written separately, so the parts are computed from the absolute offset: -10800
    // seconds gives 180 minutes and "-03:00", 19800 gives 330 minutes and "+05:30".
    const int minutos = std::abs(offset) / 60;
    return base + (offset < 0 ? u'-' : u'+') + QStringLiteral("%1:%2").arg(minutos / 60, 2, 10, QChar(u'0')).arg(minutos % 60, 2, 10, QChar(u'0'));
}

ClienteRest::Resposta ClienteRest::Executa(const QByteArray& metodo, const QString& endereco, const QByteArray& corpo,
                                           const QByteArray& tipoConteudo, Corpo conteudo)
{
    ultima_ = {};
    const payments::RedeIntegracao rede = payments::RedeIntegracaoInstalacao();
    net::HttpRequestOptions pedido;
    pedido.method = metodo;
    pedido.url = QUrl(endereco);
    // A lookup goes without a body: servers and proxies may refuse or stall
    // a GET that carries one; the empty object it stands for is still logged.
    pedido.hasBody = metodo != "GET";
    if (pedido.hasBody)
        pedido.body = corpo;
    pedido.bodyHoldsSecret = conteudo == Corpo::ComSenha;
    pedido.connectTimeoutMs = rede.connectTimeoutMs;
    // A longer installation limit is capped at 30000; the same value is given to each hop's
    // request.
    pedido.totalTimeoutMs = std::min(rede.totalTimeoutMs, 30000);
    pedido.caBundle = rede.caBundle;
    const QUrl origem = pedido.url;
    // Once false it stays false: a chain that leaves the first address's scheme, host or port and
    // later returns still goes on without credentials.
    bool comCredenciais = true;
    // salto counts the redirects already followed; after five, the sixth answer is returned even
    // if it redirects again.
    for (int salto = 0;; ++salto) {
        // The list is rebuilt on each hop, otherwise the credentials added for one request would
        // remain for the next.
        pedido.headers = {{"Accept", "application/json, text/plain; q=0.9, text/html;q=0.8,"},
                          {"Accept-Charset", "utf-8"}};
        if (!tipoConteudo.isEmpty())
            pedido.headers.append({"Content-Type", tipoConteudo});
        if (comCredenciais) {
            if (!autorizacao_.isEmpty())
                pedido.headers.append({"Authorization", autorizacao_});
            pedido.headers += cabecalhos_;
        }
        const net::HttpResponse resposta = net::HttpRequest(pedido);
        ultima_.status = resposta.status;
        ultima_.corpo = resposta.body;
        // 304 says that a resource is unchanged and names no new address. A redirect status
        // without a Location is returned as the final answer.
        const bool redireciona = resposta.status >= 301 && resposta.status <= 308 && resposta.status != 304 &&
                                 !resposta.Header("Location").isEmpty();
        if (!redireciona || salto >= kMaxRedirecionamentos)
            return ultima_;
        // Location may be relative, so it is resolved against the current hop: "/v2/x" keeps the
        // scheme and host.
        const QUrl destino = pedido.url.resolved(QUrl::fromEncoded(resposta.Header("Location")));
        // The service's credentials go only where the road sent them.
        if (destino.scheme() != origem.scheme() || destino.host().compare(origem.host(), Qt::CaseInsensitive) != 0 ||
            destino.port() != origem.port())
            comCredenciais = false;
        if (resposta.status == 303) {
            pedido.method = "GET";
        }
        pedido.url = destino;
    }
}

} // namespace ne::logistics
