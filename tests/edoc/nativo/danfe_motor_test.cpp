// The engine's DANFE of a processed note of its folder.
#include "edoc/nativo/lote_nfe_fixture.h"
#include "edoc/nativo/motor_nfe.h"
#include "platform/net/client_certificate.h"
#include "platform/ui/application.h"
#include "support/report_pdf.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::edoc::nativo {
namespace {

TEST(DanfeDoMotor, AHomologationNoteSaysItHasNoFiscalValue)
{
    ui::App();
    QTemporaryDir pasta;
    testing::ScopedEnv pastaXml("NE_NFE_PASTA_XML", pasta.path().toLocal8Bit());
    net::ConfiguracaoSefaz c;
    c.certificado = std::make_shared<net::ClientCertificate>(
        net::ClientCertificate::Load(test::TestPki::Get().clientPfx, test::TestPki::Get().password));
    MotorNFe motor(c);
    const QByteArray lote = motor.AssinarNota(
        motor.ConverterLoteParaXml(NotaTX2(81, 3, {{kIcmsNormal00, "01"}}, {}).join("\n")));
    const qsizetype inicio = lote.indexOf("<NFe ");
    const QByteArray nota = lote.mid(inicio, lote.indexOf("</NFe>") + 6 - inicio);
    const QString chave = QString::fromLatin1(nota.mid(nota.indexOf("Id=\"NFe") + 7, 44));
    QFile processada(QDir(pasta.path()).filePath(chave + "-nfe.xml"));
    ASSERT_TRUE(processada.open(QIODevice::WriteOnly));
    processada.write("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + nota +
                     "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>T</verAplic><chNFe>" +
                     chave.toLatin1() + "</chNFe><dhRecbto>2026-12-10T10:00:05-03:00</dhRecbto><nProt>342000000000009"
                     "</nProt><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>"
                     "</nfeProc>");
    processada.close();

    const QString pdf = report::test::OutputPath("danfe_motor_homologacao.pdf");
    motor.ExportarDanfe(chave, pdf);
    const QString texto = report::test::PdfPageText(pdf, 1);
    EXPECT_TRUE(texto.contains("SEM VALOR FISCAL")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("342000000000009"));
    const QString outra = chave.left(43) + QString::number((chave[43].digitValue() + 1) % 10);
    EXPECT_THROW(motor.ExportarDanfe(outra, pdf), ErroNFe) << "no processed file of that key";
}

} // namespace
} // namespace ne::edoc::nativo
