// The report bases print the current company's logo from the database, and a
// listing of a query the way a browse form prints its grid. A PNG of the
// first page of each base is kept in the test output.
#include "support/report_pdf.h"
#include "support/stand_in_db.h"

#include "forms/listagem.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/report/exports.h"
#include "support/ui_testing.h"

#include <QBuffer>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ne::forms::test {
namespace {

using report::test::OutputPath;
using report::test::PdfPageText;

// Gives each test a database with company 1 as the current one, the same company whose row SetLogo
// changes. If the two numbers differed, the reports would look for the logo in another row.
class ReportBases : public ::testing::Test {
protected:
    void SetUp() override
    {
        Exec(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:V); END;"), 1.0);
    }
    // Runs a statement with a single parameter, which must be written as :V. Its type is taken
    // from the value, so the same helper binds the company number as a double and the logo as
    // bytes.
    void Exec(const QString& sql, const QVariant& value)
    {
        data::Params params;
        params.CreateParam(data::TypeOfValue(value), QStringLiteral("V")).SetValue(value);
        standIn.Db().ExecSQL(sql, params);
    }
    // Builds a one-colour picture, encodes it as PNG in memory and stores the bytes, so no image
    // file is needed. A report made before this call can't be relied on to show the new logo.
    void SetLogo(const QColor& color)
    {
        QImage picture(240, 120, QImage::Format_RGB32);
        picture.fill(color);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        Exec(QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET LOGOTIPO = :V WHERE CODIGO_EMPRESA = 1"), png);
    }
    // Looks for the image by component name on the first page alone. A report that renders no
    // pages counts as having no logo, which also keeps pages[0] from being read on an empty list.
    static bool PrintsLogo(report::Report& report)
    {
        const std::vector<report::PageModel> pages = report::test::RenderPages(report);
        return !pages.empty() && pages[0].FindByName(QStringLiteral("QRImage1")) != nullptr;
    }

    ne::test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;  // no report may show a message
};

TEST_F(ReportBases, TheFrameShowsTheCompanysLogoAndNoneWithoutOne)
{
    {
        // Tested before SetLogo, while company 1 still has no picture. The inner scope ends this
        // report before the logo is stored, and the two reports below are created afterwards.
        TF_Relatorio_Default semLogo;
        EXPECT_FALSE(PrintsLogo(semLogo));
    }
    SetLogo(QColor(0x20, 0x60, 0xA0));
    TF_Relatorio_Default classico;
    TF_Relatorio_Default5 novo;
    EXPECT_TRUE(PrintsLogo(classico));
    EXPECT_TRUE(PrintsLogo(novo));
    EXPECT_EQ(novo.Title(), QStringLiteral("Visualização"));

    // Pointers to the common base let one loop check both generations. The expected brand text of
    // the newer one begins with a space.
    const struct {
        report::ReportFrame* report;
        const char* file;
        const char* brand;
    } bases[] = {
        {&classico, "tf_relatorio_default.pdf", "VORNA - Sistemas Corporativos"},
        {&novo, "tf_relatorio_default5.pdf", " VORNA - Sistemas Corporativos"},
    };
    for (const auto& base : bases) {
        base.report->TitleLabel().SetCaption(QStringLiteral("Relação de Notas"));
        // A fixed print time makes the issue line predictable: 2024, 6, 3 at 9:15 must print as
        // 03/06/2024 09:15:00, day first and with leading zeros.
        base.report->SetPrintedAt(EncodeDateTime(2024, 6, 3, 9, 15, 0));
        const QString path = OutputPath(QString::fromLatin1(base.file));
        report::ExportPdf(*base.report, path);
        const QString text = PdfPageText(path, 1);
        EXPECT_TRUE(text.contains(QStringLiteral("Relação de Notas"))) << base.file;
        EXPECT_TRUE(text.contains(QStringLiteral("Emissão: 03/06/2024 09:15:00"))) << base.file;
        // The pattern accepts one or more spaces, because text taken from a PDF doesn't keep an
        // exact gap between label and number.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Página: +1")))) << base.file;
        const auto pages = report::test::RenderPages(*base.report);
        EXPECT_TRUE(pages[0].Texts().contains(QString::fromUtf8(base.brand))) << base.file;
        report::test::SaveFirstPagePng(path);
    }
}

TEST_F(ReportBases, ListingsOfAQueryCarryTheLogoAndTheRecords)
{
    SetLogo(QColor(0xA0, 0x30, 0x20));
    // The data passes from the query through the data source to the grid, and both listings are
    // built from that grid, so its columns decide what is printed.
    data::Query fornecedores;
    fornecedores.SetDatabaseName(QStringLiteral("Data_Base"));
    fornecedores.SQL().SetText(QStringLiteral(
        "SELECT CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF FROM VORNA_MAT.FORNECEDOR ORDER BY CODIGO_FORNECEDOR"));
    fornecedores.Open();
    data::DataSource fonte;
    fonte.SetDataSet(&fornecedores);
    // This window serves only as the grid's parent. It must be declared first: the grid is then
    // destroyed before it, and the parent doesn't try to delete a child that lives on the stack.
    QWidget janela;
    ui::DBGrid grid(&janela, QStringLiteral("DBGrid1"), &fonte);
    grid.AddColumn(QStringLiteral("CODIGO_FORNECEDOR"), QStringLiteral("Código"), 60);
    grid.AddColumn(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Razão Social"), 320);
    grid.AddColumn(QStringLiteral("UF"), QStringLiteral("UF"), 30);

    TF_Listagem listagem;
    // Called with the query already open and the columns already added, as a browse form would do
    // it.
    listagem.CriaRelatorio(grid);
    TF_Listagem5 listagem5;
    listagem5.CriaRelatorio(grid);
    const struct {
        report::ListingReport* report;
        const char* file;
    } listings[] = {{&listagem, "tf_listagem_fornecedores.pdf"}, {&listagem5, "tf_listagem5_fornecedores.pdf"}};
    for (const auto& listing : listings) {
        listing.report->TitleLabel().SetCaption(QStringLiteral("Fornecedores"));
        EXPECT_TRUE(PrintsLogo(*listing.report)) << listing.file;
        const QString path = OutputPath(QString::fromLatin1(listing.file));
        report::ExportPdf(*listing.report, path);
        const QString text = PdfPageText(path, 1);
        // The three titles have to follow each other in the order in which the columns were added
        // to the grid.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Código +Razão Social +UF")))) << listing.file;
        // Checks a whole record on one line, so the code, name and state must come from the same
        // row. The page's text is added to the failure message.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("101 +Agropecuária Campo Verde Ltda +SC"))))
            << listing.file << text.toStdString();
        report::test::SaveFirstPagePng(path);
    }
}

} // namespace
} // namespace ne::forms::test
