#pragma once
// A loopback e-document manager server on 127.0.0.1: the synchronisation
// POST /ManagerAPIWeb/nfe/envia answers as the test chose, once the cookie
// carries the company's credentials it expects; another cookie is answered
// as the manager answers a failed authentication. Every request is
// recorded; `AoSincronizar` runs when a synchronisation is accepted (the
// XML database then holds what SEFAZ sent).
//
// Being plain HTTP, it allows the test's installation to send credentials
// without encryption (NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA=1) from its
// construction on; a test of that refusal sets it back.
#include "loopback_service.h"

#include <functional>

namespace ne::test {

enum class RespostaManager {
    MaisDocumentos,  // 138: documents found, more to come
    Concluida,       // 137: no document left to synchronise
    Excecao,         // an authentication exception
    Http500,
};

class ManagerFake {
public:
    // The cookie values the server accepts.
    ManagerFake(QString cnpj, QString grupo, QString usuario, QString senha);
    // host and port as the e-document parameters name them; the server
    // speaks plain HTTP, which its address says.
    QString Host() const { return QStringLiteral("http://") + service_.BaseUrl().host(); }
    QString Porta() const { return QString::number(service_.BaseUrl().port()); }
    void Responde(RespostaManager resposta) { resposta_ = resposta; }
    const QList<ReceivedRequest>& Requests() const { return service_.Requests(); }
    std::function<void()> AoSincronizar;

private:
    CannedReply Answer(const ReceivedRequest& request) const;

    LoopbackService service_;
    QByteArray cookie_;
    RespostaManager resposta_ = RespostaManager::Concluida;
};

} // namespace ne::test
