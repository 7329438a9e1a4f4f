// Report models (kind R): the template read into a band report over the
// model's queries, a detail query following its master's row, by window,
// headless and to a PDF.
#include "printing/documents/execucao_relatorio.h"
#include "printing/documents/imprime_documento.h"
#include "printing/documents/relatorio_modelo.h"

#include "modelos_teste.h"
#include "platform/office/office_suite.h"
#include "platform/report/preview.h"
#include "platform/report/printing.h"
#include "support/report_pdf.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ne;
using namespace ne::printing;

namespace {

// The load lists of the term (CLAUSULA_IN key 41) and, under key 42, the
// weights of each one.
const char* const kTermo = R"(<relatorio titulo="Termo de Compromisso">
  <pagina papel="A4" orientacao="retrato" margens="15 15 15 15"/>
  <banda tipo="titulo" altura="12">
    <texto x="0" y="0" largura="180" altura="8" fonte="14" negrito="1" alinhamento="centro">TERMO DE COMPROMISSO</texto>
  </banda>
  <banda tipo="detalhe" altura="7">
    <texto x="0" y="0" largura="30" altura="6">Romaneio</texto>
    <campo x="30" y="0" largura="40" altura="6" campo="ROMANEIO" negrito="1"/>
    <sub-relatorio dados="PESOS">
      <banda tipo="detalhe" altura="5">
        <texto x="10" y="0" largura="20" altura="5">Peso</texto>
        <campo x="30" y="0" largura="30" altura="5" campo="PESO" formato="#,##0.000" alinhamento="direita"/>
      </banda>
    </sub-relatorio>
  </banda>
  <banda tipo="rodape" altura="6">
    <sistema x="130" y="0" largura="50" altura="5" tipo="pagina-de" alinhamento="direita"/>
  </banda>
</relatorio>)";

class ModeloRelatorioTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_.Conn().Session().userName = QStringLiteral("DEMO");
        test::Executa("INSERT INTO VORNA.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) VALUES (1, 'DEMO')");
        test::CriaModeloDocumento(7201, 10, "R", "termo.pdf", kTermo);
        test::Executa("INSERT INTO VORNA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, TAMANHO, "
                      "ORDEM) VALUES (7201, 'SEQUENCIAL_ROMANEIO', 'Romaneios', 'LISTA DE VALORES', 120, 41)");
        // The detail is listed first: masters still open before their details.
        test::Executa("INSERT INTO VORNA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
                      "COMANDO_SQL, ID_QUERY_MASTER) VALUES (1, 7201, 'PESOS', "
                      "'SELECT NUMERO AS PESO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 42 AND CARACTER = :ROMANEIO "
                      "ORDER BY NUMERO', 2)");
        test::Executa("INSERT INTO VORNA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
                      "COMANDO_SQL) VALUES (2, 7201, 'ROMANEIOS', "
                      "'SELECT CARACTER AS ROMANEIO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 41 ORDER BY CARACTER')");
        for (const auto& [romaneio, peso] : {std::pair{"7101", 1234.5}, {"7101", 10.0}, {"7102", 20.25}}) {
            test::Executa(QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, CARACTER, NUMERO) VALUES (42, :ROMANEIO, :PESO)"),
                          test::Valores({{"ROMANEIO", QString::fromLatin1(romaneio)}, {"PESO", peso}}));
        }
        ui::App();
        form_ = ui::MakeForm<TF_ImprimeDocumento>();
    }

    // The text of every page of the PDF, in order.
    static QString TextoPdf(const QString& pdf) {
        QString texto;
        const int paginas = report::test::PdfPageCount(pdf);
        for (int p = 1; p <= paginas; ++p)
            texto += report::test::PdfPageText(pdf, p) + QStringLiteral("\n");
        return texto;
    }

    test::StandInDb db_;
    ui::testing::ScriptedDialogs dialogs_;
    ui::FormPtr<TF_ImprimeDocumento> form_;
};

TEST_F(ModeloRelatorioTest, HeadlessPdfListsEachMasterWithItsOwnDetails) {
    QTemporaryDir pasta;
    ASSERT_EQ(form_->GravaDocumentosSemTela({{"SEQUENCIAL_ROMANEIO", "7101\n7102"}}, 7201, pasta.path()), 1);
    const QString pdf = QDir(pasta.path()).filePath("termo.pdf");
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString texto = TextoPdf(pdf);
    EXPECT_TRUE(texto.contains("TERMO DE COMPROMISSO")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("1 de 1")) << texto.toStdString();
    // 7101 with its two weights, then 7102 with its one.
    const qsizetype r1 = texto.indexOf("Romaneio 7101");
    const qsizetype r2 = texto.indexOf("Romaneio 7102");
    ASSERT_GE(r1, 0) << texto.toStdString();
    ASSERT_GT(r2, r1) << texto.toStdString();
    const qsizetype p10 = texto.indexOf("Peso 10,000");
    const qsizetype p1234 = texto.indexOf("Peso 1.234,500");
    const qsizetype p20 = texto.indexOf("Peso 20,250");
    EXPECT_TRUE(r1 < p10 && p10 < p1234 && p1234 < r2 && r2 < p20) << texto.toStdString();
}

TEST_F(ModeloRelatorioTest, PreviewAndPrintRunTheSameReport) {
    int paginasVistas = 0;
    const report::ScreenDevice antes = report::SetScreenDevice([&](report::Report& relatorio) {
        paginasVistas = static_cast<int>(report::test::RenderPages(relatorio).size());
    });
    form_->VisualizaDocumentoSemTela({{"SEQUENCIAL_ROMANEIO", "7102"}}, form_->B_Visualiza, 7201);
    report::SetScreenDevice(antes);
    EXPECT_EQ(paginasVistas, 1);

    const QString impresso = report::test::OutputPath("modelo_relatorio_impresso.pdf");
    QFile::remove(impresso);
    report::test::PrintIntoPdfFile(impresso);
    dialogs_.ExpectPrinterSetup(true, QString(), 1);
    form_->ImprimeDocumentoSemTela({{"SEQUENCIAL_ROMANEIO", "7101"}}, form_->B_Imprime, 7201);
    report::SetPrinterFactory({});
    const QString texto = TextoPdf(impresso);
    EXPECT_TRUE(texto.contains("Romaneio 7101")) << texto.toStdString();
    EXPECT_FALSE(texto.contains("7102")) << texto.toStdString();

    // A cancelled printer dialog prints nothing and says nothing.
    dialogs_.ExpectPrinterSetup(false);
    form_->ImprimeDocumentoSemTela({{"SEQUENCIAL_ROMANEIO", "7101"}}, form_->B_Imprime, 7201);
}

TEST_F(ModeloRelatorioTest, TemplatesThatCannotBeUsedAreRefusedNamingTheModel) {
    struct Caso {
        QByteArray modelo;
        const char* mensagem;
    };
    const Caso casos[] = {
        // A template of another report generator (binary form).
        {QByteArray("TPF0\x09TppReport\x00\x01", 15), "não está no formato de relatório deste sistema"},
        {"<relatorio><banda tipo=\"detalhe\"", "não é um XML válido"},
        {"<report/>", "não está no formato de relatório deste sistema"},
        {"<relatorio><banda tipo=\"lateral\"/></relatorio>", "tipo de banda desconhecido \"lateral\""},
        {"<relatorio><banda tipo=\"detalhe\"><grafico/></banda></relatorio>", "elemento desconhecido <grafico>"},
        {"<relatorio><banda tipo=\"detalhe\"><sub-relatorio dados=\"NOTAS\"/></banda></relatorio>",
         "os dados \"NOTAS\" não são uma consulta do modelo"},
        {"<relatorio><banda tipo=\"detalhe\"><campo x=\"a\" campo=\"X\"/></banda></relatorio>",
         "o atributo x de <campo> não é um número válido"},
    };
    for (const Caso& caso : casos) {
        test::Executa("DELETE FROM VORNA.MODELO_DOCUMENTO WHERE ID_MODELO_DOCUMENTO = 7202");
        test::CriaModeloDocumento(7202, 10, "R", {}, caso.modelo);
        QTemporaryDir pasta;
        try {
            ExecucaoRelatorio execucao(LeModelo(7202), {});
            ADD_FAILURE() << "accepted: " << caso.modelo.constData();
        } catch (const EModeloDocumento& erro) {
            EXPECT_TRUE(erro.Message().contains(QString::fromUtf8(caso.mensagem))) << erro.Message().toStdString();
            EXPECT_TRUE(erro.Message().contains("Modelo 7202")) << erro.Message().toStdString();
        }
    }
    // By window the refusal is a message, and nothing is shown or printed.
    test::Executa("DELETE FROM VORNA.MODELO_DOCUMENTO WHERE ID_MODELO_DOCUMENTO = 7202");
    test::CriaModeloDocumento(7202, 10, "R", {}, casos[0].modelo);
    dialogs_.Expect("não está no formato de relatório deste sistema");
    form_->VisualizaDocumentoSemTela({}, form_->B_Visualiza, 7202);
    EXPECT_EQ(dialogs_.Seen().back().caption, ".:: Advertência ::.");
}

TEST_F(ModeloRelatorioTest, GroupsPrintTheirHeaderOncePerValue) {
    const QByteArray modelo = R"(<relatorio dados="PESOS">
      <grupo campo="ROMANEIO">
        <cabecalho altura="6"><texto x="0" y="0" largura="30" altura="5">Grupo</texto>
          <campo x="30" y="0" largura="30" altura="5" campo="ROMANEIO"/></cabecalho>
        <rodape altura="6"><texto x="0" y="0" largura="30" altura="5">Fim</texto>
          <campo x="30" y="0" largura="30" altura="5" campo="ROMANEIO"/></rodape>
      </grupo>
      <banda tipo="detalhe" altura="5"><campo x="10" y="0" largura="30" altura="5" campo="PESO"/></banda>
    </relatorio>)";
    test::CriaModeloDocumento(7203, 10, "R", {}, modelo);
    test::Executa("INSERT INTO VORNA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
                  "COMANDO_SQL) VALUES (3, 7203, 'PESOS', "
                  "'SELECT CARACTER AS ROMANEIO, NUMERO AS PESO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 42 "
                  "ORDER BY CARACTER, NUMERO')");
    ExecucaoRelatorio execucao(LeModelo(7203), {});
    const QString pdf = report::test::OutputPath("modelo_relatorio_grupos.pdf");
    report::test::RenderPdf(execucao.Relatorio(), pdf);
    const QString texto = TextoPdf(pdf);
    EXPECT_EQ(texto.count("Grupo 7101"), 1) << texto.toStdString();
    EXPECT_EQ(texto.count("Fim 7101"), 1) << texto.toStdString();
    EXPECT_LT(texto.indexOf("Fim 7101"), texto.indexOf("Grupo 7102")) << texto.toStdString();
}

} // namespace

namespace {

// The demo's models, as the stand-in ships them: the commitment term over
// the demo's load lists, the contract and the declaration files.
TEST(ModelosDemonstracao, TheCommitmentTermListsEachLoadListWithItsNotes) {
    test::StandInDb db;
    db.Conn().Session().userName = QStringLiteral("DEMO");
    ui::App();
    ui::testing::ScriptedDialogs dialogs;
    auto form = ui::MakeForm<TF_ImprimeDocumento>();
    QTemporaryDir pasta;
    ASSERT_EQ(form->GravaDocumentosSemTela({{"SEQUENCIAL_ROMANEIO", "7101\n7102"}}, 9001, pasta.path()), 1);
    const QString pdf = QDir(pasta.path()).filePath("termo_compromisso.pdf");
    const QString texto = report::test::PdfPageText(pdf, 1);
    const qsizetype r7101 = texto.indexOf("Romaneio 7101");
    const qsizetype n71011 = texto.indexOf("71011 Supermercados Vale Verde Ltda 12.450,80");
    const qsizetype r7102 = texto.indexOf("Romaneio 7102");
    const qsizetype n71022 = texto.indexOf("71022 Açougue Boa Carne ME 5.410,00");
    EXPECT_TRUE(r7101 >= 0 && r7101 < n71011 && n71011 < r7102 && r7102 < n71022) << texto.toStdString();
    // The cancelled note of 7101 is left out.
    EXPECT_FALSE(texto.contains("71012")) << texto.toStdString();

    // The office models are stored whole: a .docx and an .odt.
    EXPECT_EQ(office::DetectModelFormat(LeModelo(9002).modelo), office::ModelFormat::Docx);
    EXPECT_EQ(office::DetectModelFormat(LeModelo(9003).modelo), office::ModelFormat::Odt);
}

} // namespace
