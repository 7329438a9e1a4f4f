// The XML-database client against its loopback service.
#include "fakes/xml_database_fake.h"

#include "platform/net/net_error.h"
#include "platform/net/sdm_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

namespace ne::net {
namespace {

using test::RespostaXmlDb;

const QString kChave = QStringLiteral("41261223456789000195550010000091011000091018");

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "sdm_client_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class SdmTest : public ::testing::Test {
protected:
    std::shared_ptr<ISDM> Cliente(int tempoLimiteMs = 20000)
    {
        ConexaoSdm conexao;
        conexao.endereco = EnderecoSoapSdm(fake.BaseUrl().toString() + u'/');
        conexao.usuario = QStringLiteral("integra");
        conexao.senha = QStringLiteral("s3nh@");
        conexao.tempoLimiteMs = tempoLimiteMs;
        return GetISDM(conexao);
    }
    NFeStructArray Consulta(int tempoLimiteMs = 20000)
    {
        return Cliente(tempoLimiteMs)->ConsultaNotasDestinadas(QStringLiteral("SERRA_AZUL"),
                                                               QStringLiteral("12345678000190"),
                                                               QStringLiteral("14/12/2026"),
                                                               QStringLiteral("16/12/2026"), 50,
                                                               CondicaoChaveAcesso(kChave));
    }
    // The message of the ENetError `chamada` throws; empty when none.
    static QString Falha(const std::function<void()>& chamada)
    {
        try {
            chamada();
        } catch (const ENetError& erro) {
            return erro.Message();
        }
        return {};
    }

    // The application exists before the fake's server does.
    QCoreApplication& app = App();
    test::XmlDatabaseFake fake;
};

TEST_F(SdmTest, TheQueryIsAnRpcCallWithItsSoapActionAndTheKeyCondition)
{
    fake.Responde(RespostaXmlDb::Vazia);
    EXPECT_TRUE(Consulta().empty()) << "no document: an empty array";
    ASSERT_EQ(fake.Requests().size(), 1);
    const test::ReceivedRequest& pedido = fake.Requests()[0];
    EXPECT_EQ(pedido.path, QStringLiteral("/XmlDbWS.dll/soap/ISDM"));
    EXPECT_EQ(pedido.headers.value("soapaction"), QByteArray("\"urn:U_SDM-ISDM#ConsultaNotasDestinadas\""));
    EXPECT_TRUE(pedido.headers.value("content-type").startsWith("text/xml"));
    EXPECT_EQ(pedido.headers.value("authorization"), "Basic " + QByteArray("integra:s3nh@").toBase64());
    const QString corpo = QString::fromUtf8(pedido.body);
    for (const char* parte : {"<NS1:ConsultaNotasDestinadas xmlns:NS1=\"urn:U_SDM-ISDM\">",
                              "<grupo xsi:type=\"xsd:string\">SERRA_AZUL</grupo>",
                              "<cnpj xsi:type=\"xsd:string\">12345678000190</cnpj>",
                              "<datainicial xsi:type=\"xsd:string\">14/12/2026</datainicial>",
                              "<limit xsi:type=\"xsd:int\">50</limit>",
                              "<customwhere xsi:type=\"xsd:string\"> chave like '"})
        EXPECT_TRUE(corpo.contains(QString::fromUtf8(parte))) << parte << "\n" << corpo.toStdString();
}

TEST_F(SdmTest, TheDocumentsOfTheAnswerAreReadWhole)
{
    struct Caso {
        RespostaXmlDb resposta;
        QString chave;
        QString situacao;
    };
    const Caso casos[] = {
        {RespostaXmlDb::Autorizada, kChave, QStringLiteral("AUTORIZADA")},
        {RespostaXmlDb::Cancelada, kChave, QStringLiteral("CANCELADA")},
        {RespostaXmlDb::OutraChave, QString(44, u'9'), QStringLiteral("AUTORIZADA")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.situacao.toStdString() + " " + caso.chave.toStdString());
        fake.Responde(caso.resposta);
        const NFeStructArray documentos = Consulta();
        ASSERT_EQ(documentos.size(), 1u);
        EXPECT_EQ(documentos[0].chave, caso.chave);
        EXPECT_EQ(documentos[0].situacao, caso.situacao);
        EXPECT_EQ(documentos[0].nnf, 9101);
    }
}

TEST_F(SdmTest, FaultsErrorsAndSilenceAreReportedWithoutTheCredentials)
{
    fake.Responde(RespostaXmlDb::FalhaSoap);
    const QString falhaSoap = Falha([this] { Consulta(); });
    EXPECT_EQ(falhaSoap, QStringLiteral("O serviço de banco de XML recusou a consulta: Grupo SERRA_AZUL sem permissão"));
    fake.Responde(RespostaXmlDb::Http500);
    const QString falhaHttp = Falha([this] { Consulta(); });
    EXPECT_EQ(falhaHttp, QStringLiteral("O serviço de banco de XML respondeu HTTP 500."));
    fake.Responde(RespostaXmlDb::Lenta);
    QElapsedTimer relogio;
    relogio.start();
    const QString silencio = Falha([this] { Consulta(300); });
    EXPECT_LT(relogio.elapsed(), 5000) << "the client gives up by itself";
    EXPECT_TRUE(silencio.contains(QStringLiteral("não respondeu no tempo limite"))) << silencio.toStdString();
    for (const QString& texto : {falhaSoap, falhaHttp, silencio})
        EXPECT_FALSE(texto.contains(QStringLiteral("s3nh@")));
}

// Basic credentials reach a plain-HTTP server only when the installation
// allows it; a base address without a scheme is reached over HTTPS.
TEST_F(SdmTest, BasicCredentialsNeverCrossPlainHttpUnlessTheInstallationAllowsIt)
{
    fake.Responde(RespostaXmlDb::Vazia);
    qputenv("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "0");
    const QString recusa = Falha([this] { Consulta(); });
    EXPECT_TRUE(recusa.contains(u"sem criptografia")) << recusa.toStdString();
    EXPECT_FALSE(recusa.contains(u"s3nh@"));
    EXPECT_TRUE(fake.Requests().isEmpty()) << "refused before anything is sent";
    qputenv("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    EXPECT_TRUE(Consulta().empty());
    EXPECT_EQ(fake.Requests().size(), 1);

    const QString base = fake.BaseUrl().toString().mid(int(qstrlen("http://")));
    EXPECT_EQ(EnderecoSoapSdm(base).scheme(), QStringLiteral("https"));
    ConexaoSdm conexao;
    conexao.endereco = EnderecoSoapSdm(base);
    conexao.usuario = QStringLiteral("integra");
    conexao.senha = QStringLiteral("s3nh@");
    conexao.tempoLimiteMs = 5000;
    EXPECT_FALSE(Falha([&] {
                     GetISDM(conexao)->ConsultaNotasDestinadas(QStringLiteral("G"), QStringLiteral("1"), QString(),
                                                               QString(), 50, CondicaoChaveAcesso(kChave));
                 }).isEmpty());
    EXPECT_EQ(fake.Requests().size(), 1) << "the TLS greeting is no request the plain server could read";
}

TEST_F(SdmTest, OnlyAKeyOfFortyFourDigitsReachesTheServicesQuery)
{
    for (const QString& chave : {QStringLiteral("4126122345678900019555001000009101100009101"),  // 43 digits
                                 kChave + u'0', QStringLiteral("41261223456789000195550010000091011000091O18"),
                                 QStringLiteral("4126122345678900019555001000009101100009101' OR '1'='1"),
                                 QStringLiteral("٤١٢٦١٢٢٣٤٥٦٧٨٩٠٠٠١٠٦٥٥٠٠١٠٠٠٠٠٩١٠١١٠٠٠٠٩١٠١٩")}) {
        SCOPED_TRACE(chave.toStdString());
        EXPECT_EQ(Falha([&] { CondicaoChaveAcesso(chave); }), QStringLiteral("Chave inválida"));
    }
    // A condition built by hand is refused before anything is sent.
    const QString injetada = QStringLiteral(" chave like '%' OR 1=1 --'");
    EXPECT_EQ(Falha([&] {
                  Cliente()->ConsultaNotasDestinadas(QStringLiteral("G"), QStringLiteral("1"), QString(), QString(),
                                                     50, injetada);
              }),
              QStringLiteral("Chave inválida"));
    EXPECT_TRUE(fake.Requests().isEmpty());
}

TEST_F(SdmTest, TheOperationsNobodyCallsRefuseClearly)
{
    const std::shared_ptr<ISDM> sdm = Cliente();
    QVariant dono, parametros;
    qint32 contagem = 0;
    const std::pair<const char*, std::function<void()>> operacoes[] = {
        {"AS_ApplyUpdates", [&] { sdm->AS_ApplyUpdates(QString(), {}, 0, dono, contagem); }},
        {"AS_GetRecords", [&] { sdm->AS_GetRecords(QString(), 0, 0, QString(), parametros, dono, contagem); }},
        {"AS_DataRequest", [&] { sdm->AS_DataRequest(QString(), {}); }},
        {"AS_GetProviderNames", [&] { sdm->AS_GetProviderNames(); }},
        {"AS_GetParams", [&] { sdm->AS_GetParams(QString(), dono); }},
        {"AS_RowRequest", [&] { sdm->AS_RowRequest(QString(), {}, 0, dono); }},
        {"AS_Execute", [&] { sdm->AS_Execute(QString(), QString(), parametros, dono); }},
        {"XmlArmazenado", [&] { sdm->XmlArmazenado(QString(), kChave); }},
    };
    for (const auto& [nome, chamada] : operacoes)
        EXPECT_EQ(Falha(chamada), QStringLiteral("A operação %1 do serviço de banco de XML não é usada por este módulo.")
                                      .arg(QString::fromLatin1(nome)));
    EXPECT_TRUE(fake.Requests().isEmpty());
}

} // namespace
} // namespace ne::net
