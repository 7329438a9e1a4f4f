#pragma once
// A loopback card checkout API over TLS with the test authority: payment
// links (products) created, updated, read and deleted with their state kept,
// the payments of a link, orders by number with their payment status text
// (either language) and their capture and void answered with a numeric
// status, and a token resource that hands out bearer tokens with
// `expires_in`. A request whose bearer is not the token handed out last is
// answered 401; a link marked expired answers its payments with an empty 404.
#include "loopback_service.h"

#include <QDateTime>
#include <QHash>

namespace ne::test {

class CheckoutFake {
public:
    CheckoutFake();
    QString Url() const { return service_.BaseUrl().toString() + u'/'; }
    static QString Produtos() { return QStringLiteral("api/public/v1/products"); }
    static QString Pedidos() { return QStringLiteral("api/public/v2/orders"); }
    static QString Token() { return QStringLiteral("api/public/v2/token"); }

    // The token the API takes; "" before any was asked for.
    const QByteArray& TokenAtual() const { return token_; }
    // The next bearer request is answered 401 once (the API dropped it).
    void RevogaToken() { revogado_ = true; }
    int TokensEmitidos() const { return tokens_; }
    int ExpiresIn = 1200;

    // A link known to the API, with the payments-by-link answer given.
    void Link(const QString& id, const QByteArray& pagamentos, bool expirado = false);
    // An order of a link's payment: its status text and unit price (cents),
    // paid at `pagoEm` (invalid: 1 January 2025, 10:00 UTC); capture and void
    // answer `statusTransacao`.
    void Pedido(const QString& numero, const QString& status, int precoCentavos, int statusTransacao = 2,
                const QDateTime& pagoEm = {});

    const QList<ReceivedRequest>& Requests() const { return service_.Requests(); }

private:
    bool Autorizado(const ReceivedRequest& request, CannedReply& negado);
    void RotasDoLink(const QString& id);

    LoopbackService service_;
    QByteArray token_;
    bool revogado_ = false;
    int tokens_ = 0;
    int links_ = 0;
    QHash<QString, QByteArray> produtos_;
    QHash<QString, QByteArray> pagamentos_;
    QHash<QString, bool> expirados_;
};

} // namespace ne::test
