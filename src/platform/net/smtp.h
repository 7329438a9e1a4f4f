#pragma once
// One e-mail to one recipient through the company's SMTP server: a text and
// its attached files (the documents' XML and PDF), sent by libcurl, which
// speaks the protocol and builds the MIME message (multipart, files in
// base64, non-ASCII headers encoded).
//
// The connection is always encrypted unless the installation allows
// otherwise: port 465 is TLS from the first byte, any other port must offer
// STARTTLS. Plain text is accepted only where the installation allows it
// (SmtpOptions::allowPlain) and never when the server asks for a login: a
// password travels only inside TLS. The server's certificate is checked
// against the configured authorities. The password never reaches a log or
// an error text.
#include <QByteArray>
#include <QList>
#include <QString>

namespace ne::net {

struct SmtpServer {
    QString host;
    int port = 587;
    // TLS from the first byte on another port than 465 (which always is).
    bool implicitTls = false;
    // Empty user: no AUTH.
    QString user;
    QString password;
};

struct MailAttachment {
    QString fileName;                              // as the recipient sees it
    QByteArray contentType = "application/octet-stream";
    QByteArray content;
};

struct MailMessage {
    QString sender;     // the envelope's and From's address
    QString recipient;  // the one recipient (envelope and To)
    QString subject;
    QString text;       // plain text, UTF-8
    QList<MailAttachment> attachments;
};

struct SmtpOptions {
    // PEM file of the authorities the server's certificate must chain to;
    // empty: the system's authorities.
    QString caBundle;
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 60000;
    // The installation accepts a server without TLS (for mails without a
    // login only).
    bool allowPlain = false;
};

// From the installation: NE_SMTP_CA_BUNDLE (smtp/ca_bundle),
// NE_SMTP_TEMPO_CONEXAO_MS (smtp/tempo_conexao_ms, 10 s),
// NE_SMTP_TEMPO_LIMITE_MS (smtp/tempo_limite_ms, 60 s) and
// NE_SMTP_PERMITE_SEM_TLS (smtp/permite_sem_tls: 1, S, sim or true; off).
SmtpOptions SmtpOptionsFromInstallation();

// Sends `message`; returns once the server accepted it. While it waits, the
// calling thread's events run except user input (windows keep painting).
// Throws ENetError:
// Connection for an address refused before anything is sent (a line break,
// no server), a refused connection (Refused()), a failed TLS check
// (TlsFailed()), a server without TLS, or a connection lost; Answer when the
// server refused the login, the sender, the recipient or the message (its
// reply in the text); Timeout when a limit passed.
void SendMail(const SmtpServer& server, const MailMessage& message,
              const SmtpOptions& options = SmtpOptionsFromInstallation());

} // namespace ne::net
