// A grid's rows exported to a spreadsheet, read back from the file's XML.
#include "core/u_vorna_export.h"
#include "platform/data/datasource.h"
#include "platform/data/memtable.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/application.h"
#include "support/ui_testing.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ne::ui::DialogRequest;

// A part of the workbook, as the spreadsheet program reads it.
QString ParteDoArquivo(const QString& arquivo, const QString& parte)
{
    // A workbook is a zip archive, and unzip -p writes the one named entry to standard output, so
    // nothing has to be extracted to disk. The check is an EXPECT because an ASSERT returns
    // without a value and cannot be used in a function that returns a QString.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), arquivo, parte});
    EXPECT_TRUE(unzip.waitForFinished(10000));
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

class GridExport : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so this one comes first: the application
    // object must exist before the scripted dialogs and the dataset.
    struct ComAplicacao {
        ComAplicacao() { ne::ui::App(); }
    } aplicacao;
    QTemporaryDir dir;
    // Answers are queued here before the export is called, in the order the dialogs will open;
    // Seen() then holds the requests that were made.
    ne::ui::testing::ScriptedDialogs dialogs;
    ne::data::MemTable notas;
    // Pairs of field name and column title. OCULTO is left out on purpose, so its value can reach
    // the file only if the export ignores this list.
    const std::vector<ne::report::ExportColumn> colunas{{QStringLiteral("DOCUMENTO"), QStringLiteral("Documento")},
                                                        {QStringLiteral("VALOR"), QStringLiteral("Valor")},
                                                        {QStringLiteral("EMISSAO"), QStringLiteral("Emissão")}};

    void SetUp() override
    {
        notas.AddFieldDef(QStringLiteral("DOCUMENTO"), ne::data::ftString, 20);
        notas.AddFieldDef(QStringLiteral("VALOR"), ne::data::ftFloat);
        notas.AddFieldDef(QStringLiteral("EMISSAO"), ne::data::ftDateTime);
        notas.AddFieldDef(QStringLiteral("OCULTO"), ne::data::ftString, 10);
        notas.CreateDataSet();
        // The documents include digits alone: "000123" would lose its zeros as a number, and both
        // it and "77" are later looked for among the shared strings.
        const struct {
            const char* documento;
            double valor;
            QDate emissao;
        } linhas[] = {{"000123", 1234.56, QDate(2024, 3, 1)}, {"NF-9", 10, QDate(2024, 3, 2)},
                      {"77", 0.5, QDate(2024, 3, 3)}};
        for (const auto& linha : linhas) {
            notas.Append();
            notas.FieldByName(u"DOCUMENTO").SetValue(QString::fromLatin1(linha.documento));
            notas.FieldByName(u"VALOR").SetAsFloat(linha.valor);
            // A null QTime with a valid date means midnight, so the date becomes a whole serial
            // number in the sheet, with no fraction for the hour.
            notas.FieldByName(u"EMISSAO").SetAsDateTime(QDateTime(linha.emissao, QTime()));
            notas.FieldByName(u"OCULTO").SetValue(QStringLiteral("segredo"));
            notas.Post();
        }
        notas.First();
        // Row 2 of 3 is neither the first nor the last, so an export that left the cursor at
        // either end would be noticed.
        notas.Next();  // the user is on the second row
    }
};

TEST_F(GridExport, EveryRowWithNativeCellsAndTheRecordKept)
{
    // The upper-case extension checks that the format is chosen without regard to case.
    const QString arquivo = dir.filePath(QStringLiteral("notas.XLSX"));
    dialogs.ExpectFile(DialogRequest::Kind::SaveFile, {arquivo});
    dialogs.Expect(QStringLiteral("Exportação do grid concluída."));
    ne::core::ExportaGridExcel(notas, colunas);
    EXPECT_EQ(notas.RecNo(), 2);

    const QString planilha = ParteDoArquivo(arquivo, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QString textos = ParteDoArquivo(arquivo, QStringLiteral("xl/sharedStrings.xml"));
    EXPECT_EQ(planilha.count(QStringLiteral("<row ")), 4);  // titles and three rows
    EXPECT_TRUE(planilha.contains(QStringLiteral("<v>1234.56</v>"))) << planilha.toStdString();
    // The serial counts days: 1 January 2024 is 45292, plus 31 for January and 29 for the leap
    // February gives 45352.
    EXPECT_TRUE(planilha.contains(QStringLiteral("<v>45352</v>"))) << planilha.toStdString();  // 01/03/2024
    for (const char* texto : {"Documento", "Valor", "Emissão", "000123", "NF-9", "77"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(texto))) << texto;
    EXPECT_FALSE(textos.contains(QStringLiteral("segredo")));
    // Fatal on purpose, since the next line indexes the list.
    ASSERT_EQ(dialogs.Seen().size(), 2u);
    EXPECT_EQ(dialogs.Seen()[0].caption, QStringLiteral("Exportar dados do grid"));
}

// The same test body runs once for each grid class. The generated test is itself a template, so
// inherited members are reachable only through this->.
template <class Grid>
class GridKindExport : public GridExport {};
using GridKinds = ::testing::Types<ne::ui::DBGrid, ne::ui::BandedDBGrid>;
TYPED_TEST_SUITE(GridKindExport, GridKinds);

TYPED_TEST(GridKindExport, GridGivesItsVisibleColumnsUnderItsCaptions)
{
    // Locals are destroyed in reverse order, so the grid goes before its parent widget and its
    // data source.
    ne::data::DataSource fonte;
    fonte.SetDataSet(&this->notas);
    QWidget tela;
    TypeParam grade(&tela, QStringLiteral("DBGrid1"), &fonte);
    // VALOR comes before DOCUMENTO, the reverse of the dataset's fields, so the order checked
    // below can come only from the grid.
    grade.AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor total"));
    grade.AddColumn(QStringLiteral("OCULTO"), QStringLiteral("Oculto")).SetVisible(false);
    grade.AddColumn(QStringLiteral("DOCUMENTO"), QStringLiteral("Nota"));
    const QString arquivo = this->dir.filePath(QStringLiteral("grade.xlsx"));
    this->dialogs.ExpectFile(DialogRequest::Kind::SaveFile, {arquivo});
    this->dialogs.Expect(QStringLiteral("Exportação do grid concluída."));
    ne::core::ExportaGridExcel(grade);
    const QString textos = ParteDoArquivo(arquivo, QStringLiteral("xl/sharedStrings.xml"));
    EXPECT_LT(textos.indexOf(QStringLiteral("Valor total")), textos.indexOf(QStringLiteral("Nota")));
    // A value from a record shows that the rows were written too, not just the titles.
    EXPECT_TRUE(textos.contains(QStringLiteral("NF-9")));
    EXPECT_FALSE(textos.contains(QStringLiteral("segredo")));
    EXPECT_FALSE(textos.contains(QStringLiteral("Oculto")));
}

TEST_F(GridExport, UnknownExtensionIsRefusedAndNothingWritten)
{
    const QString arquivo = dir.filePath(QStringLiteral("notas.csv"));
    // No closing message is queued, because the refusal must arrive as an exception.
    dialogs.ExpectFile(DialogRequest::Kind::SaveFile, {arquivo});
    try {
        ne::core::ExportaGridExcel(notas, colunas);
        FAIL() << "exported to .csv";
    } catch (const ne::report::EReportError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Extensão de arquivo não suportada!"));
    }
    EXPECT_FALSE(QFile::exists(arquivo));
    dialogs.ExpectFile(DialogRequest::Kind::SaveFile, {dir.filePath(QStringLiteral("sem_extensao"))});
    EXPECT_THROW(ne::core::ExportaGridExcel(notas, colunas), ne::report::EReportError);
}

TEST_F(GridExport, CancelledOrNotReplacedEndsSilently)
{
    // An empty file list stands for a cancelled dialog; the call must then return without a
    // message or an exception.
    dialogs.ExpectFile(DialogRequest::Kind::SaveFile, {});
    ne::core::ExportaGridExcel(notas, colunas);

    const QString existente = dir.filePath(QStringLiteral("existente.xls"));
    QFile file(existente);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("anterior");
    file.close();
    dialogs.ExpectFile(DialogRequest::Kind::SaveFile, {existente});
    dialogs.Expect(QStringLiteral("Arquivo já existe. Deseja substituí-lo?"), ne::ui::mrNo);
    ne::core::ExportaGridExcel(notas, colunas);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Answering No must leave the old bytes as they were, so the file may not be opened for
    // writing before the question.
    EXPECT_EQ(file.readAll(), QByteArray("anterior"));
    file.close();

    dialogs.ExpectFile(DialogRequest::Kind::SaveFile, {existente});
    dialogs.Expect(QStringLiteral("Arquivo já existe. Deseja substituí-lo?"), ne::ui::mrYes);
    dialogs.Expect(QStringLiteral("Exportação do grid concluída."));
    ne::core::ExportaGridExcel(notas, colunas);
    // The .xls name also receives zipped XML, otherwise this entry could not be read.
    EXPECT_TRUE(ParteDoArquivo(existente, QStringLiteral("xl/sharedStrings.xml")).contains(QStringLiteral("NF-9")));
}

} // namespace
