/*
 * Simulates a SOAP database service for tests. The constructor registers one POST handler, which
 * passes each request to Answer; this takes the key from the request body and forms a reply
 * according to resposta_ at that moment, so a test can change the answer between requests. Replies
 * that carry documents are built by Documentos, and the SOAP fault uses the same envelope
 * constants.
 */
#include "xml_database_fake.h"

#include <QRegularExpression>

namespace ne::test {
namespace {

const char* const kEnvelopeInicio =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>";
const char* const kEnvelopeFim = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

// The answer as the service's runtime writes it: the array's items refer to
// the documents by href, the documents follow the response element.
QByteArray Documentos(const QList<QPair<QByteArray, QByteArray>>& documentos)
{
    // Both parts grow in one pass so that href and id stay paired: two documents give items #1 and
    // #2, then structures with ids 1 and 2.
    QByteArray itens;
    QByteArray corpos;
    int id = 1;
    for (const auto& [chave, situacao] : documentos) {
        itens += "<item href=\"#" + QByteArray::number(id) + "\"/>";
        corpos += "<NS2:NFeStruct id=\"" + QByteArray::number(id) + "\" xsi:type=\"NS2:NFeStruct\">"
                  "<chave xsi:type=\"xsd:string\">" + chave + "</chave>"
                  "<situacao xsi:type=\"xsd:string\">" + situacao + "</situacao>"
                  "<serie xsi:type=\"xsd:string\">1</serie><nnf xsi:type=\"xsd:int\">9101</nnf>"
                  "<eventos xsi:type=\"xsd:int\">0</eventos></NS2:NFeStruct>";
        ++id;
    }
    // An empty list still gives a full response, with arrayType NFeStruct[0] and no items.
    return QByteArray(kEnvelopeInicio) +
           "<NS1:ConsultaNotasDestinadasResponse xmlns:NS1=\"urn:U_SDM-ISDM\" xmlns:NS2=\"urn:U_SDM\" "
           "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
           "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:NFeStruct[" +
           QByteArray::number(documentos.size()) + "]\">" + itens + "</return>" + corpos +
           "</NS1:ConsultaNotasDestinadasResponse>" + kEnvelopeFim;
}

} // namespace

XmlDatabaseFake::XmlDatabaseFake()
{
    // The variable holds for the whole process, not just for this object.
    qputenv("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    service_.On("POST", QStringLiteral("/XmlDbWS.dll/soap/ISDM"),
                [this](const ReceivedRequest& request) { return Answer(request); });
}

CannedReply XmlDatabaseFake::Answer(const ReceivedRequest& request) const
{
    CannedReply reply;
    reply.contentType = "text/xml; charset=utf-8";
    // Only digits enclosed by the quotes match. Without a match captured(1) is empty, and the
    // document replies then carry an empty chave.
    const QRegularExpressionMatch chave =
        QRegularExpression(QStringLiteral("chave like '([0-9]+)'")).match(QString::fromUtf8(request.body));
    const QByteArray pedida = chave.captured(1).toLatin1();
    switch (resposta_) {
    case RespostaXmlDb::Autorizada: reply.body = Documentos({{pedida, "AUTORIZADA"}}); break;
    case RespostaXmlDb::Cancelada: reply.body = Documentos({{pedida, "CANCELADA"}}); break;
    // 44 nines: as long as a real key, but not the one asked for.
    case RespostaXmlDb::OutraChave:
        reply.body = Documentos({{QByteArray(44, '9'), "AUTORIZADA"}});
        break;
    case RespostaXmlDb::Vazia: reply.body = Documentos({}); break;
    case RespostaXmlDb::FalhaSoap:
        reply.status = 500;
        reply.body = QByteArray(kEnvelopeInicio) +
                     "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                     "<faultstring>Grupo SERRA_AZUL sem permissão</faultstring></SOAP-ENV:Fault>" +
                     kEnvelopeFim;
        break;
    // Unlike the fault above, this one also changes the content type, so the client gets no XML at
    // all.
    case RespostaXmlDb::Http500:
        reply.status = 500;
        reply.contentType = "text/html";
        reply.body = "<html><body>Internal Server Error</body></html>";
        break;
    case RespostaXmlDb::Lenta: reply.hang = true; break;
    }
    return reply;
}

} // namespace ne::test
