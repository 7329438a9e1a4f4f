// The PIX client of bank 341's PSP against the loopback PSP over TLS with
// the test authority: locations and their BR Code, the token by client
// credentials with its renewal, the client certificate only in production,
// redirects kept on the PSP's host, compressed answers, the certificate
// request, and a detailed log that holds no secret.
#include "payments/pix_brcode.h"
#include "payments/pix_psp_itau.h"

#include "fakes/psp_fake.h"
#include "fakes/test_pki.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::payments::pix {
namespace {

void PixApp()
{
    static int argc = 1;
    static char name[] = "pix_psp_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        static QCoreApplication app(argc, argv);
}

const QString kSegredo = QStringLiteral("segredo do cliente +&=");

// The application exists before any socket does.
struct ComAplicacao {
    ComAplicacao() { PixApp(); }
};

class PixPspTest : public ::testing::Test {
protected:
    PixPspTest()
    {
        loc.recebedor.SetNome(QStringLiteral("Frigorífico Serra Azul Ltda"));
        loc.recebedor.SetCidade(QStringLiteral("Chapecó"));
        loc.recebedor.SetUF(QStringLiteral("SC"));
        loc.recebedor.SetCEP(QStringLiteral("89801-000"));
        loc.dadosAutomacao.nomeAplicacao = QStringLiteral("Notas de Entrada");
        loc.timeOutMs = 5000;
        loc.arqLog = dir.filePath(QStringLiteral("pix.log"));
        loc.nivelLog = 4;
        psp = std::make_unique<PixPSPItau>(&loc, HostsItau{fake.Url(), fake.Url(), fake.Url()});
        psp->caBundle = test::TestPki::Get().caPem;
        psp->SetClientID(QStringLiteral("cliente-341"));
        psp->SetClientSecret(kSegredo);
        psp->SetArquivoPFX(test::TestPki::Get().clientPfx);
        psp->SetSenhaPFX(test::TestPki::Get().password);
    }
    QString LogTexto()
    {
        QFile f(loc.arqLog);
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(f.readAll());
    }

    ComAplicacao app;
    QTemporaryDir dir;
    test::PspFake fake;
    PixCDLoc loc;
    std::unique_ptr<PixPSPItau> psp;
};

TEST_F(PixPspTest, ProductionLocationOverMutualTlsWithItsBrCode)
{
    loc.ambiente = Ambiente::Producao;
    EndPointLoc ep(*psp);
    ASSERT_TRUE(ep.CriarLocation(NovoTxId())) << ep.problema.detail.toStdString();
    EXPECT_EQ(fake.RequestsTo(QStringLiteral("/loc")).first().body, "{\"tipoCob\" : \"cob\"}");
    EXPECT_EQ(ep.locCompleta.id, 1);
    const QString codigo = ep.copiaECola;
    ASSERT_TRUE(codigo.contains(ep.locCompleta.location)) << codigo.toStdString();
    EXPECT_TRUE(CrcConfere(codigo)) << codigo.toStdString();
    // The token call and the API call both carried the client certificate.
    const auto token = fake.RequestsTo(QStringLiteral("/as/token.oauth2"));
    ASSERT_EQ(token.size(), 1);
    EXPECT_FALSE(token.first().clientCertificate.isEmpty());
    EXPECT_FALSE(fake.RequestsTo(QStringLiteral("/loc")).first().clientCertificate.isEmpty());
    EXPECT_FALSE(fake.RequestsTo(QStringLiteral("/loc")).first().headers.contains("x-sandbox-token"));
    // One hour from the answer.
    EXPECT_NEAR(QDateTime::currentDateTime().secsTo(psp->ValidadeToken()), 3600, 5);

    // Read back: 200 is the answer; an empty id sends nothing.
    const int antes = fake.Requests().size();
    EXPECT_FALSE(ep.ConsultarLocation(QString()));
    EXPECT_EQ(fake.Requests().size(), antes);
    ASSERT_TRUE(ep.ConsultarLocation(QStringLiteral("1")));
    EXPECT_TRUE(ep.copiaECola.isEmpty());
    EXPECT_EQ(fake.TokensEmitidos(), 1);
}

TEST_F(PixPspTest, SandboxSendsNoCertificateAndItsTokenHeader)
{
    loc.ambiente = Ambiente::Teste;
    EndPointLoc ep(*psp);
    ASSERT_TRUE(ep.CriarLocation({}));
    ASSERT_TRUE(ep.CriarLocation({}));
    for (const test::ReceivedRequest& r : fake.Requests())
        EXPECT_TRUE(r.clientCertificate.isEmpty()) << r.path.toStdString();
    const auto locs = fake.RequestsTo(QStringLiteral("/loc"));
    ASSERT_EQ(locs.size(), 2);
    EXPECT_EQ(locs[0].headers.value("x-sandbox-token"), fake.TokenAtual());
    const QByteArray id1 = locs[0].headers.value("x-correlationid"), id2 = locs[1].headers.value("x-correlationid");
    EXPECT_TRUE(id1.startsWith('{') && id1.endsWith('}') && id1.size() == 38) << id1.toStdString();
    EXPECT_NE(id1, id2);
    psp->xCorrelationID = QStringLiteral("fixo-123");
    ASSERT_TRUE(ep.CriarLocation({}));
    EXPECT_EQ(fake.RequestsTo(QStringLiteral("/loc")).last().headers.value("x-correlationid"), "fixo-123");
}

TEST_F(PixPspTest, ErrorsRenewalAndRetry)
{
    EndPointLoc ep(*psp);
    fake.StatusCriacao = 200;  // only 201 is a created location
    EXPECT_FALSE(ep.CriarLocation({}));
    fake.StatusCriacao = 201;
    ep.locSolicitada = {{"tipoCob", "pix"}};
    EXPECT_FALSE(ep.CriarLocation({}));
    EXPECT_EQ(ep.problema.status, 400);
    EXPECT_EQ(ep.problema.title, QStringLiteral("tipoCob inválido"));
    ep.locSolicitada = ordered_json::object();

    // The PSP dropped the token: one new token, the call repeated.
    fake.RevogaToken();
    EXPECT_TRUE(ep.CriarLocation({}));
    EXPECT_EQ(fake.TokensEmitidos(), 2);
    // A token about to expire is renewed before the call.
    fake.ExpiresIn = 30;
    fake.RevogaToken();
    EXPECT_TRUE(ep.CriarLocation({}));
    EXPECT_EQ(fake.TokensEmitidos(), 3);
    EXPECT_TRUE(ep.CriarLocation({}));
    EXPECT_EQ(fake.TokensEmitidos(), 4);

    // New credentials drop the authentication.
    psp->SetClientSecret(QStringLiteral("outro"));
    EXPECT_FALSE(psp->Autenticado());
}

TEST_F(PixPspTest, ATokenHandedInSkipsTheTokenRequest)
{
    // The caller keeps a token from an earlier operation.
    EndPointLoc primeira(*psp);
    ASSERT_TRUE(primeira.CriarLocation({}));
    const QString guardado = QString::fromLatin1(fake.TokenAtual());
    PixPSPItau outro(&loc, HostsItau{fake.Url(), fake.Url(), fake.Url(), test::TestPki::Get().caPem});
    outro.onAntesAutenticar = [&](QString& token, QDateTime& validade) {
        token = guardado;
        validade = QDateTime::currentDateTime().addSecs(3000);
    };
    EndPointLoc ep(outro);
    EXPECT_TRUE(ep.CriarLocation({}));
    EXPECT_EQ(fake.TokensEmitidos(), 1);
}

TEST_F(PixPspTest, CompressedAnswers)
{
    EndPointLoc ep(*psp);
    for (const QByteArray& modo : {QByteArray("gzip"), QByteArray("deflate")}) {
        fake.Compressao = modo;
        ASSERT_TRUE(ep.CriarLocation({})) << modo.toStdString();
        EXPECT_GT(ep.locCompleta.id, 0) << modo.toStdString();
    }
}

TEST_F(PixPspTest, CertificateRequestSignedSha512WithTheSubject)
{
    QFile chave(dir.filePath(QStringLiteral("chave.pem")));
    QProcess gera;
    gera.start(QStringLiteral("openssl"), {QStringLiteral("genrsa"), QStringLiteral("-out"), chave.fileName(), QStringLiteral("2048")});
    ASSERT_TRUE(gera.waitForFinished(30000));
    psp->SetArquivoChavePrivada(chave.fileName());
    loc.ambiente = Ambiente::Producao;
    const QString csr = psp->GerarCertificadoCSR();
    QFile arquivo(dir.filePath(QStringLiteral("pedido.csr")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(csr.toLatin1());
    arquivo.close();
    QProcess verifica;
    verifica.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-verify"), QStringLiteral("-noout"),
                                              QStringLiteral("-subject"), QStringLiteral("-in"), arquivo.fileName()});
    ASSERT_TRUE(verifica.waitForFinished(30000));
    EXPECT_EQ(verifica.exitCode(), 0) << verifica.readAllStandardError().toStdString();
    const QString subject = QString::fromUtf8(verifica.readAllStandardOutput());
    EXPECT_TRUE(subject.contains(QStringLiteral("CN = cliente-341, O = Frigorifico Serra Azul Lt, OU = Notas de Entrada, "
                                                "L = Chapeco, ST = SC, C = BR")))
        << subject.toStdString();

    // The request itself goes without the client certificate, even in production.
    const QString certificado = psp->SolicitarCertificado(QStringLiteral("token-temporario"));
    EXPECT_TRUE(certificado.startsWith(QStringLiteral("-----BEGIN CERTIFICATE-----")));
    const auto pedidos = fake.RequestsTo(QStringLiteral("/solicitacao"));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(pedidos.first().clientCertificate.isEmpty());
    EXPECT_EQ(pedidos.first().headers.value("authorization"), "Bearer token-temporario");
    EXPECT_FALSE(fake.SubjectCsr.isEmpty());

    loc.dadosAutomacao.nomeAplicacao.clear();
    try {
        psp->GerarCertificadoCSR();
        FAIL();
    } catch (const EPspException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Propriedade ACBrPixCD.DadosAutomacao.NomeAplicacao não atribuida"));
    }

    // A key held in memory signs the request without asking the operator for one.
    loc.dadosAutomacao.nomeAplicacao = QStringLiteral("Notas de Entrada");
    ASSERT_TRUE(chave.open(QIODevice::ReadOnly));
    psp->SetChavePrivada(chave.readAll());
    chave.close();
    bool perguntou = false;
    psp->quandoNecessitarCredenciais = [&](PixPSPItau::Credencial, QString&) { perguntou = true; };
    EXPECT_TRUE(psp->GerarCertificadoCSR().startsWith(QStringLiteral("-----BEGIN CERTIFICATE REQUEST-----")));
    EXPECT_FALSE(perguntou);
}

TEST_F(PixPspTest, DetailedLogHoldsNoSecret)
{
    loc.ambiente = Ambiente::Teste;
    EndPointLoc ep(*psp);
    ASSERT_TRUE(ep.CriarLocation(QStringLiteral("TX1")));
    const QString log = LogTexto();
    EXPECT_TRUE(log.contains(QStringLiteral("CriarLocation( TX1 )")));
    EXPECT_TRUE(log.contains(QStringLiteral("Req.Headers")));
    for (const QString& segredo : {kSegredo, QString::fromLatin1(QUrl::toPercentEncoding(kSegredo)),
                                   QString::fromLatin1(fake.TokenAtual()), test::TestPki::Get().password})
        EXPECT_FALSE(log.contains(segredo)) << segredo.toStdString();
}

// A PSP whose API is any loopback service, for the transport's own rules.
class PspDeTeste : public PixPSP {
public:
    PspDeTeste(PixCDLoc* loc, QString base) : PixPSP(loc), base_(std::move(base)) {}

protected:
    QString ObterURLAmbiente(Ambiente) const override { return base_; }

private:
    QString base_;
};

class PixRedirecaoTest : public ::testing::Test {
protected:
    PixRedirecaoTest() : servico(test::LoopbackService::Transport::Https)
    {
        psp = std::make_unique<PspDeTeste>(&loc, servico.BaseUrl().toString());
        psp->caBundle = test::TestPki::Get().caPem;
    }
    void Salto(const QString& de, int status, const QByteArray& para, const QByteArray& metodo = "POST")
    {
        servico.On(metodo, de, test::CannedReply{status, "text/plain", {}, {{"Location", para}}, false});
    }
    ComAplicacao app;
    PixCDLoc loc;
    test::LoopbackService servico;
    std::unique_ptr<PspDeTeste> psp;
};

TEST_F(PixRedirecaoTest, ChainOfTwelveStopsAfterTheEleventh)
{
    for (int i = 0; i < 12; ++i)
        Salto(QStringLiteral("/r%1").arg(i), 302, "/r" + QByteArray::number(i + 1), "GET");
    const RespostaHttp r = psp->AcessarEndPoint("GET", QStringLiteral("/r0"));
    EXPECT_EQ(r.status, 302);
    EXPECT_EQ(servico.Requests().size(), 12);
}

TEST_F(PixRedirecaoTest, MethodsRelativeAbsoluteAndForeignHosts)
{
    const QByteArray base = servico.BaseUrl().toEncoded();
    Salto(QStringLiteral("/a"), 302, "b;x=1");
    servico.On("GET", QStringLiteral("/b"), test::CannedReply{200, "application/json", "{}", {}, false});
    EXPECT_EQ(psp->AcessarEndPoint("POST", QStringLiteral("/a"), {}, "{\"x\":1}").status, 200);
    EXPECT_EQ(servico.Requests().last().method, "GET");

    Salto(QStringLiteral("/c"), 307, base + "/d");
    servico.On("POST", QStringLiteral("/d"), test::CannedReply{200, "application/json", "{}", {}, false});
    EXPECT_EQ(psp->AcessarEndPoint("POST", QStringLiteral("/c"), {}, "{\"x\":2}").status, 200);
    EXPECT_EQ(servico.Requests().last().method, "POST");
    EXPECT_EQ(servico.Requests().last().body, "{\"x\":2}");

    Salto(QStringLiteral("/e"), 303, "/b");
    EXPECT_EQ(psp->AcessarEndPoint("POST", QStringLiteral("/e")).status, 200);

    // Another host (localhost is not 127.0.0.1) or plain HTTP: not followed.
    const int antes = servico.Requests().size();
    Salto(QStringLiteral("/f"), 301, "https://localhost:" + QByteArray::number(servico.BaseUrl().port()) + "/b", "GET");
    EXPECT_EQ(psp->AcessarEndPoint("GET", QStringLiteral("/f")).status, 301);
    Salto(QStringLiteral("/g"), 302, "http://127.0.0.1:" + QByteArray::number(servico.BaseUrl().port()) + "/b", "GET");
    EXPECT_EQ(psp->AcessarEndPoint("GET", QStringLiteral("/g")).status, 302);
    EXPECT_EQ(servico.Requests().size(), antes + 2);
}

TEST(PixPsp, BaseClassHasNoEnvironmentAndKeysAreChecked)
{
    PixApp();
    PixCDLoc loc;
    PixPSP psp(&loc);
    try {
        psp.AcessarEndPoint("GET", QStringLiteral("/loc"));
        FAIL();
    } catch (const EPixHttpException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Método ObterURLAmbiente não implementado na Classe TPixCDPSP"));
    }
    try {
        psp.SetChavePIX(QStringLiteral("abc"));
        FAIL();
    } catch (const EPixException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Chave Inválida: abc"));
    }
    psp.SetChavePIX(QStringLiteral(" +5549999887766 "));
    EXPECT_EQ(psp.TipoDaChave(), TipoChave::Celular);
    EXPECT_EQ(psp.ChavePIX(), QStringLiteral("+5549999887766"));
}

} // namespace
} // namespace ne::payments::pix
