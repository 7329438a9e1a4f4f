// The DAMDFE the engine renders from the manifest it keeps, read back from
// the PDF: the authorised manifest of the homologation environment with its
// key, protocol, vehicles and documents; a cancelled one's mark; a manifest
// issued in contingency before SEFAZ saw it.
#include "edoc/danfe.h"
#include "edoc/nativo/lote_nfe_fixture.h"
#include "edoc/nativo/mdfe_fixture.h"
#include "edoc/nativo/motor_mdfe.h"
#include "platform/ui/application.h"
#include "support/report_pdf.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::edoc::nativo {
namespace {

class DamdfeTest : public ::testing::Test {
protected:
    DamdfeTest() { ui::App(); }

    // The manifest signed by the engine, and its key.
    std::pair<QString, QByteArray> Assinado(int numero, int forma)
    {
        MotorMDFe motor(ConfiguracaoDeTeste());
        const QByteArray xml = motor.AssinarMDFe(motor.ConverterTx2ParaXml(FixtureMDFe(QStringLiteral("completo"), numero, forma).tx2));
        return {QString::fromLatin1(xml.mid(xml.indexOf("Id=\"MDFe") + 8, 44)), xml};
    }
    static QByteArray Processado(const QString& chave, const QByteArray& mdfe)
    {
        return "<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">" + mdfe +
               "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>T</verAplic><chMDFe>" + chave.toLatin1() +
               "</chMDFe><dhRecbto>2026-12-18T14:35:05-03:00</dhRecbto><nProt>958260000000042</nProt><cStat>100"
               "</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe></mdfeProc>";
    }
    static QString Pagina(const QString& pdf)
    {
        EXPECT_EQ(report::test::PdfPageCount(pdf), 1);
        return report::test::PdfPageText(pdf, 1);
    }

    QTemporaryDir pasta;
    testing::ScopedEnv pastaXml{"NE_MDFE_PASTA_XML", pasta.path().toLocal8Bit()};
    testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
};

TEST_F(DamdfeTest, TheAuthorisedManifestShowsItsKeyProtocolVehiclesAndDocuments)
{
    const auto [chave, mdfe] = Assinado(8021, 1);
    QFile processado(QDir(pasta.path()).filePath(chave + "-mdfe.xml"));
    ASSERT_TRUE(processado.open(QIODevice::WriteOnly));
    processado.write(Processado(chave, mdfe));
    processado.close();
    const QString pdf = report::test::OutputPath(QStringLiteral("damdfe_autorizado.pdf"));
    MotorMDFe(ConfiguracaoDeTeste()).ExportarMDFe(chave, pdf);
    report::test::SaveFirstPagePng(pdf);
    const QString texto = Pagina(pdf);
    for (const QString& esperado :
         {QStringLiteral("DAMDFE"), ChaveFormatada(chave), QStringLiteral("958260000000042 - 18/12/2026 14:35:05"),
          QStringLiteral("SEM VALOR FISCAL"), QStringLiteral("RQW2B34 / MLK4C21"),
          QStringLiteral("JOÃO CARLOS DA SILVA"), QStringLiteral("BLUMENAU"), QStringLiteral("CURITIBA"),
          QStringLiteral("12.500,5000")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("CONTINGÊNCIA")));

    const QString cancelado = report::test::OutputPath(QStringLiteral("damdfe_cancelado.pdf"));
    ExportarDamdfe(Processado(chave, mdfe), cancelado, QStringLiteral("MDF-e CANCELADO"));
    EXPECT_TRUE(Pagina(cancelado).contains(QStringLiteral("MDF-e CANCELADO")));
}

TEST_F(DamdfeTest, AContingencyManifestPrintsBeforeItsAuthorisation)
{
    const auto [chave, mdfe] = Assinado(8022, 2);
    const QString pdf = report::test::OutputPath(QStringLiteral("damdfe_contingencia.pdf"));
    ExportarDamdfe(mdfe, pdf);
    report::test::SaveFirstPagePng(pdf);
    const QString texto = Pagina(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("EMISSÃO EM CONTINGÊNCIA"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(ChaveFormatada(chave)));
    EXPECT_THROW(ExportarDamdfe("<nfeProc/>", pdf), EImpressaoDocumento);
}

} // namespace
} // namespace ne::edoc::nativo
