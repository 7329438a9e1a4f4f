/*
 * Answers the endorsement call on a loopback HTTPS service with a SOAP reply built partly from the
 * request. Responde reads the parameters out of the envelope, records them, takes the CT-e number
 * from the document's id and lets reacao, read at the moment of the call, choose the reply.
 * ProximoProtocolo and the branches that endorse share one counter, so a test can ask beforehand
 * which protocol the next endorsement will carry.
 */
#include "averbacao_fake.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace ne::test {
namespace {

// The text of the first element of that name in the envelope, unescaped.
QString Parametro(const QByteArray& envelope, const QString& nome)
{
    // atEnd() also turns true on a parse error, so a malformed envelope or an absent element gives
    // an empty string. The match is on the local name, without prefix. readElementText() takes
    // text and no child elements, so the CT-e has to arrive escaped or as CDATA.
    QXmlStreamReader leitor(envelope);
    while (!leitor.atEnd()) {
        leitor.readNext();
        if (leitor.isStartElement() && leitor.name() == nome)
            return leitor.readElementText();
    }
    return {};
}

QByteArray Envelope(const QString& retorno)
{
    // The inner document is escaped and travels as the text of the return element, so a client has
    // to parse twice: the envelope first, then that text.
    const QString corpo = QStringLiteral(
                              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                              "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                              "<SOAP-ENV:Body><NS1:averbaCTe20Response xmlns:NS1=\"urn:ATMWebSvr\">"
                              "<return>%1</return></NS1:averbaCTe20Response></SOAP-ENV:Body></SOAP-ENV:Envelope>")
                              .arg(retorno.toHtmlEscaped());
    // The bytes have to match the ISO-8859-1 named in the XML declaration.
    return corpo.toLatin1();
}

QString Documento(const QString& numero)
{
    return QStringLiteral("<NUMDOC>%1</NUMDOC><SERIEDOC>1</SERIEDOC><FILIALDOC>1</FILIALDOC>"
                          "<CNPJEMISSOR>11222333000181</CNPJEMISSOR>")
        .arg(numero);
}

QString Protocolo(const QString& numero)
{
    return QStringLiteral("<PROTOCOLO><DATA>18/12/2026</DATA><HORA>10:15:30</HORA>"
                          "<PROTOCOLONUMERO>%1</PROTOCOLONUMERO></PROTOCOLO>")
        .arg(numero);
}

} // namespace

AverbacaoFake::AverbacaoFake() : service_(LoopbackService::Transport::Https)
{
    service_.On("POST", QStringLiteral("/index.soap"), [this](const ReceivedRequest& r) { return Responde(r); });
}

QString AverbacaoFake::Url() const
{
    return service_.BaseUrl().toString() + QStringLiteral("/index.soap");
}

QString AverbacaoFake::ProximoProtocolo() const
{
    // Four fixed digits, then the next count padded to sixteen: with protocolos_ at 0 this gives
    // 77600000000000000001, twenty digits like ProtocoloAnterior(). Asking does not advance the
    // counter.
    return QStringLiteral("7760%1").arg(protocolos_ + 1, 16, 10, QLatin1Char('0'));
}

CannedReply AverbacaoFake::Responde(const ReceivedRequest& request)
{
    Chamada chamada{QString::fromLatin1(request.headers.value("soapaction")), Parametro(request.body, QStringLiteral("usuario")),
                    Parametro(request.body, QStringLiteral("senha")), Parametro(request.body, QStringLiteral("codatm")),
                    Parametro(request.body, QStringLiteral("xmlCTe"))};
    // Recorded before the reply is chosen, so refused, failed and unanswered calls show up in
    // Chamadas() too.
    chamadas_.append(chamada);
    // The CT-e's number as the demo writes its id: Id="CTe7760".
    const QString numero = QRegularExpression(QStringLiteral("CTe(\\d+)")).match(chamada.xmlCTe).captured(1);
    CannedReply reply;
    reply.contentType = "text/xml; charset=ISO-8859-1";
    switch (reacao) {
    case Reacao::Averbado:
    case Reacao::Teste: {
        // Taken before the increment because ProximoProtocolo() already adds one; the other order
        // would skip a number and differ from what a test had asked for.
        const QString protocolo = ProximoProtocolo();
        ++protocolos_;
        const QString elemento = reacao == Reacao::Averbado ? QStringLiteral("AVERBADO") : QStringLiteral("TESTE");
        reply.body = Envelope(QStringLiteral("<RETORNO><%1>%2%3</%1></RETORNO>")
                                  .arg(elemento, Documento(numero), Protocolo(protocolo)));
        break;
    }
    case Reacao::AverbadoMinusculas: {
        const QString protocolo = ProximoProtocolo();
        ++protocolos_;
        // Lowered before Envelope() wraps it, so the inner tags change case while the SOAP tags
        // around them keep theirs.
        reply.body = Envelope((QStringLiteral("<retorno><averbado>%1%2</averbado></retorno>")
                                   .arg(Documento(numero), Protocolo(protocolo)))
                                  .toLower());
        break;
    }
    case Reacao::Erro:
        reply.body = Envelope(QStringLiteral("<RETORNO><ERRO>%1<ERRODETALHE><CODIGO>012</CODIGO>"
                                             "<DESCCOMPLETA>Apolice vencida</DESCCOMPLETA></ERRODETALHE></ERRO></RETORNO>")
                                  .arg(Documento(numero)));
        break;
    case Reacao::Erro001:
        // The earlier protocol sits inside ERRODETALHE, not beside the document fields as in an
        // endorsement, and the counter does not move.
        reply.body = Envelope(QStringLiteral("<RETORNO><ERRO>%1<ERRODETALHE><CODIGO>001</CODIGO>"
                                             "<DESCCOMPLETA>Documento ja averbado</DESCCOMPLETA>%2</ERRODETALHE></ERRO>"
                                             "</RETORNO>")
                                  .arg(Documento(numero), Protocolo(ProtocoloAnterior())));
        break;
    case Reacao::Falha:
        reply.status = 500;
        // Written out whole, since Envelope() would escape the fault and place it inside a normal
        // response element.
        reply.body = QByteArrayLiteral(
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SOAP-ENV:Envelope "
            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><SOAP-ENV:Fault>"
            "<faultcode>SOAP-ENV:Server</faultcode><faultstring>Usuario ou senha invalidos</faultstring>"
            "</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>");
        break;
    case Reacao::Silencio:
        reply.hang = true;
        break;
    }
    return reply;
}

} // namespace ne::test
