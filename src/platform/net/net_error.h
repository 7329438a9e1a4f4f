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
    ENetError(Kind kind, const QString& message) : std::runtime_error(message.toStdString()), kind_(kind) {}
    Kind kind() const { return kind_; }
    QString Message() const { return QString::fromStdString(what()); }

private:
    Kind kind_;
};

} // namespace ne::net
