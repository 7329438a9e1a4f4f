// The engine's DANFC-e: an 80 mm receipt of a processed coupon (3 and 100
// items) read back from the PDF, the offline coupon before its protocol, and
// the QR code's text taken from the coupon's own infNFeSupl.
#include "edoc/danfe.h"
#include "edoc/nativo/danfce.h"
#include "edoc/nativo/lote_nfe_fixture.h"
#include "edoc/nativo/motor_nfce.h"
#include "platform/ui/application.h"
#include "support/report_pdf.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::edoc::nativo {
namespace {

class DanfceDoMotor : public ::testing::Test {
protected:
    DanfceDoMotor()
    {
        ui::App();
        const QByteArray cnpj = test::TestPki::Get().cnpj.toLatin1();
        Define("NE_NFCE_CSC_ID_" + cnpj + "_PRODUCAO", "1");
        Define("NE_NFCE_CSC_" + cnpj + "_PRODUCAO", "CSC-DE-TESTE-0001");
        Define("NE_NFCE_URL_QRCODE_SC_PRODUCAO", "https://sat.sef.sc.gov.br/nfce/consulta");
        Define("NE_NFCE_URL_CHAVE_SC_PRODUCAO", "https://sat.sef.sc.gov.br/nfce/consulta");
    }
    ~DanfceDoMotor() override
    {
        for (const QByteArray& nome : definidas)
            qunsetenv(nome.constData());
    }
    void Define(const QByteArray& nome, const QByteArray& valor)
    {
        qputenv(nome.constData(), valor);
        definidas << nome;
    }
    // The coupon signed by the engine: its key and its NFe element.
    std::pair<QString, QByteArray> Assinado(const QStringList& tx2)
    {
        const QByteArray lote = motor.AssinarNota(motor.ConverterLoteParaXml(tx2.join("\n")));
        const qsizetype inicio = lote.indexOf("<NFe ");
        const QByteArray nota = lote.mid(inicio, lote.indexOf("</NFe>") + 6 - inicio);
        return {QString::fromLatin1(nota.mid(nota.indexOf("Id=\"NFe") + 7, 44)), nota};
    }
    // Leaves "<key>-nfe.xml" (or, offline, "<key>-env.xml") as the engine would.
    void Guarda(const QString& chave, const QByteArray& nota, bool processada = true) const
    {
        QFile arquivo(QDir(pasta.path()).filePath(chave + (processada ? "-nfe.xml" : "-env.xml")));
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        if (!processada) {
            arquivo.write(nota);
            return;
        }
        arquivo.write("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + nota +
                      "<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><verAplic>T</verAplic><chNFe>" +
                      chave.toLatin1() + "</chNFe><dhRecbto>2026-12-10T10:00:05-03:00</dhRecbto><nProt>"
                      "342000000000031</nProt><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                      "</infProt></protNFe></nfeProc>");
    }

    QList<QByteArray> definidas;
    QTemporaryDir pasta;
    testing::ScopedEnv pastaXml{"NE_NFE_PASTA_XML", pasta.path().toLocal8Bit()};
    MotorNFCe motor{ConfiguracaoDeTeste()};
};

TEST_F(DanfceDoMotor, AProcessedCouponsReceiptCarriesItsItemsPaymentsKeyAndProtocol)
{
    for (const int itens : {3, 100}) {
        SCOPED_TRACE(itens);
        const auto [chave, nota] = Assinado(CupomTX2(40 + itens, "1", itens));
        Guarda(chave, nota);
        const QString pdf = report::test::OutputPath(QStringLiteral("danfce_%1_itens.pdf").arg(itens));
        motor.ExportarDanfce(chave, pdf);
        report::test::SaveFirstPagePng(pdf);
        const QSizeF pagina = report::test::PdfPageSizePoints(pdf);
        EXPECT_NEAR(pagina.width(), 80 / 25.4 * 72, 1) << "an 80 mm strip";
        const int paginas = report::test::PdfPageCount(pdf);
        // One strip ends under its QR code; a longer coupon runs on sheets.
        if (paginas == 1)
            EXPECT_LT(pagina.height(), 200 / 25.4 * 72) << "no sheet's length of blank roll";
        else
            EXPECT_NEAR(pagina.height(), 297 / 25.4 * 72, 1);
        QString texto;
        for (int p = 1; p <= paginas; ++p)
            texto += report::test::PdfPageText(pdf, p);
        EXPECT_TRUE(texto.contains(QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica")));
        // In homologation the first item is named after the environment.
        EXPECT_EQ(texto.count(QStringLiteral("Carne bovina")), itens - 1);
        // That name is longer than the strip: it wraps instead of being cut.
        EXPECT_TRUE(texto.simplified().contains(
            QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL 1,000")))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("QTD. TOTAL DE ITENS %1").arg(itens))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("VALOR A PAGAR R$ ") +
                                   QLocale(QLocale::Portuguese, QLocale::Brazil).toString(10.0 * itens, 'f', 2)));
        EXPECT_TRUE(texto.contains(QStringLiteral("Cartão de Crédito")));
        EXPECT_TRUE(texto.contains(QStringLiteral("TROCO R$")));
        EXPECT_TRUE(texto.contains(ChaveFormatada(chave)));
        EXPECT_TRUE(texto.contains(QStringLiteral("CONSUMIDOR - CNPJ: 11.222.333/0001-81")));
        EXPECT_TRUE(texto.contains(QStringLiteral("Protocolo de autorização: 342000000000031")));
        EXPECT_FALSE(texto.contains(QStringLiteral("CONTINGÊNCIA")));
        EXPECT_EQ(paginas > 1, itens == 100);
    }

    // On the station's printer: the same receipt.
    const auto [chave, nota] = Assinado(CupomTX2(44, "1", 2));
    Guarda(chave, nota);
    const QString impresso = report::test::OutputPath(QStringLiteral("danfce_impresso.pdf"));
    QFile::remove(impresso);
    report::test::PrintIntoPdfFile(impresso);
    EXPECT_TRUE(motor.ImprimirDanfce(chave, QString()));
    EXPECT_TRUE(report::test::PdfPageText(impresso, 1).contains(ChaveFormatada(chave)));
}

TEST_F(DanfceDoMotor, AnOfflineAnonymousCouponIsPrintedBeforeItsProtocol)
{
    QStringList tx2 = CupomTX2(51, "9");
    tx2.removeIf([](const QString& l) {
        return l.startsWith(u"CNPJ_E02") || l.startsWith(u"xNome_E04") || l.startsWith(u"xLgr_E06") ||
               l.startsWith(u"nro_E07") || l.startsWith(u"xBairro_E09") || l.startsWith(u"cMun_E10") ||
               l.startsWith(u"xMun_E11") || l.startsWith(u"UF_E12") || l.startsWith(u"indIEDest_E16a");
    });
    tx2.insert(tx2.indexOf("SALVAR"), "dhCont_B28=2026-12-10T09:00:00-03:00");
    tx2.insert(tx2.indexOf("SALVAR"), "xJust_B29=Sem comunicacao com a SEFAZ desde as nove horas");
    const auto [chave, nota] = Assinado(tx2);
    Guarda(chave, nota, false);
    EXPECT_EQ(TextoQrCodeDanfce(nota), QString::fromUtf8(nota.mid(nota.indexOf("<qrCode>") + 8,
                                                                 nota.indexOf("</qrCode>") - nota.indexOf("<qrCode>") - 8)))
        << "the QR code carries the coupon's own text";

    const QString pdf = report::test::OutputPath(QStringLiteral("danfce_offline.pdf"));
    motor.ExportarDanfce(chave, pdf);
    report::test::SaveFirstPagePng(pdf);
    const QString texto = report::test::PdfPageText(pdf, 1);
    EXPECT_TRUE(texto.contains(QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("EMITIDA EM CONTINGÊNCIA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Pendente de autorização")));
    EXPECT_TRUE(texto.contains(QStringLiteral("SEM VALOR FISCAL"))) << "the fixture's environment is homologation";

    // No file of a normal coupon's key: nothing to print.
    const QString outra = chave.left(34) + "1" + chave.mid(35);
    EXPECT_THROW(motor.ExportarDanfce(outra, pdf), ErroNFe);
    EXPECT_THROW(TextoQrCodeDanfce("<nfeProc/>"), EImpressaoDocumento);
}

} // namespace
} // namespace ne::edoc::nativo
