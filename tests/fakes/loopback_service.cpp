/*
 * Runs an HTTP or TLS server on the loopback address and answers from tables that the owner fills.
 * No route is registered with QHttpServer itself, so its missing handler receives every request,
 * records it and then looks up the key "METHOD path" in the computed answers, the canned replies
 * and the prefixes, in that order. The tables are read per request, so routes may be added after
 * construction, even by an answer that is running. Requests are served from the thread's event
 * loop, so a caller has to run that loop to be answered.
 */
#include "loopback_service.h"

#include "test_pki.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

#include <stdexcept>

namespace ne::test {
namespace {

// Registration and lookup both build their key here, so the two must stay alike: GET on /a gives
// "GET /a". The query is no part of it.
QString RouteKey(const QByteArray& method, const QString& path)
{
    return QString::fromLatin1(method) + u' ' + path;
}

// Methods not listed share the name "OTHER", both in the record and as the first word of the route
// key.
QByteArray MethodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

} // namespace

LoopbackService::LoopbackService(Transport transport, quint16 port)
    : server_(std::make_unique<QHttpServer>()), transport_(transport)
{
    // All of the TLS setup comes before listen() below, so the first connection already meets the
    // certificate and the key.
    if (transport != Transport::Http) {
        const TestPki& pki = TestPki::Get();
        QFile keyFile(pki.serverKey);
        if (!keyFile.open(QIODevice::ReadOnly))
            throw std::runtime_error("no server key for the loopback service");
        // fromPath gives an empty list for a missing or unreadable file, hence the check before
        // first().
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(pki.serverPem);
        if (certificates.isEmpty())
            throw std::runtime_error("no server certificate for the loopback service");
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificates.first());
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        // QueryPeer asks for a certificate but lets a client without one go on, while VerifyNone
        // asks for none. The authority is therefore needed just in the asking mode.
        tls.setPeerVerifyMode(transport == Transport::HttpsAskClient ? QSslSocket::QueryPeer : QSslSocket::VerifyNone);
        if (transport == Transport::HttpsAskClient)
            tls.setCaCertificates(QSslCertificate::fromPath(pki.caPem));
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        server_->sslSetup(tls);
    }
    server_->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        ReceivedRequest received{MethodName(request.method()), request.url().path(), request.url().query(),
                                  request.url().query(QUrl::FullyEncoded).toLatin1(), {},
                                 request.body()};
        // Lower-case names let a test look up a header however the client wrote it. Of a repeated
        // header the last value stays.
        for (const auto& [name, value] : request.headers())
            received.headers.insert(name.toLower(), value);
        // The cast gives null on a plain HTTP socket, which leaves the certificate name empty.
        if (const auto* tls = qobject_cast<QSslSocket*>(responder.socket())) {
            const QStringList names = tls->peerCertificate().subjectInfo(QSslCertificate::CommonName);
            received.clientCertificate = names.isEmpty() ? QString() : names.first();
        }
        if (responder.socket())
            received.clientPort = responder.socket()->peerPort();
        // Recorded before an answer is chosen, so requests that end in a 404 or in silence count
        // too.
        requests_.append(received);

        const QString route = RouteKey(received.method, received.path);
        const auto answer = answers_.constFind(route);
        const auto canned = replies_.constFind(route);
        // The loop has no break, so of several matching prefixes the one registered last wins:
        // with "/a" and then "/a/b" set, "/a/b/c" goes to the second.
        const Answer* prefixed = nullptr;
        for (const auto& [prefix, handler] : prefixes_)
            if (route.startsWith(prefix))
                prefixed = &handler;
        if (answer == answers_.constEnd() && canned == replies_.constEnd() && !prefixed) {
            responder.write(QByteArray(), "text/plain", QHttpServerResponder::StatusCode::NotFound);
            return;
        }
        // A computed answer beats a canned reply for the same route, whichever was set first.
        // While it runs it may add canned replies, but it must not add computed ones, since that
        // can move the table it is running from.
        const CannedReply reply = answer != answers_.constEnd() ? (*answer)(received)
                                  : canned != replies_.constEnd() ? *canned
                                                                  : (*prefixed)(received);
        if (reply.hang)
            return;  // the responder goes without a word; the connection stays open
        if (reply.headers.isEmpty()) {
            responder.write(reply.body, reply.contentType, QHttpServerResponder::StatusCode(reply.status));
            return;
        }
        // Written piece by piece, the reply needs its own Content-Length so that the client knows
        // where the body ends. The short form above leaves that to write().
        responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
        responder.writeHeader("Content-Type", reply.contentType);
        for (const auto& [name, value] : reply.headers)
            responder.writeHeader(name, value);
        responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        responder.writeBody(reply.body);
    });
    // Port 0 asks the system for a free one. The port really taken comes back, with 0 for failure.
    port_ = server_->listen(QHostAddress::LocalHost, port);
    if (port_ == 0)
        throw std::runtime_error("the loopback service could not listen on 127.0.0.1");
}

// Defined here because unique_ptr needs the complete QHttpServer to delete it, and the header just
// declares that class.
LoopbackService::~LoopbackService() = default;

QUrl LoopbackService::BaseUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2")
                    .arg(transport_ != Transport::Http ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(port_));
}

// Takes a port the system calls free and lets it go again. Nothing holds it afterwards, so use the
// result soon.
quint16 LoopbackService::ClosedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free port on 127.0.0.1");
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void LoopbackService::On(const QByteArray& method, const QString& path, CannedReply reply)
{
    replies_.insert(RouteKey(method, path), std::move(reply));
}

// Prefixes are appended, not replaced: a second one for the same prefix takes over by coming later
// in the list.
void LoopbackService::OnPrefix(const QByteArray& method, const QString& prefix, Answer answer)
{
    prefixes_.append({RouteKey(method, prefix), std::move(answer)});
}

void LoopbackService::On(const QByteArray& method, const QString& path, Answer answer)
{
    answers_.insert(RouteKey(method, path), std::move(answer));
}

} // namespace ne::test
