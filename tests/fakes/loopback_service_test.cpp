// The fakes' base answers what the test set, records what it got, and can
// stay silent so that a client's time-out is exercised.
#include "loopback_service.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// What a client saw of one request. The status stays 0 when no HTTP status arrived, as after a
// time-out.
struct Answer {
    int status = 0;
    QByteArray body;
    bool timedOut = false;
};

Answer Post(const QUrl& url, const QByteArray& body, int timeoutMs = 5000)
{
    // The manager is local, so each call opens its own connection. The fake lives in this same
    // thread and is served by the loop below while the client waits.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Qt may report an expired transfer time-out as a cancelled operation, so both errors count as
    // timed out.
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                  reply->error() == QNetworkReply::OperationCanceledError ||
                      reply->error() == QNetworkReply::TimeoutError};
    reply->deleteLater();
    return answer;
}

TEST(LoopbackService, AnswersRecordsAndStaysSilentWhenAsked)
{
    int argc = 0;
    // The application object has to exist before the service, whose sockets need the event
    // handling it sets up.
    QCoreApplication app(argc, nullptr);
    ne::test::LoopbackService service;
    EXPECT_EQ(service.BaseUrl().host(), QStringLiteral("127.0.0.1"));
    service.On("POST", "/cobranca", {.status = 201, .body = R"({"id":7})"});
    service.On("POST", "/lento", {.hang = true});

    // The route was set without a query: "?x=1" is recorded but does not take part in the match.
    const Answer created = Post(service.BaseUrl().resolved(QUrl("/cobranca?x=1")), R"({"valor":"10.00"})");
    EXPECT_EQ(created.status, 201);
    EXPECT_EQ(created.body, R"({"id":7})");

    EXPECT_EQ(Post(service.BaseUrl().resolved(QUrl("/outro")), "{}").status, 404);
    EXPECT_TRUE(Post(service.BaseUrl().resolved(QUrl("/lento")), "{}", 300).timedOut);

    // The created, the unknown and the unanswered request are all in the record.
    ASSERT_EQ(service.Requests().size(), 3);
    const ne::test::ReceivedRequest& first = service.Requests().front();
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.path, QStringLiteral("/cobranca"));
    EXPECT_EQ(first.query, QStringLiteral("x=1"));
    EXPECT_EQ(first.headers.value("content-type"), "application/json");
    EXPECT_EQ(first.body, R"({"valor":"10.00"})");
}

} // namespace
