#pragma once
// The base of the fakes of outside services: an HTTP server on 127.0.0.1 at
// a port the system picks, in the test's own process and thread (the
// module's clients wait in an event loop, so the fake answers meanwhile). It
// records every request it received and answers each from what the test set
// for its method and path: a reply, a refusal, or silence for a client's
// time-out. No test reaches any other address.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QHttpServer;

namespace ne::test {

struct ReceivedRequest {
    QByteArray method;  // "GET", "POST", ...
    QString path;
    QString query;
    QByteArray rawQuery;  // as it came on the wire, still percent-encoded
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    // Common name of the client certificate presented (HttpsAskClient);
    // empty when none.
    QString clientCertificate;
    // The client's port: requests over one kept connection share it.
    quint16 clientPort = 0;
};

struct CannedReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // besides the content type (a Location ...)
    bool hang = false;  // never answer: the client must give up by itself
};

class LoopbackService {
public:
    // Https: TLS with the test authority's certificate for 127.0.0.1 (and
    // localhost); no client certificate is asked for.
    // HttpsAskClient: asks for a client certificate of the test authority
    // (none is accepted too) and records it with each request.
    enum class Transport { Http, Https, HttpsAskClient };
    // `port` 0: one the system picks.
    explicit LoopbackService(Transport transport = Transport::Http, quint16 port = 0);
    ~LoopbackService();
    LoopbackService(const LoopbackService&) = delete;
    LoopbackService& operator=(const LoopbackService&) = delete;

    // http://127.0.0.1:<port> (https:// for Https)
    QUrl BaseUrl() const;
    // A port of 127.0.0.1 where nobody listens: a connection is refused.
    static quint16 ClosedPort();
    // Answers `method` on `path`; a path nobody set answers 404.
    void On(const QByteArray& method, const QString& path, CannedReply reply);
    // Answers what `answer` makes of each request (a reply that reads it).
    using Answer = std::function<CannedReply(const ReceivedRequest&)>;
    void On(const QByteArray& method, const QString& path, Answer answer);

    // Answers every path that begins with `prefix` and has no route of its
    // own (resources addressed by an id the client makes up).
    void OnPrefix(const QByteArray& method, const QString& prefix, Answer answer);

    const QList<ReceivedRequest>& Requests() const { return requests_; }
    // Forgets the requests received so far (a long run keeps only its latest).
    void ClearRequests() { requests_.clear(); }

private:
    std::unique_ptr<QHttpServer> server_;
    quint16 port_ = 0;
    Transport transport_;
    QHash<QString, CannedReply> replies_;
    QHash<QString, Answer> answers_;
    QList<QPair<QString, Answer>> prefixes_;
    QList<ReceivedRequest> requests_;
};

} // namespace ne::test
