// The PIX core without a PSP: BR Codes checked against the Central Bank's
// own example and the receiver's limits, key kinds, the log and the
// credentials held scrambled.
#include "payments/pix_brcode.h"
#include "payments/pix_cd_loc.h"
#include "payments/pix_segredo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::payments::pix {
namespace {

TEST(PixBrCode, CrcOfTheCheckString)
{
    EXPECT_EQ(Crc16CcittFalse("123456789"), 0x29B1);
}

TEST(PixBrCode, StaticCodeOfTheCentralBankManual)
{
    PixCDLoc loc;
    loc.recebedor.SetNome(QStringLiteral("Fulano de Tal"));
    loc.recebedor.SetCidade(QStringLiteral("BRASILIA"));
    EXPECT_EQ(loc.GerarQRCodeEstatico(QStringLiteral("123e4567-e12b-12d1-a456-426655440000")),
              QStringLiteral("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
                             "5913Fulano de Tal6008BRASILIA62070503***63041D3D"));
}

class PixDinamico : public ::testing::Test {
protected:
    PixDinamico()
    {
        loc.recebedor.SetNome(QStringLiteral("Frigorífico Serra Azul Ltda"));
        loc.recebedor.SetCidade(QStringLiteral("Chapecó"));
        loc.recebedor.SetCEP(QStringLiteral("89801000"));
    }
    PixCDLoc loc;
    const QString location = QStringLiteral("pix.example.com.br/qr/v2/9d36b84fc70b478fb95c12729b90ca25");
};

TEST_F(PixDinamico, CodeOfALocationWithAndWithoutAmount)
{
    EXPECT_EQ(loc.GerarQRCodeDinamico(location),
              QStringLiteral("00020101021226790014br.gov.bcb.pix2557pix.example.com.br/qr/v2/"
                             "9d36b84fc70b478fb95c12729b90ca255204000053039865802BR5925Frigorifico Serra Azul Lt"
                             "6007Chapeco61088980100062070503***6304A69F"));
    const QString comValor = loc.GerarQRCodeDinamico(QStringLiteral("https://") + location, {}, 10.50);
    EXPECT_TRUE(comValor.contains(QStringLiteral("5303986540510.505802BR"))) << comValor.toStdString();
    EXPECT_TRUE(comValor.endsWith(QStringLiteral("6304B730"))) << comValor.toStdString();
    // The CRC covers everything before it, its own id and length included.
    EXPECT_TRUE(CrcConfere(comValor));
    EXPECT_FALSE(CrcConfere(QString(comValor).replace(QStringLiteral("10.50"), QStringLiteral("10.51"))));
}

TEST_F(PixDinamico, MissingReceiverDataIsNamedLineByLine)
{
    PixCDLoc vazio;
    try {
        vazio.GerarQRCodeDinamico(location);
        FAIL();
    } catch (const EPixException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Nome do Recebedor não informado\nCidade do Recebedor não informada\n"));
    }
    try {
        loc.GerarQRCodeEstatico(QStringLiteral("abc"));
        FAIL();
    } catch (const EPixException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Chave Pix inválida\n"));
    }
}

TEST_F(PixDinamico, QrImageHoldsTheCode)
{
    const QImage imagem = ImagemQrCode(loc.GerarQRCodeDinamico(location), 3);
    ASSERT_FALSE(imagem.isNull());
    EXPECT_EQ(imagem.width(), imagem.height());
    EXPECT_EQ(imagem.pixelColor(0, 0), QColor(Qt::white));  // quiet zone
    EXPECT_EQ(imagem.pixelColor(4 * 3, 4 * 3), QColor(Qt::black));  // corner of a finder pattern
}

TEST(PixRecebedor, LimitsOfTheReceiver)
{
    Recebedor r;
    r.SetNome(QString(40, u'N'));
    EXPECT_EQ(r.Nome().size(), 25);
    r.SetCidade(QStringLiteral("São José dos Pinhais"));
    EXPECT_EQ(r.Cidade(), QStringLiteral("Sao Jose dos Pi"));
    r.SetCEP(QStringLiteral("89.801-000"));
    EXPECT_EQ(r.CEP(), QStringLiteral("89801000"));
    for (int aceito : {0, 100, 9999})
        EXPECT_NO_THROW(r.SetCodCategoriaComerciante(aceito));
    for (int recusado : {50, 10000, -1}) {
        try {
            r.SetCodCategoriaComerciante(recusado);
            FAIL() << recusado;
        } catch (const EPixException& e) {
            EXPECT_EQ(e.Mensagem(), QStringLiteral("MCC fora da Faixa, 0100-9999"));
        }
    }
    EXPECT_NO_THROW(r.SetUF(QStringLiteral("sc")));
    EXPECT_EQ(r.UF(), QStringLiteral("SC"));
    EXPECT_THROW(r.SetUF(QStringLiteral("XX")), EPixException);
}

TEST(PixChave, KindsOfKey)
{
    const struct {
        const char* chave;
        TipoChave tipo;
    } casos[] = {
        {"52998224725", TipoChave::CPF},
        {"52998224724", TipoChave::Nenhuma},
        {"11222333000181", TipoChave::CNPJ},
        {"+5549999887766", TipoChave::Celular},
        {"+554999988776", TipoChave::Nenhuma},
        {"financeiro@serraazul.com.br", TipoChave::Email},
        {"financeiro@", TipoChave::Nenhuma},
        {" 123e4567-e12b-12d1-a456-426655440000 ", TipoChave::Aleatoria},
        {"123e4567-e12b-12d1-a456-42665544000g", TipoChave::Nenhuma},
        {"abc", TipoChave::Nenhuma},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(DetectaTipoChave(QString::fromUtf8(caso.chave)), caso.tipo) << caso.chave;
}

TEST(PixLog, LevelFileAndHandler)
{
    QTemporaryDir dir;
    PixCDLoc loc;
    loc.RegistrarLog(QStringLiteral("sem arquivo"));  // nothing, nowhere
    loc.arqLog = dir.filePath(QStringLiteral("pix.log"));
    loc.RegistrarLog(QStringLiteral("linha de nível 1"));
    loc.RegistrarLog(QStringLiteral("linha de nível 3"), 3);
    QStringList vistas;
    loc.quandoGravarLog = [&](const QString& linha, bool& tratado) {
        vistas << linha;
        tratado = linha.contains(QStringLiteral("tratada"));
    };
    loc.RegistrarLog(QStringLiteral("tratada"));
    QFile arquivo(loc.arqLog);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromLatin1(arquivo.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_TRUE(linhas[0].endsWith(QStringLiteral(" - linha de nível 1")));
    EXPECT_EQ(linhas[0].size(), QStringLiteral("dd/mm/yy hh:nn:ss:zzz - linha de nível 1").size());
    EXPECT_EQ(vistas, QStringList{QStringLiteral("tratada")});
}

TEST(PixSegredo, HeldScrambledAndReadBack)
{
    const QString claro = QStringLiteral("segredo-do-cliente-0123456789");
    Segredo s;
    s.Define(claro);
    const QByteArray cifrado(reinterpret_cast<const char*>(s.Cifrado().data()), qsizetype(s.Cifrado().size()));
    EXPECT_FALSE(cifrado.contains("segredo"));
    EXPECT_EQ(s.Revela().Texto(), claro);
    EXPECT_TRUE(s.Igual(claro));
    EXPECT_FALSE(s.Igual(claro + u'x'));
    // Two values set alike are scrambled apart (a nonce each).
    Segredo t;
    t.Define(claro);
    EXPECT_NE(t.Cifrado(), s.Cifrado());
    Segredo copia = s;
    EXPECT_EQ(copia.Revela().Texto(), claro);
    s.Define(QString());
    EXPECT_TRUE(s.Vazio());
}

} // namespace
} // namespace ne::payments::pix
