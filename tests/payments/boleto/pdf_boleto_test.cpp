/*
 * Prints slips to PDF and reads them back with outside tools, comparing the page with what the
 * title itself computed. Titulo builds a filled title for a bank, CodigoBarra gives the expected
 * code and typeable line, and GerarPDF writes the file that is then scanned and searched for text.
 * The programs pdftoppm, zbarimg and qpdf must be installed: Saida returns empty text when one
 * cannot run, and the expectations then fail.
 */
#include "payments/boleto/titulo.h"

#include "leitura_pdf.h"
#include "support/report_pdf.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::payments::boleto {
namespace {

TgbTitulo Titulo(const char* banco)
{
    TgbTitulo titulo;
    titulo.Cedente.Nome = QStringLiteral("Frigorífico Modelo Ltda");
    titulo.Cedente.NumeroCPFCGC = QStringLiteral("12345678000190");
    titulo.Cedente.CodigoCedente = QStringLiteral("1234567");
    titulo.Cedente.CodigoConvenio = QStringLiteral("1234567");
    auto& conta = titulo.Cedente.ContaBancaria;
    conta.Banco.Codigo = QString::fromLatin1(banco);
    // The comparison goes through QByteArray because == between two const char pointers would
    // compare addresses, not characters.
    titulo.Cedente.Cedente7posicoes = banco == QByteArray("104");
    conta.CodigoAgencia = QStringLiteral("1234");
    conta.NumeroConta = QStringLiteral("12345");
    conta.DigitoConta = QStringLiteral("6");
    conta.NossoNumeroRegraPadrao = 1;
    conta.ImprimirDigitoBoleto = true;
    titulo.Sacado.Nome = QStringLiteral("Açougue São João");
    titulo.Sacado.NumeroCPFCGC = QStringLiteral("98765432000110");
    titulo.Sacado.Endereco = {QStringLiteral("Rua das Flores, 10"), {}, QStringLiteral("Centro"),
                              QStringLiteral("Chapecó"), QStringLiteral("SC"), QStringLiteral("89801000")};
    titulo.LocalPagamento = QStringLiteral("Pagável em qualquer banco até o vencimento");
    // The slash cannot stay in a file name; the test below expects it as a hyphen in "Boleto_NF
    // 123-1_4711.pdf".
    titulo.NumeroDocumento = QStringLiteral("NF 123/1");
    // For 001 the number has 17 digits: the agreement code 1234567 followed by 0000000123. The
    // other banks get the short 123.
    titulo.NossoNumero = banco == QByteArray("001") ? QStringLiteral("12345670000000123") : QStringLiteral("123");
    titulo.Carteira = banco == QByteArray("341") ? QStringLiteral("109") : QStringLiteral("09");
    titulo.DataDocumento = QDate(2025, 2, 1);
    titulo.DataVencimento = QDate(2025, 3, 10);
    titulo.DataProcessamento = QDateTime(QDate(2025, 2, 1), QTime(9, 0));
    titulo.ValorDocumento = Decimal::Parse(u"1234.56");
    return titulo;
}

TEST(PdfBoleto, TheSlipCarriesABarCodeAScannerReadsAndTheTypeableLine)
{
    const QString pasta = report::test::OutputPath(QStringLiteral("boletos"));
    QDir().mkpath(pasta);
    const QString brCode = QStringLiteral(
        "00020101021226900014br.gov.bcb.pix2568pix.example.com.br/qr/v2/cobv/9d36b84fc70b478fb95c12729b90ca25"
        "5204000053039865406123456580"
        "2BR5920Frigorifico Modelo6007Chapeco62070503***6304ABCD");
    for (const char* banco : {"001", "033", "041", "104", "237", "341", "422", "756"}) {
        SCOPED_TRACE(banco);
        TgbTitulo titulo = Titulo(banco);
        // Just one bank gets the PIX code and the delivery stub, so the other rounds show that the
        // stub stays off when not requested.
        const bool comPix = banco == QByteArray("341");
        if (comPix) {
            titulo.QRCodePix().QrCode = brCode;
            titulo.ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aSim;
        }
        const TgbCodigoBarra codigo = titulo.CodigoBarra();
        const QString arquivo = titulo.GerarPDF(QStringLiteral("4711"), {QStringLiteral("Não receber após 30 dias.")},
                                                pasta);
        EXPECT_EQ(QFileInfo(arquivo).fileName(), QStringLiteral("Boleto_NF 123-1_4711.pdf"));
        const QStringList lidos = CodigosLidos(arquivo);
        // zbarimg puts the kind of code before its content, I2/5 for the interleaved bar code and
        // QR-Code for the PIX one, so the prefix is part of the match.
        EXPECT_TRUE(lidos.contains(QStringLiteral("I2/5:") + codigo.Codigo)) << lidos.join(u' ').toStdString();
        if (comPix)
            EXPECT_TRUE(lidos.contains(QStringLiteral("QR-Code:") + brCode)) << lidos.join(u' ').toStdString();
        // LinhaDigitavel holds bare digits while the page shows them grouped. The cuts of 5.5,
        // 5.6, 5.6, 1 and 14 digits add up to 47.
        const QString& l = codigo.LinhaDigitavel;
        const QString grupos = l.mid(0, 5) + u'.' + l.mid(5, 5) + u' ' + l.mid(10, 5) + u'.' + l.mid(15, 6) + u' '
                               + l.mid(21, 5) + u'.' + l.mid(26, 6) + u' ' + l.mid(32, 1) + u' ' + l.mid(33, 14);
        const QString texto = report::test::PdfPageText(arquivo, 1);
        EXPECT_EQ(texto.count(grupos), 2) << "the receipt and the compensation form";
        EXPECT_TRUE(texto.contains(QStringLiteral("Não receber após 30 dias.")));
        EXPECT_EQ(texto.contains(QStringLiteral("Comprovante de Entrega")), comPix) << "the stub when asked for";
        // Saida gives empty text on a non-zero exit, so any output here means qpdf accepted the
        // file's structure.
        EXPECT_FALSE(Saida(QStringLiteral("qpdf"), {QStringLiteral("--check"), arquivo}).isEmpty());
    }
}

TEST(PdfBoleto, ABankWithoutALayoutIsRefusedWithoutAFile)
{
    // A fresh folder starts empty, which is what lets the last check show that the refusal left
    // nothing behind.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    TgbTitulo titulo = Titulo("399");
    try {
        titulo.GerarPDF(QStringLiteral("4711"), {}, pasta.path());
        // Reached only when GerarPDF returns normally; without it a missing refusal would go
        // unnoticed.
        ADD_FAILURE() << "no refusal";
    } catch (const BoletoRecusado& erro) {
        EXPECT_EQ(erro.Mensagem(), QStringLiteral("Leiaute de boleto não disponível para o banco 399"));
    }
    EXPECT_TRUE(QDir(pasta.path()).isEmpty());
}

} // namespace
} // namespace ne::payments::boleto
