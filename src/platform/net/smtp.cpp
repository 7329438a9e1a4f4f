#include "platform/net/smtp.h"

#include "platform/net/net_error.h"
#include "platform/util/settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QLocale>
#include <QSysInfo>
#include <QUuid>

// Distinct handle types, so that each is freed by its own function.
#define CURL_STRICTER
#include <curl/curl.h>
#include <sys/socket.h>

#include <memory>
#include <mutex>
#include <thread>

namespace ne::net {

namespace {

using Kind = ENetError::Kind;
using Cause = ENetError::Cause;

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsPrintableAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// A mailbox as it goes into the envelope and the headers: plain ASCII, one
// "@", nothing that could end a header or an envelope command.
bool IsMailbox(const QString& address)
{
    if (!IsPrintableAscii(address) || address.count(u'@') != 1 || address.startsWith(u'@') || address.endsWith(u'@'))
        return false;
    for (const QChar c : address)
        if (c == u' ' || c == u'<' || c == u'>' || c == u',' || c == u';' || c == u'"')
            return false;
    return true;
}

// A header text as RFC 2047 encoded words when it is not plain ASCII; each
// word holds whole characters and stays within the 75 columns mail readers
// expect, the words folded onto lines of their own.
QByteArray EncodedHeaderText(const QString& text)
{
    if (IsPrintableAscii(text))
        return text.toLatin1();
    constexpr int kBytesPerWord = 45;  // 60 base64 characters
    QByteArrayList words;
    QByteArray chunk;
    const QList<uint> codePoints = text.toUcs4();
    for (const uint codePoint : codePoints) {
        const char32_t character = codePoint;
        const QByteArray bytes = QString::fromUcs4(&character, 1).toUtf8();
        if (chunk.size() + bytes.size() > kBytesPerWord) {
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
    }
    words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
    return words.join("\r\n ");
}

QByteArray MailDate(const QDateTime& now)
{
    const int offsetMinutes = now.offsetFromUtc() / 60;
    const int magnitude = qAbs(offsetMinutes);
    return QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1() +
           (offsetMinutes < 0 ? "-" : "+") + QByteArray::number(magnitude / 60).rightJustified(2, '0') +
           QByteArray::number(magnitude % 60).rightJustified(2, '0');
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
template <typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

curl_slist* Append(curl_slist* list, const QByteArray& line)
{
    curl_slist* grown = curl_slist_append(list, line.constData());
    if (grown == nullptr)
        throw std::bad_alloc();
    return grown;
}

bool IsRefusal(const QByteArray& reply)
{
    return reply.size() >= 3 && (reply[0] == '4' || reply[0] == '5');
}

// The server's refusal as libcurl reads the replies: the last 4xx or 5xx
// that no later success undid (the goodbye that follows a failure does
// not). Only what the server sent is read: the client's commands (the
// login among them) never are.
struct ServerReplies {
    QByteArray refusal;
};

int KeepServerReply(CURL*, curl_infotype type, char* data, size_t size, void* userData)
{
    if (type != CURLINFO_HEADER_IN)
        return 0;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size)).trimmed();
    auto* replies = static_cast<ServerReplies*>(userData);
    if (IsRefusal(line))
        replies->refusal = line;
    else if (!line.startsWith("221"))
        replies->refusal.clear();
    return 0;
}

// A text that may end up before a user or in a log, with every form in
// which the password could travel taken out.
QString WithoutSecrets(QString text, const SmtpServer& server)
{
    if (server.password.isEmpty())
        return text;
    const QByteArray plainLogin = QByteArray(1, '\0') + server.user.toUtf8() + '\0' + server.password.toUtf8();
    for (const QString& secret : {server.password, QString::fromLatin1(server.password.toUtf8().toBase64()),
                                  QString::fromLatin1(plainLogin.toBase64())})
        text.replace(secret, QStringLiteral("***"));
    return text;
}

[[noreturn]] void Refuse(const QString& why)
{
    throw ENetError(Kind::Connection, QStringLiteral("E-mail não enviado: %1").arg(why));
}

void CheckRequest(const SmtpServer& server, const MailMessage& message)
{
    const QString host = server.host.trimmed();
    if (host.isEmpty() || !IsPrintableAscii(host) || host.contains(u' ') || host.contains(u'/') || host.contains(u'@'))
        Refuse(QStringLiteral("servidor SMTP inválido (\"%1\").").arg(host));
    if (server.port < 1 || server.port > 65535)
        Refuse(QStringLiteral("porta SMTP inválida (%1).").arg(server.port));
    if (!IsMailbox(message.sender.trimmed()))
        Refuse(QStringLiteral("endereço do remetente inválido (\"%1\").").arg(message.sender.simplified()));
    if (!IsMailbox(message.recipient.trimmed()))
        Refuse(QStringLiteral("endereço do destinatário inválido (\"%1\").").arg(message.recipient.simplified()));
}

QByteArray ServerUrl(const SmtpServer& server)
{
    const QString host = server.host.trimmed();
    // Port 465 is TLS from the first byte; any other speaks plain until
    // STARTTLS.
    const QString scheme = server.port == 465 || server.implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp");
    const QString bracketed = host.contains(u':') ? u'[' + host + u']' : host;
    // The path is the name this station gives itself in EHLO.
    return QStringLiteral("%1://%2:%3/").arg(scheme, bracketed).arg(server.port).toLatin1() +
           QSysInfo::machineHostName().toUtf8().toPercentEncoding();
}

curl_slist* MessageHeaders(const MailMessage& message)
{
    const QByteArray sender = message.sender.trimmed().toLatin1();
    QString subject = message.subject;
    subject.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
    curl_slist* headers = nullptr;
    headers = Append(headers, "Date: " + MailDate(QDateTime::currentDateTime()));
    headers = Append(headers, "From: <" + sender + ">");
    headers = Append(headers, "To: <" + message.recipient.trimmed().toLatin1() + ">");
    headers = Append(headers, "Subject: " + EncodedHeaderText(subject));
    headers = Append(headers, "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@" +
                                  sender.mid(sender.indexOf('@') + 1) + ">");
    return headers;
}

void SetPart(curl_mimepart* part, const QByteArray& content, const QByteArray& contentType)
{
    curl_mime_data(part, content.constData(), static_cast<size_t>(content.size()));
    curl_mime_type(part, contentType.constData());
    curl_mime_encoder(part, "base64");
}

curl_mime* MessageBody(CURL* curl, const MailMessage& message)
{
    CurlPtr<curl_mime> mime(curl_mime_init(curl));
    SetPart(curl_mime_addpart(mime.get()), message.text.toUtf8(), "text/plain; charset=UTF-8");
    for (const MailAttachment& file : message.attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        const bool typed = !file.contentType.isEmpty() && IsPrintableAscii(QString::fromLatin1(file.contentType));
        SetPart(part, file.content, typed ? file.contentType : QByteArray("application/octet-stream"));
        if (IsPrintableAscii(file.fileName)) {
            curl_mime_filename(part, file.fileName.toLatin1().constData());
        } else {
            // A name with accents travels percent-encoded in UTF-8, as
            // RFC 2231 has it; libcurl would put the raw bytes there.
            QString name = file.fileName;
            name.replace(u'\r', u' ').replace(u'\n', u' ');
            curl_slist* disposition = Append(nullptr, "Content-Disposition: attachment; filename*=UTF-8''" +
                                                          name.toUtf8().toPercentEncoding());
            curl_mime_headers(part, disposition, 1);
        }
    }
    return mime.release();
}

ENetError Failure(CURLcode code, const char* curlText, const ServerReplies& replies, const SmtpServer& server,
                  const SmtpOptions& options)
{
    const QString where = QStringLiteral("%1:%2").arg(server.host.trimmed()).arg(server.port);
    const QString detail = QString::fromUtf8(*curlText ? curlText : curl_easy_strerror(code));
    const QString reply = QString::fromUtf8(replies.refusal);
    Kind kind = Kind::Connection;
    Cause cause = Cause::Other;
    QString text;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        kind = Kind::Timeout;
        text = QStringLiteral("O servidor SMTP %1 não respondeu a tempo (limites: %2 s para conectar, %3 s no "
                              "total); o e-mail pode não ter sido enviado.")
                   .arg(where)
                   .arg(options.connectTimeoutMs / 1000.0, 0, 'g', 3)
                   .arg(options.totalTimeoutMs / 1000.0, 0, 'g', 3);
        break;
    case CURLE_COULDNT_CONNECT:
        cause = Cause::Refused;
        text = QStringLiteral("Não foi possível conectar ao servidor SMTP %1.").arg(where);
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        text = QStringLiteral("Servidor SMTP %1 não encontrado.").arg(where);
        break;
    case CURLE_USE_SSL_FAILED:
        cause = Cause::Tls;
        text = server.user.isEmpty()
                   ? QStringLiteral("O servidor SMTP %1 não oferece conexão segura (STARTTLS); o e-mail não foi "
                                    "enviado.")
                         .arg(where)
                   : QStringLiteral("O servidor SMTP %1 não oferece conexão segura (STARTTLS); a senha só é "
                                    "enviada por conexão segura e o e-mail não foi enviado.")
                         .arg(where);
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        cause = Cause::Tls;
        text = QStringLiteral("A conexão segura com o servidor SMTP %1 falhou: %2").arg(where, detail);
        break;
    case CURLE_LOGIN_DENIED:
        kind = Kind::Answer;
        text = QStringLiteral("O servidor SMTP %1 recusou o usuário ou a senha: %2")
                   .arg(where, reply.isEmpty() ? detail : reply);
        break;
    default:
        if (!replies.refusal.isEmpty()) {
            kind = Kind::Answer;
            text = QStringLiteral("O servidor SMTP %1 recusou o e-mail: %2").arg(where, reply);
        } else {
            text = QStringLiteral("A conexão com o servidor SMTP %1 falhou antes de o e-mail ser aceito: %2")
                       .arg(where, detail);
        }
    }
    return ENetError(kind, WithoutSecrets(text, server), cause);
}

// After a failure there is nothing more to tell the server: the connection
// is cut, so that closing the handle does not wait for the goodbye of a
// server that already stopped answering.
void DropConnection(CURL* curl)
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD)
        ::shutdown(socket, SHUT_RDWR);
}

// Runs the transfer on a thread of its own while the caller's windows keep
// painting (user input waits), as the module's other clients do: libcurl
// blocks while the server takes in the message. libcurl keeps the limits.
CURLcode Perform(CURL* curl)
{
    CURLcode result = CURLE_OK;
    if (QCoreApplication::instance() == nullptr) {
        result = curl_easy_perform(curl);
    } else {
        QEventLoop loop;
        std::thread transfer([&] {
            result = curl_easy_perform(curl);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        transfer.join();
    }
    if (result != CURLE_OK)
        DropConnection(curl);
    return result;
}

} // namespace

SmtpOptions SmtpOptionsFromInstallation()
{
    SmtpOptions options;
    options.caBundle = InstallationSetting("NE_SMTP_CA_BUNDLE", QStringLiteral("smtp/ca_bundle")).trimmed();
    options.connectTimeoutMs =
        PositiveInstallationSetting("NE_SMTP_TEMPO_CONEXAO_MS", QStringLiteral("smtp/tempo_conexao_ms"), 10000);
    options.totalTimeoutMs =
        PositiveInstallationSetting("NE_SMTP_TEMPO_LIMITE_MS", QStringLiteral("smtp/tempo_limite_ms"), 60000);
    options.allowPlain = InstallationFlag("NE_SMTP_PERMITE_SEM_TLS", QStringLiteral("smtp/permite_sem_tls"));
    return options;
}

void SendMail(const SmtpServer& server, const MailMessage& message, const SmtpOptions& options)
{
    CheckRequest(server, message);
    InitCurlOnce();

    // Everything the handle uses outlives it: libcurl still reads the
    // server's goodbye, and unbinds the message, while the handle closes.
    ServerReplies replies;
    char curlText[CURL_ERROR_SIZE] = {};
    CurlPtr<curl_slist> headers(MessageHeaders(message));
    CurlPtr<curl_slist> recipients(Append(nullptr, "<" + message.recipient.trimmed().toLatin1() + ">"));
    CurlPtr<curl_mime> body;
    CurlPtr<CURL> curl(curl_easy_init());
    if (!curl)
        throw std::bad_alloc();
    CURL* c = curl.get();
    body.reset(MessageBody(c, message));
    const QByteArray sender = "<" + message.sender.trimmed().toLatin1() + ">";
    const QByteArray url = ServerUrl(server);
    const bool login = !server.user.isEmpty();

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curlText);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeoutMs));
    // The goodbye after a sent message waits no longer than the whole
    // message may take (libcurl's own wait is two minutes).
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((options.totalTimeoutMs + 999) / 1000));
    // A login goes only inside TLS; without one, plain text only where the
    // installation allows it (and TLS still whenever the server offers it).
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     static_cast<long>(login || !options.allowPlain ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caBundle.isEmpty()) {
        const QByteArray bundle = options.caBundle.toLocal8Bit();
        curl_easy_setopt(c, CURLOPT_CAINFO, bundle.constData());  // libcurl copies it
        // Only the configured authorities: not the system's folder besides.
        curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    }
    if (login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, server.user.toUtf8().constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, server.password.toUtf8().constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, sender.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_MIMEPOST, body.get());
    // The debug hook is how libcurl hands over the server's replies; it
    // writes nothing anywhere.
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, KeepServerReply);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &replies);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);

    const CURLcode code = Perform(c);
    if (code != CURLE_OK)
        throw Failure(code, curlText, replies, server, options);
}

} // namespace ne::net
