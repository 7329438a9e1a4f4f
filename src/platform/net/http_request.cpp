#include "platform/net/http_request.h"

#include "platform/net/client_certificate.h"
#include "platform/net/http_post.h"
#include "platform/net/net_error.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace ne::net {
namespace {

Q_LOGGING_CATEGORY(lcHttp, "ne.http")

// Whether the request carries what proves who the company is to the
// service: an authorization or session header, a password in the address,
// or the secret of a login form (OAuth client credentials, a user's
// password). Such a request travels only encrypted unless the installation
// says otherwise.
bool LevaCredenciais(const HttpRequestOptions& options)
{
    if (!options.url.password().isEmpty() || (options.hasBody && options.bodyHoldsSecret))
        return true;
    bool formulario = false;
    for (const auto& [name, value] : options.headers) {
        const QByteArray nome = name.toLower();
        if (nome == "authorization" || nome == "proxy-authorization" || nome == "cookie")
            return true;
        if (nome == "content-type" && value.trimmed().toLower().startsWith("application/x-www-form-urlencoded"))
            formulario = true;
    }
    if (!formulario || !options.hasBody || options.body.isEmpty())
        return false;
    const QUrlQuery campos(QString::fromLatin1(options.body));
    for (const auto& item : campos.queryItems(QUrl::FullyDecoded)) {
        const QString campo = item.first.trimmed().toLower();
        if (campo == u"client_secret" || campo == u"password" || campo == u"senha")
            return true;
    }
    return false;
}

// The TLS settings of a request and the identity of its trust: which
// authorities and which client certificate. Connections are shared only
// between requests of one identity, because a kept connection was checked
// (and presented its certificate) when it was opened, not per request.
struct Tls {
    QSslConfiguration configuration;
    QByteArray identity;
};

// The authorities of a bundle file and the digest of all of them, decoded
// once while the file stays as it is: a run of requests to one service does
// not read and decode the bundle for each. A bundle replaced on disk (new
// modification time or size) is read again.
struct Authorities {
    QList<QSslCertificate> certificates;
    QByteArray digest;
};

Authorities AuthoritiesOf(const QString& bundle)
{
    struct Read {
        qint64 modifiedNs = -1;
        qint64 size = -1;
        Authorities authorities;
    };
    static std::mutex mutex;
    static QHash<QString, Read> read;
    // The file's own clock and size, asked of the system directly: a request
    // should not pay for turning them into local dates just to compare them.
    struct stat file {};
    const bool there = ::stat(QFile::encodeName(bundle).constData(), &file) == 0;
    const qint64 modifiedNs = there ? qint64(file.st_mtim.tv_sec) * 1000000000 + file.st_mtim.tv_nsec : -1;
    const qint64 size = there ? qint64(file.st_size) : -1;
    std::lock_guard lock(mutex);
    Read& entry = read[bundle];
    if (entry.authorities.certificates.isEmpty() || entry.modifiedNs != modifiedNs || entry.size != size) {
        entry.authorities.certificates = QSslCertificate::fromPath(bundle, QSsl::Pem);
        QCryptographicHash digest(QCryptographicHash::Sha256);
        for (const QSslCertificate& authority : entry.authorities.certificates)
            digest.addData(authority.digest(QCryptographicHash::Sha256));
        entry.authorities.digest = digest.result();
        entry.modifiedNs = modifiedNs;
        entry.size = size;
    }
    return entry.authorities;
}

Tls TlsFor(const HttpRequestOptions& options)
{
    QCryptographicHash identity(QCryptographicHash::Sha256);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!options.caBundle.isEmpty()) {
        const Authorities authorities = AuthoritiesOf(options.caBundle);
        if (authorities.certificates.isEmpty())
            throw ENetError(ENetError::Kind::Connection,
                            QStringLiteral("Nenhuma autoridade certificadora encontrada em %1.").arg(options.caBundle));
        tls.setCaCertificates(authorities.certificates);
        identity.addData(authorities.digest);
    } else {
        identity.addData(QByteArrayView("system"));
    }
    if (options.certificate) {
        tls.setLocalCertificate(options.certificate->Certificate());
        tls.setPrivateKey(options.certificate->Key());
        identity.addData(QByteArrayView("client"));
        identity.addData(options.certificate->Certificate().digest(QCryptographicHash::Sha256));
        if (!options.certificate->Chain().isEmpty()) {
            QList<QSslCertificate> chain{options.certificate->Certificate()};
            chain += options.certificate->Chain();
            tls.setLocalCertificateChain(chain);
        }
    }
    return Tls{tls, identity.result()};
}

// The managers of this thread, one per trust identity (plain HTTP has its
// own), each keeping its connections alive between requests so that a run
// of exchanges with one service pays the TCP and TLS handshakes once. A
// manager is shared: a request in progress holds it, so one dropped from
// the pool meanwhile goes only when that request ends.
class ManagerPool {
public:
    ~ManagerPool()
    {
        if (cleanUpRegistered_)
            qRemovePostRoutine(&ManagerPool::ClearMainThread);
        if (mainThread_)
            LeaveToProcessEnd();
        else
            Clear();
    }
    std::shared_ptr<QNetworkAccessManager> For(const QByteArray& identity)
    {
        RegisterCleanUp();
        for (auto it = managers_.begin(); it != managers_.end(); ++it) {
            if (it->first != identity)
                continue;
            // Most recently used last: the oldest goes first when full.
            std::rotate(it, it + 1, managers_.end());
            return managers_.back().second;
        }
        if (managers_.size() >= kMaxManagers)
            managers_.erase(managers_.begin());
        auto manager = std::make_shared<QNetworkAccessManager>();
        manager->setAutoDeleteReplies(false);
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        managers_.emplace_back(identity, manager);
        return manager;
    }
    void Clear() { managers_.clear(); }

private:
    // Other threads' managers go when the thread ends. The main thread's
    // leave the pool with the application object (a later one starts
    // afresh) but are never destroyed: destroying one ends its network
    // thread, whose release of the TLS library's per-thread state can then
    // run while the process's exit is cleaning that library up.
    void RegisterCleanUp()
    {
        if (cleanUpRegistered_ || !QCoreApplication::instance() ||
            QThread::currentThread() != QCoreApplication::instance()->thread())
            return;
        cleanUpRegistered_ = true;
        mainThread_ = true;
        qAddPostRoutine(&ManagerPool::ClearMainThread);
    }
    static void ClearMainThread();
    void LeaveToProcessEnd()
    {
        static auto* const left = new std::vector<std::shared_ptr<QNetworkAccessManager>>;
        for (auto& entry : managers_)
            left->push_back(std::move(entry.second));
        managers_.clear();
    }

    static constexpr std::size_t kMaxManagers = 8;
    std::vector<std::pair<QByteArray, std::shared_ptr<QNetworkAccessManager>>> managers_;
    bool cleanUpRegistered_ = false;
    bool mainThread_ = false;
};

ManagerPool& ThisThreadsPool()
{
    thread_local ManagerPool pool;
    return pool;
}

void ManagerPool::ClearMainThread()
{
    ManagerPool& pool = ThisThreadsPool();
    pool.LeaveToProcessEnd();
    pool.cleanUpRegistered_ = false;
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

namespace {

// "host:port" as messages name the service.
QString ServiceName(const QUrl& url)
{
    return url.host() + (url.port() > 0 ? QStringLiteral(":%1").arg(url.port()) : QString());
}

// Checked before any connection is opened: an address the module cannot
// reach is told as such, and not one byte of a secret crosses the network in
// the clear by mistake.
void CheckAddressAndCredentials(const HttpRequestOptions& options, const QString& host)
{
    const QUrl& url = options.url;
    const bool https = url.scheme() == u"https";
    if ((!https && url.scheme() != u"http") || url.host().isEmpty())
        throw ENetError(ENetError::Kind::Connection,
                        QStringLiteral("Endereço de serviço inválido: %1")
                            .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    if (https || !LevaCredenciais(options))
        return;
    if (!PermiteCredenciaisSemCriptografia())
        throw ENetError(ENetError::Kind::Connection,
                        QStringLiteral("As credenciais não são enviadas a %1 por HTTP sem criptografia: use um "
                                       "endereço https:// ou permita HTTP sem criptografia na configuração da "
                                       "instalação.")
                            .arg(host));
    qCWarning(lcHttp, "Conexão com %s não criptografada (http://): as credenciais seguem sem criptografia.",
              qPrintable(host));
}

// The request as it goes out, and the trust identity whose pooled manager
// may carry it.
struct PreparedRequest {
    QNetworkRequest request;
    QByteArray identity = "http";
};

PreparedRequest Prepare(const HttpRequestOptions& options)
{
    PreparedRequest prepared{QNetworkRequest(options.url)};
    QNetworkRequest& request = prepared.request;
    if (options.url.scheme() == u"https") {
        Tls tls = TlsFor(options);
        request.setSslConfiguration(tls.configuration);
        prepared.identity = "https:" + tls.identity;
    }
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The manager is shared by every caller of this thread: nothing one
    // service answered or was told travels with another's request.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& [name, value] : options.headers)
        request.setRawHeader(name, value);
    return prepared;
}

enum class Expired { None, Connect, Total };

// Waits for the reply within the request's two limits: the connection
// (until the secure channel stands or the request went out) and the whole
// exchange. A limit that runs out aborts the reply.
Expired AwaitReply(QNetworkReply& reply, const HttpRequestOptions& options)
{
    QEventLoop loop;
    bool connected = false;
    Expired expired = Expired::None;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer totalTimer;
    totalTimer.setSingleShot(true);
    const auto haveConnection = [&] {
        connected = true;
        connectTimer.stop();
    };
    QObject::connect(&reply, &QNetworkReply::encrypted, &loop, haveConnection);
    QObject::connect(&reply, &QNetworkReply::requestSent, &loop, haveConnection);
    QObject::connect(&connectTimer, &QTimer::timeout, &loop, [&] {
        if (!connected) {
            expired = Expired::Connect;
            reply.abort();
        }
    });
    QObject::connect(&totalTimer, &QTimer::timeout, &loop, [&] {
        expired = Expired::Total;
        reply.abort();
    });
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connectTimer.start(std::max(1, options.connectTimeoutMs));
    totalTimer.start(std::max(1, options.totalTimeoutMs));
    if (!reply.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return expired;
}

void ThrowIfExpired(Expired expired, const HttpRequestOptions& options, const QString& host)
{
    if (expired == Expired::Connect)
        throw ENetError(ENetError::Kind::Timeout, QStringLiteral("Tempo esgotado ao conectar com %1 (%2 s).")
                                                      .arg(host)
                                                      .arg(options.connectTimeoutMs / 1000.0));
    if (expired == Expired::Total)
        throw ENetError(ENetError::Kind::Timeout, QStringLiteral("O serviço %1 não respondeu no tempo limite (%2 s).")
                                                      .arg(host)
                                                      .arg(options.totalTimeoutMs / 1000.0));
}

// An HTTP error status still carries the server's answer: the caller reads
// it. Anything below HTTP is a connection failure.
void ThrowIfNotConnected(const QNetworkReply& reply, const HttpResponse& answer, const QString& host)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError || answer.status != 0)
        return;
    if (error == QNetworkReply::ConnectionRefusedError)
        throw ENetError(ENetError::Kind::Connection,
                        QStringLiteral("Falha na conexão com %1: %2").arg(host, reply.errorString()),
                        ENetError::Cause::Refused);
    const bool tls = error == QNetworkReply::SslHandshakeFailedError;
    throw ENetError(ENetError::Kind::Connection,
                    (tls ? QStringLiteral("Falha na conexão segura com %1: %2")
                         : QStringLiteral("Falha na conexão com %1: %2"))
                        .arg(host, reply.errorString()),
                    tls ? ENetError::Cause::Tls : ENetError::Cause::Other);
}

} // namespace

HttpResponse HttpRequest(const HttpRequestOptions& options)
{
    const QString host = ServiceName(options.url);
    CheckAddressAndCredentials(options, host);
    const PreparedRequest prepared = Prepare(options);
    // Declared before the reply: the reply goes first, then (if the pool has
    // let go of it) its manager.
    const std::shared_ptr<QNetworkAccessManager> manager = ThisThreadsPool().For(prepared.identity);
    std::unique_ptr<QNetworkReply> reply(
        options.hasBody ? manager->sendCustomRequest(prepared.request, options.method, options.body)
                        : manager->sendCustomRequest(prepared.request, options.method));
    ThrowIfExpired(AwaitReply(*reply, options), options, host);
    HttpResponse answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    answer.headers = reply->rawHeaderPairs();
    answer.body = reply->readAll();
    ThrowIfNotConnected(*reply, answer, host);
    return answer;
}

} // namespace ne::net
