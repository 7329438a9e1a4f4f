// The demo CT-e sent through the native CT-e engine to the loopback SEFAZ,
// which checks it against the national schema and its signature against the
// TLS client: what goes on the wire (the signed CT-e packed in cteDadosMsg),
// what an authorisation leaves, a certificate SEFAZ does not trust, and a
// SEFAZ that does not answer. And the engine's cancellation event of an
// authorised CT-e, checked against the national event schemas.
#include "edoc/cte/motor_cte.h"

#include "edoc/cte/cancelamento_cte.h"

#include "fakes/sefaz_fake.h"
#include "fakes/test_pki.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/client_certificate.h"
#include "platform/net/net_error.h"
#include "platform/net/sefaz_answers.h"
#include "platform/net/xml_signature.h"
#include "platform/ui/prompts.h"
#include "support/mensagem_enviada.h"
#include "support/stand_in_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace ne::edoc::cte {
namespace {

// The loopback SEFAZ answers on the test's event loop.
QCoreApplication& AplicacaoDoMotor()
{
    static int argc = 1;
    static char nome[] = "ne_test_edoc_cte_envio";
    static char* argv[] = {nome, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

const bool kEsquemasMotor = [] {
    qputenv("NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR);
    return true;
}();

constexpr int kCTe = 7601;
const QString kServico = QStringLiteral("CTeRecepcaoSincV4");

class MotorCTeTest : public ::testing::Test {
protected:
    MotorCTeTest()
    {
        fake.UseForThisProcess();
        qputenv("NE_CTE_PASTA_XML", pasta.path().toLocal8Bit());
    }
    ~MotorCTeTest() override { qunsetenv("NE_CTE_PASTA_XML"); }

    // The company's engine; `pfx` another certificate to sign with.
    MotorCTe Motor(int limiteMs = 30000, const QString& pfx = test::TestPki::Get().clientPfx)
    {
        net::ConfiguracaoSefaz c;
        c.uf = QStringLiteral("SC");
        c.codigoUf = QStringLiteral("42");
        c.cnpj = QStringLiteral("11222333000181");
        c.certificado =
            std::make_shared<net::ClientCertificate>(net::ClientCertificate::Load(pfx, test::TestPki::Get().password));
        c.https.caBundle = test::TestPki::Get().caPem;
        c.https.totalTimeoutMs = limiteMs;
        return MotorCTe(c);
    }

    QString Chave()
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(kCTe);
        return standIn.Db()
            .SelectRow(QStringLiteral("SELECT CHAVE_ACESSO FROM VORNA_FIS.CTE WHERE ID_CTE = :ID"), params)
            .front()
            .toString();
    }

    std::vector<QVariant> Linha(const QString& colunas)
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(kCTe);
        return standIn.Db().SelectRow("SELECT " + colunas + " FROM VORNA_FIS.CTE WHERE ID_CTE = :ID", params);
    }

    core::TRetornoManager Envia(MotorCTe& motor)
    {
        EnvioCTe envio;
        envio.linhas = {{kCTe, QStringLiteral("12"), Chave()}};
        envio.selecionados = {kCTe};
        return EnviarLoteCTe(envio, motor, log);
    }

    test::StandInDb standIn;
    // Before the loopback SEFAZ, which needs it.
    QCoreApplication& aplicacao = AplicacaoDoMotor();
    test::SefazFake fake;
    QTemporaryDir pasta;
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log{semNinguem};
};

TEST_F(MotorCTeTest, TheSignedCTeGoesPackedAndTheAuthorisationLeavesTheProcessedCTe)
{
    MotorCTe motor = Motor();
    Envia(motor);

    ASSERT_EQ(fake.RequestsOf(kServico).size(), 1) << log.Texts().join(u'\n').toStdString();
    const test::SefazRequest pedido = fake.RequestsOf(kServico).front();
    EXPECT_EQ(pedido.action, QByteArray("http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4/cteRecepcao"));
    EXPECT_EQ(pedido.client, net::ClientCertificate::Load(test::TestPki::Get().clientPfx,
                                                          test::TestPki::Get().password).Certificate());
    pugi::xml_document envelope;
    envelope.load_buffer(pedido.body.constData(), size_t(pedido.body.size()));
    const QByteArray pacote = envelope.find_node([](const pugi::xml_node& n) {
        return std::string(n.name()) == "cteDadosMsg";
    }).child_value();
    const QByteArray cte = net::DescompactarXMLZip(pacote);
    EXPECT_TRUE(net::VerifyEnveloped(cte, "infCte").valid);
    EXPECT_TRUE(cte.contains("Id=\"CTe" + Chave().toLatin1() + "\""));
    // As SEFAZ reads it: on one line, the signature verified by xmlsec1.
    const QString problema = test::ProblemaDaMensagem(pedido.body);
    EXPECT_TRUE(problema.isEmpty()) << problema.toStdString();

    EXPECT_TRUE(fake.SchemaRefusals().isEmpty()) << fake.SchemaRefusals().join(u'\n').toStdString();
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty());
    const auto linha = Linha(QStringLiteral("SITUACAO, NUMERO_PROTOCOLO, ARQUIVO_CTE"));
    EXPECT_EQ(linha[0].toString(), QStringLiteral("A"));
    const QByteArray protocolo = linha[1].toString().toLatin1();
    EXPECT_FALSE(protocolo.isEmpty());
    QFile processado(QDir(pasta.path()).filePath(Chave() + "-cte.xml"));
    ASSERT_TRUE(processado.open(QIODevice::ReadOnly));
    const QByteArray cteProc = processado.readAll();
    EXPECT_EQ(linha[2].toString().toUtf8(), cteProc);
    EXPECT_TRUE(cteProc.startsWith("<cteProc ") && cteProc.contains(cte) && cteProc.contains("<nProt>" + protocolo));
}

TEST_F(MotorCTeTest, AnEpecIsRegisteredOnlyForACTeWhoseKeySaysEpec)
{
    MotorCTe motor = Motor();
    Envia(motor);
    ASSERT_EQ(fake.RequestsOf(kServico).size(), 1);
    const QByteArray corpo = fake.RequestsOf(kServico).front().body;
    const qsizetype inicio = corpo.indexOf('>', corpo.indexOf("<cteDadosMsg")) + 1;
    const QByteArray normal = net::DescompactarXMLZip(corpo.mid(inicio, corpo.indexOf("</cteDadosMsg") - inicio));
    ASSERT_TRUE(normal.contains("<tpEmis>1</tpEmis>"));
    try {
        motor.EnviarEventoEPEC(normal, QStringLiteral("2026-12-10T10:00:00-03:00"));
        ADD_FAILURE() << "registered";
    } catch (const ErroCTe& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Atenção! O EPEC só se registra para um CT-e emitido em EPEC: a chave %1 diz a forma "
                                 "de emissão 1 (Normal).")
                      .arg(Chave()));
    }
    EXPECT_TRUE(fake.RequestsOf(QStringLiteral("CTeRecepcaoEventoV4SVCSP")).isEmpty());
}

TEST_F(MotorCTeTest, ACertificateOfAnotherAuthorityIsRefusedAtTheHandshakeAndTheCTeStaysPending)
{
    MotorCTe motor = Motor(30000, test::TestPki::Get().strangerPfx);
    EXPECT_THROW(Envia(motor), std::exception);
    EXPECT_TRUE(fake.RequestsOf(kServico).isEmpty());
    EXPECT_EQ(Linha(QStringLiteral("SITUACAO"))[0].toString(), QStringLiteral("P"));
}

TEST_F(MotorCTeTest, ASilentSefazLeavesTheCTePendingWithinTheTimeLimit)
{
    test::SefazFake::NFeOutcome silencio;
    silencio.silent = true;
    fake.ScriptCTe(Chave(), silencio);
    MotorCTe motor = Motor(1500);
    EXPECT_THROW(Envia(motor), std::exception);
    EXPECT_EQ(Linha(QStringLiteral("SITUACAO"))[0].toString(), QStringLiteral("P"));
    EXPECT_TRUE(log.Texts().last().startsWith(QStringLiteral("CTe 12: "))) << log.Texts().last().toStdString();
}

TEST_F(MotorCTeTest, TheServiceStatusIsAskedOfTheStatesAuthoriserOrOfTheContingencyOne)
{
    fake.Then(QStringLiteral("CTeStatusServicoSVCSP"),
              {200, test::SefazFake::StatusServicoCTe(QStringLiteral("108"),
                                                      QStringLiteral("Servico Paralisado Momentaneamente"))});
    fake.Then(QStringLiteral("CTeStatusServicoSVCRS"), {.silent = true});
    MotorCTe motor = Motor(1500);
    struct Caso {
        net::ServicoStatus servico;
        const char* servicoNaSefaz;
        QByteArray cStat;
    };
    for (const Caso& c : {Caso{net::ServicoStatus::Normal, "CTeStatusServico", "<cStat>107</cStat>"},
                          Caso{net::ServicoStatus::SVCSP, "CTeStatusServicoSVCSP", "<cStat>108</cStat>"}}) {
        const QByteArray resposta = motor.StatusDoServico(c.servico);
        EXPECT_TRUE(resposta.startsWith("<retConsStatServCTe") && resposta.contains(c.cStat)) << resposta.toStdString();
        const QList<test::SefazRequest> pedidos = fake.RequestsOf(QString::fromLatin1(c.servicoNaSefaz));
        ASSERT_EQ(pedidos.size(), 1) << c.servicoNaSefaz;
        EXPECT_TRUE(pedidos[0].body.contains("<cUF>42</cUF><xServ>STATUS</xServ>")) << pedidos[0].body.toStdString();
        EXPECT_EQ(pedidos[0].action, "http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4/cteStatusServicoCT");
        EXPECT_FALSE(pedidos[0].client.isNull()) << "asked with the company's certificate";
    }
    EXPECT_TRUE(fake.SchemaRefusals().isEmpty()) << fake.SchemaRefusals().join(u'\n').toStdString();
    EXPECT_THROW(motor.StatusDoServico(net::ServicoStatus::SVCRS), net::ENetError) << "silence ends at the limit";
    EXPECT_THROW(motor.StatusDoServico(net::ServicoStatus::SVCAN), net::ENetError) << "no CT-e contingency there";
    EXPECT_EQ(fake.RequestsOf(QStringLiteral("CTeStatusServico")).size(), 1);
}

TEST_F(MotorCTeTest, TheCancellationEventIsSignedRegisteredAndKeptWithItsRegistration)
{
    constexpr double kAutorizado = 7701;
    MotorCTe motor = Motor();
    CancelarCTeComponente({{kAutorizado}, true, QStringLiteral("Frete lançado em duplicidade & cobrado")}, motor, log);

    ASSERT_EQ(fake.RequestsOf(QStringLiteral("CTeRecepcaoEvento")).size(), 1) << log.Texts().join(u'\n').toStdString();
    const QString problema = test::ProblemaDaMensagem(fake.RequestsOf(QStringLiteral("CTeRecepcaoEvento")).front().body);
    EXPECT_TRUE(problema.isEmpty()) << problema.toStdString();
    EXPECT_TRUE(fake.SchemaRefusals().isEmpty()) << fake.SchemaRefusals().join(u'\n').toStdString();
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty()) << fake.SignatureRefusals().join(u'\n').toStdString();
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(kAutorizado);
    const std::vector<QVariant> l = standIn.Db().SelectRow(
        QStringLiteral("SELECT SITUACAO, NUMERO_PROTOCOLO_CANCELAMENTO, XML_CANCELAMENTO FROM VORNA_FIS.CTE "
                       "WHERE ID_CTE = :ID"),
        params);
    EXPECT_EQ(l[0].toString(), QStringLiteral("C")) << log.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(l[1].toString().startsWith(QStringLiteral("142")));
    const QByteArray evento = l[2].toString().toUtf8();
    EXPECT_TRUE(evento.startsWith("<procEventoCTe ") && evento.contains("<tpEvento>110111</tpEvento>") &&
                evento.contains("<cStat>135</cStat>") && evento.contains("&amp; cobrado"))
        << evento.toStdString();
    EXPECT_TRUE(net::VerifyEnveloped(evento.mid(evento.indexOf("<eventoCTe"),
                                                evento.indexOf("</eventoCTe>") + 12 - evento.indexOf("<eventoCTe")),
                                     "infEvento")
                    .valid);

    // SEFAZ has it registered: the same event again is a duplicate, and the
    // CT-e, cancelled already, is not asked again.
    CancelarCTeComponente({{kAutorizado}, true, {}}, motor, log);
    EXPECT_EQ(fake.RequestsOf(QStringLiteral("CTeRecepcaoEvento")).size(), 1);
}

// An authoriser's base holds only what it authorised: the cancellation of a
// CT-e it never saw is refused (217) and the CT-e is not closed as
// cancelled; one it authorised itself, or before it started, is cancelled.
TEST_F(MotorCTeTest, AnAuthoriserRefusesTheCancellationOfACTeItNeverAuthorised)
{
    constexpr double kNuncaVisto = 7701;
    fake.RefusesEventsOfUnknownDocuments();
    MotorCTe motor = Motor();
    const QString justificativa = QStringLiteral("Frete lançado em duplicidade no sistema");
    const auto linha = [&](double id) {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        return standIn.Db().SelectRow(QStringLiteral("SELECT SITUACAO, XML_CANCELAMENTO, CHAVE_ACESSO, "
                                                     "NUMERO_PROTOCOLO FROM VORNA_FIS.CTE WHERE ID_CTE = :ID"),
                                      params);
    };
    const QString desconhecida = linha(kNuncaVisto)[2].toString();

    CancelarCTeComponente({{kNuncaVisto}, true, justificativa}, motor, log);
    ASSERT_EQ(fake.RequestsOf(QStringLiteral("CTeRecepcaoEvento")).size(), 1) << log.Texts().join(u'\n').toStdString();
    bool recusaEmVermelho = false;
    for (const ui::LogLine& l : log.Lines())
        recusaEmVermelho = recusaEmVermelho ||
                           (l.color == ui::LogColor::Red &&
                            l.text == QStringLiteral("Rejeição: CT-e não consta na base de dados da SEFAZ"));
    EXPECT_TRUE(recusaEmVermelho) << log.Texts().join(u'\n').toStdString();
    EXPECT_NE(linha(kNuncaVisto)[0].toString(), QStringLiteral("C"));
    EXPECT_TRUE(linha(kNuncaVisto)[1].toString().isEmpty());
    EXPECT_EQ(fake.RuleRefusals().size(), 1) << fake.RuleRefusals().join(u'\n').toStdString();

    // One it authorised itself.
    Envia(motor);
    ASSERT_EQ(Linha(QStringLiteral("SITUACAO"))[0].toString(), QStringLiteral("A")) << log.Texts().join(u'\n').toStdString();
    CancelarCTeComponente({{double(kCTe)}, true, justificativa}, motor, log);
    EXPECT_EQ(Linha(QStringLiteral("SITUACAO"))[0].toString(), QStringLiteral("C")) << log.Texts().join(u'\n').toStdString();

    // The same unknown CT-e, told to SEFAZ as one it authorised before.
    fake.AuthorisedCTe(desconhecida, "<cteProc versao=\"4.00\"><protCTe versao=\"4.00\"><infProt><chCTe>" +
                                         desconhecida.toLatin1() + "</chCTe><nProt>" +
                                         linha(kNuncaVisto)[3].toString().toLatin1() +
                                         "</nProt><cStat>100</cStat></infProt></protCTe></cteProc>");
    const QByteArray aceito = motor.CancelarCTEvento(desconhecida, linha(kNuncaVisto)[3].toString(), justificativa,
                                                     QStringLiteral("2026-12-10T11:00:00-03:00"), 1);
    EXPECT_TRUE(aceito.contains("<cStat>135</cStat>")) << aceito.toStdString();
    EXPECT_FALSE(motor.ProcEventoCancelamentoCTe(desconhecida).isEmpty());
    EXPECT_EQ(fake.RuleRefusals().size(), 1) << fake.RuleRefusals().join(u'\n').toStdString();
}

} // namespace
} // namespace ne::edoc::cte
