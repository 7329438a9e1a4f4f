// The engine's DANFE: a processed note of its folder, a signed note in
// contingency before its protocol, and a long note across many pages.
#include "edoc/danfe.h"
#include "edoc/nativo/lote_nfe_fixture.h"
#include "edoc/nativo/motor_nfe.h"
#include "platform/net/client_certificate.h"
#include "platform/ui/application.h"
#include "support/report_pdf.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace ne::edoc::nativo {
namespace {

// Each test signs a note with the test certificate, has the engine print it to PDF and reads the
// page text back. The engine finds its XML folder through an environment variable that points at a
// temporary folder, so a processed note exists there only when the test calls Processa.
class DanfeDoMotor : public ::testing::Test {
protected:
    // Qt needs an application object before it can lay out fonts, so it is brought up ahead of the
    // first PDF.
    DanfeDoMotor() { ui::App(); }

    static MotorNFe Motor()
    {
        net::ConfiguracaoSefaz c;
        c.certificado = std::make_shared<net::ClientCertificate>(
            net::ClientCertificate::Load(test::TestPki::Get().clientPfx, test::TestPki::Get().password));
        return MotorNFe(c);
    }

    // The note signed by the engine: its key and its NFe element.
    static std::pair<QString, QByteArray> Assinada(MotorNFe& motor, const QStringList& tx2)
    {
        const QByteArray lote = motor.AssinarNota(motor.ConverterLoteParaXml(tx2.join("\n")));
        // The trailing space matters: it matches the note's opening tag with its attributes. The 6
        // added below is the length of the closing tag, so the slice ends just after it.
        const qsizetype inicio = lote.indexOf("<NFe ");
        const QByteArray nota = lote.mid(inicio, lote.indexOf("</NFe>") + 6 - inicio);
        // The 7 skips Id="NFe, and the next 44 characters are the access key.
        return {QString::fromLatin1(nota.mid(nota.indexOf("Id=\"NFe") + 7, 44)), nota};
    }

    // Leaves "<key>-nfe.xml" as SEFAZ's authorisation would.
    void Processa(const QString& chave, const QByteArray& nota) const
    {
        // ASSERT_TRUE needs a function that returns void, so a failed open ends this helper and
        // not the test. The file is flushed and closed when it leaves scope, before the engine
        // reads it.
        QFile processada(QDir(pasta.path()).filePath(chave + "-nfe.xml"));
        ASSERT_TRUE(processada.open(QIODevice::WriteOnly));
        processada.write("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + nota +
                         "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>T</verAplic><chNFe>" +
                         chave.toLatin1() + "</chNFe><dhRecbto>2026-12-10T10:00:05-03:00</dhRecbto><nProt>"
                         "342000000000009</nProt><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                         "</infProt></protNFe></nfeProc>");
    }

    // Declared before the variable's guard, which reads its path on construction; destruction runs
    // the other way, so the guard goes before the folder.
    QTemporaryDir pasta;
    testing::ScopedEnv pastaXml{"NE_NFE_PASTA_XML", pasta.path().toLocal8Bit()};
};

TEST_F(DanfeDoMotor, AHomologationNoteSaysItHasNoFiscalValue)
{
    auto motor = Motor();
    const auto [chave, nota] = Assinada(motor, NotaTX2(81, 3, {{kIcmsNormal00, "01"}}, {}));
    Processa(chave, nota);

    const QString pdf = report::test::OutputPath("danfe_motor_homologacao.pdf");
    motor.ExportarDanfe(chave, pdf);
    const QString texto = report::test::PdfPageText(pdf, 1);
    EXPECT_TRUE(texto.contains("SEM VALOR FISCAL")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("342000000000009"));
    // Keeps 43 digits and moves the last one on by one, with 9 wrapping to 0, so the key differs
    // from the one just processed.
    const QString outra = chave.left(43) + QString::number((chave[43].digitValue() + 1) % 10);
    EXPECT_THROW(motor.ExportarDanfe(outra, pdf), ErroNFe) << "no processed file of that key";
}

TEST_F(DanfeDoMotor, ANoteInContingencyIsPrintedBeforeItsProtocolWithTheContingencyText)
{
    struct Caso {
        const char* tpEmis;
        const char* texto;
    };
    for (const Caso& caso : {Caso{"4", "EPEC regularmente recebido pela Receita Federal do Brasil"},
                             Caso{"5", "impresso em decorrência de problemas técnicos"}}) {
        SCOPED_TRACE(caso.tpEmis);
        auto motor = Motor();
        QStringList tx2 = NotaTX2(82, 3, {{kIcmsNormal00, "01"}}, {}, "1", {}, caso.tpEmis);
        const QString chave = Assinada(motor, tx2).first;

        const QString pdf = report::test::OutputPath(QStringLiteral("danfe_motor_contingencia_%1.pdf").arg(caso.tpEmis));
        // Processa is not called, so there is no protocol to print, and this new engine holds
        // nothing in memory from the signing.
        Motor().ExportarDanfe(chave, pdf);  // another session: the kept signed note
        // Joins wrapped lines with single spaces, so a sentence broken across lines on the page is
        // still found.
        const QString texto = report::test::PdfPageText(pdf, 1).simplified();
        EXPECT_TRUE(texto.contains(QString::fromUtf8(caso.texto))) << texto.toStdString();
        EXPECT_TRUE(texto.contains("SEFAZ do estado fora do ar")) << texto.toStdString();
        EXPECT_TRUE(texto.contains("EMISSÃO EM CONTINGÊNCIA - ")) << "where the protocol goes";
        EXPECT_TRUE(texto.contains(ChaveFormatada(chave))) << "the key from the note itself";
    }
    auto motor = Motor();
    const QString normal = Assinada(motor, NotaTX2(83, 3, {{kIcmsNormal00, "01"}}, {})).first;
    EXPECT_THROW(motor.ExportarDanfe(normal, report::test::OutputPath("danfe_motor_sem_protocolo.pdf")), ErroNFe)
        << "a note of normal emission has no DANFE before its protocol";
}

TEST_F(DanfeDoMotor, ALongNotePrintsEveryItemOnceWithItsSheetNumbers)
{
    auto motor = Motor();
    // 990 is the most items the NF-e schema allows in one note.
    const auto [chave, nota] = Assinada(motor, NotaTX2(84, 3, std::vector<ItemDeTeste>(990, {kIcmsNormal00, "01"}), {}));
    Processa(chave, nota);
    const QString pdf = report::test::OutputPath("danfe_motor_990_itens.pdf");
    motor.ExportarDanfe(chave, pdf);

    const int folhas = report::test::PdfPageCount(pdf);
    ASSERT_GT(folhas, 1);
    // Anchored to the start of a text line, so only a row's leading code counts; three or four
    // digits cover 100 to 1089.
    static const QRegularExpression item(QStringLiteral("(?m)^\\s*(\\d{3,4}) Carne bovina"));
    std::map<int, int> vezes;
    for (int folha = 1; folha <= folhas; ++folha) {
        const QString texto = report::test::PdfPageText(pdf, folha);
        EXPECT_TRUE(texto.contains(QStringLiteral("FOLHA %1/%2").arg(folha).arg(folhas))) << "sheet " << folha;
        for (auto m = item.globalMatch(texto); m.hasNext();)
            ++vezes[m.next().captured(1).toInt()];
    }
    // Together the next three checks rule out a gap: 1089 - 100 + 1 = 990, so 990 distinct codes
    // between those ends leave none missing. The loop after them catches an item printed again on
    // the next sheet.
    ASSERT_EQ(vezes.size(), 990u);
    EXPECT_EQ(vezes.begin()->first, 100);
    EXPECT_EQ(vezes.rbegin()->first, 1089);
    for (const auto& [codigo, n] : vezes)
        EXPECT_EQ(n, 1) << "item " << codigo;
}

} // namespace
} // namespace ne::edoc::nativo
