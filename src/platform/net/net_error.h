#pragma once
// Failures of the outside services, with the message the user reads.
#include <QString>

#include <stdexcept>

namespace ne::net {

class ENetError : public std::runtime_error {
public:
    enum class Kind {
        Certificate,  // client certificate missing, unreadable or out of date
        Connection,   // refused, TLS handshake or name failures
        Timeout,      // connect or total time-out
        Http,         // an HTTP status other than 2xx
        Answer,       // a body that is not the answer expected
        Signature,    // the document could not be signed
    };
    // What lies behind a Connection failure, for callers that log it apart.
    enum class Cause {
        Other,
        Refused,  // nobody listens at the address: the server is not running
        Tls,      // the secure connection failed (the server's certificate)
    };
    ENetError(Kind kind, const QString& message, Cause cause = Cause::Other)
        : std::runtime_error(message.toStdString()), kind_(kind), cause_(cause)
    {
    }
    Kind kind() const { return kind_; }
    bool Refused() const { return cause_ == Cause::Refused; }
    bool TlsFailed() const { return cause_ == Cause::Tls; }
    QString Message() const { return QString::fromStdString(what()); }

private:
    Kind kind_;
    Cause cause_ = Cause::Other;
};

} // namespace ne::net
