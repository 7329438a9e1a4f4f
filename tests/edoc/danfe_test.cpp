// DANFE and DACTE of real processed documents, as a reader of the PDF sees
// them: the key, the protocol, the parties and every item, across pages.
#include "edoc/danfe.h"

#include "platform/ui/application.h"
#include "support/report_pdf.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ne::edoc {
namespace {

using report::test::OutputPath;
using report::test::PdfPageCount;
using report::test::PdfPageText;

QByteArray Amostra(const char* nome)
{
    QFile f(QStringLiteral(NE_SAMPLES_DIR "/") + QString::fromLatin1(nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    return f.readAll();
}

bool QpdfAceita(const QString& pdf)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    return qpdf.waitForFinished(30000) && qpdf.exitCode() == 0;
}

// The sample with its first item repeated until it has `itens` items.
QByteArray ComItens(QByteArray xml, int itens)
{
    const qsizetype inicio = xml.indexOf("<det nItem=\"1\"");
    const qsizetype fim = xml.indexOf("</det>", inicio) + 6;
    const QByteArray item = xml.mid(inicio, fim - inicio);
    QByteArray todos;
    for (int i = 1; i <= itens; ++i) {
        QByteArray copia = item;
        copia.replace("nItem=\"1\"", "nItem=\"" + QByteArray::number(i) + "\"");
        copia.replace("<cProd>", "<cProd>" + QByteArray::number(i) + "-");
        todos += copia;
    }
    const qsizetype ultimo = xml.lastIndexOf("</det>") + 6;
    return xml.left(inicio) + todos + xml.mid(ultimo);
}

class DanfeTest : public ::testing::Test {
protected:
    DanfeTest() { ui::App(); }
};

TEST_F(DanfeTest, ShowsTheKeyTheProtocolThePartiesAndEveryItem)
{
    const QString pdf = OutputPath(QStringLiteral("danfe-nfe-4.00.pdf"));
    ExportarDanfe(Amostra("nfe-4.00-3-items.xml"), pdf);
    EXPECT_TRUE(QpdfAceita(pdf));
    ASSERT_EQ(PdfPageCount(pdf), 1);
    const QString texto = PdfPageText(pdf, 1);
    EXPECT_TRUE(texto.contains(ChaveFormatada(QStringLiteral("42210775277525000178550030000266631762885493"))))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"DANFE"));
    EXPECT_TRUE(texto.contains(u"Fornos LTDA"));
    EXPECT_TRUE(texto.contains(u"FOLHA 1/1"));
    for (const char* parte : {"PROTOCOLO DE AUTORIZAÇÃO", "DESTINATÁRIO", "VALOR TOTAL DA NOTA"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(parte))) << parte;
    report::test::SaveFirstPagePng(pdf);
}

TEST_F(DanfeTest, ManyItemsBreakIntoPagesThatEachRepeatTheKey)
{
    const QString pdf = OutputPath(QStringLiteral("danfe-120-itens.pdf"));
    ExportarDanfe(ComItens(Amostra("nfe-4.00-3-items.xml"), 120), pdf);
    EXPECT_TRUE(QpdfAceita(pdf));
    const int paginas = PdfPageCount(pdf);
    ASSERT_GE(paginas, 2);
    QString todas;
    const QString chave = ChaveFormatada(QStringLiteral("42210775277525000178550030000266631762885493"));
    for (int p = 1; p <= paginas; ++p) {
        const QString pagina = PdfPageText(pdf, p);
        EXPECT_TRUE(pagina.contains(chave)) << "page " << p;
        EXPECT_TRUE(pagina.contains(QStringLiteral("FOLHA %1/%2").arg(p).arg(paginas))) << "page " << p;
        todas += pagina;
    }
    for (int i : {1, 60, 120})
        EXPECT_TRUE(todas.contains(QRegularExpression(QStringLiteral("(^|\\s)%1-0141400002").arg(i)))) << "item " << i;
}

TEST_F(DanfeTest, DacteShowsThePartiesAndTheComponents)
{
    const QString pdf = OutputPath(QStringLiteral("dacte-cte-1.04.pdf"));
    ExportarDacte(Amostra("cte-1.04.xml"), pdf);
    EXPECT_TRUE(QpdfAceita(pdf));
    const QString texto = PdfPageText(pdf, 1);
    EXPECT_TRUE(texto.contains(ChaveFormatada(QStringLiteral("35121268252816000146570010000016161002008470"))));
    EXPECT_TRUE(texto.contains(u"DACTE"));
    EXPECT_TRUE(texto.contains(u"REMETENTE"));
    EXPECT_TRUE(texto.contains(u"COMPONENTES DO VALOR"));
    report::test::SaveFirstPagePng(pdf);
}

TEST_F(DanfeTest, RefusesWhatIsNotAProcessedDocumentOfItsKind)
{
    const QString pdf = OutputPath(QStringLiteral("nao-gerado.pdf"));
    QFile::remove(pdf);
    EXPECT_THROW(ExportarDanfe(Amostra("cte-1.04.xml"), pdf), EImpressaoDocumento);
    EXPECT_THROW(ExportarDacte(Amostra("nfe-3.10.xml"), pdf), EImpressaoDocumento);
    EXPECT_THROW(ExportarDanfe("não é xml", pdf), EImpressaoDocumento);
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
} // namespace ne::edoc
