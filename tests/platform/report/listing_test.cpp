// The page frame and the listing built from grid columns, checked in real PDFs.
#include "support/report_pdf.h"

#include "platform/report/exports.h"
#include "platform/report/listing.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ne::report::test {
namespace {

// Builds listings from column definitions and checks them both as exported PDFs and as page models
// in memory. Build lays out the captions and the detail items from the columns and ties them to
// the row source, after which the listing is rendered or exported like any other report. PDFs
// serve to check text and page counts, while the page models give exact positions and item names.
// The cases cover many rows, too much width, neighbouring alignments, and a missing source, rows
// or logo.
std::vector<ListingColumn> ThreeColumns()
{
    return {{QStringLiteral("Código"), QStringLiteral("CODIGO"), 20, Qt::AlignRight, Qt::AlignRight, {}},
            {QStringLiteral("Nome"), QStringLiteral("NOME"), 60, Qt::AlignLeft, Qt::AlignLeft, {}},
            {QStringLiteral("Valor"), QStringLiteral("VALOR"), 30, Qt::AlignRight, Qt::AlignRight, {}}};
}

// A plain two-to-one picture made in memory, so the tests need no image file.
QImage SampleLogo()
{
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(QColor(0x20, 0x60, 0xA0));
    return logo;
}

TEST(Listing, ThreeColumnsOver120RowsRepeatHeadersAndNumberEveryPage)
{
    for (const auto generation : {ReportFrame::Generation::Classic, ReportFrame::Generation::Five}) {
        const bool five = generation == ReportFrame::Generation::Five;
        SCOPED_TRACE(five ? "TF_Listagem5" : "TF_Listagem");
        MemoryRowSource rows = NumberedRows(120);
        ListingReport listing(generation);
        listing.LogoProvider = SampleLogo;
        // A fixed moment makes the printed issue time predictable for the text check on each page.
        listing.SetPrintedAt(EncodeDateTime(2024, 3, 5, 14, 7, 9));
        listing.Build(ThreeColumns(), &rows);
        listing.SetReportTitle(QStringLiteral("Notas de Entrada"));
        // SetReportTitle changes the heading printed on the page, not this title, which differs by
        // generation and is empty for the classic one.
        EXPECT_EQ(listing.Title(), five ? QStringLiteral("Visualização") : QString());

        const QString path = OutputPath(five ? QStringLiteral("listagem5.pdf") : QStringLiteral("listagem.pdf"));
        // A returned path other than the requested one gives -1, so the assertion stops the test
        // before pages are read from the wrong file.
        const int pages = ExportPdf(listing, path) == path ? PdfPageCount(path) : -1;
        ASSERT_EQ(pages, 3);
        int rowsSeen = 0;
        for (int page = 1; page <= pages; ++page) {
            const QString text = PdfPageText(path, page);
            EXPECT_TRUE(text.contains(QStringLiteral("Notas de Entrada"))) << page;
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Código +Nome +Valor")))) << page;
            EXPECT_TRUE(text.contains(QStringLiteral("VORNA - Sistemas Corporativos"))) << page;
            EXPECT_TRUE(text.contains(QStringLiteral("Emissão: 05/03/2024 14:07:09"))) << page;
            // The end anchor requires the number to be the last text on the page, so a page 1
            // numbered 10 or 12 would not pass.
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Página: +%1\\s*$").arg(page))))
                << page << text.toStdString();
            // Summed over the pages: a row lost or printed twice at a page break would move the
            // total away from 120.
            rowsSeen += static_cast<int>(text.count(QRegularExpression(QStringLiteral("Item \\d{3}"))));
        }
        EXPECT_EQ(rowsSeen, 120);
        EXPECT_TRUE(PdfPageText(path, 3).contains(QStringLiteral("Item 120")));
        SaveFirstPagePng(path);
    }
}

TEST(Listing, WideColumnsTurnThePageOnceAndColumnsThatStillDoNotFitAreLeftOut)
{
    MemoryRowSource rows = NumberedRows(2);
    ListingReport listing;
    // Both positions are read before Build, which may turn the page and move items, so the shift
    // can be measured afterwards.
    const double footerLeft = listing.Find<ReportItem>(QStringLiteral("QRLabel6"))->Left();
    const double brandLeft = listing.Find<ReportItem>(QStringLiteral("QRLabel4"))->Left();
    // 3 x 80 mm passes the portrait width (190) but fits the landscape one (277);
    // the fourth would end at 323 mm; the narrow fifth still fits after the third.
    auto column = [](const char* caption, const char* field, double width) {
        ListingColumn c;
        c.caption = QString::fromLatin1(caption);
        c.field = QString::fromLatin1(field);
        c.widthMm = width;
        return c;
    };
    // D is skipped without ending the search. The first three columns take at least 240 mm, so 80
    // more cannot fit in 277, but the 30 of E can.
    listing.Build({column("A", "CODIGO", 80), column("B", "NOME", 80), column("C", "VALOR", 80),
                   column("D", "NOME", 80), column("E", "CODIGO", 30)},
                  &rows);
    EXPECT_EQ(listing.Page().orientation, Orientation::Landscape);
    EXPECT_EQ(listing.Captions(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                               QStringLiteral("E")}));
    // One item per column kept, so a column left out of the captions is left out of the data line
    // too.
    EXPECT_EQ(listing.Detail().Items().size(), 4u);
    // Turning the page adds 277 - 190 = 87 mm of width. The label on the right moves by all of it,
    // while the one on the left stays where it was.
    EXPECT_DOUBLE_EQ(listing.Find<ReportItem>(QStringLiteral("QRLabel6"))->Left(), footerLeft + 87);
    EXPECT_DOUBLE_EQ(listing.Find<ReportItem>(QStringLiteral("QRLabel4"))->Left(), brandLeft);

    const std::vector<PageModel> pages = RenderPages(listing);
    ASSERT_EQ(pages.size(), 1u);
    const DrawnItem* pageNumber = pages[0].FindByName(QStringLiteral("QRSysData2"));
    ASSERT_TRUE(pageNumber);
    // The landscape page is 297 mm wide and has a margin of 10 mm, which puts the edge at 287.
    EXPECT_NEAR(pageNumber->rect.right(), 297 - 10, 1e-9);  // still at the band's right edge
}

// A right-aligned column and the left-aligned one after it: their texts keep
// a visible gap, captions and data alike.
TEST(Listing, ARightAlignedColumnDoesNotRunIntoTheNextOne)
{
    MemoryRowSource rows(QStringList{QStringLiteral("CODIGO"), QStringLiteral("NOME")});
    rows.AddRow({123456, QStringLiteral("Frigorífico")});
    ListingReport listing;
    listing.Build({{QStringLiteral("Código"), QStringLiteral("CODIGO"), 14, Qt::AlignRight, Qt::AlignRight, {}},
                   {QStringLiteral("Nome"), QStringLiteral("NOME"), 60, Qt::AlignLeft, Qt::AlignLeft, {}}},
                  &rows);
    const std::vector<PageModel> pages = RenderPages(listing);
    ASSERT_EQ(pages.size(), 1u);
    // The first name belongs to the captions and the second to the data items; the column number,
    // counted from 1, is appended to each.
    for (const char* band : {"QRLabelColuna", "QRDBTextColuna"}) {
        const DrawnItem* right = pages[0].FindByName(QString::fromLatin1(band) + u'1');
        const DrawnItem* left = pages[0].FindByName(QString::fromLatin1(band) + u'2');
        // With a single line on each side, the first line's origin and the width of the whole text
        // describe the same piece of text.
        ASSERT_TRUE(right && left && right->lines.size() == 1 && left->lines.size() == 1) << band;
        // The origin is where the text starts, even when it is right-aligned, so adding the
        // measured width gives its visible end.
        const double rightTextEnd = right->lines[0].origin.x() + TextWidthMm(right->text, right->font);
        EXPECT_GE(left->lines[0].origin.x() - rightTextEnd, 1.5) << band;
    }
}

TEST(Listing, WithoutRowsOrLogoTheFramePrintsAlone)
{
    // No source: the frame only. A logo that fails is left out silently, and
    // is asked for once per report.
    ListingReport listing(ReportFrame::Generation::Five);
    int asked = 0;
    // The return type is spelled out because the body only throws and would otherwise be deduced
    // as void.
    listing.LogoProvider = [&]() -> QImage {
        ++asked;
        throw EReportError(QStringLiteral("logotipo não cadastrado"));
    };
    // Without a source the columns are ignored, so no captions appear although three were passed.
    listing.Build(ThreeColumns(), nullptr);
    EXPECT_TRUE(listing.Captions().isEmpty());
    std::vector<PageModel> pages = RenderPages(listing);
    // Rendered a second time to show that the failed logo is remembered: the counter must stay at
    // 1.
    pages = RenderPages(listing);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].FindByName(QStringLiteral("QRImage1")), nullptr);
    // No report title was set here, so the frame prints its default heading.
    EXPECT_TRUE(pages[0].Texts().contains(QStringLiteral("Título do Relatório")));
    EXPECT_TRUE(pages[0].Texts().contains(QStringLiteral(" VORNA - Sistemas Corporativos")));

    // Rows but none in them: frame and column headers, no lines.
    MemoryRowSource empty = NumberedRows(0);
    ListingReport emptyListing;
    emptyListing.LogoProvider = SampleLogo;
    emptyListing.Build(ThreeColumns(), &empty);
    const QString path = OutputPath(QStringLiteral("listagem_vazia.pdf"));
    ExportPdf(emptyListing, path);
    EXPECT_EQ(PdfPageCount(path), 1);
    const QString text = PdfPageText(path, 1);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Código +Nome +Valor"))));
    EXPECT_FALSE(text.contains(QStringLiteral("Item")));
    EXPECT_TRUE(text.contains(QStringLiteral("Página:")));
    // With a working provider the image is there, so its absence in the first case comes from the
    // failed logo.
    EXPECT_NE(RenderPages(emptyListing)[0].FindByName(QStringLiteral("QRImage1")), nullptr);
}

} // namespace
} // namespace ne::report::test
