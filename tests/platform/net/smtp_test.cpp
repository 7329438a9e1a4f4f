// The e-mail client against the loopback mail server: a message with an
// accented subject and two files arrives whole over STARTTLS or TLS from the
// first byte, with either login; an unknown server certificate, a server
// without TLS, a wrong password, a refused recipient, a server that falls
// silent or drops the line all end in an error that says so, within the
// limit (the caller's window painting meanwhile), and no error text ever
// holds the password.
#include "fakes/loopback_service.h"
#include "fakes/smtp_fake.h"
#include "fakes/test_pki.h"

#include "platform/net/net_error.h"
#include "platform/net/smtp.h"
#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace ne::net {
namespace {

using test::SmtpFake;
using test::TestPki;
using Kind = ENetError::Kind;

// WithLogin gives this pair to the fake and ServerOf gives it to the client, so a login succeeds
// unless a test changes one of the two sides.
const QString kUser = QStringLiteral("faturamento@frigorifico.test");
const QString kPassword = QStringLiteral("s3nh@-Smtp!");

// Builds the application on the first call and returns the same one afterwards. QCoreApplication
// keeps a reference to argc and uses argv for its whole life, so both are static like the
// application itself; locals would be gone after the first call.
QCoreApplication& SmtpApp()
{
    static int argc = 1;
    static char name[] = "smtp_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The server's half of a test: which security the fake offers and the one login it accepts. A test
// changes the returned copy before it builds the fake from it.
SmtpFake::Config WithLogin(SmtpFake::Security security = SmtpFake::Security::StartTls)
{
    SmtpFake::Config config;
    config.security = security;
    config.user = kUser;
    config.password = kPassword;
    return config;
}

// The client's half, matching WithLogin. The port is read from the running fake, so the fake must
// be built first. Without a login, user and password stay as SmtpServer's constructor leaves them.
// implicitTls is not set here, so a test with a TLS-first fake must set it.
SmtpServer ServerOf(const SmtpFake& fake, bool login = true)
{
    SmtpServer server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = fake.Port();
    if (login) {
        server.user = kUser;
        server.password = kPassword;
    }
    return server;
}

// Options under which a send to the fake succeeds: the test authority is trusted and the limits, 5
// s to connect and 10 s in all, are ample for the loopback. Tests of a limit or of the trust
// change one field of this copy.
SmtpOptions TestOptions()
{
    SmtpOptions options;
    options.caBundle = TestPki::Get().caPem;
    options.connectTimeoutMs = 5000;
    options.totalTimeoutMs = 10000;
    return options;
}

// An XML with accents and lines that begin with a dot, and a PDF of every
// byte value: both must arrive byte for byte.
QByteArray XmlFile()
{
    // In SMTP a line holding only a dot ends the message, and a receiver strips a leading dot from
    // other lines. Sent raw and without dot doubling, this file would be cut after its second
    // line.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<nfeProc>\r\n.\r\n..\r\n<xNome>Açougue São João</xNome>"
           "</nfeProc>\r\n";
}

// Gives 9 bytes of heading and 40 times 256 bytes, 10249 in all. NUL, lone CR and lone LF are
// among them, so a transfer that treats the file as text or converts line ends changes it.
QByteArray PdfFile()
{
    QByteArray bytes = "%PDF-1.4\n";
    // The counter b is an int because it must reach 256 to end the loop; a char could not, and is
    // converted only when appended.
    for (int round = 0; round < 40; ++round)
        for (int b = 0; b < 256; ++b)
            bytes += char(b);
    return bytes;
}

// The one message that the tests send; just the recipient varies. ExpectWhole compares what
// arrived with this same object, so new content here is checked without further changes there.
MailMessage Message(const QString& recipient = QStringLiteral("compras@cliente.test"))
{
    MailMessage m;
    m.sender = QStringLiteral("nfe@frigorifico.test");
    m.recipient = recipient;
    // Long enough to need folding, and its dash lies outside Latin-1, so the header must be
    // encoded in a charset such as UTF-8 and decode to the same text.
    m.subject = QStringLiteral("Nota Fiscal Eletrônica nº 4711 de FRIGORÍFICO SÃO JOÃO — açougue e câmara fria "
                               "de conservação");
    // The lone dot on the fourth line tests the same end-of-message rule in the body text, which
    // ends without a line break.
    m.text = QStringLiteral("Prezado cliente,\nsegue a NF-e nº 4711 em anexo.\n.\nAtenciosamente, expedição");
    // One file name is plain ASCII and the other has spaces, accents and a dash, so the names too
    // need encoding in the part headers.
    m.attachments = {{QStringLiteral("35240112345678000195550010000047111000047115-nfe.xml"), "application/xml",
                      XmlFile()},
                     {QStringLiteral("DANFE nº 4711 – São João.pdf"), "application/pdf", PdfFile()}};
    return m;
}

// The error `send` throws; a send that succeeds fails the test. The
// password must be in no form in the text.
ENetError FailureOf(const std::function<void()>& send)
{
    // Only ENetError is caught. An exception of another type leaves this function and gtest
    // reports it as the test's failure, so each caller also checks the type that SendMail throws.
    try {
        send();
    } catch (const ENetError& e) {
        const QString text = e.Message();
        EXPECT_FALSE(text.contains(kPassword)) << e.what();
        // The login steps send the password in Base64, so an error quoting the conversation could
        // hold it in that form. This is how AUTH LOGIN sends it, alone.
        EXPECT_FALSE(text.contains(QString::fromLatin1(kPassword.toUtf8().toBase64()))) << e.what();
        // AUTH PLAIN encodes NUL, user, NUL and password as one block, where the Base64 of the
        // password alone need not show up. The first NUL is built with a count because a
        // QByteArray made from the literal "\0" would be empty.
        EXPECT_FALSE(text.contains(QString::fromLatin1(
            (QByteArray(1, '\0') + kUser.toUtf8() + '\0' + kPassword.toUtf8()).toBase64())))
            << e.what();
        return e;
    }
    // ADD_FAILURE records the failure but does not leave the function, so an error must still be
    // returned. Its kind is a filler; the test has already failed.
    ADD_FAILURE() << "the e-mail was reported sent";
    return ENetError(Kind::Answer, QString());
}

// Each test needs the application object before it uses sockets or timers, and the fixture's
// constructor runs ahead of the test body.
class SmtpTest : public ::testing::Test {
protected:
    SmtpTest() { SmtpApp(); }
};

// Compares a received mail with the sent one, from envelope to files. Header gives decoded values,
// since the accented subject must equal the original, while rawHeaders holds the bytes as they
// came. A failed ASSERT here ends only this function, not the calling test.
void ExpectWhole(const test::ReceivedMail& mail, const MailMessage& sent)
{
    EXPECT_EQ(mail.envelopeFrom, sent.sender);
    EXPECT_EQ(mail.envelopeRecipients, QStringList{sent.recipient});
    EXPECT_EQ(mail.Header("subject"), sent.subject);
    EXPECT_EQ(mail.Header("from"), u'<' + sent.sender + u'>');
    EXPECT_EQ(mail.Header("to"), u'<' + sent.recipient + u'>');
    EXPECT_FALSE(mail.Header("date").isEmpty());
    EXPECT_FALSE(mail.Header("message-id").isEmpty());
    // Headers may hold only printable ASCII and line ends. A byte above 0x7f fails whether char is
    // signed or not: as a negative number it misses the lower bound, otherwise the upper one. A
    // tab fails too.
    for (const char c : mail.rawHeaders)
        ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7f)) << "a raw byte in the headers";
    EXPECT_EQ(mail.text, sent.text);
    // The loop below indexes both lists, so a wrong count must stop here.
    ASSERT_EQ(mail.attachments.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mail.attachments[i].fileName, sent.attachments[i].fileName);
        // Compared by its beginning, because a content type may be followed by parameters such as
        // a name.
        EXPECT_TRUE(mail.attachments[i].contentType.startsWith(sent.attachments[i].contentType));
        EXPECT_EQ(mail.attachments[i].content, sent.attachments[i].content) << "file " << i;
    }
}

TEST_F(SmtpTest, AMessageWithAccentsAndTwoFilesArrivesWholeOverStartTlsWithEitherLogin)
{
    // The fake offers one mechanism per round, so the client has to use that one. A new fake each
    // time keeps the list of mails at one.
    for (const QByteArray& mechanism : {QByteArray("PLAIN"), QByteArray("LOGIN")}) {
        SCOPED_TRACE(mechanism.constData());
        SmtpFake::Config config = WithLogin();
        config.mechanisms = mechanism;
        SmtpFake fake(config);
        const MailMessage sent = Message();
        SendMail(ServerOf(fake), sent, TestOptions());
        const QList<test::ReceivedMail> mails = fake.Mails();
        ASSERT_EQ(mails.size(), 1);
        EXPECT_TRUE(mails[0].overTls);
        EXPECT_EQ(mails[0].authMechanism, mechanism);
        EXPECT_EQ(mails[0].authUser, kUser);
        // STARTTLS begins in clear text, so a right login alone is not enough: it must also have
        // come after the switch to TLS.
        EXPECT_EQ(fake.LoginsWithoutTls(), 0);
        ExpectWhole(mails[0], sent);
    }
}

TEST_F(SmtpTest, AnImplicitTlsServerGetsTheMessageFromTheFirstByte)
{
    SmtpFake fake(WithLogin(SmtpFake::Security::ImplicitTls));
    SmtpServer server = ServerOf(fake);
    // Both ends must agree on who speaks first. Here the client starts the TLS handshake at once
    // instead of waiting for a greeting.
    server.implicitTls = true;
    const MailMessage sent = Message();
    SendMail(server, sent, TestOptions());
    const QList<test::ReceivedMail> mails = fake.Mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0].overTls);
    EXPECT_EQ(mails[0].authUser, kUser);
    ExpectWhole(mails[0], sent);
}

// The fake's certificate comes from the test authority, which the system's bundle does not hold.
// Both ways into TLS are tried, since each has its own moment at which the certificate is checked.
TEST_F(SmtpTest, AServerCertificateOfAnotherAuthorityIsRefusedBeforeTheLogin)
{
    for (const auto security : {SmtpFake::Security::StartTls, SmtpFake::Security::ImplicitTls}) {
        SmtpFake fake(WithLogin(security));
        SmtpServer server = ServerOf(fake);
        server.implicitTls = security == SmtpFake::Security::ImplicitTls;
        SmtpOptions options = TestOptions();
        options.caBundle = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
        const ENetError e = FailureOf([&] { SendMail(server, Message(), options); });
        EXPECT_EQ(e.kind(), Kind::Connection) << e.what();
        EXPECT_TRUE(e.TlsFailed()) << e.what();
        // No attempt at all, not merely no success: the password must not travel before the server
        // is known.
        EXPECT_EQ(fake.LoginAttempts(), 0);
        EXPECT_TRUE(fake.Mails().isEmpty());
    }
}

// Three cases of a server that offers no TLS. The first has no login, so its refusal rests on the
// missing permission alone; the third has the permission, so its refusal rests on the login alone.
// Only the second is delivered.
TEST_F(SmtpTest, AServerWithoutTlsGetsAMailOnlyWhereAllowedAndNeverALogin)
{
    struct Case {
        const char* name;
        bool allowPlain;
        bool login;
        bool delivered;
    };
    for (const Case& c : {Case{"not allowed", false, false, false}, Case{"allowed, no login", true, false, true},
                          Case{"allowed, with a login", true, true, false}}) {
        SCOPED_TRACE(c.name);
        SmtpFake::Config config = WithLogin(SmtpFake::Security::PlainOnly);
        // The login is dropped on both sides together, here for the fake and through ServerOf for
        // the client.
        if (!c.login)
            config.user.clear();
        SmtpFake fake(config);
        const SmtpServer server = ServerOf(fake, c.login);
        SmtpOptions options = TestOptions();
        options.allowPlain = c.allowPlain;
        if (c.delivered) {
            SendMail(server, Message(), options);
            ASSERT_EQ(fake.Mails().size(), 1);
            EXPECT_FALSE(fake.Mails()[0].overTls);
            continue;
        }
        const ENetError e = FailureOf([&] { SendMail(server, Message(), options); });
        // The refusal counts as a connection error and not as a server's answer, because the
        // client itself gives up.
        EXPECT_EQ(e.kind(), Kind::Connection) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("não oferece conexão segura"))) << e.what();
        EXPECT_EQ(fake.LoginAttempts(), 0);
        EXPECT_TRUE(fake.Mails().isEmpty());
    }
}

TEST_F(SmtpTest, AWrongPasswordIsTheServersRefusalWithoutThePassword)
{
    SmtpFake::Config config = WithLogin();
    // Only the fake's password changes. The client still sends kPassword, so FailureOf looks for
    // the password that was really used.
    config.password = QStringLiteral("outra");
    SmtpFake fake(config);
    const ENetError e = FailureOf([&] { SendMail(ServerOf(fake), Message(), TestOptions()); });
    EXPECT_EQ(e.kind(), Kind::Answer) << e.what();
    // 535 is the SMTP reply for a failed authentication; the user is to see the server's own code.
    EXPECT_TRUE(e.Message().contains(QStringLiteral("535"))) << e.what();
    EXPECT_TRUE(fake.Mails().isEmpty());
}

// Sends three mails through one fake, one recipient each. The second is refused, and the third
// shows that the refusal leaves nothing behind that stops later sends.
TEST_F(SmtpTest, ARefusedRecipientGivesTheServersReplyAndTheOthersStillArrive)
{
    SmtpFake::Config config = WithLogin();
    config.rejectedRecipients = {QStringLiteral("inexistente@cliente.test")};
    SmtpFake fake(config);
    const QStringList recipients{QStringLiteral("compras@cliente.test"), QStringLiteral("inexistente@cliente.test"),
                                 QStringLiteral("fiscal@cliente.test")};
    QStringList refused;
    for (const QString& to : recipients) {
        // FailureOf does not fit here, as it fails the test when a send succeeds and two of these
        // must. The password check is therefore repeated in the handler.
        try {
            SendMail(ServerOf(fake), Message(to), TestOptions());
        } catch (const ENetError& e) {
            refused << to;
            EXPECT_EQ(e.kind(), Kind::Answer);
            EXPECT_TRUE(e.Message().contains(QStringLiteral("550 5.1.1 <inexistente@cliente.test>"))) << e.what();
            EXPECT_FALSE(e.Message().contains(kPassword));
        }
    }
    EXPECT_EQ(refused, QStringList{recipients[1]});
    const QList<test::ReceivedMail> mails = fake.Mails();
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(mails[0].envelopeRecipients, QStringList{recipients[0]});
    // The list holds delivered mails only, so index 1 is the third recipient.
    EXPECT_EQ(mails[1].envelopeRecipients, QStringList{recipients[2]});
}

TEST_F(SmtpTest, AServerSilentAfterTheMessageIsGivenUpWithinTheTotalLimit)
{
    SmtpFake::Config config = WithLogin();
    config.fault = SmtpFake::Fault::HangAfterData;
    SmtpFake fake(config);
    SmtpOptions options = TestOptions();
    // Below the 5 s connect limit of TestOptions, so that the total limit is the one that ends
    // this send.
    options.totalTimeoutMs = 1500;
    // The caller's window keeps painting meanwhile: its timers run.
    int ticks = 0;
    // The timer belongs to this thread and can fire only if SendMail runs an event loop while it
    // waits. At 100 ms, a wait of 1500 ms has room for about 15 ticks; asking for 3 tolerates a
    // slow machine.
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] { ++ticks; });
    window.start(100);
    QElapsedTimer clock;
    clock.start();
    const ENetError e = FailureOf([&] { SendMail(ServerOf(fake), Message(), options); });
    EXPECT_EQ(e.kind(), Kind::Timeout) << e.what();
    // The lower limit is left to the kind of the error; this one allows 3 s of delay beyond the
    // 1.5 s.
    EXPECT_LT(clock.elapsed(), 1500 + 3000);
    EXPECT_GE(ticks, 3);
}

TEST_F(SmtpTest, AServerThatNeverGreetsIsGivenUpWithinTheConnectLimit)
{
    // The system accepts the connection for a listener that never reads.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, 0));
    SmtpServer server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = mute.serverPort();
    SmtpOptions options = TestOptions();
    // The TCP connection itself succeeds here, so this limit must also cover the wait for the
    // greeting.
    options.connectTimeoutMs = 500;
    QElapsedTimer clock;
    clock.start();
    const ENetError e = FailureOf([&] { SendMail(server, Message(), options); });
    EXPECT_EQ(e.kind(), Kind::Timeout) << e.what();
    // Half of the total limit is 5 s, ten times the connect limit, so passing shows that the
    // shorter limit ended the wait.
    EXPECT_LT(clock.elapsed(), options.totalTimeoutMs / 2);
}

// Both failures have the kind Connection; Refused tells them apart. It is false for a line that
// drops after the message and true for a port where nobody listens.
TEST_F(SmtpTest, ALostConnectionIsReportedAndARefusedOneSaysSo)
{
    SmtpFake::Config config = WithLogin();
    config.fault = SmtpFake::Fault::CloseAfterData;
    SmtpFake fake(config);
    const ENetError lost = FailureOf([&] { SendMail(ServerOf(fake), Message(), TestOptions()); });
    EXPECT_EQ(lost.kind(), Kind::Connection) << lost.what();
    EXPECT_FALSE(lost.Refused());

    SmtpServer nobody = ServerOf(fake);
    nobody.port = test::LoopbackService::ClosedPort();
    const ENetError refused = FailureOf([&] { SendMail(nobody, Message(), TestOptions()); });
    EXPECT_EQ(refused.kind(), Kind::Connection) << refused.what();
    EXPECT_TRUE(refused.Refused()) << refused.what();
}

// The recipient ends up inside an SMTP command and a header. A line break would start a second
// command and a closing bracket would end the address early, so both are refused, as are an empty
// address and one without an at sign.
TEST_F(SmtpTest, AnAddressThatCouldAddACommandOrHeaderIsRefusedBeforeConnecting)
{
    SmtpFake fake(WithLogin());
    for (const QString& recipient :
         {QStringLiteral("a@cliente.test\r\nRCPT TO:<outro@x.test>"), QStringLiteral("a@cliente.test>, <b@x.test"),
          QString(), QStringLiteral("sem-arroba")}) {
        const ENetError e = FailureOf([&] { SendMail(ServerOf(fake), Message(recipient), TestOptions()); });
        EXPECT_EQ(e.kind(), Kind::Connection) << e.what();
    }
    // Checked after all four: not one of them led to a connection, although the fake was
    // listening.
    EXPECT_EQ(fake.Connections(), 0);
}

TEST_F(SmtpTest, LimitsAuthoritiesAndThePlainPermissionComeFromTheInstallation)
{
    {
        // The inner block sets all four variables and ends before the second half, which then sets
        // only the two it needs. The value with spaces and a capital still counts as a yes.
        testing::ScopedEnv connect("NE_SMTP_TEMPO_CONEXAO_MS", "2500");
        testing::ScopedEnv total("NE_SMTP_TEMPO_LIMITE_MS", "30000");
        testing::ScopedEnv bundle("NE_SMTP_CA_BUNDLE", "/etc/ne/smtp-ca.pem");
        testing::ScopedEnv plain("NE_SMTP_PERMITE_SEM_TLS", " Sim ");
        const SmtpOptions o = SmtpOptionsFromInstallation();
        EXPECT_EQ(o.connectTimeoutMs, 2500);
        EXPECT_EQ(o.totalTimeoutMs, 30000);
        EXPECT_EQ(o.caBundle, QStringLiteral("/etc/ne/smtp-ca.pem"));
        EXPECT_TRUE(o.allowPlain);
    }
    testing::ScopedEnv plain("NE_SMTP_PERMITE_SEM_TLS", "não");
    // A text that is no number gives the default of 10000 ms rather than an error or a limit of
    // zero.
    testing::ScopedEnv connect("NE_SMTP_TEMPO_CONEXAO_MS", "zero");
    const SmtpOptions o = SmtpOptionsFromInstallation();
    EXPECT_FALSE(o.allowPlain);
    EXPECT_EQ(o.connectTimeoutMs, 10000);
}

} // namespace
} // namespace ne::net
