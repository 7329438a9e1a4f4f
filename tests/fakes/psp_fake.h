#pragma once
// A loopback PIX PSP of bank 341 over TLS with the test authority, all its
// hosts on one address: the production token service demands a client
// certificate of the test authority except on the certificate request, the
// sandbox asks for none; tokens with `expires_in`, a 401 problem for a
// bearer it did not hand out (or revoked), locations and charges kept by
// id, answers compressed on request, and a certificate request checked for
// its signature and subject and answered with a test-authority certificate.
#include "loopback_service.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>

namespace ne::test {

class PspFake {
public:
    PspFake();
    QString Url() const { return service_.BaseUrl().toString(); }

    int ExpiresIn = 3600;
    // The PSP drops the current token (the next bearer call gets a 401).
    void RevogaToken() { token_.clear(); }
    int TokensEmitidos() const { return tokens_; }
    const QByteArray& TokenAtual() const { return token_; }
    // Answers of the location resource: its status on create, compression.
    int StatusCriacao = 201;
    QByteArray Compressao;  // "gzip", "deflate" or empty
    // The last certificate request's subject, as openssl prints it.
    QString SubjectCsr;

    // A charge as the PSP holds it (status ATIVA when created).
    QJsonObject Cobranca(const QString& txid) const { return cobs_.value(txid); }
    void SetStatusCobranca(const QString& txid, const QString& status) { cobs_[txid].insert("status", status); }

    const QList<ReceivedRequest>& Requests() const { return service_.Requests(); }
    QList<ReceivedRequest> RequestsTo(const QString& sufixo) const;

private:
    CannedReply Token(const ReceivedRequest& r, bool producao);
    bool Portador(const ReceivedRequest& r, CannedReply& negado) const;
    CannedReply Responde(const QJsonObject& objeto, int status) const;
    CannedReply CriaLoc(const ReceivedRequest& r);
    void Rotas(const QString& base);

    LoopbackService service_;
    QByteArray token_;
    int tokens_ = 0;
    int locs_ = 0;
    QStringList bases_;
    QHash<QString, QJsonObject> cobs_;
};

} // namespace ne::test
