/*
 * Plays a payment-link and order API over loopback HTTPS, with its state in memory. A client first
 * gets a token with Basic credentials; the other routes pass through Autorizado, which compares
 * the bearer with the latest token. Links come from a POST or are seeded by Link, and both ways
 * end in RotasDoLink, whose handlers look the state up again on each request. Orders come from
 * Pedido, which fixes their replies when it is called.
 */
#include "checkout_fake.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ne::test {

CheckoutFake::CheckoutFake() : service_(LoopbackService::Transport::Https)
{
    service_.On("POST", u'/' + Token(), [this](const ReceivedRequest& r) {
        if (!r.headers.value("authorization").startsWith("Basic "))
            return CannedReply{.status = 401, .body = R"({"error":"invalid_client"})"};
        ++tokens_;
        // A new token replaces the one before: once tok-2 is issued, a request still bearing tok-1
        // gets 401.
        token_ = "tok-" + QByteArray::number(tokens_);
        return CannedReply{.body = R"({"access_token":")" + token_ + R"(","token_type":"bearer","expires_in":")" +
                                   QByteArray::number(ExpiresIn) + "\"}"};
    });
    service_.On("POST", u'/' + Produtos(), [this](const ReceivedRequest& r) {
        CannedReply negado;
        if (!Autorizado(r, negado))
            return negado;
        const QString id = QStringLiteral("lnk-%1").arg(++links_);
        const QJsonObject pedido = QJsonDocument::fromJson(r.body).object();
        // The price is read as a JSON string and written back as a bare number, so "1000" becomes
        // 1000. A request has to send it as a string, because toString() gives empty text for a
        // JSON number.
        const QByteArray produto = R"({"id":")" + id.toUtf8() + R"(","shortUrl":"https://pag.test/)" + id.toUtf8() +
                                   R"(","price":)" + pedido.value(u"price").toString().toUtf8() +
                                   R"(,"expirationDate":"2025-03-01T12:00:00-03:00"})";
        produtos_.insert(id, produto);
        RotasDoLink(id);
        return CannedReply{.status = 201, .body = produto};
    });
}

bool CheckoutFake::Autorizado(const ReceivedRequest& request, CannedReply& negado)
{
    const QByteArray bearer = request.headers.value("authorization");
    // Before the first token is issued nothing passes. revogado_ works once: the refusal clears
    // it, so the next request with the current token is accepted. negado is filled only when the
    // result is false.
    if (token_.isEmpty() || bearer != "Bearer " + token_ || revogado_) {
        revogado_ = false;
        negado = CannedReply{.status = 401, .body = R"({"message":"token expirado"})"};
        return false;
    }
    return true;
}

void CheckoutFake::RotasDoLink(const QString& id)
{
    const QString base = u'/' + Produtos() + u'/' + id;
    // PUT answers like GET, with the stored product, and does not apply the request body. The id
    // is captured by value because the handlers outlive this call.
    for (const QByteArray& method : {QByteArray("GET"), QByteArray("PUT")})
        service_.On(method, base, [this, id](const ReceivedRequest& r) {
            CannedReply negado;
            if (!Autorizado(r, negado))
                return negado;
            if (!produtos_.contains(id))
                return CannedReply{.status = 404, .body = {}};
            return CannedReply{.body = produtos_.value(id)};
        });
    service_.On("DELETE", base, [this, id](const ReceivedRequest& r) {
        CannedReply negado;
        if (!Autorizado(r, negado))
            return negado;
        // The routes stay registered after a delete; GET and PUT then find no product and answer
        // 404, while the payments route does not consult produtos_.
        produtos_.remove(id);
        return CannedReply{.status = 204, .body = {}};
    });
    service_.On("GET", base + QStringLiteral("/payments"), [this, id](const ReceivedRequest& r) {
        CannedReply negado;
        if (!Autorizado(r, negado))
            return negado;
        if (expirados_.value(id))
            return CannedReply{.status = 404, .contentType = "text/plain", .body = {}};
        // The empty order list covers links created by POST, which have no entry in pagamentos_; a
        // seeded link returns its bytes as they were given.
        return CannedReply{.body = pagamentos_.value(id, R"({"productId":")" + id.toUtf8() + R"(","orders":[]})")};
    });
}

void CheckoutFake::Link(const QString& id, const QByteArray& pagamentos, bool expirado)
{
    produtos_.insert(id, R"({"id":")" + id.toUtf8() + R"(","shortUrl":"https://pag.test/)" + id.toUtf8() + R"(","price":1000})");
    pagamentos_.insert(id, pagamentos);
    expirados_.insert(id, expirado);
    RotasDoLink(id);
}

void CheckoutFake::Pedido(const QString& numero, const QString& status, int precoCentavos, int statusTransacao,
                          const QDateTime& pagoEm)
{
    const QString base = u'/' + Pedidos() + u'/' + numero;
    // Without a valid payment time the order finishes at 2025-01-01T10:00:00Z and, one hour less,
    // was created at 09:00:00Z. The conversion to UTC must come before formatting, since the Z in
    // the pattern is literal text: 12:00 at -03:00 has to be written as 15:00.
    const QDateTime fim = pagoEm.isValid() ? pagoEm.toUTC() : QDateTime(QDate(2025, 1, 1), QTime(10, 0), Qt::UTC);
    const QString iso = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'");
    const QByteArray quando = fim.toString(iso).toUtf8();
    const QByteArray criado = fim.addSecs(-3600).toString(iso).toUtf8();
    const QByteArray pedido = R"({"orderNumber":")" + numero.toUtf8() + R"(","cart":{"items":[{"unitPrice":)" +
                              QByteArray::number(precoCentavos) + R"(}]},"payment":{"createdDate":")" + criado +
                              R"(","finishedDate":")" + quando + R"(",)"
                              R"("status":")" + status.toUtf8() + R"(","authorizationCode":"A1B2","brand":"Visa"}})";
    // The body is captured as built, so a capture or void does not change the status a later GET
    // reports.
    service_.On("GET", base, [this, pedido](const ReceivedRequest& r) {
        CannedReply negado;
        return Autorizado(r, negado) ? CannedReply{.body = pedido} : negado;
    });
    // Both actions report success with the statusTransacao given to Pedido; a test picks the
    // outcome through that number.
    for (const QString& acao : {QStringLiteral("/capture"), QStringLiteral("/void")})
        service_.On("PUT", base + acao, [this, statusTransacao](const ReceivedRequest& r) {
            CannedReply negado;
            if (!Autorizado(r, negado))
                return negado;
            return CannedReply{.body = R"({"success":true,"status":)" + QByteArray::number(statusTransacao) + "}"};
        });
}

} // namespace ne::test
