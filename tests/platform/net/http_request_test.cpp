// The platform's one HTTP request against the loopback service over TLS
// with the test authority: methods and bodies, headers both ways, the
// server's certificate checked, time-outs, a refused connection and a
// redirect that is never followed; connections kept only within one trust.
#include "fakes/loopback_service.h"
#include "fakes/test_pki.h"

#include "platform/net/client_certificate.h"
#include "platform/net/http_post.h"
#include "platform/net/http_request.h"
#include "platform/net/net_error.h"
#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::net {
namespace {

using test::CannedReply;
using test::LoopbackService;
using test::TestPki;

QCoreApplication& HttpApp()
{
    static int argc = 1;
    static char name[] = "http_request_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class HttpRequestTest : public ::testing::Test {
protected:
    HttpRequestTest() { HttpApp(); }
    HttpRequestOptions Options(const QByteArray& method, const QString& path)
    {
        HttpRequestOptions o;
        o.method = method;
        o.url = QUrl(fake.BaseUrl().toString() + path);
        o.caBundle = TestPki::Get().caPem;
        o.connectTimeoutMs = 5000;
        o.totalTimeoutMs = 5000;
        return o;
    }
    LoopbackService fake{(HttpApp(), LoopbackService::Transport::Https)};
};

TEST_F(HttpRequestTest, EveryMethodReachesTheServerWithItsHeadersAndBody)
{
    struct Case {
        QByteArray method;
        bool hasBody;
    };
    const Case cases[] = {{"GET", false}, {"POST", true}, {"PUT", true}, {"DELETE", true}, {"PATCH", true},
                          {"DELETE", false}};
    for (const Case& c : cases) {
        fake.On(c.method, QStringLiteral("/api/recurso"),
                CannedReply{.status = 201, .body = "{\"status\":\"OK\"}", .headers = {{"X-Trace", "abc"}}});
        HttpRequestOptions o = Options(c.method, QStringLiteral("/api/recurso?amount=12000"));
        o.headers = {{"Authorization", BearerAuthorization(QStringLiteral("tok3n"))},
                     {"Content-Type", "application/json"}};
        o.hasBody = c.hasBody;
        o.body = c.hasBody ? QByteArray("{\"a\":1}") : QByteArray();
        const HttpResponse r = HttpRequest(o);
        SCOPED_TRACE(c.method.toStdString());
        EXPECT_EQ(r.status, 201);
        EXPECT_EQ(r.body, "{\"status\":\"OK\"}");
        EXPECT_EQ(r.Header("x-trace"), "abc");
        EXPECT_EQ(r.contentType, "application/json");
        const test::ReceivedRequest& got = fake.Requests().last();
        EXPECT_EQ(got.method, c.method);
        EXPECT_EQ(got.path, QStringLiteral("/api/recurso"));
        EXPECT_EQ(got.query, QStringLiteral("amount=12000"));
        EXPECT_EQ(got.headers.value("authorization"), "Bearer tok3n");
        EXPECT_EQ(got.body, c.hasBody ? QByteArray("{\"a\":1}") : QByteArray());
    }
    EXPECT_EQ(BasicAuthorization(QStringLiteral("usuario"), QStringLiteral("s3nh@")),
              "Basic " + QByteArray("usuario:s3nh@").toBase64());
}

TEST_F(HttpRequestTest, AnErrorStatusIsAnAnswerNotAFailure)
{
    fake.On("POST", QStringLiteral("/x"), CannedReply{.status = 403, .contentType = "text/plain", .body = {}});
    HttpRequestOptions o = Options("POST", QStringLiteral("/x"));
    o.hasBody = true;
    const HttpResponse r = HttpRequest(o);
    EXPECT_EQ(r.status, 403);
    EXPECT_TRUE(r.body.isEmpty());
}

TEST_F(HttpRequestTest, AServerTheAuthoritiesDoNotKnowIsRefusedBeforeAnythingIsSent)
{
    fake.On("POST", QStringLiteral("/x"), CannedReply{});
    HttpRequestOptions o = Options("POST", QStringLiteral("/x"));
    o.caBundle = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    o.headers = {{"Authorization", BasicAuthorization(QStringLiteral("u"), QStringLiteral("segredo"))}};
    o.hasBody = true;
    for (const QString& bundle : {QStringLiteral("/etc/ssl/certs/ca-certificates.crt"), QString()}) {
        o.caBundle = bundle;
        try {
            HttpRequest(o);
            ADD_FAILURE() << "an unknown server was trusted";
        } catch (const ENetError& e) {
            EXPECT_EQ(e.kind(), ENetError::Kind::Connection);
            EXPECT_TRUE(e.TlsFailed()) << e.what();
            EXPECT_FALSE(e.Refused());
            EXPECT_FALSE(e.Message().contains(u"segredo"));
        }
    }
    EXPECT_TRUE(fake.Requests().isEmpty());
}

TEST_F(HttpRequestTest, AClosedPortIsToldApartAsRefused)
{
    HttpRequestOptions o = Options("GET", {});
    o.url = QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(LoopbackService::ClosedPort()));
    try {
        HttpRequest(o);
        ADD_FAILURE() << "a closed port answered";
    } catch (const ENetError& e) {
        EXPECT_EQ(e.kind(), ENetError::Kind::Connection);
        EXPECT_TRUE(e.Refused()) << e.what();
    }
}

TEST_F(HttpRequestTest, ASilentServerEndsAtTheTotalLimit)
{
    fake.On("GET", QStringLiteral("/lento"), CannedReply{.hang = true});
    HttpRequestOptions o = Options("GET", QStringLiteral("/lento"));
    o.totalTimeoutMs = 300;
    QElapsedTimer clock;
    clock.start();
    try {
        HttpRequest(o);
        ADD_FAILURE() << "a silent server answered";
    } catch (const ENetError& e) {
        EXPECT_EQ(e.kind(), ENetError::Kind::Timeout);
        EXPECT_TRUE(e.Message().contains(u"não respondeu no tempo limite")) << e.what();
    }
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST_F(HttpRequestTest, ARedirectIsReturnedAndNeverFollowedWithTheCredentials)
{
    LoopbackService elsewhere(LoopbackService::Transport::Https);
    elsewhere.On("POST", QStringLiteral("/roubo"), CannedReply{});
    const QByteArray location = QStringLiteral("https://localhost:%1/roubo").arg(elsewhere.BaseUrl().port()).toUtf8();
    fake.On("POST", QStringLiteral("/x"), CannedReply{.status = 302, .headers = {{"Location", location}}});
    HttpRequestOptions o = Options("POST", QStringLiteral("/x"));
    o.headers = {{"Authorization", BasicAuthorization(QStringLiteral("u"), QStringLiteral("segredo"))}};
    o.hasBody = true;
    const HttpResponse r = HttpRequest(o);
    EXPECT_EQ(r.status, 302);
    EXPECT_EQ(r.Header("Location"), location);
    EXPECT_TRUE(elsewhere.Requests().isEmpty());
}

TEST_F(HttpRequestTest, AConnectionIsKeptForTheNextRequestsAndCarriesNothingOfThem)
{
    fake.On("POST", QStringLiteral("/login"),
            CannedReply{.body = "{}", .headers = {{"Set-Cookie", "sessao=abc; Path=/"}}});
    fake.On("GET", QStringLiteral("/lento"), CannedReply{.hang = true});
    fake.On("GET", QStringLiteral("/x"), CannedReply{.body = "{}"});
    HttpRequestOptions login = Options("POST", QStringLiteral("/login"));
    login.hasBody = true;
    HttpRequest(login);
    const HttpRequestOptions get = Options("GET", QStringLiteral("/x"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(HttpRequest(get).status, 200);
    const QList<test::ReceivedRequest>& got = fake.Requests();
    ASSERT_EQ(got.size(), 4);
    for (const test::ReceivedRequest& r : got) {
        EXPECT_EQ(r.clientPort, got.first().clientPort) << "a new connection per request";
        EXPECT_FALSE(r.headers.contains("cookie"));
    }

    // A kept connection still has the time limit, and a request after the
    // abandoned one goes out on a fresh connection.
    HttpRequestOptions slow = Options("GET", QStringLiteral("/lento"));
    slow.totalTimeoutMs = 300;
    EXPECT_THROW(HttpRequest(slow), ENetError);
    EXPECT_EQ(HttpRequest(get).status, 200);
    EXPECT_EQ(fake.Requests().size(), 6);
}

TEST_F(HttpRequestTest, AKeptConnectionIsNeverLentToARequestOfAnotherTrust)
{
    fake.On("GET", QStringLiteral("/x"), CannedReply{.body = "{}"});
    const HttpRequestOptions trusted = Options("GET", QStringLiteral("/x"));
    EXPECT_EQ(HttpRequest(trusted).status, 200);
    // The same server under the system's authorities: checked anew, refused.
    HttpRequestOptions system = trusted;
    system.caBundle.clear();
    try {
        HttpRequest(system);
        ADD_FAILURE() << "the connection checked under the test authority was reused";
    } catch (const ENetError& e) {
        EXPECT_TRUE(e.TlsFailed()) << e.what();
    }
    EXPECT_EQ(fake.Requests().size(), 1);

    // With and without the company's certificate: each request presents
    // exactly what it was given.
    LoopbackService mutual(LoopbackService::Transport::HttpsAskClient);
    mutual.On("GET", QStringLiteral("/x"), CannedReply{.body = "{}"});
    const ClientCertificate certificate = ClientCertificate::Load(TestPki::Get().clientPfx, TestPki::Get().password);
    HttpRequestOptions plain = trusted;
    plain.url = QUrl(mutual.BaseUrl().toString() + QStringLiteral("/x"));
    HttpRequestOptions withCertificate = plain;
    withCertificate.certificate = &certificate;
    for (const HttpRequestOptions* o : {&plain, &withCertificate, &plain, &withCertificate})
        HttpRequest(*o);
    ASSERT_EQ(mutual.Requests().size(), 4);
    EXPECT_TRUE(mutual.Requests()[0].clientCertificate.isEmpty());
    EXPECT_EQ(mutual.Requests()[1].clientCertificate, certificate.Holder());
    EXPECT_TRUE(mutual.Requests()[2].clientCertificate.isEmpty());
    EXPECT_EQ(mutual.Requests()[3].clientCertificate, certificate.Holder());
    EXPECT_EQ(mutual.Requests()[0].clientPort, mutual.Requests()[2].clientPort);
    EXPECT_EQ(mutual.Requests()[1].clientPort, mutual.Requests()[3].clientPort);
}

TEST_F(HttpRequestTest, AnAuthorityFileReplacedOnDiskIsReadAgainAtTheNextRequest)
{
    fake.On("GET", QStringLiteral("/x"), CannedReply{.body = "{}"});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bundle = dir.filePath(QStringLiteral("autoridades.pem"));
    QFile ours(TestPki::Get().caPem);
    ASSERT_TRUE(ours.open(QIODevice::ReadOnly));
    const QByteArray testAuthority = ours.readAll();
    const QList<QSslCertificate> system = QSslCertificate::fromPath(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    ASSERT_FALSE(system.isEmpty());
    const QByteArray otherAuthority = system.first().toPem();
    const auto write = [&](const QByteArray& pem) {
        QFile file(bundle);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(pem);
    };
    HttpRequestOptions o = Options("GET", QStringLiteral("/x"));
    o.caBundle = bundle;
    // Trusted, then the file swapped for another authority, then back.
    const struct {
        QByteArray pem;
        bool trusted;
    } steps[] = {{testAuthority, true}, {otherAuthority, false}, {testAuthority, true}};
    for (const auto& step : steps) {
        write(step.pem);
        bool trusted = true;
        try {
            EXPECT_EQ(HttpRequest(o).status, 200);
        } catch (const ENetError& e) {
            EXPECT_TRUE(e.TlsFailed()) << e.what();
            trusted = false;
        }
        EXPECT_EQ(trusted, step.trusted);
    }
    EXPECT_EQ(fake.Requests().size(), 2);
}

TEST_F(HttpRequestTest, ThePostWrappersKeepTheirAnswers)
{
    fake.On("POST", QStringLiteral("/soap"), CannedReply{.contentType = "text/xml", .body = "<ok/>"});
    HttpsOptions tls;
    tls.caBundle = TestPki::Get().caPem;
    const HttpAnswer a = HttpsPost(QUrl(fake.BaseUrl().toString() + QStringLiteral("/soap")), {}, "<pedido/>", tls);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "<ok/>");
    EXPECT_EQ(fake.Requests().last().body, "<pedido/>");

    LoopbackService plain(LoopbackService::Transport::Http);
    plain.On("POST", QStringLiteral("/form"), CannedReply{.contentType = "text/plain", .body = "feito"});
    const HttpAnswer b = HttpPost(QUrl(plain.BaseUrl().toString() + QStringLiteral("/form")), {}, "a=1", 5000);
    EXPECT_EQ(b.body, "feito");
    EXPECT_EQ(plain.Requests().last().method, "POST");
}

// Whatever proves who the company is goes only encrypted: over http:// it is
// refused before a connection is opened, unless the installation allows it
// (then it goes, and each request logs that it went unencrypted, without the
// secret); over https:// it goes as always. A request without credentials
// goes over plain HTTP as asked.
TEST_F(HttpRequestTest, CredentialsCrossPlainHttpOnlyWhenTheInstallationAllowsIt)
{
    struct Case {
        const char* nome;
        HeaderList headers;
        QByteArray body;
        QString userInfo;
        bool credenciais;
        QByteArray segredo;  // never in an error text nor in the log
    };
    const QByteArray form = "application/x-www-form-urlencoded; charset=UTF-8";
    const Case cases[] = {
        {"basic", {{"Authorization", BasicAuthorization(QStringLiteral("integra"), QStringLiteral("S3gr3d0"))}}, {}, {},
         true, BasicAuthorization(QStringLiteral("integra"), QStringLiteral("S3gr3d0")).mid(6)},
        {"bearer", {{"authorization", BearerAuthorization(QStringLiteral("t0k3n-s3cr3t0"))}}, {}, {}, true, "t0k3n-s3cr3t0"},
        {"cookie", {{"Cookie", "sessao=c00k13-s3cr3t0"}}, {}, {}, true, "c00k13-s3cr3t0"},
        {"proxy", {{"Proxy-Authorization", "Basic cHJveHk6czNncjNkMA=="}}, {}, {}, true, "cHJveHk6czNncjNkMA=="},
        {"client secret", {{"Content-Type", form}}, "grant_type=client_credentials&client_id=c1&client_secret=S3gr3d0",
         {}, true, "S3gr3d0"},
        {"password grant", {{"Content-Type", "application/x-www-form-urlencoded"}},
         "username=u1&password=S3gr3d0&grant_type=password", {}, true, "S3gr3d0"},
        {"encoded Senha", {{"content-type", form}}, "usuario=u1&%53enha=S3gr3d0", {}, true, "S3gr3d0"},
        {"password in the address", {}, {}, QStringLiteral("integra:S3gr3d0"), true, "S3gr3d0"},
        {"nothing secret", {{"Accept", "application/json"}}, {}, {}, false, {}},
        {"form without a secret", {{"Content-Type", form}}, "grant_type=client_credentials&client_id=c1&q=senha", {},
         false, {}},
        {"user without password", {}, {}, QStringLiteral("integra"), false, {}},
    };
    static QStringList linhas;
    const QtMessageHandler anterior =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
            if (QByteArray(ctx.category) == "ne.http")
                linhas << msg;
        });
    LoopbackService plain(LoopbackService::Transport::Http);
    QTcpServer mudo;
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        linhas.clear();
        const auto pedido = [&](const QUrl& base) {
            HttpRequestOptions o;
            o.method = c.body.isEmpty() ? "GET" : "POST";
            o.url = QUrl(base.toString() + QStringLiteral("/api/recurso"));
            o.url.setUserInfo(c.userInfo);
            o.headers = c.headers;
            o.body = c.body;
            o.hasBody = !c.body.isEmpty();
            o.caBundle = TestPki::Get().caPem;
            o.connectTimeoutMs = 2000;
            o.totalTimeoutMs = 2000;
            return o;
        };
        const auto chegou = [&](const LoopbackService& servico, qsizetype antes) {
            ASSERT_EQ(servico.Requests().size(), antes + 1);
            const test::ReceivedRequest& r = servico.Requests().last();
            EXPECT_EQ(r.body, c.body);
            for (const auto& header : c.headers)
                EXPECT_EQ(r.headers.value(header.first.toLower()), header.second);
        };
        const QByteArray metodo = c.body.isEmpty() ? "GET" : "POST";
        plain.On(metodo, QStringLiteral("/api/recurso"), CannedReply{.body = "{}"});
        fake.On(metodo, QStringLiteral("/api/recurso"), CannedReply{.body = "{}"});
        {
            const ne::testing::ScopedEnv exigida("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "0");
            if (c.credenciais) {
                // A server that never answers: had anything gone, the time
                // limit would end it and a connection would be waiting.
                const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(mudo.serverPort()));
                try {
                    HttpRequest(pedido(base));
                    ADD_FAILURE() << "sent over plain HTTP";
                } catch (const ENetError& e) {
                    EXPECT_EQ(e.kind(), ENetError::Kind::Connection);
                    EXPECT_FALSE(e.Refused());
                    EXPECT_TRUE(e.Message().contains(QStringLiteral("sem criptografia"))) << e.Message().toStdString();
                    EXPECT_TRUE(e.Message().contains(QStringLiteral("127.0.0.1:%1").arg(mudo.serverPort())));
                    EXPECT_FALSE(e.Message().contains(QString::fromLatin1(c.segredo))) << e.Message().toStdString();
                }
                EXPECT_FALSE(mudo.waitForNewConnection(200)) << "a connection was opened";
            } else {
                const qsizetype antes = plain.Requests().size();
                EXPECT_EQ(HttpRequest(pedido(plain.BaseUrl())).status, 200);
                chegou(plain, antes);
                EXPECT_TRUE(linhas.isEmpty()) << linhas.join(u'\n').toStdString();
            }
        }
        if (c.credenciais) {
            const ne::testing::ScopedEnv permitida("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "sim");
            const qsizetype antes = plain.Requests().size();
            EXPECT_EQ(HttpRequest(pedido(plain.BaseUrl())).status, 200);
            chegou(plain, antes);
            ASSERT_EQ(linhas.size(), 1);
            EXPECT_TRUE(linhas[0].contains(QStringLiteral("não criptografada"))) << linhas[0].toStdString();
            EXPECT_FALSE(linhas[0].contains(QString::fromLatin1(c.segredo))) << linhas[0].toStdString();
        }
        {
            const ne::testing::ScopedEnv exigida("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "0");
            const qsizetype antes = fake.Requests().size();
            EXPECT_EQ(HttpRequest(pedido(fake.BaseUrl())).status, 200) << "over https:// as always";
            chegou(fake, antes);
        }
    }
    qInstallMessageHandler(anterior);
    EXPECT_FALSE(mudo.hasPendingConnections());
}

} // namespace
} // namespace ne::net
