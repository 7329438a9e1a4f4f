// The slip title's PIX methods against the loopback PSP of bank 341: a new
// location and its BR Code, the stored one rebuilt without a request, other
// banks left empty, charges created, reused while active, replaced, read.
#include "payments/pix_brcode.h"
#include "payments/pix_titulo.h"

#include "fakes/psp_fake.h"
#include "fakes/test_pki.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace ne::payments::pix {
namespace {

struct AplicacaoDoTitulo {
    AplicacaoDoTitulo()
    {
        static int argc = 1;
        static char name[] = "pix_titulo_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            static QCoreApplication app(argc, argv);
    }
};

class TituloPixTest : public ::testing::Test {
protected:
    TituloPixTest() : titulo(HostsItau{fake.Url(), fake.Url(), fake.Url(), test::TestPki::Get().caPem})
    {
        TEmissaoQrCode& e = titulo.EmissaoQrCode;
        e.Gerar = 1;
        e.ChavePIX = QStringLiteral("11222333000181");
        e.RecebedorNome = QStringLiteral("Frigorífico Serra Azul Ltda");
        e.RecebedorCidade = QStringLiteral("Chapecó");
        e.RecebedorUF = QStringLiteral("SC");
        e.RecebedorCEP = QStringLiteral("89801-000");
        e.TimeOut = 5000;
        e.CodigoBanco = 341;
        e.ClientID = QStringLiteral("cliente-341");
        e.ClientSecret = QStringLiteral("segredo do cliente +&=");
        const QString pasta = QFileInfo(test::TestPki::Get().clientPem).absolutePath();
        e.ArqCertificado = test::TestPki::Get().clientPem;
        e.ArqChavePrivada = pasta + QStringLiteral("/client.key");
        e.ValorOriginal = 870;
        e.TempoExpiracao = 30 * 86400 + 172800;
        e.Vencimento = QDate::currentDate().addDays(30);
    }

    AplicacaoDoTitulo app;
    test::PspFake fake;
    TituloPix titulo;
};

TEST_F(TituloPixTest, NewLocationOverMutualTlsInProduction)
{
    titulo.EmissaoQrCode.Ambiente = 1;
    const TQrCodePIX& r = titulo.GerarLocationPix();
    EXPECT_EQ(r.idLocation, QStringLiteral("1"));
    EXPECT_FALSE(r.Location.isEmpty());
    EXPECT_TRUE(r.QrCode.contains(r.Location));
    EXPECT_TRUE(CrcConfere(r.QrCode)) << r.QrCode.toStdString();
    EXPECT_FALSE(fake.RequestsTo(QStringLiteral("/loc")).first().clientCertificate.isEmpty());
}

TEST_F(TituloPixTest, StoredLocationRebuiltWithoutRequestAndOtherBanksEmpty)
{
    titulo.EmissaoQrCode.idLocation = QStringLiteral("7");
    titulo.EmissaoQrCode.Location = QStringLiteral("pix.example.com.br/qr/v2/9d36b84fc70b478fb95c12729b90ca25");
    const TQrCodePIX& r = titulo.GerarLocationPix();
    EXPECT_TRUE(fake.Requests().isEmpty());
    EXPECT_EQ(r.QrCode, QStringLiteral("00020101021226790014br.gov.bcb.pix2557pix.example.com.br/qr/v2/"
                                       "9d36b84fc70b478fb95c12729b90ca255204000053039865802BR5925Frigorifico Serra Azul Lt"
                                       "6007Chapeco61088980100062070503***6304A69F"));
    titulo.EmissaoQrCode.Location.clear();
    EXPECT_TRUE(titulo.GerarLocationPix().QrCode.isEmpty());

    titulo.EmissaoQrCode.idLocation.clear();
    titulo.EmissaoQrCode.CodigoBanco = 748;
    EXPECT_TRUE(titulo.GerarLocationPix().QrCode.isEmpty());
    EXPECT_TRUE(titulo.QRCodePix.idLocation.isEmpty());
    titulo.EmissaoQrCode.CodigoBanco = 341;
    titulo.EmissaoQrCode.Gerar = 0;
    EXPECT_TRUE(titulo.GerarCobrancaImediataPix().QrCode.isEmpty());
    EXPECT_TRUE(fake.Requests().isEmpty());
}

TEST_F(TituloPixTest, ImmediateChargeReusedWhileActive)
{
    titulo.EmissaoQrCode.CompradorNome = QStringLiteral("Mercado Bom Preço");
    titulo.EmissaoQrCode.CompradorDocumento = QStringLiteral("529.982.247-25");
    const TQrCodePIX primeira = titulo.GerarCobrancaImediataPix();
    ASSERT_FALSE(primeira.IdTX.isEmpty());
    EXPECT_EQ(primeira.IdTX.size(), 32);
    EXPECT_TRUE(CrcConfere(primeira.QrCode));
    EXPECT_EQ(fake.Cobranca(primeira.IdTX).value("devedor").toObject().value("cpf").toString(), QStringLiteral("52998224725"));
    EXPECT_EQ(fake.Cobranca(primeira.IdTX).value("valor").toObject().value("original").toString(), QStringLiteral("870.00"));

    titulo.EmissaoQrCode.TXID = primeira.IdTX;
    titulo.EmissaoQrCode.idLocation = primeira.idLocation;
    titulo.EmissaoQrCode.Location = primeira.Location;
    EXPECT_EQ(titulo.GerarCobrancaImediataPix().IdTX, primeira.IdTX);

    fake.SetStatusCobranca(primeira.IdTX, QStringLiteral("CONCLUIDA"));
    titulo.EmissaoQrCode.TXID = primeira.IdTX;
    EXPECT_NE(titulo.GerarCobrancaImediataPix().IdTX, primeira.IdTX);

    titulo.EmissaoQrCode.CompradorDocumento.clear();
    try {
        titulo.GerarCobrancaImediataPix();
        FAIL();
    } catch (const EPixException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ"));
    }
}

TEST_F(TituloPixTest, ChargeWithDueDateReplacesThePreviousAndQueriesNeverRaise)
{
    titulo.EmissaoQrCode.CompradorNome = QStringLiteral("Frigorífico Cliente");
    titulo.EmissaoQrCode.CompradorDocumento = QStringLiteral("11.222.333/0001-81");
    titulo.EmissaoQrCode.DescontoModaliade = 1;
    titulo.EmissaoQrCode.DescontoValorPerc = 5;
    const QString primeira = titulo.GerarCobrancaPix().IdTX;
    ASSERT_FALSE(primeira.isEmpty());
    EXPECT_EQ(fake.Cobranca(primeira).value("devedor").toObject().value("cnpj").toString(), QStringLiteral("11222333000181"));
    titulo.EmissaoQrCode.TXID = primeira;
    const QString segunda = titulo.GerarCobrancaPix().IdTX;
    EXPECT_NE(segunda, primeira);
    EXPECT_EQ(fake.Cobranca(primeira).value("status").toString(), QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR"));

    // Location query: a location created before, then one the PSP lacks.
    titulo.EmissaoQrCode.idLocation.clear();
    const QString id = titulo.GerarLocationPix().idLocation;
    titulo.EmissaoQrCode.idLocation = id;
    EXPECT_TRUE(CrcConfere(titulo.ConsultarLocation().QrCode));
    titulo.EmissaoQrCode.idLocation = QStringLiteral("999");
    EXPECT_NO_THROW(titulo.ConsultarLocation());
    EXPECT_TRUE(titulo.QRCodePix.QrCode.isEmpty());
    titulo.EmissaoQrCode.idLocation = QStringLiteral("abc");
    const int antes = fake.Requests().size();
    EXPECT_NO_THROW(titulo.ConsultarCobrancaImediataTXId());
    EXPECT_EQ(fake.Requests().size(), antes);
}

} // namespace
} // namespace ne::payments::pix
