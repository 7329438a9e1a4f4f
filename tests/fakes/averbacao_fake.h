#pragma once
// A loopback insurer's endorsement service (ATM's averbaCTe20, SOAP RPC in
// ISO-8859-1) over TLS with the test authority: each call is answered as the
// test set, endorsed, in test mode, refused, "001" (endorsed before, with the
// earlier protocol), endorsed written in lower case, a SOAP fault or
// silence. It records the calls with the parameters it read.
#include "loopback_service.h"

#include <QString>

namespace ne::test {

class AverbacaoFake {
public:
    AverbacaoFake();
    // The service's address (https://127.0.0.1:<port>/index.soap).
    QString Url() const;

    enum class Reacao { Averbado, Teste, Erro, Erro001, AverbadoMinusculas, Falha, Silencio };
    Reacao reacao = Reacao::Averbado;

    struct Chamada {
        QString soapAction;
        QString usuario, senha, codatm, xmlCTe;
    };
    const QList<Chamada>& Chamadas() const { return chamadas_; }
    // The protocol the next endorsement gets.
    QString ProximoProtocolo() const;
    static QString ProtocoloAnterior() { return QStringLiteral("77600000000000009999"); }

private:
    CannedReply Responde(const ReceivedRequest& request);

    LoopbackService service_;
    QList<Chamada> chamadas_;
    int protocolos_ = 0;
};

} // namespace ne::test
