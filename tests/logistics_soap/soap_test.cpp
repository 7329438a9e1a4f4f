// The SOAP layer against a loopback service over verified TLS: what a
// contract writes (order, flags, nil, lists, namespaces), what it reads
// back, the SOAP action, the captured copy without secrets, and every way a
// call fails: fault, HTTP error, a body that is not SOAP, a hang, a closed
// port, a plain-HTTP address and an untrusted server.
#include "fakes/loopback_service.h"
#include "fakes/test_pki.h"

#include "platform/net/net_error.h"
#include "platform/net/soap.h"
#include "platform/net/soap_envio_xml.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace ne::net::soap {
namespace {

using test::CannedReply;
using test::LoopbackService;
using test::ReceivedRequest;
using test::TestPki;

QCoreApplication& SoapApp()
{
    static int argc = 1;
    static char name[] = "soap_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

const QByteArray kNs = "http://tempuri.org/";
const QByteArray kTiposNs = "http://schemas.datacontract.org/2004/07/Viagem";

// A small contract shaped like the trip services': a request with a nested
// object, a list of objects with an item name, a nillable member and
// decimals; an answer with a list and a flag.
struct Contrato {
    Type veiculo{"Veiculo", kTiposNs, {{"Placa"}, {"Classificacao", Kind::Integer}}};
    Type viagem{"Viagem",
                kTiposNs,
                {{"DataInicio", Kind::DateTime},
                 {"Observacao", Kind::Text, nullptr, true},
                 {"Peso", Kind::Decimal, nullptr, false, false, {}, 1},
                 {"Ativa", Kind::Boolean},
                 {"Veiculos", Kind::Object, &veiculo, false, true, "Veiculo"},
                 {"Notas", Kind::Integer, nullptr, false, true, "long"}}};
    Type pedido{"Insere", kNs, {{"token"}, {"viagem", Kind::Object, &viagem}}};
    Type mensagem{"Mensagem", kTiposNs, {{"Texto"}}};
    Type resultado{"Resultado",
                   kTiposNs,
                   {{"Id", Kind::Integer},
                    {"Ok", Kind::Boolean},
                    {"Mensagens", Kind::Object, &mensagem, false, true, "Mensagem"},
                    {"Data", Kind::DateTime, nullptr, true}}};
    Type resposta{"InsereResponse", kNs, {{"InsereResult", Kind::Object, &resultado}}};
    Operation insere{"Insere", kNs + "IServico/Insere", &pedido, &resposta};
};

const char* const kResposta =
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
    "<InsereResponse xmlns=\"http://tempuri.org/\"><InsereResult xmlns:a=\"http://schemas.datacontract.org/2004/07/Viagem\" "
    "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><a:Data i:nil=\"true\"/><a:Id>1234</a:Id>"
    "<a:Mensagens><a:Mensagem><a:Texto>Primeira</a:Texto></a:Mensagem><a:Mensagem><a:Texto>Segunda</a:Texto>"
    "</a:Mensagem></a:Mensagens><a:Ok>true</a:Ok><a:Desconhecido>x</a:Desconhecido></InsereResult>"
    "</InsereResponse></s:Body></s:Envelope>";

const char* const kFalha =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
    "<faultcode>soap:Server</faultcode><faultstring>Token inválido</faultstring></soap:Fault></soap:Body>"
    "</soap:Envelope>";

class SoapTest : public ::testing::Test {
protected:
    SoapTest() { SoapApp(); }
    CallOptions Options(const QString& path = QStringLiteral("/Servico.svc"))
    {
        CallOptions o;
        o.url = QUrl(fake.BaseUrl().toString() + path);
        o.service = QStringLiteral("de teste");
        o.caBundle = TestPki::Get().caPem;
        o.connectTimeoutMs = 3000;
        o.totalTimeoutMs = 3000;
        return o;
    }
    void Answer(int status, const QByteArray& body, bool hang = false)
    {
        fake.On("POST", QStringLiteral("/Servico.svc"),
                CannedReply{.status = status, .contentType = "text/xml; charset=utf-8", .body = body, .hang = hang});
    }
    ENetError Failure(const CallOptions& o)
    {
        Object pedido(&c.pedido);
        pedido.Set("token", QStringLiteral("segredo-123"));
        try {
            Call(o, c.insere, pedido);
        } catch (const ENetError& e) {
            EXPECT_FALSE(e.Message().contains(u"segredo-123"));
            return e;
        }
        ADD_FAILURE() << "the call did not fail";
        return ENetError(ENetError::Kind::Answer, QString());
    }
    Contrato c;
    LoopbackService fake{(SoapApp(), LoopbackService::Transport::Https)};
};

TEST_F(SoapTest, OnlySpecifiedMembersAreWrittenInContractOrderWithTheirNamespaces)
{
    Object pedido(&c.pedido);
    Object& viagem = pedido.Child("viagem");
    // Set out of order: the contract decides the order on the wire.
    viagem.Append("Veiculos").Set("Classificacao", 1).Set("Placa", QStringLiteral("ABC1D23"));
    viagem.Append("Veiculos").Set("Placa", QStringLiteral("XYZ9876"));
    viagem.AppendValue("Notas", 7).AppendValue("Notas", 8);
    viagem.Set("DataInicio", QStringLiteral("2024-05-10T14:30:00")).SetNil("Observacao");
    const QByteArray xml = Envelope(pedido);

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    const pugi::xml_node req = doc.child("soap:Envelope").child("soap:Body").child("Insere");
    EXPECT_STREQ(req.attribute("xmlns").value(), kNs.constData());
    EXPECT_FALSE(req.child("token")) << "a member never set is not written";
    const pugi::xml_node v = req.child("viagem");
    EXPECT_STREQ(v.attribute("xmlns").value(), "") << "same namespace as its parent";
    QStringList ordem;
    for (pugi::xml_node n : v.children())
        ordem << QString::fromUtf8(n.name());
    EXPECT_EQ(ordem, QStringList({"DataInicio", "Observacao", "Veiculos", "Notas"}));
    EXPECT_STREQ(v.child("DataInicio").attribute("xmlns").value(), kTiposNs.constData());
    EXPECT_STREQ(v.child("DataInicio").text().get(), "2024-05-10T14:30:00");
    EXPECT_STREQ(v.child("Observacao").attribute("xsi:nil").value(), "true");
    const pugi::xml_node primeiro = v.child("Veiculos").child("Veiculo");
    EXPECT_STREQ(primeiro.first_child().name(), "Placa");
    EXPECT_STREQ(primeiro.child("Classificacao").text().get(), "1");
    EXPECT_FALSE(primeiro.next_sibling("Veiculo").child("Classificacao"));
    EXPECT_STREQ(v.child("Notas").last_child().text().get(), "8");

    EXPECT_THROW(viagem.SetNil("DataInicio"), std::logic_error) << "not nillable";
    EXPECT_THROW(viagem.Set("Inexistente", 1), std::logic_error);
}

TEST_F(SoapTest, ValuesAreWrittenTheSameWhateverTheProcessLocale)
{
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    Object pedido(&c.pedido);
    pedido.Child("viagem")
        .Set("Peso", 1234.56)
        .Set("Ativa", false)
        .Set("DataInicio", QDateTime(QDate(2024, 5, 10), QTime(14, 30)));
    const QByteArray xml = Envelope(pedido);
    QLocale::setDefault(antes);
    EXPECT_TRUE(xml.contains(">1234.6</Peso>")) << xml.constData();
    EXPECT_TRUE(xml.contains(">false</Ativa>"));
    EXPECT_TRUE(xml.contains(">2024-05-10T14:30:00<"));
}

TEST_F(SoapTest, ACallPostsTheQuotedActionAndReadsTheAnswer)
{
    Answer(200, kResposta);
    QByteArray capturado;
    CallOptions o = Options();
    o.masked = {"token"};
    o.capture = [&capturado](const QByteArray& envelope) { capturado = envelope; };
    Object pedido(&c.pedido);
    pedido.Set("token", QStringLiteral("segredo-123"));
    const Object resposta = Call(o, c.insere, pedido);

    ASSERT_EQ(fake.Requests().size(), 1);
    const ReceivedRequest& r = fake.Requests().front();
    EXPECT_EQ(r.headers.value("soapaction"), "\"http://tempuri.org/IServico/Insere\"");
    EXPECT_TRUE(r.headers.value("content-type").startsWith("text/xml"));
    EXPECT_TRUE(r.body.contains("<token>segredo-123</token>")) << "the service gets the token";
    EXPECT_FALSE(capturado.contains("segredo-123")) << "the captured copy does not";
    EXPECT_TRUE(capturado.contains("<token/>") || capturado.contains("<token></token>")) << capturado.constData();

    const Object* resultado = resposta.ChildOf("InsereResult");
    ASSERT_NE(resultado, nullptr);
    EXPECT_EQ(resultado->Value("Id").toLongLong(), 1234);
    EXPECT_TRUE(resultado->Value("Ok").toBool());
    ASSERT_EQ(resultado->Items("Mensagens").size(), 2u);
    EXPECT_EQ(resultado->Items("Mensagens")[1].Text("Texto"), u"Segunda");
    EXPECT_TRUE(resultado->IsNil("Data"));
}

TEST_F(SoapTest, EveryFailureOfTheServiceIsAnErrorNamingIt)
{
    struct Case {
        const char* nome;
        int status;
        QByteArray body;
        bool hang;
        ENetError::Kind kind;
        const char* texto;
    };
    const Case cases[] = {
        {"fault with 500", 500, kFalha, false, ENetError::Kind::Answer, "recusou a operação: Token inválido"},
        {"fault with 200", 200, kFalha, false, ENetError::Kind::Answer, "Token inválido"},
        {"HTTP 500 without SOAP", 500, "Internal error", false, ENetError::Kind::Http, "respondeu HTTP 500"},
        {"not XML", 200, "<html><body>proxy", false, ENetError::Kind::Answer, "não é a esperada"},
        {"another element", 200,
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Outro/></s:Body></s:Envelope>",
         false, ENetError::Kind::Answer, "não é a esperada"},
        {"hang", 200, "", true, ENetError::Kind::Timeout, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nome);
        Answer(k.status, k.body, k.hang);
        QElapsedTimer relogio;
        relogio.start();
        const ENetError e = Failure(Options());
        EXPECT_EQ(e.kind(), k.kind) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(k.texto))) << e.Message().toStdString();
        EXPECT_LT(relogio.elapsed(), 6000);
    }
}

TEST_F(SoapTest, NothingLeavesForAClosedPortAPlainAddressOrAnUntrustedServer)
{
    CallOptions fechado = Options();
    fechado.url = QUrl(QStringLiteral("https://127.0.0.1:%1/Servico.svc").arg(LoopbackService::ClosedPort()));
    EXPECT_TRUE(Failure(fechado).Refused());

    CallOptions simples = Options();
    simples.url.setScheme(QStringLiteral("http"));
    EXPECT_TRUE(Failure(simples).Message().contains(u"HTTPS"));

    Answer(200, kResposta);
    CallOptions semAutoridade = Options();
    semAutoridade.caBundle.clear();  // the system's authorities do not know the test one
    EXPECT_EQ(Failure(semAutoridade).kind(), ENetError::Kind::Connection);
    EXPECT_TRUE(fake.Requests().isEmpty());
}

TEST_F(SoapTest, OneXmlGoesAsTheTraceabilityCallAndItsAnswerComesBack)
{
    const QByteArray ns = "http://ws.rastreio.example/";
    fake.On("POST", QStringLiteral("/LeitorCarnesWS"), [&ns](const ReceivedRequest& r) {
        pugi::xml_document doc;
        doc.load_buffer(r.body.constData(), size_t(r.body.size()));
        const pugi::xml_node op = doc.child("soap:Envelope").child("soap:Body").child("xml");
        const bool ok = QByteArray(op.attribute("xmlns").value()) == ns &&
                        QByteArray(op.child_value("codigoEmpresa")) == "empresa7" &&
                        QByteArray(op.child_value("senha")) == "s3nha" &&
                        QByteArray(op.child_value("xml")) == "<romaneio numero=\"1\"/>" &&
                        r.headers.value("soapaction") == "\"\"";
        return CannedReply{.contentType = "text/xml",
                           .body = "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>"
                                   "<ns2:xmlResponse xmlns:ns2=\"" + ns + "\"><return>" +
                                   (ok ? "Recebido com sucesso" : "FALHA: pedido errado") +
                                   "</return></ns2:xmlResponse></S:Body></S:Envelope>"};
    });
    EnvioXml envio;
    envio.endereco = QUrl(fake.BaseUrl().toString() + QStringLiteral("/LeitorCarnesWS"));
    envio.espacoNomes = ns;
    envio.xml = QStringLiteral("<romaneio numero=\"1\"/>");
    envio.usuario = QStringLiteral("empresa7");
    envio.senha = QStringLiteral("s3nha");
    envio.autoridades = TestPki::Get().caPem;
    const QString resposta = EnviarXml(envio);
    EXPECT_EQ(resposta, u"Recebido com sucesso");
    EXPECT_FALSE(EnvioFalhou(resposta));
    EXPECT_TRUE(EnvioFalhou(QStringLiteral("Erro: falha na estrutura")));

    envio.endereco = QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(LoopbackService::ClosedPort()));
    try {
        EnviarXml(envio);
        ADD_FAILURE() << "a closed port answered";
    } catch (const ENetError& e) {
        EXPECT_FALSE(e.Message().contains(u"s3nha"));
    }
}

} // namespace
} // namespace ne::net::soap
