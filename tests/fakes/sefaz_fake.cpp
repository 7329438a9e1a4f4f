#include "fakes/sefaz_fake.h"

#include "fakes/test_pki.h"

#include "platform/net/sefaz_answers.h"
#include "platform/net/xml_signature.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <zlib.h>

#include <map>
#include <stdexcept>
#include <utility>

namespace ne::test {
namespace {

const QStringList kServices = {QStringLiteral("NFeDistribuicaoDFe"), QStringLiteral("NFeRecepcaoEvento"),
                               QStringLiteral("CTeDistribuicaoDFe"), QStringLiteral("CTeRecepcaoEvento"),
                               QStringLiteral("CTeConsulta"), QStringLiteral("NFeStatusServico"),
                               QStringLiteral("NFeStatusServicoSVCAN"), QStringLiteral("NFeStatusServicoSVCRS"),
                               QStringLiteral("NFeAutorizacao"), QStringLiteral("NFeRetAutorizacao"),
                               QStringLiteral("NFeConsultaProtocolo"), QStringLiteral("NFeRecepcaoEventoUF"),
                               QStringLiteral("NFeInutilizacao"), QStringLiteral("NFeAutorizacaoSVCAN"),
                               QStringLiteral("NFeRetAutorizacaoSVCAN"), QStringLiteral("NFeAutorizacaoSVCRS"),
                               QStringLiteral("NFeRetAutorizacaoSVCRS"), QStringLiteral("CTeRecepcaoSincV4"),
                               QStringLiteral("MDFeRecepcaoSinc"), QStringLiteral("MDFeConsulta"),
                               QStringLiteral("MDFeStatusServico"), QStringLiteral("MDFeRecepcaoEvento"),
                               QStringLiteral("CTeStatusServico"), QStringLiteral("CTeStatusServicoSVCSP"),
                               QStringLiteral("CTeStatusServicoSVCRS"), QStringLiteral("CTeRecepcaoSincV4SVCSP"),
                               QStringLiteral("CTeRecepcaoSincV4SVCRS"), QStringLiteral("CTeRecepcaoEventoV4SVCSP"),
                               QStringLiteral("CTeRecepcaoEventoV4SVCRS")};

QString Between(const QByteArray& text, const QString& element)
{
    static QHash<QString, QRegularExpression> cache;
    auto it = cache.find(element);
    if (it == cache.end())
        it = cache.insert(element, QRegularExpression(QStringLiteral("<(?:\\w+:)?%1(?:\\s[^>]*)?>([^<]*)<").arg(element)));
    return it->match(QString::fromUtf8(text)).captured(1);
}

QSslCertificate ReadCertificate(const QString& path)
{
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(path);
    if (certs.isEmpty())
        throw std::runtime_error("no certificate in " + path.toStdString());
    return certs.first();
}

} // namespace

struct SefazFake::Connection {
    QSslSocket* socket = nullptr;
    QByteArray buffer;
};

SefazFake::SefazFake(quint16 port)
{
    // Qt's TLS backend attaches itself to the application when first used.
    if (!QCoreApplication::instance())
        throw std::runtime_error("the loopback SEFAZ needs the test's Qt application to exist first");
    const TestPki& pki = TestPki::Get();
    server_ = std::make_unique<QSslServer>();
    QFile keyFile(pki.serverKey);
    if (!keyFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("no server key");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(ReadCertificate(pki.serverPem));
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    tls.setCaCertificates({ReadCertificate(pki.caPem)});
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);  // a client certificate is required
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    server_->setSslConfiguration(tls);
    server_->setHandshakeTimeout(5000);
    QObject::connect(server_.get(), &QSslServer::errorOccurred, [this](QSslSocket*, QAbstractSocket::SocketError) {
        ++refused_;
    });
    QObject::connect(server_.get(), &QSslServer::pendingConnectionAvailable, [this] { Accept(); });
    if (!server_->listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("the loopback SEFAZ could not listen on 127.0.0.1");
    port_ = server_->serverPort();
}

SefazFake::~SefazFake() = default;

void SefazFake::AuthorisedMDFe(const QString& key, const QByteArray& processedXml)
{
    const qsizetype begin = processedXml.indexOf("<protMDFe");
    const qsizetype end = processedXml.indexOf("</protMDFe>");
    if (begin >= 0 && end > begin)
        mdfeProtocols_.insert(key, processedXml.mid(begin, end + 11 - begin));
}

void SefazFake::AuthorisedCTe(const QString& key, const QByteArray& processedXml)
{
    const qsizetype begin = processedXml.indexOf("<protCTe");
    const qsizetype end = processedXml.indexOf("</protCTe>");
    if (begin >= 0 && end > begin && Between(processedXml, QStringLiteral("cStat")) == u"100")
        cteProtocols_.insert(key, processedXml.mid(begin, end + 10 - begin));
}

regras::Recusa SefazFake::UnknownDocumentRefusal(bool cte, const QString& key, const QString& type) const
{
    const bool ofTheIssuer = type == u"110111" || type == u"110110" || type == u"110112";
    if (!refusesUnknown_ || !ofTheIssuer || (cte ? cteProtocols_ : nfeProtocols_).contains(key))
        return {};
    return {QStringLiteral("217"), cte ? QStringLiteral("Rejeição: CT-e não consta na base de dados da SEFAZ")
                                       : QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ")};
}

void SefazFake::Authorised(const QString& key, const QByteArray& processedXml)
{
    Knows(key, processedXml);
    const qsizetype begin = processedXml.indexOf("<protNFe");
    const qsizetype end = processedXml.indexOf("</protNFe>");
    if (begin >= 0 && end > begin && Between(processedXml, QStringLiteral("cStat")) == u"100")
        nfeProtocols_.insert(key, processedXml.mid(begin, end + 10 - begin));
}

void SefazFake::RelogioReal(qint64 primeiroProtocolo)
{
    real_ = true;
    protocol_ = primeiroProtocolo;
}

QByteArray SefazFake::Real(QByteArray texto) const
{
    if (!real_)
        return texto;
    int segundos = 0;
    if (offset_.size() == 6)
        segundos = (offset_.mid(1, 2).toInt() * 3600 + offset_.mid(4, 2).toInt() * 60) * (offset_[0] == u'-' ? -1 : 1);
    const QByteArray agora =
        (QDateTime::currentDateTimeUtc().toOffsetFromUtc(segundos).toString(u"yyyy-MM-ddThh:mm:ss") + offset_).toLatin1();
    // The fixed moments the scripted answers carry.
    static const QRegularExpression momento(
        QStringLiteral("<((?:\\w+:)?(?:dhRecbto|dhRegEvento|dhResp))>20\\d\\d-\\d\\d-\\d\\dT1[01]:00:0[05]-03:00<"));
    QString t = QString::fromUtf8(texto);
    t.replace(momento, QStringLiteral("<\\1>") + QString::fromLatin1(agora) + u'<');
    t.replace(QStringLiteral("<tpAmb>1</tpAmb>"), QStringLiteral("<tpAmb>") + ambiente_ + QStringLiteral("</tpAmb>"));
    t.replace(QStringLiteral("<tpAmb>2</tpAmb>"), QStringLiteral("<tpAmb>") + ambiente_ + QStringLiteral("</tpAmb>"));
    return t.toUtf8();
}

QByteArray SefazFake::StatusServico(const QString& cStat, const QString& xMotivo)
{
    return Envelope("<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
                    "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>1</tpAmb>"
                    "<verAplic>FAKE</verAplic><cStat>" + cStat.toUtf8() + "</cStat><xMotivo>" + xMotivo.toUtf8() +
                    "</xMotivo><cUF>42</cUF><dhRecbto>2026-12-17T10:00:00-03:00</dhRecbto><tMed>1</tMed>"
                    "</retConsStatServ></nfeResultMsg>");
}

QByteArray SefazFake::StatusServicoCTe(const QString& cStat, const QString& xMotivo)
{
    return Envelope("<cteStatusServicoCTResult xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4\">"
                    "<retConsStatServCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><tpAmb>1</tpAmb>"
                    "<verAplic>FAKE</verAplic><cStat>" + cStat.toUtf8() + "</cStat><xMotivo>" + xMotivo.toUtf8() +
                    "</xMotivo><cUF>42</cUF><dhRecbto>2026-12-17T10:00:00-03:00</dhRecbto><tMed>1</tMed>"
                    "</retConsStatServCTe></cteStatusServicoCTResult>");
}

const QStringList& SefazFake::Services()
{
    return kServices;
}

QUrl SefazFake::Url(const QString& service) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1/%2").arg(port_).arg(service));
}

void SefazFake::UseForThisProcess() const
{
    for (const QString& service : kServices)
        qputenv(("NE_SEFAZ_" + service.toUpper() + "_PRODUCAO").toLatin1(), Url(service).toString().toLatin1());
    qputenv("NE_SEFAZ_CA_BUNDLE", TestPki::Get().caPem.toLocal8Bit());
}

void SefazFake::Then(const QString& service, SefazReply reply)
{
    script_[service].push_back(std::move(reply));
}

QList<SefazRequest> SefazFake::RequestsOf(const QString& service) const
{
    QList<SefazRequest> of;
    for (const SefazRequest& r : requests_)
        if (r.service == service)
            of << r;
    return of;
}

void SefazFake::Accept()
{
    while (QTcpSocket* pending = server_->nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->socket = qobject_cast<QSslSocket*>(pending);
        Connection* c = connection.get();
        connections_.push_back(std::move(connection));
        QObject::connect(c->socket, &QSslSocket::readyRead, [this, c] {
            c->buffer += c->socket->readAll();
            Serve(*c);
        });
        if (c->socket->bytesAvailable() > 0) {
            c->buffer += c->socket->readAll();
            Serve(*c);
        }
    }
}

// With NE_TEST_SEFAZ_DUMP naming a folder, every message received is also
// written there as it came, named by the instant of reception (UTC, ms), the
// process and the service, so the messages the engines send can be checked
// by hand or by an outside tool after a test run.
QString SefazFake::Dump(const SefazRequest& request)
{
    static const QString folder = qEnvironmentVariable("NE_TEST_SEFAZ_DUMP");
    if (folder.isEmpty())
        return {};
    static int sequence = 0;
    QDir().mkpath(folder);
    const QString name = QStringLiteral("%1/%2-%3-%4-%5.xml")
                             .arg(folder)
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(QCoreApplication::applicationPid())
                             .arg(++sequence, 4, 10, QLatin1Char('0'))
                             .arg(request.service);
    QFile file(name);
    if (file.open(QIODevice::WriteOnly))
        file.write(request.body);
    return name;
}

// The answer beside the message it answers; ".script" when a test set it.
void SefazFake::DumpAnswer(const QString& dumped, const QByteArray& body, bool scripted)
{
    if (dumped.isEmpty())
        return;
    QFile file(dumped.chopped(4) + (scripted ? QStringLiteral(".script.ret") : QStringLiteral(".ret")));
    if (file.open(QIODevice::WriteOnly))
        file.write(body);
}

void SefazFake::Serve(Connection& connection)
{
    const qsizetype headerEnd = connection.buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QByteArray head = connection.buffer.left(headerEnd);
    static const QRegularExpression length(QStringLiteral("(?im)^content-length:\\s*(\\d+)"));
    const qsizetype bodyLength = length.match(QString::fromLatin1(head)).captured(1).toLongLong();
    if (connection.buffer.size() < headerEnd + 4 + bodyLength)
        return;
    SefazRequest request;
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    request.service = QString::fromLatin1(requestLine.value(1)).mid(1);
    static const QRegularExpression action(QStringLiteral("(?im)^content-type:.*action=\"([^\"]*)\""));
    request.action = action.match(QString::fromLatin1(head)).captured(1).toLatin1();
    request.body = connection.buffer.mid(headerEnd + 4, bodyLength);
    request.client = connection.socket->peerCertificate();
    connection.buffer.remove(0, headerEnd + 4 + bodyLength);
    requests_.append(request);
    const QString dumped = Dump(request);
    if (real_) {
        // The issuer's offset and environment, as the message states them.
        static const QRegularExpression offset(
            QStringLiteral("<(?:\\w+:)?(?:dhEmi|dhEvento)>[^<]*([+-]\\d\\d:\\d\\d)<"));
        static const QRegularExpression ambiente(QStringLiteral("<(?:\\w+:)?tpAmb>([12])<"));
        const QString texto = QString::fromUtf8(request.body);
        offset_ = offset.match(texto).captured(1);
        if (offset_.isEmpty())
            offset_ = QStringLiteral("-03:00");
        ambiente_ = ambiente.match(texto).captured(1);
        if (ambiente_.isEmpty())
            ambiente_ = QStringLiteral("2");
    }

    SefazReply reply;
    bool fromScript = false;
    auto scripted = script_.find(request.service);
    if (scripted != script_.end() && !scripted->empty()) {
        fromScript = true;
        reply = scripted->front();
        scripted->pop_front();
    } else if (const auto known = known_.constFind(Between(request.body, QStringLiteral("chNFe")));
               request.service == u"NFeDistribuicaoDFe" && known != known_.constEnd()) {
        reply.body = Distribution(QStringLiteral("138"), QStringLiteral("Documento localizado"),
                                  {PackedDocument{QStringLiteral("000000000000051"), QStringLiteral("procNFe_v4.00.xsd"),
                                                  *known}});
    } else if (request.service == u"MDFeRecepcaoEvento") {
        reply = AnswerMDFeEvent(request);
    } else if (request.service.endsWith(u"RecepcaoEvento") || request.service == u"NFeRecepcaoEventoUF" ||
               request.service.startsWith(u"CTeRecepcaoEvento")) {
        reply = AnswerEvent(request);
    } else if (request.service.startsWith(u"NFeAutorizacao")) {
        reply = AnswerAuthorisation(request);
    } else if (request.service.startsWith(u"NFeRetAutorizacao")) {
        reply = AnswerReceipt(request);
    } else if (request.service == u"NFeInutilizacao") {
        reply = AnswerVoiding(request);
    } else if (request.service == u"NFeConsultaProtocolo") {
        reply = AnswerNFeSituation(request);
    } else if (request.service.startsWith(u"CTeRecepcaoSincV4")) {
        reply = AnswerCTeAuthorisation(request);
    } else if (request.service == u"MDFeRecepcaoSinc") {
        reply = AnswerMDFeAuthorisation(request);
    } else if (request.service == u"MDFeConsulta") {
        reply = AnswerMDFeSituation(request);
    } else if (request.service == u"MDFeStatusServico") {
        reply.body = StatusServicoMDFe(QStringLiteral("107"), QStringLiteral("Servico em Operacao"));
    } else if (request.service == u"CTeConsulta") {
        reply = AnswerCTeSituation(request);
    } else if (request.service.startsWith(u"CTeStatusServico")) {
        reply = AnswerCTeStatus(request);
    } else if (request.service.startsWith(u"NFeStatusServico")) {
        reply.body = StatusServico(QStringLiteral("107"), QStringLiteral("Servico em Operacao"));
    } else if (kServices.contains(request.service)) {
        reply.body = Distribution(QStringLiteral("137"), QStringLiteral("Nenhum documento localizado"), {},
                                  request.service.startsWith(u"CTe"));
    } else {
        reply.status = 404;
    }
    if (reply.silent)
        return;
    reply.body = Real(reply.body);
    DumpAnswer(dumped, reply.body, fromScript);
    const QByteArray status = reply.status == 200 ? "200 OK" : QByteArray::number(reply.status) + " Erro";
    const QByteArray answer = "HTTP/1.1 " + status + "\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
                              "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
    QSslSocket* socket = connection.socket;
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, socket, [socket, answer] { socket->write(answer); });
    else
        socket->write(answer);
}

QByteArray SefazFake::SituacaoCTe(const QString& cStat, const QString& xMotivo, const QByteArray& eventos)
{
    return Envelope("<cteConsultaCTResult xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CTeConsultaV4\">"
                    "<retConsSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><tpAmb>1</tpAmb>"
                    "<verAplic>RS20240101</verAplic><cStat>" + cStat.toUtf8() + "</cStat><xMotivo>" +
                    xMotivo.toUtf8() + "</xMotivo><cUF>42</cUF>" + eventos + "</retConsSitCTe></cteConsultaCTResult>");
}

regras::Contexto SefazFake::ContextOf(const SefazRequest& request) const
{
    regras::Contexto context;
    context.servico = request.service;
    // An ICP-Brasil certificate names its holder's CNPJ at the end of its name.
    static const QRegularExpression cnpj(QStringLiteral("(\\d{14})\\s*$"));
    context.cnpjCertificado =
        cnpj.match(request.client.subjectInfo(QSslCertificate::CommonName).value(0)).captured(1);
    // The CSCs SEFAZ holds are those the installation registered.
    context.csc = [](const QString& issuer, const QString& idToken) {
        for (const char* environment : {"PRODUCAO", "HOMOLOGACAO"}) {
            const QString suffix = issuer + u'_' + QLatin1String(environment);
            const QString id = qEnvironmentVariable(("NE_NFCE_CSC_ID_" + suffix).toLatin1().constData());
            const QString token = qEnvironmentVariable(("NE_NFCE_CSC_" + suffix).toLatin1().constData());
            if (!token.isEmpty() && (idToken.isEmpty() || id.toInt() == idToken.toInt()))
                return token;
        }
        return QString();
    };
    context.epecRegistrado = [this](const QString& key) { return registered_.contains(key + QStringLiteral("110140")); };
    return context;
}

bool SefazFake::Refuses(const regras::Recusa& refusal)
{
    if (refusal)
        ruleRefusals_ << refusal.cStat + u' ' + refusal.xMotivo;
    return bool(refusal);
}

namespace {
QString SchemaRefusal(const QByteArray& document, const char* file, const char* package = "nfe-PL_010_V1.30");
QByteArray Element(const QByteArray& text, const QByteArray& name);
}

SefazReply SefazFake::AnswerEvent(const SefazRequest& request)
{
    // An NF-e lot may carry several events (an EPEC lot one per note):
    // each is answered in a retEvento of its own, in the lot's order.
    QList<qsizetype> starts;
    if (!request.service.startsWith(u"CTe")) {
        for (qsizetype at = request.body.indexOf("<evento"); at >= 0; at = request.body.indexOf("<evento", at + 1)) {
            const char next = at + 7 < request.body.size() ? request.body.at(at + 7) : '\0';
            if (next == ' ' || next == '>')
                starts << at;
        }
    }
    const qsizetype close = request.body.lastIndexOf("</evento>");
    if (starts.size() < 2 || close < starts.last())
        return AnswerOneEvent(request);
    const QByteArray head = request.body.left(starts.first());
    const QByteArray tail = request.body.mid(close + 9);
    QByteArray answers;
    SefazReply reply;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype end = request.body.indexOf("</evento>", starts[i]) + 9;
        SefazRequest one = request;
        one.body = head + request.body.mid(starts[i], end - starts[i]) + tail;
        reply = AnswerOneEvent(one);
        const qsizetype begin = reply.body.indexOf("<retEvento ");
        const qsizetype last = reply.body.indexOf("</retEvento>");
        if (begin >= 0 && last > begin)
            answers += reply.body.mid(begin, last + 12 - begin);
    }
    const qsizetype begin = reply.body.indexOf("<retEvento ");
    const qsizetype last = reply.body.indexOf("</retEvento>");
    if (begin >= 0 && last > begin)
        reply.body = reply.body.left(begin) + answers + reply.body.mid(last + 12);
    return reply;
}

SefazReply SefazFake::AnswerOneEvent(const SefazRequest& request)
{
    const bool cte = request.service.startsWith(u"CTe");
    const QString key = Between(request.body, cte ? QStringLiteral("chCTe") : QStringLiteral("chNFe"));
    const QString type = Between(request.body, QStringLiteral("tpEvento"));
    // As the service does, the event is checked as a document of its own,
    // out of its SOAP envelope.
    const QByteArray root = cte ? "eventoCTe" : "envEvento";
    const qsizetype begin = request.body.indexOf("<" + root);
    const qsizetype end = request.body.indexOf("</" + root + ">");
    const QByteArray document =
        begin >= 0 && end > begin ? request.body.mid(begin, end - begin + root.size() + 3) : QByteArray();
    const net::SignatureCheck check = net::VerifyEnveloped(document, "infEvento");
    QString cStat = QStringLiteral("135");
    QString reason = QStringLiteral("Evento registrado e vinculado a %1").arg(cte ? "CT-e" : "NF-e");
    const char* schema = cte ? nullptr
                         : type == u"110111" ? "envEventoCancNFe_v1.00.xsd"
                         : type == u"110140" ? "envEPEC_v1.00.xsd"
                                             : nullptr;
    // A CT-e cancellation is checked by the event's schema, and its detail
    // by its own, as a document of the CT-e namespace.
    QString cteRefusal;
    // A CT-e's EPEC (110113) is the virtual authoriser's, its cancellation the state's.
    const bool cteEpec = cte && type == u"110113";
    if (cte && (type == u"110111" || cteEpec)) {
        const QByteArray detail = cteEpec ? "evEPECCTe" : "evCancCTe";
        cteRefusal = SchemaRefusal(document, "eventoCTe_v4.00.xsd", "cte-PL_CTe_400_RTC");
        if (cteRefusal.isEmpty())
            cteRefusal = SchemaRefusal(QByteArray(Element(document, detail))
                                           .replace("<" + detail + ">", "<" + detail + " xmlns=\"http://www.portalfiscal.inf.br/cte\">"),
                                       (detail + "_v4.00.xsd").constData(), "cte-PL_CTe_400_RTC");
    }
    if (cteEpec && cteRefusal.isEmpty() && !request.service.contains(u"SVC"))
        cteRefusal = QStringLiteral("EPEC of a CT-e outside a virtual authoriser");
    if (const QString refusal = cte ? cteRefusal : schema ? SchemaRefusal(document, schema) : QString();
        !refusal.isEmpty()) {
        schemaRefusals_ << refusal;
        cStat = QStringLiteral("215");
        reason = QStringLiteral("Rejeicao: Falha no schema XML");
    } else if (!check.valid) {
        cStat = QStringLiteral("297");
        reason = QStringLiteral("Rejeicao: Assinatura difere do calculado");
        signatureRefusals_ << check.reason;
    } else if (check.signer != request.client) {
        cStat = QStringLiteral("297");
        reason = QStringLiteral("Rejeicao: Certificado da assinatura difere do certificado de transmissao");
        signatureRefusals_ << QStringLiteral("signer is not the TLS client");
    } else if (const regras::Recusa refusal = RuleRefusalOfEvent(document, request, cte, key, type); Refuses(refusal)) {
        cStat = refusal.cStat;
        reason = refusal.xMotivo;
    } else if (const regras::Recusa unknown = UnknownDocumentRefusal(cte, key, type); Refuses(unknown)) {
        cStat = unknown.cStat;
        reason = unknown.xMotivo;
    } else if (registered_.contains(key + type)) {
        cStat = cte ? QStringLiteral("631") : QStringLiteral("573");
        reason = QStringLiteral("Rejeicao: Duplicidade de evento");
    } else {
        registered_ << key + type;
        // A prior emission in contingency is registered before its note exists.
        if (type == u"110140" || cteEpec) {
            cStat = QStringLiteral("136");
            reason = QStringLiteral("Evento registrado, mas nao vinculado a %1").arg(cte ? "CT-e" : "NF-e");
        }
    }
    const QByteArray protocol = cStat == u"135" || cStat == u"136" ? QByteArray::number(142000000000000LL + protocol_++) : QByteArray();
    const QByteArray info = Real("<infEvento><tpAmb>1</tpAmb><verAplic>FAKE</verAplic><cOrgao>91</cOrgao><cStat>" +
                            cStat.toLatin1() + "</cStat><xMotivo>" + reason.toUtf8() + "</xMotivo>" +
                            (cte ? "<chCTe>" : "<chNFe>") + key.toLatin1() + (cte ? "</chCTe>" : "</chNFe>") +
                            "<tpEvento>" + type.toLatin1() + "</tpEvento><nSeqEvento>1</nSeqEvento>"
                            "<dhRegEvento>2024-05-02T10:00:00-03:00</dhRegEvento>" +
                            (protocol.isEmpty() ? QByteArray() : "<nProt>" + protocol + "</nProt>") + "</infEvento>");
    if (!cte && cStat == u"135" && type == u"110111") {
        // The note's situation now answers its cancellation with the event.
        const qsizetype eventBegin = request.body.indexOf("<evento");
        const qsizetype eventEnd = request.body.indexOf("</evento>");
        if (eventBegin >= 0 && eventEnd > eventBegin)
            nfeCancellations_.insert(key, Real("<procEventoNFe versao=\"1.00\">" +
                                                   request.body.mid(eventBegin, eventEnd + 9 - eventBegin) +
                                                   "<retEvento versao=\"1.00\">" + info + "</retEvento></procEventoNFe>"));
    }
    if (cte && cStat == u"135" && type == u"110111")
        // The CT-e's situation now answers its cancellation with the event.
        cteCancellations_.insert(key, "<procEventoCTe versao=\"4.00\">" + document + "<retEventoCTe versao=\"4.00\">" +
                                          info + "</retEventoCTe></procEventoCTe>");
    SefazReply reply;
    if (cte)
        reply.body = Envelope("<cteRecepcaoEventoResult xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/"
                              "CTeRecepcaoEventoV4\"><retEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" "
                              "versao=\"4.00\">" + info + "</retEventoCTe></cteRecepcaoEventoResult>");
    else
        reply.body = Envelope("<nfeRecepcaoEventoNFResult xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                              "NFeRecepcaoEvento4\"><retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                              "versao=\"1.00\"><idLote>1</idLote><tpAmb>1</tpAmb><verAplic>FAKE</verAplic>"
                              "<cOrgao>91</cOrgao><cStat>128</cStat><xMotivo>Lote de evento processado</xMotivo>"
                              "<retEvento versao=\"1.00\">" + info + "</retEvento></retEnvEvento>"
                              "</nfeRecepcaoEventoNFResult>");
    return reply;
}

QByteArray SefazFake::Envelope(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>" + inner +
           "</soap:Body></soap:Envelope>";
}

QByteArray SefazFake::GzipBase64(const QByteArray& xml)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(xml.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(xml.constData()));
    stream.avail_in = uInt(xml.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out.toBase64();
}

QByteArray SefazFake::Distribution(const QString& cStat, const QString& xMotivo,
                                   const std::vector<PackedDocument>& documents, bool cte, int ultNsu, int maxNsu)
{
    const auto nsu = [](int n) { return QByteArray::number(n).rightJustified(15, '0'); };
    QByteArray lote;
    for (const PackedDocument& d : documents)
        lote += "<docZip NSU=\"" + d.nsu.toLatin1() + "\" schema=\"" + d.schema.toLatin1() + "\">" +
                GzipBase64(d.xml) + "</docZip>";
    const QByteArray ns = cte ? "cte" : "nfe";
    const QByteArray wsdl = cte ? "CTeDistribuicaoDFe" : "NFeDistribuicaoDFe";
    return Envelope("<" + ns + "DistDFeInteresseResponse xmlns=\"http://www.portalfiscal.inf.br/" + ns + "/wsdl/" +
                    wsdl + "\"><" + ns + "DistDFeInteresseResult><retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/" +
                    ns + "\" versao=\"1.01\"><tpAmb>1</tpAmb><verAplic>FAKE</verAplic><cStat>" + cStat.toLatin1() +
                    "</cStat><xMotivo>" + xMotivo.toUtf8() +
                    "</xMotivo><dhResp>2024-05-02T10:00:00-03:00</dhResp><ultNSU>" + nsu(ultNsu) + "</ultNSU><maxNSU>" +
                    nsu(maxNsu) + "</maxNSU>" +
                    (lote.isEmpty() ? QByteArray() : "<loteDistDFeInt>" + lote + "</loteDistDFeInt>") +
                    "</retDistDFeInt></" + ns + "DistDFeInteresseResult></" + ns + "DistDFeInteresseResponse>");
}

void SefazFake::ScriptNFe(const QString& key, NFeOutcome outcome)
{
    nfeScript_.insert(key, std::move(outcome));
}

void SefazFake::NextReceiptSequence(QStringList cStats)
{
    nextReceiptSequence_ = std::move(cStats);
}

QString SefazFake::AuthorisedProtocol(const QString& key) const
{
    return Between(nfeProtocols_.value(key), QStringLiteral("nProt"));
}

namespace {

QByteArray NFeResult(const char* service, const QByteArray& answer)
{
    return SefazFake::Envelope(QByteArray("<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/") + service +
                               "\">" + answer + "</nfeResultMsg>");
}

QByteArray NFeAnswerHead(const QString& cStat, const QString& xMotivo)
{
    return "<tpAmb>2</tpAmb><verAplic>FAKE</verAplic><cStat>" + cStat.toUtf8() + "</cStat><xMotivo>" +
           xMotivo.toUtf8() + "</xMotivo><cUF>42</cUF><dhRecbto>2026-12-10T10:00:05-03:00</dhRecbto>";
}

} // namespace

namespace {

// Why the national schema `file` (of the package, NF-e unless named, in the
// folder the tests name in NE_EDOC_PASTA_ESQUEMAS) refuses `document`; empty
// when it accepts it or no folder is named.
QString SchemaRefusal(const QByteArray& document, const char* file, const char* package)
{
    const QString folder = qEnvironmentVariable("NE_EDOC_PASTA_ESQUEMAS");
    if (folder.isEmpty())
        return {};
    // Read once, freed with the process's statics.
    using Schema = std::unique_ptr<xmlSchema, void (*)(xmlSchemaPtr)>;
    static std::map<QString, Schema> schemas;
    const QString path = folder + u'/' + QLatin1String(package) + u'/' + QLatin1String(file);
    auto known = schemas.find(path);
    if (known == schemas.end()) {
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(QFile::encodeName(path).constData());
        Schema parsed(xmlSchemaParse(parser), xmlSchemaFree);
        xmlSchemaFreeParserCtxt(parser);
        if (!parsed)
            return QStringLiteral("schema unreadable: ") + path;
        known = schemas.emplace(path, std::move(parsed)).first;
    }
    const xmlSchemaPtr schema = known->second.get();
    xmlDocPtr doc = xmlReadMemory(document.constData(), int(document.size()), "request.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return QStringLiteral("not well-formed");
    QString refusal;
    xmlSchemaValidCtxtPtr validation = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(
        validation,
        [](void* context, xmlErrorPtr error) {
            auto& text = *static_cast<QString*>(context);
            if (text.isEmpty() && error && error->message)
                text = QString::fromUtf8(error->message).trimmed();
        },
        &refusal);
    if (xmlSchemaValidateDoc(validation, doc) != 0 && refusal.isEmpty())
        refusal = QStringLiteral("refused");
    xmlSchemaFreeValidCtxt(validation);
    xmlFreeDoc(doc);
    return refusal;
}

QByteArray Element(const QByteArray& text, const QByteArray& name)
{
    const qsizetype begin = text.indexOf("<" + name);
    const qsizetype end = text.indexOf("</" + name + ">");
    return begin >= 0 && end > begin ? text.mid(begin, end - begin + name.size() + 3) : QByteArray();
}

} // namespace

regras::Recusa SefazFake::RuleRefusalOfEvent(const QByteArray& document, const SefazRequest& request, bool cte,
                                             const QString& key, const QString& type) const
{
    if (regras::Recusa refusal = regras::CaracteresDeEdicao(document))
        return refusal;
    regras::NotaAutorizada note;
    if (!cte && type == u"110111" && nfeProtocols_.contains(key)) {
        note.nProt = AuthorisedProtocol(key);
        // The time limit runs from an authorisation given here; one told
        // from before has no moment to count from.
        if (const auto at = nfeAuthorisedAt_.constFind(key); at != nfeAuthorisedAt_.constEnd())
            note.autorizacao = QDateTime::fromMSecsSinceEpoch(*at);
    }
    return regras::Evento(cte ? document : Element(document, "evento"), ContextOf(request), note);
}

SefazReply SefazFake::AnswerAuthorisation(const SefazRequest& request)
{
    const QByteArray open = "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">";
    SefazReply reply;
    if (const QString refusal = SchemaRefusal(Element(request.body, "enviNFe"), "enviNFe_v4.00.xsd");
        !refusal.isEmpty()) {
        schemaRefusals_ << refusal;
        reply.body = NFeResult("NFeAutorizacao4", open + NFeAnswerHead("225", "Rejeicao: Falha no Schema XML do lote de NFe") +
                                                      "</retEnviNFe>");
        return reply;
    }
    if (const regras::Recusa refusal = regras::CaracteresDeEdicao(Element(request.body, "enviNFe")); Refuses(refusal)) {
        reply.body = NFeResult("NFeAutorizacao4", open + NFeAnswerHead(refusal.cStat, refusal.xMotivo) + "</retEnviNFe>");
        return reply;
    }
    const regras::Contexto context = ContextOf(request);
    QByteArray protocols;
    qsizetype begin = 0;
    while ((begin = request.body.indexOf("<NFe ", begin)) >= 0) {
        const qsizetype end = request.body.indexOf("</NFe>", begin);
        if (end < 0)
            break;
        const QByteArray note = request.body.mid(begin, end + 6 - begin);
        begin = end + 6;
        const QString key = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(QString::fromUtf8(note)).captured(1);
        const net::SignatureCheck check = net::VerifyEnveloped(note, "infNFe");
        NFeOutcome outcome = nfeScript_.value(key);
        reply.delayMs = std::max(reply.delayMs, outcome.delayMs);
        reply.silent = reply.silent || outcome.silent;
        if (!check.valid || check.signer != request.client) {
            signatureRefusals_ << (check.valid ? QStringLiteral("signer is not the TLS client") : check.reason);
            outcome = {QStringLiteral("297"), QStringLiteral("Rejeicao: Assinatura difere do calculado"), {}};
        } else if (const regras::Recusa refusal = regras::Nota(note, context); Refuses(refusal)) {
            outcome = {refusal.cStat, refusal.xMotivo, {}};
        } else if (nfeProtocols_.contains(key)) {
            outcome = {QStringLiteral("204"), QStringLiteral("Rejeicao: Duplicidade de NF-e"), {}};
        }
        if (const auto scripted = nfeScript_.find(key); scripted != nfeScript_.end())
            scripted->silent = false;  // only the first answer is lost

        const bool authorised = outcome.cStat == u"100";
        const QByteArray protocol = Real(
            "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>FAKE</verAplic><chNFe>" +
            (outcome.keyInProtocol.isEmpty() ? key : outcome.keyInProtocol).toLatin1() +
            "</chNFe><dhRecbto>2026-12-10T10:00:05-03:00</dhRecbto>" +
            (authorised ? "<nProt>" + QByteArray::number(342000000000000LL + protocol_++) + "</nProt>" : QByteArray()) +
            "<digVal>" + Between(note, QStringLiteral("DigestValue")).toLatin1() + "</digVal><cStat>" +
            outcome.cStat.toLatin1() + "</cStat><xMotivo>" + outcome.xMotivo.toUtf8() + "</xMotivo></infProt></protNFe>");
        if (authorised) {
            nfeProtocols_.insert(key, protocol);
            nfeAuthorisedAt_.insert(key, QDateTime::currentMSecsSinceEpoch());
        }
        protocols += protocol;
    }
    if (Between(request.body, QStringLiteral("indSinc")) == u"1") {
        reply.body = NFeResult("NFeAutorizacao4", open + NFeAnswerHead("104", "Lote processado") + protocols +
                                                      "</retEnviNFe>");
        return reply;
    }
    const QString receipt = QStringLiteral("42%1").arg(receipts_.size() + 1, 13, 10, QLatin1Char('0'));
    receipts_.insert(receipt, {std::exchange(nextReceiptSequence_, {}), protocols});
    reply.body = NFeResult("NFeAutorizacao4", open + NFeAnswerHead("103", "Lote recebido com sucesso") +
                                                  "<infRec><nRec>" + receipt.toLatin1() +
                                                  "</nRec><tMed>1</tMed></infRec></retEnviNFe>");
    return reply;
}

regras::Recusa SefazFake::CTeRefusal(const QByteArray& cte, const SefazRequest& request) const
{
    if (regras::Recusa refusal = regras::CaracteresDeEdicao(cte))
        return refusal;
    return regras::Conhecimento(cte, ContextOf(request));
}

SefazReply SefazFake::AnswerCTeAuthorisation(const SefazRequest& request)
{
    QByteArray cte;
    try {
        cte = net::DescompactarXMLZip(Between(request.body, QStringLiteral("cteDadosMsg")).toLatin1());
    } catch (const std::exception& e) {
        schemaRefusals_ << QString::fromUtf8(e.what());
    }
    const QString key = QRegularExpression(QStringLiteral("Id=\"CTe(\\d{44})\"")).match(QString::fromUtf8(cte)).captured(1);
    NFeOutcome outcome = cteScript_.value(key, {QStringLiteral("100"), QStringLiteral("Autorizado o uso do CT-e"), {}});
    SefazReply reply;
    reply.delayMs = outcome.delayMs;
    reply.silent = outcome.silent;
    if (const QString refusal = SchemaRefusal(cte, "cte_v4.00.xsd", "cte-PL_CTe_400_RTC"); !refusal.isEmpty()) {
        schemaRefusals_ << refusal;
        outcome = {QStringLiteral("215"), QStringLiteral("Rejeicao: Falha no schema XML"), {}};
    } else if (const net::SignatureCheck check = net::VerifyEnveloped(cte, "infCte");
               !check.valid || check.signer != request.client) {
        signatureRefusals_ << (check.valid ? QStringLiteral("signer is not the TLS client") : check.reason);
        outcome = {QStringLiteral("297"), QStringLiteral("Rejeicao: Assinatura difere do calculado"), {}};
    } else if (const regras::Recusa refusal = CTeRefusal(cte, request); Refuses(refusal)) {
        outcome = {refusal.cStat, refusal.xMotivo, {}};
    }
    const bool protocolled = outcome.cStat == u"100" || outcome.cStat == u"110";
    const QByteArray protocol =
        "<protCTe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>FAKE</verAplic><chCTe>" + key.toLatin1() +
        "</chCTe><dhRecbto>2026-12-10T10:00:05-03:00</dhRecbto>" +
        (protocolled ? "<nProt>" + QByteArray::number(342000000000000LL + protocol_++) + "</nProt>" : QByteArray()) +
        "<cStat>" + outcome.cStat.toLatin1() + "</cStat><xMotivo>" + outcome.xMotivo.toUtf8() +
        "</xMotivo></infProt></protCTe>";
    if (outcome.cStat == u"100" && !key.isEmpty())
        cteProtocols_.insert(key, protocol);
    reply.body = Envelope("<cteRecepcaoSincResult xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4\">"
                          "<retCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                          "<cUF>42</cUF><verAplic>FAKE</verAplic><cStat>" +
                          outcome.cStat.toLatin1() + "</cStat><xMotivo>" + outcome.xMotivo.toUtf8() + "</xMotivo>" +
                          protocol + "</retCTe></cteRecepcaoSincResult>");
    return reply;
}

namespace {

QByteArray MDFeResult(const char* service, const QByteArray& answer)
{
    return SefazFake::Envelope(QByteArray("<mdfeResult xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/") + service +
                               "\">" + answer + "</mdfeResult>");
}

const QByteArray kMDFeNamespace = "xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"";

} // namespace

QByteArray SefazFake::StatusServicoMDFe(const QString& cStat, const QString& xMotivo)
{
    return MDFeResult("MDFeStatusServico",
                      "<retConsStatServMDFe " + kMDFeNamespace + "><tpAmb>2</tpAmb><verAplic>FAKE</verAplic><cStat>" +
                          cStat.toUtf8() + "</cStat><xMotivo>" + xMotivo.toUtf8() +
                          "</xMotivo><cUF>43</cUF><dhRecbto>2026-12-17T10:00:00-03:00</dhRecbto><tMed>1</tMed>"
                          "</retConsStatServMDFe>");
}

QByteArray SefazFake::ProcEventoMDFe(const QString& key, const QString& tpEvento, const QString& nProt,
                                     const QString& dhRegEvento)
{
    return "<procEventoMDFe " + kMDFeNamespace + "><eventoMDFe versao=\"3.00\"/><retEventoMDFe versao=\"3.00\">"
           "<infEvento><tpAmb>2</tpAmb><verAplic>FAKE</verAplic><cOrgao>43</cOrgao><cStat>135</cStat>"
           "<xMotivo>Evento registrado e vinculado a MDF-e</xMotivo><chMDFe>" + key.toLatin1() +
           "</chMDFe><tpEvento>" + tpEvento.toLatin1() + "</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>" +
           dhRegEvento.toLatin1() + "</dhRegEvento><nProt>" + nProt.toLatin1() +
           "</nProt></infEvento></retEventoMDFe></procEventoMDFe>";
}

regras::Recusa SefazFake::ManifestRefusal(const QByteArray& mdfe, const SefazRequest& request) const
{
    if (regras::Recusa refusal = regras::CaracteresDeEdicao(mdfe, true))
        return refusal;
    return regras::Manifesto(mdfe, ContextOf(request));
}

SefazReply SefazFake::AnswerMDFeAuthorisation(const SefazRequest& request)
{
    QByteArray mdfe;
    try {
        mdfe = net::DescompactarXMLZip(Between(request.body, QStringLiteral("mdfeDadosMsg")).toLatin1());
    } catch (const std::exception& e) {
        schemaRefusals_ << QString::fromUtf8(e.what());
    }
    const QString key = QRegularExpression(QStringLiteral("Id=\"MDFe(\\d{44})\"")).match(QString::fromUtf8(mdfe)).captured(1);
    NFeOutcome outcome = mdfeScript_.value(key, {QStringLiteral("100"), QStringLiteral("Autorizado o uso do MDF-e"), {}});
    SefazReply reply;
    reply.delayMs = outcome.delayMs;
    reply.silent = outcome.silent;
    if (const auto scripted = mdfeScript_.find(key); scripted != mdfeScript_.end())
        scripted->silent = false;  // only the first answer is lost
    if (const QString refusal = SchemaRefusal(mdfe, "mdfe_v3.00.xsd", "mdfe-PL_MDFe_300a"); !refusal.isEmpty()) {
        schemaRefusals_ << refusal;
        outcome = {QStringLiteral("215"), QStringLiteral("Rejeicao: Falha no schema XML"), {}};
    } else if (const net::SignatureCheck check = net::VerifyEnveloped(mdfe, "infMDFe");
               !check.valid || check.signer != request.client) {
        signatureRefusals_ << (check.valid ? QStringLiteral("signer is not the TLS client") : check.reason);
        outcome = {QStringLiteral("297"), QStringLiteral("Rejeicao: Assinatura difere do calculado"), {}};
    } else if (const regras::Recusa refusal = ManifestRefusal(mdfe, request); Refuses(refusal)) {
        outcome = {refusal.cStat, refusal.xMotivo, {}};
    } else if (mdfeProtocols_.contains(key)) {
        outcome = {QStringLiteral("204"), QStringLiteral("Rejeicao: Duplicidade de MDF-e"), {}};
    }
    const bool authorised = outcome.cStat == u"100";
    const QByteArray protocol = Real(
        "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>FAKE</verAplic><chMDFe>" +
        (outcome.keyInProtocol.isEmpty() ? key : outcome.keyInProtocol).toLatin1() +
        "</chMDFe><dhRecbto>2026-12-10T10:00:05-03:00</dhRecbto>" +
        (authorised ? "<nProt>" + QByteArray::number(958000000000000LL + protocol_++) + "</nProt>" : QByteArray()) +
        "<cStat>" + outcome.cStat.toLatin1() + "</cStat><xMotivo>" + outcome.xMotivo.toUtf8() +
        "</xMotivo></infProt></protMDFe>");
    if (authorised && outcome.keyInProtocol.isEmpty())
        mdfeProtocols_.insert(key, protocol);
    reply.body = MDFeResult("MDFeRecepcaoSinc", "<retMDFe " + kMDFeNamespace + "><tpAmb>2</tpAmb><cUF>43</cUF>"
                                                "<verAplic>FAKE</verAplic><cStat>" + outcome.cStat.toLatin1() +
                                                "</cStat><xMotivo>" + outcome.xMotivo.toUtf8() + "</xMotivo>" +
                                                protocol + "</retMDFe>");
    return reply;
}

SefazReply SefazFake::AnswerMDFeSituation(const SefazRequest& request)
{
    const QString key = Between(request.body, QStringLiteral("chMDFe"));
    MDFeSituation situation = mdfeSituations_.value(key);
    if (situation.cStat.isEmpty())
        situation = mdfeProtocols_.contains(key)
                        ? MDFeSituation{QStringLiteral("100"), QStringLiteral("Autorizado o uso do MDF-e"), {}}
                        : MDFeSituation{QStringLiteral("217"), QStringLiteral("Rejeicao: MDF-e nao consta na base de dados da SEFAZ"), {}};
    SefazReply reply;
    reply.body = MDFeResult("MDFeConsulta", "<retConsSitMDFe " + kMDFeNamespace + "><tpAmb>2</tpAmb>"
                                            "<verAplic>FAKE</verAplic><cStat>" + situation.cStat.toLatin1() +
                                            "</cStat><xMotivo>" + situation.xMotivo.toUtf8() + "</xMotivo><cUF>43</cUF>" +
                                            mdfeProtocols_.value(key) + situation.events + "</retConsSitMDFe>");
    return reply;
}

regras::Recusa SefazFake::MDFeEventRefusal(const QByteArray& event, const SefazRequest& request) const
{
    if (regras::Recusa refusal = regras::CaracteresDeEdicao(event, true))
        return refusal;
    return regras::Evento(event, ContextOf(request));
}

SefazReply SefazFake::AnswerMDFeEvent(const SefazRequest& request)
{
    const QByteArray event = Element(request.body, "eventoMDFe");
    const QString key = Between(event, QStringLiteral("chMDFe"));
    const QString type = Between(event, QStringLiteral("tpEvento"));
    const QString sequence = Between(event, QStringLiteral("nSeqEvento"));
    const QString protocol = Between(mdfeProtocols_.value(key), QStringLiteral("nProt"));
    const net::SignatureCheck check = net::VerifyEnveloped(event, "infEvento");
    QString cStat = QStringLiteral("135");
    QString reason = QStringLiteral("Evento registrado e vinculado a MDF-e");
    if (const QString refusal = SchemaRefusal(event, "eventoMDFe_v3.00.xsd", "mdfe-PL_MDFe_300a"); !refusal.isEmpty()) {
        schemaRefusals_ << refusal;
        cStat = QStringLiteral("215");
        reason = QStringLiteral("Rejeicao: Falha no schema XML");
    } else if (!check.valid || check.signer != request.client) {
        signatureRefusals_ << (check.valid ? QStringLiteral("signer is not the TLS client") : check.reason);
        cStat = QStringLiteral("297");
        reason = QStringLiteral("Rejeicao: Assinatura difere do calculado");
    } else if (const regras::Recusa refusal = MDFeEventRefusal(event, request); Refuses(refusal)) {
        cStat = refusal.cStat;
        reason = refusal.xMotivo;
    } else if (type != u"110111" && type != u"110112" && type != u"110114") {
        cStat = QStringLiteral("490");
        reason = QStringLiteral("Rejeicao: Tipo de evento nao permitido");
    } else if (protocol.isEmpty()) {
        cStat = QStringLiteral("217");
        reason = QStringLiteral("Rejeicao: MDF-e nao consta na base de dados da SEFAZ");
    } else if (type != u"110114" && Between(event, QStringLiteral("nProt")) != protocol) {
        cStat = QStringLiteral("218");
        reason = QStringLiteral("Rejeicao: Numero do protocolo difere do autorizado");
    } else if (mdfeEvents_.contains(key + type + sequence)) {
        cStat = QStringLiteral("631");
        reason = QStringLiteral("Rejeicao: Duplicidade de evento");
    }
    const QByteArray registered = cStat == u"135" ? QByteArray::number(958000000000000LL + protocol_++) : QByteArray();
    const QByteArray info = "<retEventoMDFe " + kMDFeNamespace + "><infEvento><tpAmb>2</tpAmb><verAplic>FAKE</verAplic>"
                            "<cOrgao>43</cOrgao><cStat>" + cStat.toLatin1() + "</cStat><xMotivo>" + reason.toUtf8() +
                            "</xMotivo><chMDFe>" + key.toLatin1() + "</chMDFe><tpEvento>" + type.toLatin1() +
                            "</tpEvento><nSeqEvento>" + sequence.toLatin1() +
                            "</nSeqEvento><dhRegEvento>2026-12-19T11:00:00-03:00</dhRegEvento>" +
                            (registered.isEmpty() ? QByteArray() : "<nProt>" + registered + "</nProt>") +
                            "</infEvento></retEventoMDFe>";
    if (!registered.isEmpty()) {
        mdfeEvents_ << key + type + sequence;
        if (type != u"110114")
            mdfeSituations_[key] = {type == u"110111" ? QStringLiteral("101") : QStringLiteral("132"),
                                    type == u"110111" ? QStringLiteral("Cancelamento de MDF-e homologado")
                                                      : QStringLiteral("Encerramento de MDF-e homologado"),
                                    "<procEventoMDFe " + kMDFeNamespace + ">" + event + info + "</procEventoMDFe>"};
    }
    SefazReply reply;
    reply.body = MDFeResult("MDFeRecepcaoEvento", info);
    return reply;
}

SefazReply SefazFake::AnswerReceipt(const SefazRequest& request)
{
    const QString number = Between(request.body, QStringLiteral("nRec"));
    const QByteArray open = "<retConsReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">";
    const QByteArray nRec = "<nRec>" + number.toLatin1() + "</nRec>";
    SefazReply reply;
    auto receipt = receipts_.find(number);
    if (receipt == receipts_.end()) {
        reply.body = NFeResult("NFeRetAutorizacao4", open + "<tpAmb>2</tpAmb><verAplic>FAKE</verAplic>" + nRec +
                                                         "<cStat>106</cStat><xMotivo>Lote nao localizado</xMotivo>"
                                                         "<cUF>42</cUF><dhRecbto>2026-12-10T10:00:05-03:00</dhRecbto>"
                                                         "</retConsReciNFe>");
        return reply;
    }
    const bool pending = !receipt->pending.isEmpty();
    const QString cStat = pending ? receipt->pending.takeFirst() : QStringLiteral("104");
    reply.body = NFeResult("NFeRetAutorizacao4",
                           open + "<tpAmb>2</tpAmb><verAplic>FAKE</verAplic>" + nRec + "<cStat>" + cStat.toLatin1() +
                               "</cStat><xMotivo>" + (pending ? "Lote em processamento" : "Lote processado") +
                               "</xMotivo><cUF>42</cUF><dhRecbto>2026-12-10T10:00:05-03:00</dhRecbto>" +
                               (pending ? QByteArray() : receipt->protocols) + "</retConsReciNFe>");
    return reply;
}

SefazReply SefazFake::AnswerNFeSituation(const SefazRequest& request)
{
    const QString key = Between(request.body, QStringLiteral("chNFe"));
    const bool known = nfeProtocols_.contains(key);
    const bool cancelled = nfeCancellations_.contains(key);
    const QByteArray situation = cancelled ? "<cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado"
                                 : known   ? "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e"
                                           : "<cStat>217</cStat><xMotivo>Rejeicao: NF-e nao consta na base de dados da SEFAZ";
    SefazReply reply;
    reply.body = NFeResult("NFeConsultaProtocolo4",
                           "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                           "<verAplic>FAKE</verAplic>" + situation +
                               "</xMotivo><cUF>42</cUF><dhRecbto>2026-12-10T10:00:05-03:00</dhRecbto><chNFe>" +
                               key.toLatin1() + "</chNFe>" + nfeProtocols_.value(key) +
                               nfeCancellations_.value(key) + "</retConsSitNFe>");
    return reply;
}

regras::Recusa SefazFake::VoidingRefusal(const QByteArray& document, const SefazRequest& request) const
{
    if (regras::Recusa refusal = regras::CaracteresDeEdicao(document))
        return refusal;
    // A number is used once a note of it was authorised.
    const auto used = [this](const QString& cnpj, const QString& model, int series, int number) {
        for (auto it = nfeProtocols_.constBegin(); it != nfeProtocols_.constEnd(); ++it) {
            const QString& key = it.key();
            if (key.mid(6, 14) == cnpj && key.mid(20, 2) == model && key.mid(22, 3).toInt() == series &&
                key.mid(25, 9).toInt() == number)
                return true;
        }
        return false;
    };
    return regras::Inutilizacao(document, ContextOf(request), used);
}

SefazReply SefazFake::AnswerVoiding(const SefazRequest& request)
{
    const QByteArray document = Element(request.body, "inutNFe");
    const net::SignatureCheck check = net::VerifyEnveloped(document, "infInut");
    const QString id = QRegularExpression(QStringLiteral("Id=\"(ID\\d+)\"")).match(QString::fromUtf8(document)).captured(1);
    QString cStat = QStringLiteral("102");
    QString reason = QStringLiteral("Inutilizacao de numero homologado");
    if (const QString refusal = SchemaRefusal(document, "inutNFe_v4.00.xsd"); !refusal.isEmpty()) {
        schemaRefusals_ << refusal;
        cStat = QStringLiteral("215");
        reason = QStringLiteral("Rejeicao: Falha no schema XML");
    } else if (!check.valid || check.signer != request.client) {
        signatureRefusals_ << (check.valid ? QStringLiteral("signer is not the TLS client") : check.reason);
        cStat = QStringLiteral("297");
        reason = QStringLiteral("Rejeicao: Assinatura difere do calculado");
    } else if (const regras::Recusa refusal = VoidingRefusal(document, request); Refuses(refusal)) {
        cStat = refusal.cStat;
        reason = refusal.xMotivo;
    } else if (voidedRanges_.contains(id)) {
        cStat = QStringLiteral("256");
        reason = QStringLiteral("Rejeicao: Uma NF-e da faixa ja esta inutilizada na Base de dados da SEFAZ");
    } else {
        voidedRanges_ << id;
    }
    const auto field = [&](const char* name) {
        return "<" + QByteArray(name) + ">" + Between(document, QLatin1String(name)).toUtf8() + "</" + name + ">";
    };
    SefazReply reply;
    reply.body = NFeResult("NFeInutilizacao4",
                           "<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut>"
                           "<tpAmb>2</tpAmb><verAplic>FAKE</verAplic><cStat>" + cStat.toLatin1() + "</cStat><xMotivo>" +
                               reason.toUtf8() + "</xMotivo>" + field("cUF") + field("ano") + field("CNPJ") +
                               field("mod") + field("serie") + field("nNFIni") + field("nNFFin") +
                               "<dhRecbto>2026-12-10T10:00:05-03:00</dhRecbto>" +
                               (cStat == u"102" ? "<nProt>" + QByteArray::number(342000000000000LL + protocol_++) +
                                                      "</nProt>"
                                                : QByteArray()) +
                               "</infInut></retInutNFe>");
    return reply;
}

SefazReply SefazFake::AnswerCTeSituation(const SefazRequest& request)
{
    const QString key = Between(request.body, QStringLiteral("chCTe"));
    SefazReply reply;
    if (cteCancellations_.contains(key))
        reply.body = SituacaoCTe(QStringLiteral("101"), QStringLiteral("Cancelamento de CT-e homologado"),
                                 cteProtocols_.value(key) + cteCancellations_.value(key));
    else if (cteProtocols_.contains(key))
        reply.body = SituacaoCTe(QStringLiteral("100"), QStringLiteral("Autorizado o uso do CT-e"), cteProtocols_.value(key));
    else if (cteSituationsHeld_)
        reply.body = SituacaoCTe(QStringLiteral("217"), QStringLiteral("Rejeicao: CT-e nao consta na base de dados da SEFAZ"));
    else
        reply.body = SituacaoCTe(QStringLiteral("100"), QStringLiteral("Autorizado o uso do CT-e"));
    return reply;
}

SefazReply SefazFake::AnswerCTeStatus(const SefazRequest& request)
{
    const QByteArray pedido = Element(request.body, "consStatServCTe");
    if (const QString refusal = SchemaRefusal(pedido, "consStatServCTe_v4.00.xsd", "cte-PL_CTe_400_RTC");
        !refusal.isEmpty()) {
        schemaRefusals_ << refusal;
        return {200, StatusServicoCTe(QStringLiteral("215"), QStringLiteral("Rejeicao: Falha no schema XML"))};
    }
    return {200, StatusServicoCTe(QStringLiteral("107"), QStringLiteral("Servico em Operacao"))};
}

} // namespace ne::test
