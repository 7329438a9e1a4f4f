// The native MDF-e engine against the loopback SEFAZ: manifests of the
// builder's shapes written, signed and authorised with their processed file;
// fields and values refused by their TX2 line before any request; the QR
// code in both modes; rejections, duplicates and another key's protocol
// leave no file; a silent service ends at its time limit; a closed
// manifest's consultation; a contingency manifest kept and later sent.
#include "edoc/mdfe/roads_mdfe_nativo.h"
#include "edoc/nativo/esquemas.h"
#include "edoc/nativo/lote_nfe_fixture.h"
#include "edoc/nativo/mdfe_fixture.h"
#include "edoc/nativo/motor_mdfe.h"
#include "edoc/retornos_sefaz.h"
#include "fakes/sefaz_fake.h"
#include "platform/net/client_certificate.h"
#include "platform/net/net_error.h"
#include "support/mensagem_enviada.h"
#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ne::edoc::nativo {
namespace {

QCoreApplication& AppDoMotor()
{
    static int argc = 1;
    static char name[] = "motor_mdfe_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

QString Elemento(const QByteArray& xml, const char* caminho)
{
    pugi::xml_document doc;
    doc.load_buffer(xml.constData(), size_t(xml.size()));
    return QString::fromUtf8(doc.first_element_by_path(caminho).child_value());
}

bool AssinaturaConfere(const QString& chave, const QByteArray& assinatura)
{
    const QByteArray pem = net::ClientCertificate::Load(test::TestPki::Get().clientPfx, test::TestPki::Get().password)
                               .Certificate()
                               .publicKey()
                               .toPem();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publica(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                                EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> contexto(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const QByteArray dados = chave.toLatin1();
    return EVP_DigestVerifyInit(contexto.get(), nullptr, EVP_sha1(), nullptr, publica.get()) == 1 &&
           EVP_DigestVerify(contexto.get(), reinterpret_cast<const unsigned char*>(assinatura.constData()),
                            size_t(assinatura.size()), reinterpret_cast<const unsigned char*>(dados.constData()),
                            size_t(dados.size())) == 1;
}

class MotorMDFeTest : public ::testing::Test {
protected:
    MotorMDFeTest() { fake.UseForThisProcess(); }

    MotorMDFe Motor(int totalMs = 20000) { return MotorMDFe(ConfiguracaoDeTeste(totalMs)); }
    QString Arquivo(const QString& chave, const char* sufixo) const
    {
        return QDir(pasta.path()).filePath(chave + QLatin1String(sufixo));
    }
    QByteArray Envia(MotorMDFe& motor, const ManifestoTX2& m)
    {
        return motor.EnviarMDFeSincrono(motor.AssinarMDFe(motor.ConverterTx2ParaXml(m.tx2)));
    }

    QCoreApplication& app = AppDoMotor();
    test::SefazFake fake;
    QTemporaryDir pasta;
    testing::ScopedEnv pastaXml{"NE_MDFE_PASTA_XML", pasta.path().toLocal8Bit()};
    testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
};

TEST_F(MotorMDFeTest, EachBuilderShapeIsAuthorisedAndLeavesItsProcessedManifest)
{
    const auto proc = EsquemaFiscal::Carrega(kPacoteMDFe, QStringLiteral("procMDFe_v3.00.xsd"));
    int numero = 8001;
    for (const char* nome : {"completo", "simples", "prazo"}) {
        SCOPED_TRACE(nome);
        auto motor = Motor();
        const ManifestoTX2 m = FixtureMDFe(QString::fromLatin1(nome), numero++);
        const QByteArray resposta = Envia(motor, m);
        EXPECT_TRUE(fake.SchemaRefusals().isEmpty()) << fake.SchemaRefusals().join(u'\n').toStdString();
        EXPECT_TRUE(fake.SignatureRefusals().isEmpty());
        const core::TRetornoManager r = mdfe::RetornoEnvioMDFe(resposta, m.chave);
        EXPECT_EQ(r.situacao, QStringLiteral("A")) << resposta.constData();
        EXPECT_FALSE(r.protocolo.isEmpty());

        QFile arquivo(Arquivo(m.chave, "-mdfe.xml"));
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        const QByteArray processado = arquivo.readAll();
        EXPECT_EQ(Elemento(processado, "mdfeProc/protMDFe/infProt/chMDFe"), m.chave);
        EXPECT_FALSE(proc->Valida(processado)) << proc->Valida(processado)->motivo.toStdString();
        EXPECT_FALSE(QFile::exists(Arquivo(m.chave, "-env.xml"))) << "nothing waits once SEFAZ answered";
    }
    EXPECT_EQ(fake.RequestsOf(QStringLiteral("MDFeRecepcaoSinc")).size(), 3);
}

TEST_F(MotorMDFeTest, AnUnknownFieldOrARefusedValueNamesItsLineAndNothingIsSent)
{
    struct Caso {
        QString troca;     // the fixture line replaced
        QString por;
        QString mensagem;  // what the refusal says
    };
    const Caso casos[] = {
        {QStringLiteral("xProd_201=CARNE BOVINA RESFRIADA"), QStringLiteral("xProduto_201=CARNE"),
         QStringLiteral("Campo TX2 não reconhecido: xProduto_201")},
        {QStringLiteral("UFFim_19=PR"), QStringLiteral("UFFim_19=XX"), QStringLiteral("UFFim")},
        {QStringLiteral("placa_rodo_17=MLK4C21"), QStringLiteral("placa_rodo_17=M-1"), QStringLiteral("placa")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.por.toStdString());
        ManifestoTX2 m = FixtureMDFe(QStringLiteral("completo"), 8010);
        const int indice = int(m.tx2.indexOf(c.troca));
        ASSERT_GE(indice, 0);
        m.tx2[indice] = c.por;
        auto motor = Motor();
        try {
            Envia(motor, m);
            ADD_FAILURE() << "sent";
        } catch (const ErroMDFe& e) {
            const QString mensagem = QString::fromUtf8(e.what());
            EXPECT_TRUE(mensagem.contains(c.mensagem)) << e.what();
            EXPECT_TRUE(mensagem.endsWith(QStringLiteral("(linha %1)").arg(indice + 1))) << e.what();
        }
    }
    // A key whose numeric code repeats the manifest's number.
    try {
        auto motor = Motor();
        Envia(motor, FixtureMDFe(QStringLiteral("simples"), 8011, 1, 8011));
        ADD_FAILURE() << "sent";
    } catch (const ErroMDFe& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
            QStringLiteral("O código numérico da chave de acesso do MDF-e 8011 repete o número do manifesto (00008011)")))
            << e.what();
    }
    // A manifest written offline under a key that says normal.
    try {
        ManifestoTX2 m = FixtureMDFe(QStringLiteral("simples"), 8012);
        const int indice = int(m.tx2.indexOf(QStringLiteral("tpEmis_15=1")));
        ASSERT_GE(indice, 0);
        m.tx2[indice] = QStringLiteral("tpEmis_15=2");
        auto motor = Motor();
        Envia(motor, m);
        ADD_FAILURE() << "sent";
    } catch (const ErroMDFe& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            QStringLiteral("A chave de acesso do MDF-e 8012 diz a forma de emissão 1 (Normal) e o MDF-e é emitido em 2 "
                           "(Contingência): ")))
            << e.what();
    }
    EXPECT_TRUE(fake.Requests().isEmpty());
}

TEST_F(MotorMDFeTest, TheQrCodeCarriesTheKeyAndInContingencyItsSignature)
{
    auto motor = Motor();
    const ManifestoTX2 normal = FixtureMDFe(QStringLiteral("simples"), 8011);
    const QString base = QStringLiteral("https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=%1&tpAmb=2");
    EXPECT_EQ(Elemento(motor.ConverterTx2ParaXml(normal.tx2), "MDFe/infMDFeSupl/qrCodMDFe"), base.arg(normal.chave));

    const ManifestoTX2 contingencia = FixtureMDFe(QStringLiteral("simples"), 8012, 2);
    const QString qrCode = Elemento(motor.ConverterTx2ParaXml(contingencia.tx2), "MDFe/infMDFeSupl/qrCodMDFe");
    const QString inicio = base.arg(contingencia.chave) + QStringLiteral("&sign=");
    ASSERT_TRUE(qrCode.startsWith(inicio)) << qrCode.toStdString();
    EXPECT_TRUE(AssinaturaConfere(contingencia.chave, QByteArray::fromBase64(qrCode.mid(inicio.size()).toLatin1())));
}

TEST_F(MotorMDFeTest, ARejectionADuplicateOrAnotherKeysProtocolIsNotAnAuthorisation)
{
    struct Caso {
        const char* cStat;
        const char* xMotivo;
        bool outraChave;
    };
    const Caso casos[] = {{"611", "Rejeicao: Existe MDF-e nao encerrado", false},
                          {"204", "Rejeicao: Duplicidade de MDF-e", false},
                          {"100", "Autorizado o uso do MDF-e", true}};
    int numero = 8013;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cStat);
        const ManifestoTX2 m = FixtureMDFe(QStringLiteral("simples"), numero++);
        test::SefazFake::NFeOutcome resultado{QString::fromLatin1(c.cStat), QString::fromLatin1(c.xMotivo), {}};
        if (c.outraChave)
            resultado.keyInProtocol = FixtureMDFe(QStringLiteral("simples"), 8049).chave;
        fake.ScriptMDFe(m.chave, resultado);
        auto motor = Motor();
        const core::TRetornoManager r = mdfe::RetornoEnvioMDFe(Envia(motor, m), m.chave);
        EXPECT_NE(r.situacao, QStringLiteral("A"));
        EXPECT_EQ(r.codigoRetorno, QString::fromLatin1(c.cStat));
        EXPECT_FALSE(QFile::exists(Arquivo(m.chave, "-mdfe.xml")));
    }
}

TEST_F(MotorMDFeTest, ASilentServiceEndsAtTheTimeLimitWithAClearMessage)
{
    const ManifestoTX2 m = FixtureMDFe(QStringLiteral("simples"), 8016);
    test::SefazFake::NFeOutcome mudo;
    mudo.silent = true;
    fake.ScriptMDFe(m.chave, mudo);
    auto motor = Motor(1500);
    QElapsedTimer relogio;
    relogio.start();
    try {
        Envia(motor, m);
        ADD_FAILURE() << "answered";
    } catch (const net::ENetError& e) {
        EXPECT_EQ(e.kind(), net::ENetError::Kind::Timeout);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Sem resposta da SEFAZ do MDF-e"))) << e.what();
    }
    EXPECT_LT(relogio.elapsed(), 10000);
    EXPECT_TRUE(QFile::exists(Arquivo(m.chave, "-env.xml"))) << "kept for the resolve to join its protocol";
}

TEST_F(MotorMDFeTest, AClosedManifestsConsultationGivesTheClosingDateAndProtocol)
{
    const ManifestoTX2 m = FixtureMDFe(QStringLiteral("simples"), 8017);
    fake.ScriptMDFeSituation(m.chave, {QStringLiteral("132"), QStringLiteral("Encerramento de MDF-e homologado"),
                                       test::SefazFake::ProcEventoMDFe(m.chave, QStringLiteral("110112"),
                                                                       QStringLiteral("958260000000777"),
                                                                       QStringLiteral("2026-12-19T10:15:00-03:00"))});
    auto motor = Motor();
    const core::TRetornoManager r = LerRetornoConsultaSituacao(QString::fromUtf8(motor.ConsultarMDFe(m.chave)));
    EXPECT_EQ(r.situacao, QStringLiteral("132"));
    EXPECT_EQ(r.protocoloEncerramento, QStringLiteral("958260000000777"));
    EXPECT_EQ(r.dataEncerramento, QStringLiteral("19/12/2026 10:15:00"));
}

TEST_F(MotorMDFeTest, AContingencyManifestIsKeptAndTheNextNormalQuerySendsIt)
{
    const ManifestoTX2 m = FixtureMDFe(QStringLiteral("completo"), 8018, 2);
    auto motor = Motor();
    motor.ModoOperacao(2);
    const QByteArray registrada = Envia(motor, m);
    EXPECT_TRUE(registrada.contains("REGISTRADA")) << registrada.constData();
    EXPECT_TRUE(fake.Requests().isEmpty()) << "issued offline";
    EXPECT_TRUE(QFile::exists(Arquivo(m.chave, "-env.xml")));

    // Another session, back in the normal mode.
    auto depois = Motor();
    const QByteArray resposta = depois.ConsultarMDFe(m.chave);
    EXPECT_EQ(fake.RequestsOf(QStringLiteral("MDFeRecepcaoSinc")).size(), 1);
    EXPECT_TRUE(fake.RequestsOf(QStringLiteral("MDFeConsulta")).isEmpty());
    EXPECT_EQ(mdfe::RetornoEnvioMDFe(resposta, m.chave).situacao, QStringLiteral("A")) << resposta.constData();
    EXPECT_TRUE(QFile::exists(Arquivo(m.chave, "-mdfe.xml")));
    EXPECT_FALSE(QFile::exists(Arquivo(m.chave, "-env.xml")));
}

TEST_F(MotorMDFeTest, EachEventIsSignedAndRegisteredAndARepeatedSequenceIsRefused)
{
    auto motor = Motor();
    const ManifestoTX2 fechado = FixtureMDFe(QStringLiteral("simples"), 8019);
    const ManifestoTX2 cancelado = FixtureMDFe(QStringLiteral("prazo"), 8020);
    const QString protocolo = mdfe::RetornoEnvioMDFe(Envia(motor, fechado), fechado.chave).protocolo;
    const QString outroProtocolo = mdfe::RetornoEnvioMDFe(Envia(motor, cancelado), cancelado.chave).protocolo;
    struct Caso {
        const char* oque;
        std::function<QByteArray()> envia;
        const char* cStat;
    };
    const QString chave = fechado.chave;
    const Caso casos[] = {
        {"driver 1", [&] { return motor.IncluirCondutorMDFe(chave, QStringLiteral("MARIA DE SOUZA"), "79079079006", 1); }, "135"},
        {"driver 1 again", [&] { return motor.IncluirCondutorMDFe(chave, QStringLiteral("MARIA DE SOUZA"), "79079079006", 1); }, "631"},
        {"driver 2", [&] { return motor.IncluirCondutorMDFe(chave, QStringLiteral("JOSÉ LIMA"), "79079079006", 2); }, "135"},
        {"closing", [&] { return motor.EncerrarMDFe(chave, protocolo, QDate(2026, 12, 19), "41", "4106902", 1); }, "135"},
        {"cancel, wrong protocol",
         [&] { return motor.CancelarMDFe(cancelado.chave, protocolo, QStringLiteral("Carga não embarcada no veículo"), 1); },
         "218"},
        {"cancel",
         [&] { return motor.CancelarMDFe(cancelado.chave, outroProtocolo, QStringLiteral("Carga não embarcada no veículo"), 1); },
         "135"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        const QByteArray resposta = c.envia();
        EXPECT_EQ(Elemento(resposta, "retEventoMDFe/infEvento/cStat"), QString::fromLatin1(c.cStat)) << resposta.constData();
    }
    EXPECT_TRUE(fake.SchemaRefusals().isEmpty()) << fake.SchemaRefusals().join(u'\n').toStdString();
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty()) << fake.SignatureRefusals().join(u'\n').toStdString();
    for (const char* registrado : {"-110114-1-proceve.xml", "-110114-2-proceve.xml", "-110112-1-proceve.xml"})
        EXPECT_TRUE(QFile::exists(Arquivo(chave, registrado))) << registrado;
    QFile cancelamento(Arquivo(cancelado.chave, "-110111-1-proceve.xml"));
    ASSERT_TRUE(cancelamento.open(QIODevice::ReadOnly));
    const auto proc = EsquemaFiscal::Carrega(kPacoteMDFe, QStringLiteral("procEventoMDFe_v3.00.xsd"));
    const auto falha = proc->Valida(cancelamento.readAll());
    EXPECT_FALSE(falha) << falha->motivo.toStdString();

    EXPECT_EQ(mdfe::RetornoConsultaMDFe(motor.ConsultarMDFe(chave), chave).situacao, QStringLiteral("E"));
    const core::TRetornoManager c = mdfe::RetornoConsultaMDFe(motor.ConsultarMDFe(cancelado.chave), cancelado.chave);
    EXPECT_EQ(c.situacao, QStringLiteral("C"));
    EXPECT_EQ(c.dataCancelamento, QStringLiteral("19/12/2026 11:00:00"));

    // The manifests and their events as SEFAZ read them: on one line, and
    // every signature verified by xmlsec1.
    for (const char* servico : {"MDFeRecepcaoSinc", "MDFeRecepcaoEvento"})
        for (const test::SefazRequest& pedido : fake.RequestsOf(QString::fromLatin1(servico))) {
            const QString problema = test::ProblemaDaMensagem(pedido.body);
            EXPECT_TRUE(problema.isEmpty()) << servico << ": " << problema.toStdString();
        }
}

// An event's time is the real instant at the offset of the issuer's state,
// whatever the zone of this session's clock; an engine not told the offset
// takes the standard one of the key's state (Santa Catarina's here).
TEST_F(MotorMDFeTest, AnEventsTimeIsTheRealInstantAtTheIssuersStateOffset)
{
    const struct {
        const char* fuso;
        int numero;
        const char* esperado;
    } casos[] = {{"-03:00", 8021, "-03:00"}, {"-04:00", 8022, "-04:00"}, {"", 8023, "-03:00"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.fuso);
        auto motor = Motor();
        if (*caso.fuso)
            motor.SetFusoHorario(QString::fromLatin1(caso.fuso));
        const ManifestoTX2 m = FixtureMDFe(QStringLiteral("simples"), caso.numero);
        ASSERT_FALSE(mdfe::RetornoEnvioMDFe(Envia(motor, m), m.chave).protocolo.isEmpty());
        motor.IncluirCondutorMDFe(m.chave, QStringLiteral("MARIA DE SOUZA"), "79079079006", 1);
        const auto pedidos = fake.RequestsOf(QStringLiteral("MDFeRecepcaoEvento"));
        ASSERT_FALSE(pedidos.isEmpty());
        const QByteArray& corpo = pedidos.back().body;
        const qsizetype de = corpo.indexOf("<dhEvento>") + 10;
        const QString dhEvento = QString::fromLatin1(corpo.mid(de, corpo.indexOf("</dhEvento>") - de));
        EXPECT_TRUE(dhEvento.endsWith(QString::fromLatin1(caso.esperado))) << dhEvento.toStdString();
        const QDateTime lido = QDateTime::fromString(dhEvento, Qt::ISODate);
        ASSERT_TRUE(lido.isValid()) << dhEvento.toStdString();
        EXPECT_LE(std::abs(lido.secsTo(QDateTime::currentDateTimeUtc())), 120) << dhEvento.toStdString();
    }
}

} // namespace
} // namespace ne::edoc::nativo
