#pragma once
// A mail server on 127.0.0.1 at a port the system picks, for the e-mail
// client: EHLO, STARTTLS or TLS from the first byte (the test authority's
// certificate for 127.0.0.1), AUTH PLAIN and LOGIN checked against the
// configured account, MAIL, RCPT and DATA. Every accepted message is kept
// whole and read back: its headers (encoded words decoded), its text and its
// attached files decoded. It can refuse a recipient (550), fall silent once
// the message was sent, drop the connection there, or know no TLS at all.
//
// The client blocks while it talks, so the server runs on a thread of its
// own; what it recorded is read from the test's thread.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace ne::test {

struct ReceivedPart {
    QByteArray contentType;  // as sent, parameters included
    QString fileName;        // decoded; empty for the text
    QByteArray content;      // transfer encoding undone
};

struct ReceivedMail {
    QString envelopeFrom;
    QStringList envelopeRecipients;
    bool overTls = false;
    QByteArray authMechanism;  // "PLAIN", "LOGIN"; empty without a login
    QString authUser;
    QByteArray raw;            // the message as sent, dot-stuffing undone
    QByteArray rawHeaders;     // its header block as sent
    // Header names in lower case; encoded words decoded, folded lines joined.
    QHash<QByteArray, QString> headers;
    QString text;              // the plain-text part (or body), decoded
    QList<ReceivedPart> attachments;

    QString Header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

class SmtpFake {
public:
    enum class Security {
        StartTls,     // plain greeting, STARTTLS offered
        ImplicitTls,  // TLS from the first byte, as on port 465
        PlainOnly,    // no TLS at all (AUTH still offered, as a careless server does)
    };
    enum class Fault {
        None,
        HangAfterData,   // the message arrives, no answer ever comes
        CloseAfterData,  // the message arrives, the connection is dropped
    };
    struct Config {
        Security security = Security::StartTls;
        // Empty user: AUTH is neither offered nor required.
        QString user;
        QString password;
        QByteArray mechanisms = "PLAIN LOGIN";
        QStringList rejectedRecipients;  // answered 550
        Fault fault = Fault::None;
    };

    explicit SmtpFake(Config config);
    ~SmtpFake();
    SmtpFake(const SmtpFake&) = delete;
    SmtpFake& operator=(const SmtpFake&) = delete;

    quint16 Port() const { return port_; }
    QList<ReceivedMail> Mails() const;
    int Connections() const;
    // AUTH commands of any kind, and those sent before TLS (which a client
    // must never send).
    int LoginAttempts() const;
    int LoginsWithoutTls() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    quint16 port_ = 0;
};

// Reads a message as sent (headers, then a body that may be multipart).
ReceivedMail ParseMail(const QByteArray& raw);

} // namespace ne::test
