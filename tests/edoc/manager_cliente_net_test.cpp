// The manager client's requests against a loopback server: the encoded
// form and cookie, the answer check, the time limit, and the refusals of an
// unconfigured client and of credentials over plain HTTP.
#include "edoc/componentes_fiscais.h"
#include "edoc/log_edoc.h"
#include "edoc/manager_cliente.h"

#include "fakes/loopback_service.h"
#include "platform/net/net_error.h"
#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace ne::edoc {
namespace {

QCoreApplication& AplicacaoDoCliente()
{
    static int argc = 1;
    static char name[] = "manager_cliente_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class ClienteManagerTest : public ::testing::Test {
protected:
    ConfiguracaoManager Configuracao() const
    {
        ConfiguracaoManager c;
        c.host = QStringLiteral("http://127.0.0.1");
        c.porta = QString::number(servidor.BaseUrl().port());
        c.grupo = QStringLiteral("SERRA_AZUL");
        c.usuario = QStringLiteral("integra");
        c.senha = QStringLiteral("s3nh@;x");
        c.delimitador = QStringLiteral("|");
        c.cnpj = QStringLiteral("11222333000181");
        return c;
    }
    QCoreApplication& app = AplicacaoDoCliente();
    test::LoopbackService servidor;
};

TEST_F(ClienteManagerTest, PostsTheEncodedFormWithTheCookieAndChecksTheAnswer)
{
    const ne::testing::ScopedEnv semCriptografia("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    ClienteManager cliente;
    EXPECT_FALSE(cliente.Configurado());
    try {
        cliente.Envia(QStringLiteral("nfe"), QStringLiteral("INCLUIR"));
        ADD_FAILURE() << "an unconfigured client sent";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Atenção! O Manager eDoc não está configurado.");
    }
    cliente.Configura(Configuracao());
    servidor.On("POST", QStringLiteral("/ManagerAPIWeb/nfe/envia"), test::CannedReply{.contentType = "text/plain", .body = "OK"});
    EXPECT_EQ(cliente.Envia(QStringLiteral("nfe"), QStringLiteral("INCLUIR\r\nxNome_C03=São João & Cia\r\nSALVAR")),
              QStringLiteral("OK"));
    ASSERT_EQ(servidor.Requests().size(), 1);
    const test::ReceivedRequest& pedido = servidor.Requests().front();
    EXPECT_EQ(pedido.body, QByteArray("arquivo=INCLUIR%0D%0AxNome_C03%3DS%C3%A3o+Jo%C3%A3o+%26+Cia%0D%0ASALVAR"));
    EXPECT_EQ(pedido.headers.value("cookie"),
              QByteArray("ManagerAPIWeb=cnpj=11222333000181&grupo=SERRA_AZUL&usuario=integra&senha=s3nh%40%3Bx;"));

    servidor.On("POST", QStringLiteral("/ManagerAPIWeb/nfe/descarta"),
                test::CannedReply{.contentType = "text/plain", .body = "EXCEPTION|EErro|Nota não encontrada"});
    try {
        cliente.Descarta(QStringLiteral("nfe"), QStringLiteral("4225"));
        ADD_FAILURE() << "the exception answer passed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Problemas ao descartar NFe do Manager e-Doc!EErro Nota não encontrada");
    }
    EXPECT_EQ(servidor.Requests().last().body, QByteArray("chaveNota=4225"));
    servidor.On("POST", QStringLiteral("/ManagerAPIWeb/nfe/resolve"), test::CannedReply{.status = 500});
    EXPECT_THROW(cliente.Resolve(QStringLiteral("nfe"), QStringLiteral("4225")), net::ENetError);
}

TEST_F(ClienteManagerTest, ASilentServerIsGivenUpAndPlainHttpKeepsTheCredentials)
{
    const ne::testing::ScopedEnv criptografiaExigida("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "0");
    ClienteManager cliente;
    cliente.Configura(Configuracao());
    EXPECT_THROW(cliente.Resolve(QStringLiteral("nfe"), QStringLiteral("4225")), net::ENetError)
        << "the installation does not allow credentials over plain HTTP";
    EXPECT_TRUE(servidor.Requests().isEmpty()) << "refused before anything was sent";

    const ne::testing::ScopedEnv semCriptografia("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    const ne::testing::ScopedEnv limite("NE_MANAGER_TEMPO_LIMITE_MS", "300");
    servidor.On("POST", QStringLiteral("/ManagerAPIWeb/nfe/resolve"), test::CannedReply{.hang = true});
    try {
        cliente.Resolve(QStringLiteral("nfe"), QStringLiteral("4225"));
        ADD_FAILURE() << "no time limit";
    } catch (const net::ENetError& e) {
        EXPECT_EQ(e.kind(), net::ENetError::Kind::Timeout);
        EXPECT_FALSE(e.Message().contains(QStringLiteral("s3nh"))) << "no secret in the message";
    }
}

TEST_F(ClienteManagerTest, GetsWithEncodedValuesAndDownloadsTheReturnedAddress)
{
    const ne::testing::ScopedEnv semCriptografia("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    ClienteManager cliente;
    cliente.Configura(Configuracao());
    servidor.On("GET", QStringLiteral("/ManagerAPIWeb/nfe/consulta"),
                test::CannedReply{.contentType = "text/plain", .body = "135|4225|100", .headers = {{"X-Lote", "7"}}});
    const QString filtro = FiltroConsulta({{QStringLiteral("chave"), QStringLiteral("42 25&x=1")},
                                           {QStringLiteral("situacao"), QStringLiteral("AUTORIZADA")}});
    EXPECT_EQ(cliente.Consulta(QStringLiteral("nfe"), {QStringLiteral("nprotenvio"), QStringLiteral("chave")},
                               QStringLiteral("TspdNFe"), filtro, 1),
              QStringLiteral("135|4225|100"));
    const test::ReceivedRequest& consulta = servidor.Requests().last();
    EXPECT_EQ(consulta.rawQuery, QByteArray("limite=1&Campos=nprotenvio%2Cchave&Visao=TspdNFe&"
                                            "Filtro=chave=42+25%26x%3D1+and+situacao=AUTORIZADA"));
    EXPECT_TRUE(consulta.headers.value("cookie").startsWith("ManagerAPIWeb=cnpj=11222333000181"));

    const RespostaManager resposta = cliente.Requisita("GET", QStringLiteral("/ManagerAPIWeb/nfe/consulta"), "x=1");
    EXPECT_EQ(resposta.Cabecalho("x-lote"), QByteArray("7"));

    servidor.On("GET", QStringLiteral("/ManagerAPIWeb/nfe/modo"), test::CannedReply{.contentType = "text/plain", .body = "ModoOperacao=Normal"});
    EXPECT_EQ(cliente.Modo(QStringLiteral("nfe"), {{QStringLiteral("getconfig")}}), QStringLiteral("ModoOperacao=Normal"));
    EXPECT_EQ(servidor.Requests().last().rawQuery, QByteArray("getconfig"));

    servidor.On("GET", QStringLiteral("/ManagerAPIWeb/nfe/xml"),
                test::CannedReply{.contentType = "text/plain", .body = "EXCEPTION|EErroTeste|Nota não encontrada"});
    try {
        cliente.Xml(QStringLiteral("nfe"), QStringLiteral("4225"));
        ADD_FAILURE() << "the exception answer passed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "EErroTeste Nota não encontrada");
    }

    const QString pdf = servidor.BaseUrl().toString() + QStringLiteral("/pdf/nota_4225.pdf");
    servidor.On("GET", QStringLiteral("/ManagerAPIWeb/nfe/imprime"),
                test::CannedReply{.contentType = "text/plain", .body = pdf.toUtf8()});
    servidor.On("GET", QStringLiteral("/pdf/nota_4225.pdf"),
                test::CannedReply{.contentType = "application/pdf", .body = "%PDF-1.4 nota"});
    const QString arquivo = cliente.ImprimePdf(QStringLiteral("nfe"), {{QStringLiteral("ChaveNota"), QStringLiteral("4225")}});
    EXPECT_EQ(servidor.Requests()[servidor.Requests().size() - 2].rawQuery,
              QByteArray("ChaveNota=4225&url=1&ModoImpressao=PDF"));
    EXPECT_TRUE(arquivo.startsWith(PastaTemporariaDaSessao())) << arquivo.toStdString();
    EXPECT_TRUE(arquivo.endsWith(QStringLiteral("/nota_4225.pdf")));
    QFile lido(arquivo);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), QByteArray("%PDF-1.4 nota"));

    // Another host gets the file but not the credentials; only web addresses are fetched.
    test::LoopbackService outro;
    outro.On("GET", QStringLiteral("/x.pdf"), test::CannedReply{.body = "x"});
    const QString baixado = cliente.Baixa(outro.BaseUrl().toString() + QStringLiteral("/x.pdf"));
    EXPECT_TRUE(baixado.startsWith(PastaTemporariaDaSessao()));
    ASSERT_FALSE(outro.Requests().isEmpty());
    EXPECT_FALSE(outro.Requests().last().headers.contains("cookie"));
    EXPECT_THROW(cliente.Baixa(QStringLiteral("file:///etc/passwd")), std::runtime_error);
}

} // namespace
} // namespace ne::edoc
