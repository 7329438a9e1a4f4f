// Exports: xlsx cells read back from the sheet XML, CSV bytes, PDF names and
// failures that must leave no file behind.
#include "support/report_pdf.h"

#include "platform/report/exports.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>

namespace ne::report::test {
namespace {

// Runs each exporter on small row sources and checks what ends up on disk. Xlsx files are unpacked
// with the unzip program and turned into a map of cells, CSV files are compared byte for byte, and
// PDFs are read back for page count and text. Column selection is tested apart from writing, since
// the exporters take a ready list of columns. The last parts cover failing targets and sources,
// the PDF extension and the parsing of format names.
QByteArray Unzip(const QString& archive, const QString& member)
{
    QProcess unzip;
    // With -p the member goes to standard output, so nothing is unpacked to disk. The program must
    // be on the path; without it the result is empty and the cell lookups in the tests fail.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    unzip.waitForFinished(30000);
    return unzip.readAllStandardOutput();
}

struct XlsxCell {
    QString type;   // "s" shared string, "n" number, "b" boolean
    QString value;  // the string itself for "s"
    // Index into the cell formats of the workbook; stays 0 when the cell names no style.
    int style = 0;
};

// Cells of the first sheet by reference ("A1").
std::map<QString, XlsxCell> ReadCells(const QString& path)
{
    // Kept in file order, because a cell of type "s" stores only a position in this list.
    // Positions match as long as each shared entry has a single t element.
    QStringList shared;
    QXmlStreamReader strings(Unzip(path, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t")
            shared << strings.readElementText();

    std::map<QString, XlsxCell> cells;
    QXmlStreamReader sheet(Unzip(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    // The value element is a child of the cell and carries no reference of its own, so the last
    // one seen is remembered for it.
    QString reference;
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (sheet.name() == u"c") {
            reference = sheet.attributes().value(QLatin1String("r")).toString();
            // Creates the entry even if no value follows, so a count of 0 for a reference means
            // the sheet has no such cell element at all.
            XlsxCell& cell = cells[reference];
            // The format lets a number omit its type attribute, hence the "n" as default.
            cell.type = sheet.attributes().hasAttribute(QLatin1String("t")) ? sheet.attributes().value(QLatin1String("t")).toString()
                                                              : QStringLiteral("n");
            cell.style = sheet.attributes().value(QLatin1String("s")).toInt();
        } else if (sheet.name() == u"v") {
            XlsxCell& cell = cells[reference];
            cell.value = sheet.readElementText();
            // Replaces the index by its text: a stored 0 becomes the first shared string. An index
            // outside the list gives an empty string instead of a crash.
            if (cell.type == u"s")
                cell.value = shared.value(cell.value.toInt());
        }
    }
    return cells;
}

// Two records whose six fields differ in type: text, integer, decimal, date, text that may be
// null, and boolean. Only VALOR has a display format, which matters for CSV but not for the number
// stored in xlsx.
MemoryRowSource TypedRows()
{
    MemoryRowSource rows(std::vector<MemoryRowSource::Field>{
        {QStringLiteral("CODIGO"), QStringLiteral("Código"), {}},
        {QStringLiteral("QTD"), QStringLiteral("Quantidade"), {}},
        {QStringLiteral("VALOR"), QStringLiteral("Valor"), QStringLiteral("#,##0.00")},
        {QStringLiteral("EMISSAO"), QStringLiteral("Emissão"), {}},
        {QStringLiteral("OBS"), QStringLiteral("Observação"), {}},
        {QStringLiteral("ATIVO"), QStringLiteral("Ativo"), {}}});
    rows.AddRow({QStringLiteral("00123"), 5, 10.5, QDate(2024, 3, 5), QVariant(), true});
    // The awkward record: separator and quotes in the code, a third decimal to round away, a time
    // of day beside the date, and a line break inside the text.
    rows.AddRow({QStringLiteral("A;B \"x\""), -2, 0.125, QDateTime(QDate(2024, 3, 5), QTime(12, 0)),
                 QStringLiteral("linha 1\nlinha 2"), false});
    return rows;
}

TEST(XlsxExport, CellsKeepTheirTypesAndDigitTextsStayText)
{
    MemoryRowSource rows = TypedRows();
    const QString path = OutputPath(QStringLiteral("typed.xlsx"));
    ExportXlsx(rows, FirstFields(rows), path);

    const auto cells = ReadCells(path);
    EXPECT_EQ(cells.at("A1").value, QStringLiteral("Código"));
    EXPECT_EQ(cells.at("D1").value, QStringLiteral("Emissão"));
    EXPECT_EQ(cells.at("A2").type, QStringLiteral("s"));
    EXPECT_EQ(cells.at("A2").value, QStringLiteral("00123"));
    EXPECT_EQ(cells.at("B2").type, QStringLiteral("n"));
    EXPECT_EQ(cells.at("B2").value, QStringLiteral("5"));
    // The raw number with a decimal point; the display format must not turn it into the text
    // 10,50.
    EXPECT_EQ(cells.at("C2").value, QStringLiteral("10.5"));
    EXPECT_EQ(cells.at("D2").value, QStringLiteral("45356"));  // 05/03/2024 as a date serial
    // A date cell is only a number, so it needs a style of its own to be shown as a date.
    EXPECT_NE(cells.at("D2").style, 0);
    EXPECT_EQ(cells.count("E2"), 0u);  // NULL: no cell
    EXPECT_EQ(cells.at("F2").type, QStringLiteral("b"));
    EXPECT_EQ(cells.at("F2").value, QStringLiteral("1"));
    // The whole part counts days and the fraction is the time, so noon adds 0.5 to the serial of
    // the same day above.
    EXPECT_EQ(cells.at("D3").value, QStringLiteral("45356.5"));
    EXPECT_EQ(cells.at("E3").value, QStringLiteral("linha 1\nlinha 2"));

    const QByteArray styles = Unzip(path, QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains("formatCode=\"dd/mm/yyyy\""));
    EXPECT_TRUE(Unzip(path, QStringLiteral("xl/workbook.xml")).contains("name=\"Relatório\""));
}

TEST(ExportColumns, ChosenByCountByLabelsAndByJson)
{
    MemoryRowSource rows = TypedRows();
    // Flattens each column to "field=title", so one list comparison covers choice, order and
    // titles.
    auto fieldsOf = [](const std::vector<ExportColumn>& columns) {
        QStringList fields;
        for (const ExportColumn& column : columns)
            fields << column.field + u'=' + column.title;
        return fields;
    };
    // A count of 0 means all fields, and a count above the six available, such as 50 below, is cut
    // to what exists.
    EXPECT_EQ(fieldsOf(FirstFields(rows, 0)).size(), 6);
    EXPECT_EQ(fieldsOf(FirstFields(rows, 2)),
              (QStringList{QStringLiteral("CODIGO=Código"), QStringLiteral("QTD=Quantidade")}));
    EXPECT_EQ(fieldsOf(FirstFields(rows, 50)).size(), 6);
    // Labels between commas, taken in field order; a label without its commas is no match.
    EXPECT_EQ(fieldsOf(FieldsByLabel(rows, QStringLiteral(",Valor,Código,Ativo"))),
              (QStringList{QStringLiteral("CODIGO=Código"), QStringLiteral("VALOR=Valor")}));
    // Array order; a field the rows lack adds nothing; names match exactly.
    EXPECT_EQ(fieldsOf(ColumnsFromJson(rows, QStringLiteral(R"([{"campo":"VALOR","descricao":"Total"},
        {"campo":"SEM_CAMPO","descricao":"X"},{"campo":"codigo","descricao":"minúsculo"},
        {"campo":"CODIGO","descricao":"Cód."}])"))),
              (QStringList{QStringLiteral("VALOR=Total"), QStringLiteral("CODIGO=Cód.")}));

    struct Bad {
        const char* json;
        const char* message;
    };
    // Two entries lacking a required key, a lone object where an array is expected, and text that
    // is not complete JSON. Each must raise an error whose message says what is wrong.
    for (const Bad& bad : {Bad{"[{\"campo\":\"CODIGO\"}]", "Valor \"descricao\" não encontrado."},
                           Bad{"[{\"descricao\":\"x\"}]", "Valor \"campo\" não encontrado."},
                           Bad{"{\"campo\":\"CODIGO\"}", "não é um array"}, Bad{"[{", "não é um array JSON"}}) {
        try {
            ColumnsFromJson(rows, QString::fromUtf8(bad.json));
            // The line after this call runs only if nothing was thrown, and reports the input that
            // was wrongly accepted.
            ADD_FAILURE() << bad.json;
        } catch (const EReportError& error) {
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(bad.message))) << error.what();
        }
    }
}

TEST(CsvExport, SemicolonAfterEveryValueBomAndQuotedSpecialValues)
{
    MemoryRowSource rows = TypedRows();
    const QString path = OutputPath(QStringLiteral("selected.csv"));
    ExportCsv(rows,
              ColumnsFromJson(rows, QStringLiteral(R"([{"campo":"CODIGO","descricao":"Código"},
                  {"campo":"VALOR","descricao":"Valor"},{"campo":"OBS","descricao":"Obs"}])")),
              path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Null gives an empty value, and 0.125 becomes 0,13 under the two-decimal format. A value with
    // a semicolon, quote or line break is quoted and its inner quotes are doubled; the inner break
    // stays a bare line feed while records end in CR LF. The second split keeps the d of "digo"
    // out of the hex escape.
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF"
                                         "C\xC3\xB3" "digo;Valor;Obs;\r\n"
                                         "00123;10,50;;\r\n"
                                         "\"A;B \"\"x\"\"\";0,13;\"linha 1\nlinha 2\";\r\n"));
}

TEST(CsvExport, StartsAtTheCurrentRecord)
{
    MemoryRowSource rows = NumberedRows(3);
    // Moves off the first record, so the export must hold 2 and 3 but not 1. Callers wanting all
    // rows go to the first record themselves.
    rows.Next();
    const QString path = OutputPath(QStringLiteral("from_current.csv"));
    ExportCsv(rows, {{QStringLiteral("CODIGO"), QStringLiteral("C")}}, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF" "C;\r\n2;\r\n3;\r\n"));
}

// A source that fails at its second record, as a broken connection would.
class FailingRows : public MemoryRowSource {
public:
    FailingRows() : MemoryRowSource(QStringList{QStringLiteral("A")})
    {
        AddRow({1});
        AddRow({2});
    }
    QVariant Value(const QString& field) const override
    {
        if (RecNo() == 1)
            throw EReportError(QStringLiteral("conexão perdida"));
        return MemoryRowSource::Value(field);
    }
    // Goes through the overridden Value, so an exporter that asks for display texts meets the same
    // error as one that asks for typed values.
    QString DisplayText(const QString& field) const override { return Value(field).toString(); }
};

TEST(Exports, FailuresLeaveNoFileAndKeepAnOldOne)
{
    QTemporaryDir folder;
    const QString missingFolder = folder.path() + QStringLiteral("/nao_existe/arquivo");
    MemoryRowSource rows = NumberedRows(2);
    Report report;
    // Field A is the one FailingRows provides, so printing this band reads the values that throw.
    report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 5)
        .Add<DataField>(QStringLiteral("A"), QRectF(0, 0, 10, 5), QStringLiteral("A"));

    using Export = std::function<void(RowSource&, const QString&)>;
    // Gives the three exporters one signature, so each goes through the same two failure cases
    // below.
    const std::vector<std::pair<QString, Export>> exports{
        {QStringLiteral(".xlsx"), [](RowSource& r, const QString& p) { ExportXlsx(r, FirstFields(r), p); }},
        {QStringLiteral(".csv"),
         [](RowSource& r, const QString& p) {
             // The CSV exporter begins wherever the cursor stands, so it is set to the first
             // record here.
             r.First();
             ExportCsv(r, FirstFields(r), p);
         }},
        {QStringLiteral(".pdf"), [&](RowSource& r, const QString& p) {
             // The report is shared by both PDF runs and is pointed at the source of the current
             // run, which must stay alive until the export returns.
             report.SetDataSource(&r);
             ExportPdf(report, p);
         }}};

    for (const auto& [extension, run] : exports) {
        SCOPED_TRACE(extension.toStdString());
        // A folder that does not exist: the message names the path.
        const QString unwritable = missingFolder + extension;
        try {
            run(rows, unwritable);
            ADD_FAILURE() << "no error";
        } catch (const EReportError& error) {
            EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Não foi possível gravar o arquivo \"") +
                                                   unwritable))
                << error.what();
        }
        EXPECT_FALSE(QFile::exists(unwritable));

        // Rows failing half-way: the file that was there stays as it was.
        const QString existing = folder.path() + QStringLiteral("/antigo") + extension;
        {
            // The inner block closes the file, which flushes the old content to disk before the
            // export tries to replace it.
            QFile old(existing);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("conteúdo anterior");
        }
        FailingRows failing;
        EXPECT_THROW(run(failing, existing), EReportError);
        QFile old(existing);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("conteúdo anterior"));
    }
    // One earlier file per extension makes three; anything above that would be left over from a
    // failed export.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 3);  // no temporary files left
}

TEST(PdfExport, AppendsTheExtensionOnlyWhenMissing)
{
    EXPECT_EQ(PdfPath(QStringLiteral("/tmp/relatorio")), QStringLiteral("/tmp/relatorio.pdf"));
    EXPECT_EQ(PdfPath(QStringLiteral("/tmp/relatorio.pdf")), QStringLiteral("/tmp/relatorio.pdf"));
    EXPECT_EQ(PdfPath(QStringLiteral("/tmp/RELATORIO.PDF")), QStringLiteral("/tmp/RELATORIO.PDF"));
    // Only the end of the name counts, in any letter case: a .pdf in the middle does not stop the
    // extension from being added.
    EXPECT_EQ(PdfPath(QStringLiteral("/tmp/relatorio.pdf.bak")), QStringLiteral("/tmp/relatorio.pdf.bak.pdf"));

    MemoryRowSource rows = NumberedRows(3);
    Report report;
    report.SetDataSource(&rows);
    report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 5)
        .Add<DataField>(QStringLiteral("Nome"), QRectF(0, 0, 50, 5), QStringLiteral("NOME"));
    // The path actually written is returned, and it can differ from the one passed in when the
    // extension was missing.
    const QString written = ExportPdf(report, OutputPath(QStringLiteral("exportado.pdf")));
    EXPECT_EQ(written, OutputPath(QStringLiteral("exportado.pdf")));
    EXPECT_EQ(PdfPageCount(written), 1);
    EXPECT_TRUE(PdfPageText(written, 1).contains(QStringLiteral("Item 003")));
}

TEST(ExportFormats, KnownNamesAndAClearErrorForOthers)
{
    // Excel is accepted as another name for xlsx; surrounding blanks and letter case do not
    // matter, as " PDF " shows.
    EXPECT_EQ(ParseExportFormat(QStringLiteral("Excel")), ExportFormat::Xlsx);
    EXPECT_EQ(ParseExportFormat(QStringLiteral("xlsx")), ExportFormat::Xlsx);
    EXPECT_EQ(ParseExportFormat(QStringLiteral(" PDF ")), ExportFormat::Pdf);
    EXPECT_EQ(ParseExportFormat(QStringLiteral("csv")), ExportFormat::Csv);
    try {
        ParseExportFormat(QStringLiteral("Word"));
        ADD_FAILURE();
    } catch (const EReportError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Formato de exportação desconhecido: \"Word\"."));
    }
}

} // namespace
} // namespace ne::report::test
