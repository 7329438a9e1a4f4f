// A dataset of the data layer printed and exported through its row source.
#include "support/report_pdf.h"

#include "platform/data/field.h"
#include "platform/data/memtable.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/exports.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ne::report::test {
namespace {

// Checks one in-memory table through a DataSetRows three ways: value by value, as the source of a
// rendered report, and as the source of a CSV export. The three uses share the table and its
// current record, so each step depends on where the one before left the cursor.
TEST(DataSetRows, FieldsAreTypedByTheFieldAndShownWithTheirDisplayFormat)
{
    data::MemTable table;
    table.AddFieldDef(QStringLiteral("CODIGO"), data::ftString, 10);
    table.AddFieldDef(QStringLiteral("QTD"), data::ftInteger);
    table.AddFieldDef(QStringLiteral("VALOR"), data::ftFloat);
    table.AddFieldDef(QStringLiteral("EMISSAO"), data::ftDate);
    table.CreateDataSet();
    table.FieldByName(u"VALOR").SetDisplayFormat(QStringLiteral("#,##0.00"));
    table.FieldByName(u"VALOR").SetDisplayLabel(QStringLiteral("Valor total"));
    auto add = [&](const QString& code, const QVariant& quantity, double value, const QDate& date) {
        table.Append();
        table.FieldByName(u"CODIGO").SetValue(code);
        table.FieldByName(u"QTD").SetValue(quantity);
        table.FieldByName(u"VALOR").SetValue(value);
        table.FieldByName(u"EMISSAO").SetValue(QDateTime(date, QTime(0, 0)));
        table.Post();
    };
    add(QStringLiteral("00123"), 4, 1234.5, QDate(2024, 3, 5));
    // The null quantity must reach the CSV as nothing between two semicolons, not as 0.
    add(QStringLiteral("00124"), QVariant(), 0.5, QDate(2024, 3, 6));

    DataSetRows rows(table);
    rows.First();
    // The field was defined in capitals, so this also checks that the label lookup ignores case.
    EXPECT_EQ(rows.DisplayLabel(QStringLiteral("valor")), QStringLiteral("Valor total"));
    EXPECT_EQ(rows.Value(QStringLiteral("CODIGO")).typeId(), QMetaType::QString);
    EXPECT_EQ(rows.Value(QStringLiteral("CODIGO")), QVariant(QStringLiteral("00123")));
    EXPECT_EQ(KindOfValue(rows.Value(QStringLiteral("QTD"))), ValueKind::Integer);
    // Stored as a date and time at midnight, but an ftDate field has to come back as a plain date.
    EXPECT_EQ(rows.Value(QStringLiteral("EMISSAO")), QVariant(QDate(2024, 3, 5)));
    EXPECT_EQ(rows.DisplayText(QStringLiteral("VALOR")), QStringLiteral("1.234,50"));
    EXPECT_THROW(rows.Value(QStringLiteral("SEM_CAMPO")), EReportError);

    // The report walks the dataset itself.
    Report report;
    report.SetDataSource(&rows);
    Band& detail = report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 5);
    detail.Add<DataField>(QStringLiteral("C"), QRectF(0, 0, 30, 5), QStringLiteral("CODIGO"));
    detail.Add<DataField>(QStringLiteral("V"), QRectF(40, 0, 30, 5), QStringLiteral("VALOR"));
    detail.Add<DataField>(QStringLiteral("D"), QRectF(80, 0, 30, 5), QStringLiteral("EMISSAO"),
                          QStringLiteral("dd/mm/yy"));
    const std::vector<PageModel> pages = RenderPages(report);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Texts(), (QStringList{QStringLiteral("00123"), QStringLiteral("1.234,50"),
                                             QStringLiteral("05/03/24"), QStringLiteral("00124"),
                                             QStringLiteral("0,50"), QStringLiteral("06/03/24")}));

    // ExportCsv starts at the current record and the report has moved the cursor, so without this
    // step the records already passed would be missing.
    table.First();
    const QString csv = OutputPath(QStringLiteral("dataset.csv"));
    ExportCsv(rows, FirstFields(rows, 3), csv);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The literal is split after the byte order mark because C is a hex digit and would be read as
    // part of the last escape.
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF" "CODIGO;QTD;Valor total;\r\n00123;4;1.234,50;\r\n00124;;0,50;\r\n"));
}

} // namespace
} // namespace ne::report::test
