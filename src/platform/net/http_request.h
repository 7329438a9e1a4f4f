#pragma once
// One synchronous HTTP or HTTPS request of any method, for the REST clients
// of outside services: the caller's headers (its Authorization among them),
// a body or none, two time-outs (to have the connection, and for the whole
// answer), the server checked against the system's authorities or a
// configured bundle, an optional client certificate. It never follows a
// redirect by itself: a 3xx comes back as the answer, so a credential never
// travels to an address the caller did not choose.
//
// Credentials travel only over HTTPS: a request that carries an
// Authorization, Proxy-Authorization or Cookie header, a password in its
// address, or a form (application/x-www-form-urlencoded) with a
// client_secret, password or senha field is refused before any connection
// is opened when its address says http://, unless the installation allows
// it (PermiteCredenciaisSemCriptografia in http_post.h); then each such
// request logs (category "ne.http", without the secret) that it goes
// unencrypted. A request without credentials goes over plain HTTP as asked.
//
// Connections to a server are kept and reused by the next requests of the
// same thread that trust the same authorities and present the same client
// certificate (no cookies or remembered logins are shared). A request that
// finds its kept connection closed goes again on a new one; once the server
// may have received it, only a GET, PUT or DELETE (safe to repeat) is sent
// again, never a POST.
#include "platform/net/https_client.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace ne::net {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequestOptions {
    QByteArray method = "GET";  // any verb: GET, POST, PUT, DELETE, PATCH ...
    QUrl url;
    HeaderList headers;
    // Sent only when `hasBody`; a DELETE or GET may carry one too.
    QByteArray body;
    bool hasBody = false;
    // The body itself holds a secret no header shows (a login that sends
    // its password in JSON): the request is a credential like any other.
    bool bodyHoldsSecret = false;
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 30000;
    // PEM file of the authorities the server's certificate must chain to;
    // empty: the system's authorities.
    QString caBundle;
    // Null: no client certificate is presented.
    const ClientCertificate* certificate = nullptr;
};

struct HttpResponse {
    int status = 0;
    QByteArray contentType;
    HeaderList headers;  // as the server sent them
    QByteArray body;
    // The first header of that name (case-insensitive); empty when none.
    QByteArray Header(const QByteArray& name) const;
};

// Answers whatever the server answered (any HTTP status, 3xx included).
// Throws ENetError: Connection for credentials that may not go over plain
// HTTP (nothing sent), a refused connection (Refused() true), a failed TLS
// check or any other transport failure; Timeout when a limit
// passed. Error texts name the host only, never a header or the query.
HttpResponse HttpRequest(const HttpRequestOptions& options);

// A POST of `body` with the time-outs, authorities and certificate of
// `options`, answered as the POST clients read it.
HttpAnswer PostRequest(const QUrl& url, const HeaderList& headers, const QByteArray& body, const HttpsOptions& options);

// The basic Authorization value ("Basic " + base64 of user:password).
QByteArray BasicAuthorization(const QString& user, const QString& password);
// The bearer Authorization value ("Bearer " + token).
QByteArray BearerAuthorization(const QString& token);

} // namespace ne::net
