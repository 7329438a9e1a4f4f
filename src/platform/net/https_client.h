#pragma once
// One synchronous HTTPS request with mutual TLS: the company's certificate
// as the client's, the server checked against a CA bundle, and two time-outs
// (to have the secure connection, and for the whole answer). It tries once:
// a failure is reported, never retried, so nothing is sent twice.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace ne::net {

class ClientCertificate;

struct HttpsOptions {
    // PEM file of the authorities the server's certificate must chain to.
    QString caBundle;
    // Null: no client certificate is presented.
    const ClientCertificate* certificate = nullptr;
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 30000;
};

struct HttpAnswer {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Posts `body`; answers whatever the server answered (any HTTP status).
// Throws ENetError for a connection, TLS or time-out failure.
HttpAnswer HttpsPost(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                     const HttpsOptions& options);

} // namespace ne::net
