// The native engine's NFC-e against the loopback SEFAZ: a model-65 lot
// converted, signed and given its QR code (online and offline), refused
// without the CSC, authorised, queried and cancelled at the NFC-e
// authoriser's addresses, and the service status.
#include "edoc/nativo/esquemas.h"
#include "edoc/nativo/lote_nfe_fixture.h"
#include "edoc/nativo/motor_nfce.h"
#include "fakes/sefaz_fake.h"
#include "platform/net/net_error.h"
#include "support/mensagem_enviada.h"
#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::edoc::nativo {
namespace {

// Qt keeps references to argc and argv for as long as the application lives, so all three are
// static. The application is built on the first call and shared by the tests of this process,
// since Qt allows one instance at a time.
QCoreApplication& AppDoMotorNFCe()
{
    static int argc = 1;
    static char name[] = "motor_nfce_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

const char* const kCscToken = "0123456789ABCDEF0123456789ABCDEF";

// tpEmis is the form of issue that ends up in the coupon: "1" is normal, "9" is the offline
// contingency that changes the layout of the QR code.
QString LoteDeUmCupom(int numero, const QString& tpEmis = "1")
{
    return CupomTX2(numero, tpEmis).join("\r\n");
}

// Takes the text between the first abre and the next fecha after it, so in a lot it reads the
// first note. An absent abre gives a null string, which the callers' comparisons then reject.
QString Entre(const QByteArray& xml, const char* abre, const char* fecha)
{
    const qsizetype i = xml.indexOf(abre);
    if (i < 0)
        return {};
    const qsizetype inicio = i + qsizetype(strlen(abre));
    return QString::fromUtf8(xml.mid(inicio, xml.indexOf(fecha, inicio) - inicio));
}

// The constructor points each of these at the loopback SEFAZ and the last test unsets them again,
// so a service added here is covered by both.
const QStringList kServicosNFCe = {"NFeStatusServico", "NFeAutorizacao", "NFeRetAutorizacao", "NFeConsultaProtocolo",
                                   "NFeRecepcaoEventoUF"};

// Builds the variable that holds a service's address: NFeAutorizacao gives
// NE_SEFAZ_NFEAUTORIZACAO_NFCE42_PRODUCAO, 42 being the code of Santa Catarina.
QByteArray VariavelDoServico(const QString& servico)
{
    return "NE_SEFAZ_" + servico.toUpper().toLatin1() + "_NFCE42_PRODUCAO";
}

// The settings are in the environment before a test body builds its engine. Members are
// initialised in the order declared: the Qt application comes before the fake, and pasta before
// pastaXml, which reads its path.
class MotorNFCeTest : public ::testing::Test {
protected:
    MotorNFCeTest()
    {
        // This variable and the next are set without Define, so the destructor leaves them in
        // place for the following tests.
        qputenv("NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR);
        qputenv("NE_SEFAZ_CA_BUNDLE", test::TestPki::Get().caPem.toLocal8Bit());
        // The NFC-e authoriser of Santa Catarina is the loopback SEFAZ.
        for (const QString& servico : kServicosNFCe)
            Define(VariavelDoServico(servico), fake.Url(servico).toString().toLatin1());
        // The CSC is a pair, identifier and token, filed under the issuer's CNPJ and the
        // environment. The identifier 000001 shows up in the QR code without its leading zeros, as
        // 1.
        Define("NE_NFCE_CSC_ID_" + cnpj + "_PRODUCAO", "000001");
        Define("NE_NFCE_CSC_" + cnpj + "_PRODUCAO", kCscToken);
        Define("NE_NFCE_URL_QRCODE_SC_PRODUCAO", "https://sat.sef.sc.gov.br/nfce/consulta");
        Define("NE_NFCE_URL_CHAVE_SC_PRODUCAO", "https://sat.sef.sc.gov.br/nfce/consulta");
    }
    ~MotorNFCeTest() override
    {
        for (const QByteArray& nome : definidas)
            qunsetenv(nome.constData());
    }
    // Sets a variable and notes its name so that the destructor removes it. A test may unset one
    // earlier, since unsetting it twice does no harm.
    void Define(const QByteArray& nome, const QByteArray& valor)
    {
        qputenv(nome.constData(), valor);
        definidas << nome;
    }

    MotorNFCe Motor() { return MotorNFCe(ConfiguracaoDeTeste()); }

    QCoreApplication& app = AppDoMotorNFCe();
    test::SefazFake fake;
    QTemporaryDir pasta;
    testing::ScopedEnv pastaXml{"NE_NFE_PASTA_XML", pasta.path().toLocal8Bit()};
    const QByteArray cnpj = test::TestPki::Get().cnpj.toLatin1();
    QList<QByteArray> definidas;
};

TEST_F(MotorNFCeTest, ACouponIsSignedWithItsQrCodeAndAuthorisedAtTheNFCeAuthoriser)
{
    auto motor = Motor();
    const QByteArray lote = motor.AssinarNota(motor.ConverterLoteParaXml(LoteDeUmCupom(31)));
    const QString chave = Entre(lote, "Id=\"NFe", "\"");
    ASSERT_EQ(chave.size(), 44);
    // The key opens with state (2 digits), year and month (4) and CNPJ (14), so the model sits at
    // position 20: 65 for a coupon, 55 for an NF-e.
    EXPECT_EQ(chave.mid(20, 2), QStringLiteral("65"));
    // The schema fixes this order inside NFe. The signature refers to infNFe, so the supplement
    // with the QR code lies outside what is signed.
    EXPECT_LT(lote.indexOf("</infNFe>"), lote.indexOf("<infNFeSupl>"));
    EXPECT_LT(lote.indexOf("</infNFeSupl>"), lote.indexOf("<Signature"));

    // The hash is the SHA-1 of the parameters and the CSC.
    const QString qrCode = Entre(lote, "<qrCode>", "</qrCode>");
    const QString parametros = qrCode.section(QStringLiteral("?p="), 1);
    EXPECT_EQ(qrCode.section(QStringLiteral("?p="), 0, 0), QStringLiteral("https://sat.sef.sc.gov.br/nfce/consulta"));
    // Online, the fields before the hash are key, QR code version 2, environment 2 and the CSC
    // identifier 1.
    EXPECT_EQ(parametros.section(u'|', 0, 3), chave + QStringLiteral("|2|2|1")) << "the fixture's coupon is of homologation";
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash((parametros.section(u'|', 0, 3) + QLatin1String(kCscToken)).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex()
            .toUpper());
    // Section 4 runs to the end of the text, so an extra field after the hash would also break
    // this equality.
    EXPECT_EQ(parametros.section(u'|', 4), hash);
    EXPECT_FALSE(lote.contains(kCscToken)) << "the CSC itself never leaves";

    const QByteArray resposta = motor.EnviarNFSincrono("3", lote);
    EXPECT_TRUE(resposta.contains("<cStat>100</cStat>")) << resposta.constData();
    EXPECT_TRUE(fake.SchemaRefusals().isEmpty()) << fake.SchemaRefusals().join(u'\n').toStdString();
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty());
    ASSERT_EQ(fake.RequestsOf("NFeAutorizacao").size(), 1);
    EXPECT_TRUE(fake.RequestsOf("NFeAutorizacao")[0].body.contains("<infNFeSupl>"));
    EXPECT_TRUE(motor.ConsultarNF(chave).contains("<cStat>100</cStat>"));

    // The coupon's cancellation event at the NFC-e authoriser.
    const QByteArray cancelamento = motor.CancelarNF(chave, fake.AuthorisedProtocol(chave),
                                                     "Cliente desistiu da compra no caixa", "2026-12-10T11:00:00",
                                                     "-03:00", "1");
    EXPECT_TRUE(cancelamento.contains("<cStat>135</cStat>")) << cancelamento.constData();
    // Swapping the two model digits keeps the key at 44 characters, so its length gives no reason
    // for the refusal.
    EXPECT_THROW(motor.CancelarNF(chave.left(20) + "55" + chave.mid(22), "1", "Cliente desistiu da compra", "", "", "1"),
                 ErroNFe)
        << "an NF-e's key is no coupon";

    const QByteArray status = motor.StatusDoServico();
    EXPECT_TRUE(status.contains("<cStat>107</cStat>")) << status.constData();

    // The coupon and its cancellation as SEFAZ read them: on one line, and
    // every signature verified by xmlsec1.
    for (const char* servico : {"NFeAutorizacao", "NFeRecepcaoEventoUF", "NFeRecepcaoEvento"})
        for (const test::SefazRequest& pedido : fake.RequestsOf(QString::fromLatin1(servico))) {
            const QString problema = test::ProblemaDaMensagem(pedido.body);
            EXPECT_TRUE(problema.isEmpty()) << servico << ": " << problema.toStdString();
        }
}

TEST_F(MotorNFCeTest, AnOfflineCouponsQrCodeCarriesDayValueAndDigest)
{
    auto motor = Motor();
    const QByteArray lote = motor.AssinarNota(motor.ConverterLoteParaXml(LoteDeUmCupom(32, "9")));
    const QString qrCode = Entre(lote, "<qrCode>", "</qrCode>");
    const QStringList partes = qrCode.section(QStringLiteral("?p="), 1).split(u'|');
    // Offline the code has eight fields: key, version, environment, day, total, digest, CSC
    // identifier and hash. The count is asserted first because the lines below index into the
    // list.
    ASSERT_EQ(partes.size(), 8) << qrCode.toStdString();
    EXPECT_EQ(partes[1], QStringLiteral("2"));
    EXPECT_EQ(partes[3], QStringLiteral("10")) << "the day of issue";
    EXPECT_EQ(partes[4], Entre(lote, "<vNF>", "</vNF>"));
    // What is encoded is the Base64 text of the digest, character by character, not the bytes it
    // stands for: a SHA-1 digest has 28 Base64 characters and so becomes 56 hexadecimal digits.
    // The note's digest must therefore be known before its QR code is written.
    EXPECT_EQ(partes[5], QString::fromLatin1(Entre(lote, "<DigestValue>", "</DigestValue>").toLatin1().toHex()));
    EXPECT_EQ(partes[6], QStringLiteral("1"));
    // The hash covers the first seven fields with their separators, followed directly by the CSC
    // token.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash((partes.mid(0, 7).join(u'|') + QLatin1String(kCscToken)).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex()
            .toUpper());
    EXPECT_EQ(partes[7], hash);
    EXPECT_TRUE(motor.EnviarNFSincrono("4", lote).contains("<cStat>100</cStat>"));
    EXPECT_TRUE(fake.SchemaRefusals().isEmpty()) << fake.SchemaRefusals().join(u'\n').toStdString();
}

TEST_F(MotorNFCeTest, WithoutTheCscNothingIsSignedOrSent)
{
    // Just the token goes away; the identifier and the addresses stay set, so the refusal can be
    // put down to the missing token.
    qunsetenv(("NE_NFCE_CSC_" + cnpj + "_PRODUCAO").constData());
    auto motor = Motor();
    // Conversion does not need the CSC. The refusal belongs to AssinarNota, which writes the QR
    // code.
    const QByteArray xml = motor.ConverterLoteParaXml(LoteDeUmCupom(33));
    try {
        motor.AssinarNota(xml);
        ADD_FAILURE() << "signed without a CSC";
    } catch (const ErroNFe& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("CSC da NFC-e não configurado para o CNPJ")))
            << e.what();
    }
    EXPECT_TRUE(fake.Requests().isEmpty());
    EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty()) << "no signed coupon kept";
}

TEST_F(MotorNFCeTest, TheNFCeAuthoriserIsOnlyASetting)
{
    // With the five addresses unset the engine must stop with an error that names the missing
    // setting, not fall back on some default address.
    for (const QString& servico : kServicosNFCe)
        qunsetenv(VariavelDoServico(servico).constData());
    auto motor = Motor();
    try {
        motor.StatusDoServico();
        ADD_FAILURE() << "a coupon reached an address nobody set";
    } catch (const net::ENetError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("sefaz/NFeStatusServico_NFCE42_producao")))
            << e.what();
    }
    EXPECT_TRUE(fake.Requests().isEmpty());
}

} // namespace
} // namespace ne::edoc::nativo
