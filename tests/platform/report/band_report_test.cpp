// The band engine: pagination, first/last-page options, groups, stretching
// and clipped texts, page breaks, paper sizes, PDF output.
#include "support/report_pdf.h"

#include <gtest/gtest.h>

namespace ne::report::test {
namespace {

constexpr double kHeader = 15, kColumns = 6, kDetail = 5, kFooter = 10;

// Page header, column header, a detail of three fields and a footer with
// "Página N de M": A4 portrait with 10 mm margins holds 49 details a page.
void BuildListing(Report& report, RowSource& rows)
{
    report.SetTitle(QStringLiteral("Listagem"));
    Band& header = report.AddBand(BandKind::PageHeader, QStringLiteral("Header"), kHeader);
    header.Add<Label>(QStringLiteral("Titulo"), QRectF(0, 0, 190, 10), QStringLiteral("Cabeçalho da listagem"));
    Band& columns = report.AddBand(BandKind::ColumnHeader, QStringLiteral("Columns"), kColumns);
    columns.Add<Label>(QStringLiteral("HCodigo"), QRectF(0, 0, 20, 6), QStringLiteral("Código"));
    columns.Add<Label>(QStringLiteral("HNome"), QRectF(25, 0, 60, 6), QStringLiteral("Nome"));
    columns.Add<Label>(QStringLiteral("HValor"), QRectF(90, 0, 30, 6), QStringLiteral("Valor"))
        .SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Band& detail = report.AddBand(BandKind::Detail, QStringLiteral("Detail"), kDetail);
    detail.Add<DataField>(QStringLiteral("DCodigo"), QRectF(0, 0, 20, 5), QStringLiteral("CODIGO"));
    detail.Add<DataField>(QStringLiteral("DNome"), QRectF(25, 0, 60, 5), QStringLiteral("NOME"));
    detail.Add<DataField>(QStringLiteral("DValor"), QRectF(90, 0, 30, 5), QStringLiteral("VALOR"))
        .SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Band& footer = report.AddBand(BandKind::PageFooter, QStringLiteral("Footer"), kFooter);
    footer.Add<SystemData>(QStringLiteral("Pagina"), QRectF(140, 2, 50, 6), SystemData::Kind::PageNOfM,
                           QStringLiteral("Página %1 de %2"));
    report.SetDataSource(&rows);
}

QStringList TextsOf(const PageModel& page, const QString& itemName)
{
    QStringList texts;
    for (const DrawnItem& item : page.items)
        if (item.name == itemName)
            texts << item.text;
    return texts;
}

TEST(BandReport, DetailsFlowOverPagesWithHeadersAndPageNumberOnEveryPage)
{
    MemoryRowSource rows = NumberedRows(120);
    Report report;
    BuildListing(report, rows);
    const std::vector<PageModel> pages = RenderPages(report);

    ASSERT_EQ(pages.size(), 3u);
    QStringList codes;
    for (const PageModel& page : pages) {
        const QStringList texts = page.Texts();
        EXPECT_TRUE(texts.contains(QStringLiteral("Cabeçalho da listagem"))) << page.number;
        EXPECT_TRUE(texts.contains(QStringLiteral("Código"))) << page.number;
        EXPECT_EQ(TextsOf(page, QStringLiteral("Pagina")),
                  QStringList{QStringLiteral("Página %1 de 3").arg(page.number)});
        codes << TextsOf(page, QStringLiteral("DCodigo"));
        // No detail reaches into the footer.
        const double footerTop = 297 - 10 - kFooter;
        for (const DrawnItem& item : page.items) {
            if (item.name.startsWith(u'D')) {
                EXPECT_LE(item.rect.bottom(), footerTop + 1e-9);
            }
        }
    }
    EXPECT_EQ(TextsOf(pages[0], QStringLiteral("DCodigo")).size(), 49);
    ASSERT_EQ(codes.size(), 120);
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(codes[i], QString::number(i + 1));
    EXPECT_EQ(TextsOf(pages[2], QStringLiteral("DValor")).last(), QStringLiteral("1.260,00"));
}

// "Page N of M" is counted by a pass that only places the texts: memos that
// stretch their rows must break the pages there as the drawn pass does, and
// each row's lines are the same in both.
TEST(BandReport, PageCountOfStretchingRowsMatchesThePagesDrawn)
{
    MemoryRowSource rows(QStringList{QStringLiteral("OBS")});
    QStringList memoTexts;
    for (int i = 0; i < 90; ++i) {
        memoTexts << QStringLiteral("Observação %1").arg(i) + QStringLiteral(" com mais palavras").repeated(i % 7);
        rows.AddRow({memoTexts.back()});
    }
    Report report;
    report.SetDataSource(&rows);
    Band& detail = report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 4);
    detail.Add<DataField>(QStringLiteral("Memo"), QRectF(0, 0, 40, 4), QStringLiteral("OBS")).SetStretch(true);
    Band& footer = report.AddBand(BandKind::PageFooter, QStringLiteral("Footer"), kFooter);
    footer.Add<SystemData>(QStringLiteral("Pagina"), QRectF(140, 2, 50, 6), SystemData::Kind::PageNOfM,
                           QStringLiteral("Página %1 de %2"));

    const std::vector<PageModel> pages = RenderPages(report);
    ASSERT_GT(pages.size(), 2u);
    QStringList drawn;
    for (const PageModel& page : pages) {
        EXPECT_EQ(TextsOf(page, QStringLiteral("Pagina")),
                  QStringList{QStringLiteral("Página %1 de %2").arg(page.number).arg(pages.size())});
        for (const DrawnItem& item : page.items)
            if (item.name == u"Memo") {
                EXPECT_FALSE(item.lines.isEmpty());
                EXPECT_LE(item.rect.bottom(), 297 - 10 - kFooter + 1e-9);
                drawn << item.text;
            }
    }
    EXPECT_EQ(drawn, memoTexts);
}

TEST(BandReport, PageHeaderFirstPageAndPageFooterLastPageOptions)
{
    struct Case {
        bool headerOnFirst, footerOnLast;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        MemoryRowSource rows = NumberedRows(60);
        Report report;
        BuildListing(report, rows);
        report.FindBand(BandKind::PageHeader)->SetPrintOnFirstPage(c.headerOnFirst);
        report.FindBand(BandKind::PageFooter)->SetPrintOnLastPage(c.footerOnLast);
        const std::vector<PageModel> pages = RenderPages(report);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(TextsOf(pages[0], QStringLiteral("Titulo")).size(), c.headerOnFirst ? 1 : 0);
        EXPECT_EQ(TextsOf(pages[1], QStringLiteral("Titulo")).size(), 1);
        EXPECT_EQ(TextsOf(pages[0], QStringLiteral("Pagina")).size(), 1);
        EXPECT_EQ(TextsOf(pages[1], QStringLiteral("Pagina")).size(), c.footerOnLast ? 1 : 0);
        // Without the first-page header the first page has room for more rows.
        EXPECT_EQ(TextsOf(pages[0], QStringLiteral("DCodigo")).size(), c.headerOnFirst ? 49 : 52);
    }
}

TEST(BandReport, GroupsCloseWithTheLastRecordOfTheGroupAndCountAgainOnTheSecondPass)
{
    MemoryRowSource rows(QStringList{QStringLiteral("UF"), QStringLiteral("CIDADE")});
    for (const char* uf : {"PR", "PR", "SC", "SP", "SP", "SP"})
        rows.AddRow({QString::fromLatin1(uf), QStringLiteral("Cidade %1").arg(rows.RowCount() + 1)});

    Report report;
    report.SetDataSource(&rows);
    Group& group = report.AddGroup(
        QStringLiteral("UF"), [](const RowSource& row) { return row.Value(QStringLiteral("UF")); }, 6, 6);
    group.header->Add<DataField>(QStringLiteral("GH"), QRectF(0, 0, 40, 6), QStringLiteral("UF"));
    group.footer->Add<DataField>(QStringLiteral("GF"), QRectF(0, 0, 40, 6), QStringLiteral("CIDADE"));
    Label& count = group.footer->Add<Label>(QStringLiteral("GFCount"), QRectF(50, 0, 40, 6));
    report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 5)
        .Add<DataField>(QStringLiteral("D"), QRectF(0, 0, 40, 5), QStringLiteral("CIDADE"));
    report.AddBand(BandKind::PageFooter, QStringLiteral("Footer"), 8)
        .Add<SystemData>(QStringLiteral("N"), QRectF(0, 0, 40, 8), SystemData::Kind::PageCount);

    // Totals live in the report's handlers: reset per pass, counted per row.
    int inGroup = 0;
    report.OnBeforePrint = [&](Report&) { inGroup = 0; };
    report.FindBand(BandKind::Detail)->OnBeforePrint = [&](Band&, const PrintContext&) {
        ++inGroup;
        return true;
    };
    group.footer->OnBeforePrint = [&](Band&, const PrintContext&) {
        count.SetCaption(QStringLiteral("%1 cidades").arg(inGroup));
        inGroup = 0;
        return true;
    };

    const std::vector<PageModel> pages = RenderPages(report);
    ASSERT_EQ(pages.size(), 1u);
    const QStringList expected{QStringLiteral("PR"), QStringLiteral("Cidade 1"), QStringLiteral("Cidade 2"),
                               QStringLiteral("Cidade 2"), QStringLiteral("2 cidades"), QStringLiteral("SC"),
                               QStringLiteral("Cidade 3"), QStringLiteral("Cidade 3"), QStringLiteral("1 cidades"),
                               QStringLiteral("SP"), QStringLiteral("Cidade 4"), QStringLiteral("Cidade 5"),
                               QStringLiteral("Cidade 6"), QStringLiteral("Cidade 6"), QStringLiteral("3 cidades"),
                               QStringLiteral("1")};
    EXPECT_EQ(pages[0].Texts(), expected);
}

TEST(BandReport, LongTextsStretchTheirBandOrAreClippedButNeverOverlapTheNextBand)
{
    const QString longText = QStringLiteral("Observação muito comprida que não cabe numa linha só do relatório, "
                                            "continua por várias linhas até terminar aqui no fim.");
    MemoryRowSource rows(QStringList{QStringLiteral("OBS")});
    rows.AddRow({longText});
    rows.AddRow({QStringLiteral("curta")});

    Report report;
    report.SetDataSource(&rows);
    Band& detail = report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 5);
    detail.Add<DataField>(QStringLiteral("Memo"), QRectF(0, 0, 50, 5), QStringLiteral("OBS")).SetStretch(true);
    detail.Add<DataField>(QStringLiteral("Clipped"), QRectF(60, 0, 30, 5), QStringLiteral("OBS"));
    DataField& wrapped = detail.Add<DataField>(QStringLiteral("Wrapped"), QRectF(100, 0, 30, 5), QStringLiteral("OBS"));
    wrapped.SetWordWrap(true);

    const std::vector<PageModel> pages = RenderPages(report);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<const DrawnItem*> memo, clipped, wrappedText;
    for (const DrawnItem& item : pages[0].items) {
        if (item.name == u"Memo") memo.push_back(&item);
        if (item.name == u"Clipped") clipped.push_back(&item);
        if (item.name == u"Wrapped") wrappedText.push_back(&item);
    }
    ASSERT_EQ(memo.size(), 2u);
    EXPECT_EQ(memo[0]->text, longText);
    EXPECT_GT(memo[0]->rect.height(), 10);  // several lines
    // The second record starts below the stretched first one.
    EXPECT_GE(memo[1]->rect.top(), memo[0]->rect.bottom() - 1e-9);
    EXPECT_GE(clipped[1]->rect.top(), memo[0]->rect.bottom() - 1e-9);
    // Boxes that do not stretch show what fits in their own box, drawn in it.
    EXPECT_TRUE(longText.startsWith(clipped[0]->text));
    EXPECT_LT(clipped[0]->text.size(), 30);
    EXPECT_GT(clipped[0]->text.size(), 5);
    ASSERT_EQ(clipped[0]->lines.size(), 1);
    EXPECT_TRUE(clipped[0]->rect.contains(clipped[0]->lines[0].origin));
    EXPECT_LE(TextWidthMm(clipped[0]->text, ReportFont()), 30 + 0.01);
    EXPECT_FALSE(wrappedText[0]->text.contains(u'\n'));  // one line fits in 5 mm
    EXPECT_TRUE(longText.startsWith(wrappedText[0]->text));
    EXPECT_EQ(clipped[1]->text, QStringLiteral("curta"));
}

// Whatever the font, a stretching memo grows by the lines it is drawn in:
// every word reaches the PDF and the next record starts below the last line.
TEST(BandReport, StretchingMemoShowsItsLastLineInEveryFont)
{
    const QString memoText = QStringLiteral(
        "Carga recebida com divergência de peso entre a nota e a balança; o motorista aguardou a "
        "conferência e assinou o termo. Devolver as caixas vazias na próxima entrega, sem falta.");
    for (const QFont& font : {ReportFont(9), FixedPitchFont(9), QFont(QStringLiteral("DejaVu Serif"), 11)}) {
        SCOPED_TRACE(font.family().toStdString());
        MemoryRowSource rows(QStringList{QStringLiteral("OBS")});
        rows.AddRow({memoText});
        rows.AddRow({QStringLiteral("SEGUINTE")});
        Report report;
        report.SetDataSource(&rows);
        DataField& memo = report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 5)
                              .Add<DataField>(QStringLiteral("Memo"), QRectF(0, 0, 45, 5), QStringLiteral("OBS"));
        memo.SetStretch(true);
        memo.SetFont(font);

        const QString path = OutputPath(QStringLiteral("memo_%1.pdf").arg(font.family().replace(u' ', u'_')));
        ASSERT_EQ(RenderPdf(report, path), 1);
        const QString text = PdfPageText(path, 1).simplified();
        EXPECT_EQ(text, (memoText + QStringLiteral(" SEGUINTE")).simplified()) << text.toStdString();

        const std::vector<PageModel> pages = RenderPages(report);
        const DrawnItem* first = pages[0].FindByName(QStringLiteral("Memo"));
        ASSERT_TRUE(first);
        EXPECT_GT(first->lines.size(), 3);
        EXPECT_EQ(first->text, memoText);
        EXPECT_LE(first->lines.back().origin.y(), first->rect.bottom());
        EXPECT_GE(pages[0].items.back().rect.top(), first->rect.bottom() - 1e-9);
    }
}

TEST(BandReport, BandTallerThanAPageIsCutAtThePageEnd)
{
    MemoryRowSource rows(QStringList{QStringLiteral("OBS")});
    rows.AddRow({QStringLiteral("linha\n").repeated(200).trimmed()});
    rows.AddRow({QStringLiteral("seguinte")});
    Report report;
    report.SetDataSource(&rows);
    report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 5)
        .Add<DataField>(QStringLiteral("Memo"), QRectF(0, 0, 50, 5), QStringLiteral("OBS"))
        .SetStretch(true);
    const std::vector<PageModel> pages = RenderPages(report);
    ASSERT_EQ(pages.size(), 2u);
    const DrawnItem* memo = pages[0].FindByName(QStringLiteral("Memo"));
    ASSERT_TRUE(memo);
    const int shownLines = static_cast<int>(memo->text.count(u'\n')) + 1;
    EXPECT_GT(shownLines, 40);
    EXPECT_LT(shownLines, 200);
    ASSERT_EQ(memo->lines.size(), shownLines);
    EXPECT_LE(memo->lines.back().origin.y(), 287);  // the last line shown ends on the page
    EXPECT_EQ(pages[1].Texts(), QStringList{QStringLiteral("seguinte")});
}

TEST(BandReport, EmptyDataPrintsTheFrameWithoutDetails)
{
    MemoryRowSource rows = NumberedRows(0);
    Report report;
    BuildListing(report, rows);
    report.AddBand(BandKind::Summary, QStringLiteral("Summary"), 6)
        .Add<Label>(QStringLiteral("Fim"), QRectF(0, 0, 50, 6), QStringLiteral("Fim da listagem"));
    const std::vector<PageModel> pages = RenderPages(report);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Texts(),
              (QStringList{QStringLiteral("Cabeçalho da listagem"), QStringLiteral("Código"), QStringLiteral("Nome"),
                           QStringLiteral("Valor"), QStringLiteral("Fim da listagem"), QStringLiteral("Página 1 de 1")}));
}

TEST(BandReport, PageBreaksBeforeAGroupAndAfterABand)
{
    MemoryRowSource rows(QStringList{QStringLiteral("UF")});
    for (const char* uf : {"PR", "PR", "SC", "SP"})
        rows.AddRow({QString::fromLatin1(uf)});
    Report report;
    report.SetDataSource(&rows);
    Group& group = report.AddGroup(
        QStringLiteral("UF"), [](const RowSource& row) { return row.Value(QStringLiteral("UF")); }, 6, 0);
    group.header->SetForceNewPage(true);
    group.header->Add<DataField>(QStringLiteral("GH"), QRectF(0, 0, 40, 6), QStringLiteral("UF"));
    report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 5);
    Band& summary = report.AddBand(BandKind::Summary, QStringLiteral("Summary"), 5);
    summary.Add<Label>(QStringLiteral("S"), QRectF(0, 0, 40, 5), QStringLiteral("Resumo"));
    summary.SetForceNewPage(true);

    const std::vector<PageModel> pages = RenderPages(report);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].Texts(), QStringList{QStringLiteral("PR")});
    EXPECT_EQ(pages[1].Texts(), QStringList{QStringLiteral("SC")});
    EXPECT_EQ(pages[2].Texts(), QStringList{QStringLiteral("SP")});
    EXPECT_EQ(pages[3].Texts(), QStringList{QStringLiteral("Resumo")});

    // A break after a band: the next band opens the page, no empty page at the end.
    report.FindBand(BandKind::Summary)->SetForceNewPage(false);
    group.header->SetForceNewPage(false);
    report.FindBand(BandKind::Detail)->SetPageBreakAfter(true);
    EXPECT_EQ(RenderPages(report).size(), 5u);  // four details, the summary after the last one
}

TEST(BandReport, PaperSizesAndOrientationReachThePdf)
{
    struct Case {
        const char* file;
        PaperSize paper;
        Orientation orientation;
        QSizeF points;
    };
    const Case cases[] = {
        {"a4_portrait.pdf", PaperSize::A4(), Orientation::Portrait, {595.3, 841.9}},
        {"a4_landscape.pdf", PaperSize::A4(), Orientation::Landscape, {841.9, 595.3}},
        {"letter.pdf", PaperSize::Letter(), Orientation::Portrait, {612, 792}},
        {"custom_200x120.pdf", PaperSize::Custom(200, 120), Orientation::Portrait, {566.9, 340.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MemoryRowSource rows = NumberedRows(70);
        Report report;
        BuildListing(report, rows);
        report.Page().paper = c.paper;
        report.Page().orientation = c.orientation;
        const QString path = OutputPath(QString::fromLatin1(c.file));
        const int pages = RenderPdf(report, path);
        EXPECT_EQ(PdfPageCount(path), pages);
        const QSizeF size = PdfPageSizePoints(path);
        EXPECT_NEAR(size.width(), c.points.width(), 1);
        EXPECT_NEAR(size.height(), c.points.height(), 1);
        const QString last = PdfPageText(path, pages);
        EXPECT_TRUE(last.contains(QStringLiteral("Página %1 de %1").arg(pages)));
        EXPECT_TRUE(last.contains(QStringLiteral("Item 070")));
        EXPECT_TRUE(PdfPageText(path, 1).contains(QStringLiteral("Cabeçalho da listagem")));
    }
    SaveFirstPagePng(OutputPath(QStringLiteral("a4_portrait.pdf")));
}

} // namespace
} // namespace ne::report::test
