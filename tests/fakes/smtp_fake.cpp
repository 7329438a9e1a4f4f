/*
 * Plays the server side of SMTP inside the test process. A listening socket lives on a background
 * thread, and each accepted connection becomes a session that feeds received lines through a small
 * state machine of commands, login steps and message data. A finished message is parsed into
 * headers, text and attachments and added to a shared record. That record and the counters are
 * written on the server's thread and read on the test's thread, both under one mutex. The
 * configuration and TLS settings are filled in before the thread starts and only read afterwards,
 * so they need no lock.
 */
#include "fakes/smtp_fake.h"

#include "fakes/test_pki.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpServer>
#include <QThread>

#include <openssl/crypto.h>

#include <mutex>
#include <stdexcept>

namespace ne::test {

namespace {

// Throws rather than returning empty bytes. The constructor calls it before the thread starts, so
// an unreadable certificate file leaves no thread to stop.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("smtp fake: cannot read " + path.toStdString());
    return file.readAll();
}

// An empty charset counts as UTF-8. An unknown name falls back to Latin-1, which maps every byte
// to a character, so some text always comes back.
QString DecodeCharset(const QByteArray& bytes, const QByteArray& charset)
{
    QStringDecoder decoder(charset.isEmpty() ? QByteArray("UTF-8").constData() : charset.constData());
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder(bytes);
}

// Yields bytes, not characters: "=C3=A9" becomes the two bytes C3 A9, and the caller applies the
// charset. With inHeader set, "_" stands for a blank, as in the Q form of encoded words.
QByteArray DecodeQuotedPrintable(const QByteArray& text, bool inHeader)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=' && text.mid(i + 1, 2) == "\r\n") {
            i += 2;  // soft line break
        } else if (c == '=' && i + 2 < text.size()) {
            // Only a "=" followed by two hex digits is an escape. "=ZZ", or a "=" with fewer than
            // two characters left, stays in the output as it stands.
            bool ok = false;
            const int value = text.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(value);
                i += 2;
            } else {
                out += c;
            }
        } else if (c == '_' && inHeader) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// RFC 2047: encoded words decoded; blanks between two of them dropped.
QString DecodeHeaderText(const QByteArray& value)
{
    static const QRegularExpression word(QStringLiteral(R"(=\?([^?]+)\?([bBqQ])\?([^?]*)\?=)"));
    const QString text = QString::fromLatin1(value);
    QString out;
    qsizetype last = 0;
    bool afterWord = false;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString gap = text.mid(last, m.capturedStart() - last);
        // A gap is kept unless it is blank and follows another encoded word: "Re: =?UTF-8?Q?a?=
        // =?UTF-8?Q?b?=" gives "Re: ab".
        if (!(afterWord && gap.trimmed().isEmpty()))
            out += gap;
        const QByteArray payload = m.captured(3).toLatin1();
        const QByteArray bytes = m.captured(2).toUpper() == u"B" ? QByteArray::fromBase64(payload)
                                                                 : DecodeQuotedPrintable(payload, true);
        // Each word is decoded alone with its own charset, so a multi-byte character has to lie
        // whole within one word.
        out += DecodeCharset(bytes, m.captured(1).toLatin1());
        last = m.capturedEnd();
        afterWord = true;
    }
    out += text.mid(last);
    return out;
}

// A header block: folded lines joined (their leading blank kept), names in
// lower case, values as sent.
QHash<QByteArray, QByteArray> ReadHeaders(const QByteArray& block)
{
    QByteArray unfolded = block;
    // Unfolding must come before the split, or a continuation line would be taken for a header of
    // its own or be lost.
    unfolded.replace("\r\n ", " ").replace("\r\n\t", "\t");
    QHash<QByteArray, QByteArray> headers;
    for (const QByteArray& line : unfolded.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Lines without a name before the colon are skipped. A repeated header replaces the
        // earlier one, so the last one wins. The trimming also removes the carriage return that
        // splitting at the line feed leaves behind.
        if (colon > 0)
            headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return headers;
}

// The parameter `name` of a header value (`type; name=value` or "value").
QByteArray Parameter(const QByteArray& value, const QByteArray& name)
{
    // The name must be passed in lower case, because only the piece's own name is lowered. A
    // leading type such as "text/plain" has no "=" and is passed over. The first match wins, and a
    // missing parameter gives an empty result.
    for (const QByteArray& piece : value.split(';')) {
        const qsizetype eq = piece.indexOf('=');
        if (eq < 0 || piece.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray v = piece.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2).replace("\\\"", "\"").replace("\\\\", "\\");
        return v;
    }
    return {};
}

// Tries the extended name first, then the plain one, then the name in Content-Type. An empty
// result is what lets ReadPart take a part for the message text.
QString FileName(const QHash<QByteArray, QByteArray>& headers)
{
    const QByteArray disposition = headers.value("content-disposition");
    const QByteArray extended = Parameter(disposition, "filename*");
    if (!extended.isEmpty()) {  // RFC 2231: charset'language'percent-encoded
        // "UTF-8''caf%C3%A9.pdf" splits into "UTF-8", an empty language and the encoded name,
        // giving "café.pdf". With any other number of pieces the plain parameter is tried instead.
        const QList<QByteArray> pieces = extended.split('\'');
        if (pieces.size() == 3)
            return DecodeCharset(QByteArray::fromPercentEncoding(pieces[2]), pieces[0]);
    }
    QByteArray plain = Parameter(disposition, "filename");
    if (plain.isEmpty())
        plain = Parameter(headers.value("content-type"), "name");
    return DecodeHeaderText(plain);
}

// Base64 decoding skips the line breaks inside the body. Encodings other than the two handled
// here, such as 7bit or 8bit, leave the bytes as they are.
QByteArray DecodeBody(const QByteArray& body, const QByteArray& transferEncoding)
{
    const QByteArray encoding = transferEncoding.trimmed().toLower();
    if (encoding == "base64")
        return QByteArray::fromBase64(body);
    if (encoding == "quoted-printable")
        return DecodeQuotedPrintable(body, false);
    return body;
}

// Without a blank line the whole entity counts as headers and the body is empty. The blank line
// itself goes to neither side.
void SplitEntity(const QByteArray& entity, QByteArray* headerBlock, QByteArray* body)
{
    if (entity.startsWith("\r\n")) {  // no headers at all
        headerBlock->clear();
        *body = entity.mid(2);
        return;
    }
    const qsizetype end = entity.indexOf("\r\n\r\n");
    *headerBlock = end < 0 ? entity : entity.left(end);
    *body = end < 0 ? QByteArray() : entity.mid(end + 4);
}

void ReadPart(const QByteArray& entity, ReceivedMail* mail)
{
    QByteArray headerBlock, body;
    SplitEntity(entity, &headerBlock, &body);
    const QHash<QByteArray, QByteArray> headers = ReadHeaders(headerBlock);
    ReceivedPart part;
    part.contentType = headers.value("content-type", "text/plain");
    part.fileName = FileName(headers);
    part.content = DecodeBody(body, headers.value("content-transfer-encoding"));
    // The first nameless plain-text part with content becomes the text; all else is an attachment,
    // including an HTML alternative or a second text. A nested multipart is not opened but kept
    // whole as one attachment.
    if (part.fileName.isEmpty() && part.contentType.toLower().startsWith("text/plain") && mail->text.isEmpty())
        mail->text = DecodeCharset(part.content, Parameter(part.contentType, "charset"));
    else
        mail->attachments << part;
}

} // namespace

// Transfer encodings are undone in ReadPart, and the raw bytes and raw header block are kept
// beside the decoded values so that tests can check either.
ReceivedMail ParseMail(const QByteArray& raw)
{
    ReceivedMail mail;
    mail.raw = raw;
    QByteArray body;
    SplitEntity(raw, &mail.rawHeaders, &body);
    const QHash<QByteArray, QByteArray> headers = ReadHeaders(mail.rawHeaders);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        mail.headers.insert(it.key(), DecodeHeaderText(it.value()));
    const QByteArray contentType = headers.value("content-type");
    if (!contentType.toLower().startsWith("multipart/")) {
        // The whole message goes in, not just the body, because ReadPart splits off the headers
        // itself to find the type and encoding.
        ReadPart(raw, &mail);
        return mail;
    }
    // Every delimiter line reads "\r\n--boundary" once the body is put
    // after a line break; the closing one ends in "--".
    const QByteArray text = "\r\n" + body;
    const QByteArray marker = "\r\n--" + Parameter(contentType, "boundary");
    for (qsizetype at = text.indexOf(marker); at >= 0;) {
        const qsizetype afterMarker = at + marker.size();
        if (text.mid(afterMarker, 2) == "--")
            break;
        const qsizetype lineEnd = text.indexOf("\r\n", afterMarker);
        const qsizetype next = lineEnd < 0 ? -1 : text.indexOf(marker, lineEnd);
        if (next < 0)
            break;  // an unterminated part is no part
        // The line break before the next marker belongs to the delimiter, not to the part. For
        // "\r\n--b\r\n\r\nHi\r\n--b--" lineEnd is 5 and next is 11, so 4 bytes from 7 are taken:
        // "\r\nHi", a part without headers whose content is "Hi".
        ReadPart(text.mid(lineEnd + 2, next - lineEnd - 2), &mail);
        at = next;
    }
    return mail;
}

struct SmtpFake::Impl {
    Config config;
    QSslConfiguration tls;
    // Guards mails and the three counters below. It is mutable so that const readers can take it
    // too.
    mutable std::mutex lock;
    QList<ReceivedMail> mails;
    int connections = 0;
    int logins = 0;
    int loginsWithoutTls = 0;
    QThread thread;
    // Declared after the thread so that it is destroyed before it.
    std::unique_ptr<QTcpServer> server;  // a Server, made in the constructor

    // The mutex is not recursive, so f must not call Locked again or it would deadlock.
    template <typename F>
    void Locked(F&& f)
    {
        std::lock_guard<std::mutex> guard(lock);
        f();
    }
};

namespace {

// One client connection, living on the server's thread as a child of the Server. It goes away by
// itself after a disconnect, or earlier when the Server closes everything.
class Session : public QObject {
public:
    Session(SmtpFake::Impl* impl, qintptr descriptor, QObject* parent) : QObject(parent), impl_(impl)
    {
        socket_ = new QSslSocket(this);
        socket_->setSslConfiguration(impl_->tls);
        socket_->setSocketDescriptor(descriptor);
        QObject::connect(socket_, &QSslSocket::readyRead, this, [this] { Read(); });
        QObject::connect(socket_, &QSslSocket::disconnected, this, &QObject::deleteLater);
        impl_->Locked([&] { ++impl_->connections; });
        if (impl_->config.security == SmtpFake::Security::ImplicitTls) {
            // With TLS from the first byte the greeting has to wait for the handshake. The
            // STARTTLS path does not connect this signal, as no second greeting follows there.
            QObject::connect(socket_, &QSslSocket::encrypted, this, [this] { Greet(); });
            socket_->startServerEncryption();
        } else {
            Greet();
        }
    }

private:
    // The three Auth states mean that the next line is a login response, not a command. Nothing
    // leaves Silent: from then on Read ignores all input.
    enum class State { Command, AuthPlain, AuthLoginUser, AuthLoginPassword, Data, Silent };

    void Greet() { Reply("220 smtp-fake.test ESMTP"); }
    void Reply(const QByteArray& line) { socket_->write(line + "\r\n"); }

    void Read()
    {
        // One readyRead may bring several lines or only part of one. The loop takes whole lines
        // and leaves a partial one buffered; the state is checked each round because the line just
        // handled may have silenced the session.
        while (state_ != State::Silent && socket_->canReadLine()) {
            QByteArray line = socket_->readLine();
            // Message lines keep their blanks and line endings so that the stored message matches
            // what was sent; only commands are trimmed.
            if (state_ == State::Data) {
                Data(line);
                continue;
            }
            Command(line.trimmed());
        }
    }

    void Data(const QByteArray& line)
    {
        if (line == ".\r\n") {
            MessageEnds();
            return;
        }
        // Undoes dot-stuffing: a sent "..\r\n" is stored as ".\r\n". The end test above comes
        // first, so such a line cannot end the message.
        data_ += line.startsWith("..") ? line.mid(1) : line;
    }

    // Under either fault the message is neither recorded nor answered, so Mails() does not show
    // it.
    void MessageEnds()
    {
        state_ = State::Command;
        switch (impl_->config.fault) {
        case SmtpFake::Fault::HangAfterData:
            // The socket stays open, so the client waits until its own timeout.
            state_ = State::Silent;
            return;
        case SmtpFake::Fault::CloseAfterData:
            // Set before the abort so that the loop in Read, which is still running, handles no
            // further line. The session outlives this call because its deletion is deferred to the
            // event loop.
            state_ = State::Silent;
            socket_->abort();
            return;
        case SmtpFake::Fault::None:
            break;
        }
        ReceivedMail mail = ParseMail(data_);
        mail.envelopeFrom = from_;
        mail.envelopeRecipients = recipients_;
        mail.overTls = socket_->isEncrypted();
        mail.authMechanism = authedMechanism_;
        mail.authUser = authedUser_;
        // Recorded before the reply goes out, so a client that has seen the 250 can count on the
        // message being in Mails().
        impl_->Locked([&] { impl_->mails << mail; });
        ResetMail();
        Reply("250 2.0.0 Ok: queued");
    }

    // Forgets the current message but not the login, so one login can send several messages.
    void ResetMail()
    {
        from_.clear();
        recipients_.clear();
        data_.clear();
        inMail_ = false;
    }

    static QString Address(const QByteArray& argument)
    {
        const qsizetype open = argument.indexOf('<');
        const qsizetype close = argument.indexOf('>', open);
        return open < 0 || close < 0 ? QString() : QString::fromUtf8(argument.mid(open + 1, close - open - 1));
    }

    bool LoginRequired() const { return !impl_->config.user.isEmpty(); }

    void Ehlo()
    {
        // STARTTLS is no longer offered once the connection is encrypted, so the EHLO sent after
        // the handshake gets a shorter list.
        const bool offerStartTls = impl_->config.security == SmtpFake::Security::StartTls && !socket_->isEncrypted();
        QByteArrayList lines{"smtp-fake.test", "SIZE 52428800", "8BITMIME"};
        if (offerStartTls)
            lines << "STARTTLS";
        if (LoginRequired())
            lines << "AUTH " + impl_->config.mechanisms;
        // A hyphen after the code announces more lines, a blank marks the last: "250-SIZE
        // 52428800", then "250 8BITMIME" when nothing else is offered.
        for (qsizetype i = 0; i < lines.size(); ++i)
            Reply((i + 1 < lines.size() ? "250-" : "250 ") + lines[i]);
    }

    // Both mechanisms end here. A failure returns to command state with the connection open, so
    // the client may try again.
    void Login(const QString& user, const QString& password)
    {
        state_ = State::Command;
        if (user == impl_->config.user && password == impl_->config.password) {
            authedUser_ = user;
            authedMechanism_ = mechanism_;
            Reply("235 2.7.0 Authentication successful");
        } else {
            Reply("535 5.7.8 Error: authentication failed");
        }
    }

    void PlainLogin(const QByteArray& response)
    {
        // The decoded response is identity, user and password separated by zero bytes. The first
        // field is ignored, and any other number of fields is answered with 501.
        const QList<QByteArray> fields = QByteArray::fromBase64(response).split('\0');
        if (fields.size() != 3) {
            state_ = State::Command;
            Reply("501 5.5.2 Malformed PLAIN response");
            return;
        }
        Login(QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2]));
    }

    void Auth(const QByteArray& argument)
    {
        // Counted before any check, so attempts with a refused mechanism or a wrong password are
        // included.
        impl_->Locked([&] {
            ++impl_->logins;
            if (!socket_->isEncrypted())
                ++impl_->loginsWithoutTls;
        });
        const QList<QByteArray> words = argument.split(' ');
        mechanism_ = words.value(0).toUpper();
        // The client's mechanism is in upper case by now, so the configured names must be too.
        // Without a configured user every AUTH is refused here.
        if (!LoginRequired() || !impl_->config.mechanisms.split(' ').contains(mechanism_)) {
            Reply("504 5.5.4 Unrecognized authentication type");
            return;
        }
        const QByteArray initial = words.value(1);
        if (mechanism_ == "PLAIN") {
            // The credentials may come along with the AUTH command or, after an empty 334
            // challenge, on the next line.
            if (initial.isEmpty()) {
                state_ = State::AuthPlain;
                Reply("334 ");
            } else {
                PlainLogin(initial);
            }
        } else {
            // Any configured mechanism other than PLAIN runs as LOGIN: the user name comes first,
            // the password on a line of its own. A user name sent with the command skips the first
            // question.
            if (initial.isEmpty()) {
                state_ = State::AuthLoginUser;
                Reply("334 VXNlcm5hbWU6");
            } else {
                loginUser_ = QString::fromUtf8(QByteArray::fromBase64(initial));
                state_ = State::AuthLoginPassword;
                Reply("334 UGFzc3dvcmQ6");
            }
        }
    }

    void Command(const QByteArray& line)
    {
        // A lone "*" cancels a login exchange. Read keeps lines away from here in the Data and
        // Silent states, so only the login states can match.
        if (state_ != State::Command && line == "*") {
            state_ = State::Command;
            Reply("501 5.7.0 Authentication cancelled");
            return;
        }
        // During a login the line is taken as the response whatever it says; even "QUIT" would be
        // decoded as base64.
        switch (state_) {
        case State::AuthPlain:
            PlainLogin(line);
            return;
        case State::AuthLoginUser:
            loginUser_ = QString::fromUtf8(QByteArray::fromBase64(line));
            state_ = State::AuthLoginPassword;
            Reply("334 UGFzc3dvcmQ6");
            return;
        case State::AuthLoginPassword:
            Login(loginUser_, QString::fromUtf8(QByteArray::fromBase64(line)));
            return;
        default:
            break;
        }
        const qsizetype space = line.indexOf(' ');
        const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
        const QByteArray argument = space < 0 ? QByteArray() : line.mid(space + 1).trimmed();
        if (verb == "EHLO") {
            ResetMail();
            Ehlo();
        } else if (verb == "HELO") {
            ResetMail();
            Reply("250 smtp-fake.test");
        } else if (verb == "STARTTLS" && impl_->config.security == SmtpFake::Security::StartTls &&
                   !socket_->isEncrypted()) {
            // The reply must go out in plain text before the handshake starts, since the client
            // waits for it. If STARTTLS is not configured or TLS is already on, the command falls
            // through to the 502 answer.
            Reply("220 2.0.0 Ready to start TLS");
            ResetMail();
            socket_->startServerEncryption();
        } else if (verb == "AUTH") {
            Auth(argument);
        } else if (verb == "MAIL") {
            if (LoginRequired() && authedUser_.isEmpty()) {
                Reply("530 5.7.0 Authentication required");
                return;
            }
            ResetMail();
            from_ = Address(argument);
            inMail_ = true;
            Reply("250 2.1.0 Ok");
        } else if (verb == "RCPT") {
            const QString to = Address(argument);
            if (!inMail_)
                Reply("503 5.5.1 Error: need MAIL command");
            else if (impl_->config.rejectedRecipients.contains(to, Qt::CaseInsensitive))
                Reply("550 5.1.1 <" + to.toUtf8() + ">: Recipient address rejected: User unknown");
            else {
                // A refused recipient leaves those accepted earlier in place, so the message can
                // still go to them.
                recipients_ << to;
                Reply("250 2.1.5 Ok");
            }
        } else if (verb == "DATA") {
            // This also covers DATA without MAIL: recipients are added only after MAIL, and
            // ResetMail clears both.
            if (recipients_.isEmpty()) {
                Reply("554 5.5.1 Error: no valid recipients");
                return;
            }
            state_ = State::Data;
            data_.clear();
            Reply("354 End data with <CR><LF>.<CR><LF>");
        } else if (verb == "RSET") {
            ResetMail();
            Reply("250 2.0.0 Ok");
        } else if (verb == "NOOP") {
            Reply("250 2.0.0 Ok");
        } else if (verb == "QUIT") {
            Reply("221 2.0.0 Bye");
            // Closes only after pending output is written, so the 221 still reaches the client;
            // the disconnect then deletes the session.
            socket_->disconnectFromHost();
        } else {
            Reply("502 5.5.2 Error: command not recognized");
        }
    }

    SmtpFake::Impl* impl_;
    QSslSocket* socket_ = nullptr;
    State state_ = State::Command;
    // The mechanism last asked for; it is copied to authedMechanism_ only when the login succeeds.
    QByteArray mechanism_;
    QByteArray authedMechanism_;
    QString authedUser_;
    QString loginUser_;
    // Kept apart from from_, because the empty sender "<>" is a valid start of a message.
    bool inMail_ = false;
    QString from_;
    QStringList recipients_;
    QByteArray data_;
};

// Handles its connections on the thread it was moved to, which alone touches the session list, so
// the list has no lock.
class Server : public QTcpServer {
public:
    explicit Server(SmtpFake::Impl* impl) : impl_(impl) {}

    // Stops listening and drops every connection still open.
    void CloseAll()
    {
        // Must run on the server's thread, where the sessions and their sockets live. Listening
        // stops first so that no connection arrives during the cleanup.
        close();
        // A session that has already deleted itself leaves a null QPointer, and deleting null does
        // nothing.
        for (const QPointer<Session>& session : std::as_const(sessions_))
            delete session.data();
        sessions_.clear();
    }

protected:
    void incomingConnection(qintptr descriptor) override { sessions_ << new Session(impl_, descriptor, this); }

private:
    SmtpFake::Impl* impl_;
    QList<QPointer<Session>> sessions_;
};

} // namespace

SmtpFake::SmtpFake(Config config) : impl_(std::make_unique<Impl>())
{
    impl_->config = std::move(config);
    const TestPki& pki = TestPki::Get();
    impl_->tls = QSslConfiguration::defaultConfiguration();
    impl_->tls.setLocalCertificate(QSslCertificate(ReadFile(pki.serverPem), QSsl::Pem));
    impl_->tls.setPrivateKey(QSslKey(ReadFile(pki.serverKey), QSsl::Rsa, QSsl::Pem));
    impl_->tls.setPeerVerifyMode(QSslSocket::VerifyNone);

    // Created without a parent, because an object with a parent cannot be moved to another thread.
    impl_->server = std::make_unique<Server>(impl_.get());
    impl_->server->moveToThread(&impl_->thread);
    // The server's thread gives back its TLS library state itself before it
    // ends: left to the thread's exit, that could run after the test process
    // had already torn the library down, and free the same memory twice.
    QObject::connect(&impl_->thread, &QThread::finished, &impl_->thread, [] { OPENSSL_thread_stop(); },
                     Qt::DirectConnection);
    impl_->thread.start();
    bool listening = false;
    // Listening has to start on the server's own thread, where its socket events will be handled.
    // The blocking call keeps the captured locals alive and makes port_ final before the
    // constructor returns, so Port() needs no lock.
    QMetaObject::invokeMethod(
        impl_->server.get(),
        [&] {
            listening = impl_->server->listen(QHostAddress::LocalHost, 0);
            port_ = impl_->server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        // The destructor does not run when the constructor throws, and destroying a QThread that
        // is still running aborts the program, so the thread is stopped here.
        impl_->thread.quit();
        impl_->thread.wait();
        throw std::runtime_error("smtp fake: cannot listen on 127.0.0.1");
    }
}

SmtpFake::~SmtpFake()
{
    // Taken outside the lambda, which runs on the server's thread. The blocking call would
    // deadlock if the destructor itself ran on that thread.
    QThread* owner = QThread::currentThread();
    QMetaObject::invokeMethod(
        impl_->server.get(),
        [&] {
            static_cast<Server*>(impl_->server.get())->CloseAll();
            // Only the thread that owns an object may hand it over. After this the server belongs
            // to the destroying thread and can be deleted there once its old thread has ended.
            impl_->server->moveToThread(owner);
        },
        Qt::BlockingQueuedConnection);
    impl_->thread.quit();
    impl_->thread.wait();
}

QList<ReceivedMail> SmtpFake::Mails() const
{
    // The lock covers the copying, so the caller gets a snapshot that later messages do not
    // change.
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->mails;
}

int SmtpFake::Connections() const
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->connections;
}

int SmtpFake::LoginAttempts() const
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->logins;
}

int SmtpFake::LoginsWithoutTls() const
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->loginsWithoutTls;
}

} // namespace ne::test
