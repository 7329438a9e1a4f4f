// The export operations of the print forms with their questions and messages
// answered by a dialog script.
#include "support/report_pdf.h"

#include "platform/report/exports.h"
#include "platform/report/print_exports.h"
#include "support/ui_testing.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::report::test {
namespace {

using ui::testing::ScriptedDialogs;

const QString kOverwrite = QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
const QString kExported = QStringLiteral("Relatório exportado com sucesso");
const QString kOpen = QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?");

MemoryRowSource Rows()
{
    MemoryRowSource rows(std::vector<MemoryRowSource::Field>{{QStringLiteral("CODIGO"), QStringLiteral("Código"), {}},
                                                             {QStringLiteral("NOME"), QStringLiteral("Nome"), {}},
                                                             {QStringLiteral("VALOR"), QStringLiteral("Valor"), {}}});
    rows.AddRow({QStringLiteral("00123"), QStringLiteral("Frigorífico; Sul"), 12.5});
    return rows;
}

QByteArray SheetXml(const QString& path)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    unzip.waitForFinished(30000);
    return unzip.readAllStandardOutput();
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct PrintExports : ::testing::Test {
    QTemporaryDir folder;
    QString Path(const QString& name) const { return folder.path() + u'/' + name; }
    ~PrintExports() override { SetSpreadsheetOpener({}); }
};

TEST_F(PrintExports, ExcelAsksBeforeReplacingAFileAndTakesTheFirstColumns)
{
    MemoryRowSource rows = Rows();
    const QString path = Path(QStringLiteral("planilha.xlsx"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("antigo");
    }
    {
        ScriptedDialogs dialogs;
        dialogs.Expect(kOverwrite, ui::mrNo);  // and nothing else follows
        ExportarExcel(rows, path, 2);
        EXPECT_EQ(dialogs.Seen().at(0).type, ui::mtWarning);
    }
    EXPECT_EQ(Contents(path), QByteArray("antigo"));
    {
        ScriptedDialogs dialogs;
        dialogs.Expect(kOverwrite, ui::mrYes).Expect(kExported);
        ExportarExcel(rows, path, 2);
    }
    const QByteArray sheet = SheetXml(path);
    EXPECT_TRUE(sheet.contains("r=\"B2\""));
    EXPECT_FALSE(sheet.contains("r=\"C2\""));            // two columns asked for
    EXPECT_TRUE(sheet.contains("<c r=\"A2\" t=\"s\">"));  // "00123" stays text
    // A column narrower than a text gets ten characters beyond it; one wide
    // enough for its title and values keeps the default width.
    EXPECT_TRUE(sheet.contains("<col min=\"2\" max=\"2\" width=\"26.")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("<col min=\"1\" max=\"1\" width=\"9.140625\"/>")) << sheet.toStdString();
}

TEST_F(PrintExports, ExcelTwoOffersTheSpreadsheetAndReportsFailuresAsMessages)
{
    MemoryRowSource rows = Rows();
    const QString path = Path(QStringLiteral("relatorio.xlsx"));
    QStringList opened;
    SetSpreadsheetOpener([&](const QString& file) {
        opened << file;
        return false;  // no spreadsheet program here
    });
    {
        ScriptedDialogs dialogs;
        dialogs.Expect(kOpen, ui::mrYes).Expect(QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice."));
        ExportarExcel2(rows, path);
        EXPECT_EQ(dialogs.Seen().at(0).caption, QStringLiteral(".:: Processo Concluído ::."));
        EXPECT_EQ(dialogs.Seen().at(1).caption, QStringLiteral(".:: Advertência ::."));
    }
    EXPECT_EQ(opened, QStringList{path});
    EXPECT_TRUE(SheetXml(path).contains("r=\"C2\""));

    const QString unwritable = Path(QStringLiteral("nao_existe/relatorio.xlsx"));
    {
        ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: "
                                      "Office ou OpenOffice.\r\nNão foi possível gravar o arquivo"));
        ExportarExcel2(rows, unwritable);
    }
    EXPECT_FALSE(QFile::exists(unwritable));

    // Only the fields listed by their labels, in field order, from column A.
    const QString filtered = Path(QStringLiteral("filtrado.xlsx"));
    {
        ScriptedDialogs dialogs;
        dialogs.Expect(kOpen, ui::mrNo);
        ExportarExcelFiltroFields(rows, QStringLiteral(",Valor,Código,"), filtered);
    }
    const QByteArray sheet = SheetXml(filtered);
    EXPECT_TRUE(sheet.contains("<c r=\"B2\"><v>12.5</v>"));
    EXPECT_FALSE(sheet.contains("r=\"C2\""));
}

TEST_F(PrintExports, CsvFailuresNameTheCause)
{
    MemoryRowSource rows = Rows();
    const QString path = Path(QStringLiteral("dados.csv"));
    ExportarCsvFiltroFields(rows, path, QStringLiteral(R"([{"campo":"NOME","descricao":"Nome"}])"));
    EXPECT_EQ(Contents(path), QByteArray("\xEF\xBB\xBFNome;\r\n\"Frigor\xC3\xAD" "fico; Sul\";\r\n"));
    try {
        ExportarCsvFiltroFields(rows, path, QStringLiteral(R"([{"descricao":"Nome"}])"));
        ADD_FAILURE();
    } catch (const EReportError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Erro ao Gerar Arquivo!\rValor \"campo\" não encontrado."));
    }
}

TEST_F(PrintExports, SalvarChecksThePathAndAddsTheExtensionOnce)
{
    MemoryRowSource rows = Rows();
    Report report;
    report.AddBand(BandKind::Title, QStringLiteral("Title"), 10)
        .Add<Label>(QStringLiteral("T"), QRectF(0, 0, 100, 10), QStringLiteral("Relatório exportado"));
    {
        ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"));
        EXPECT_FALSE(SalvarExportacao(QStringLiteral("PDF"), QStringLiteral("  "), &rows, &report));
    }
    {
        ScriptedDialogs dialogs;
        dialogs.Expect(kExported).Expect(kExported);
        EXPECT_TRUE(SalvarExportacao(QStringLiteral("PDF"), Path(QStringLiteral("a.pdf")), &rows, &report));
        EXPECT_TRUE(SalvarExportacao(QStringLiteral("PDF"), Path(QStringLiteral("b")), &rows, &report));
    }
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("a.pdf"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("a.pdf.pdf"))));
    EXPECT_TRUE(PdfPageText(Path(QStringLiteral("b.pdf")), 1).contains(QStringLiteral("Relatório exportado")));
    {
        // The second PDF export into an existing file asks first.
        ScriptedDialogs dialogs;
        dialogs.Expect(kOverwrite, ui::mrNo);
        EXPECT_TRUE(SalvarExportacao(QStringLiteral("PDF"), Path(QStringLiteral("b")), &rows, &report));
    }
    {
        ScriptedDialogs dialogs;
        dialogs.Expect(kOpen, ui::mrNo);
        EXPECT_TRUE(SalvarExportacao(QStringLiteral("Excel"), Path(QStringLiteral("c.xlsx")), &rows, &report));
    }
    EXPECT_THROW(SalvarExportacao(QStringLiteral("Word"), Path(QStringLiteral("d")), &rows, &report), EReportError);
    EXPECT_THROW(SalvarExportacao(QStringLiteral("CSV"), Path(QStringLiteral("d")), &rows, &report), EReportError);
}

} // namespace
} // namespace ne::report::test
