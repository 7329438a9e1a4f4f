#pragma once
// A loopback XML-database service (the SOAP interface ISDM) on 127.0.0.1:
// ConsultaNotasDestinadas answers as the test chose, for the key the
// request's condition names. Every request is recorded. Being plain HTTP, it
// allows the test's installation to send credentials without encryption
// (NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA=1) from its construction on.
#include "loopback_service.h"

namespace ne::test {

enum class RespostaXmlDb {
    Autorizada,   // the document of the key, authorised
    Cancelada,    // the document of the key, cancelled
    OutraChave,   // one document, of another key
    Vazia,        // no document
    FalhaSoap,    // a SOAP fault (HTTP 500 with the fault)
    Http500,      // HTTP 500 without a SOAP body
    Lenta,        // never answers
};

class XmlDatabaseFake {
public:
    XmlDatabaseFake();
    // The server's base address; the service sits at /XmlDbWS.dll/soap/ISDM.
    QUrl BaseUrl() const { return service_.BaseUrl(); }
    void Responde(RespostaXmlDb resposta) { resposta_ = resposta; }
    const QList<ReceivedRequest>& Requests() const { return service_.Requests(); }

private:
    CannedReply Answer(const ReceivedRequest& request) const;

    LoopbackService service_;
    RespostaXmlDb resposta_ = RespostaXmlDb::Vazia;
};

} // namespace ne::test
