// The band engine's composite features: subreports and sub-detail lists that
// flow over pages, child bands, kept-together groups, print events, regions,
// check boxes, the Code 128 item, the screen device and the printer choice.
#include "support/report_pdf.h"

#include "platform/report/page_sink.h"
#include "platform/report/preview.h"
#include "platform/report/printing.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace ne::report::test {
namespace {

QStringList TextsOf(const std::vector<PageModel>& pages, const QString& itemName)
{
    QStringList texts;
    for (const PageModel& page : pages)
        for (const DrawnItem& item : page.items)
            if (item.name == itemName)
                texts << item.text;
    return texts;
}

Band& AddPageHeader(Report& report)
{
    Band& header = report.AddBand(BandKind::PageHeader, QStringLiteral("Header"), 10);
    header.Add<Label>(QStringLiteral("Titulo"), QRectF(0, 0, 100, 8), QStringLiteral("Cabeçalho"));
    return header;
}

// A report with an empty detail holding a subreport of 120 rows in groups of
// ten, with a header, group footers and a summary of its own.
TEST(BandFeatures, SubReportFlowsOverPagesWithItsOwnGroupsAndSummary)
{
    MemoryRowSource rows = NumberedRows(120);
    Report report;
    AddPageHeader(report);
    Band& detail = report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 0);
    SubReport& sub = detail.AddSubReport(QStringLiteral("Itens"));
    sub.SetDataSource(&rows);
    sub.AddBand(BandKind::Title, QStringLiteral("SubHeader"), 6)
        .Add<Label>(QStringLiteral("SubTitulo"), QRectF(0, 0, 60, 6), QStringLiteral("Itens do pedido"));
    sub.AddBand(BandKind::Detail, QStringLiteral("SubDetail"), 5)
        .Add<DataField>(QStringLiteral("SubCodigo"), QRectF(0, 0, 20, 5), QStringLiteral("CODIGO"));
    Group& dezenas = sub.AddGroup(QStringLiteral("Dezena"),
                                  [](const RowSource& row) { return (row.Value(QStringLiteral("CODIGO")).toInt() - 1) / 10; },
                                  0, 5);
    // The footer shows a field none of its items reads: the handler takes it
    // from the group's last record.
    Label& ultimo = dezenas.footer->Add<Label>(QStringLiteral("Ultimo"), QRectF(0, 0, 80, 5));
    dezenas.footer->OnBeforePrint = [&](Band&, const PrintContext& context) {
        ultimo.SetCaption(QStringLiteral("Último: ") + context.row->DisplayText(QStringLiteral("NOME")));
        return true;
    };
    Label& fim = sub.AddBand(BandKind::Summary, QStringLiteral("SubSummary"), 5)
                     .Add<Label>(QStringLiteral("Fim"), QRectF(0, 0, 80, 5));
    sub.FindBand(BandKind::Summary)->OnBeforePrint = [&](Band&, const PrintContext& context) {
        fim.SetCaption(QStringLiteral("Fim em ") + context.row->DisplayText(QStringLiteral("CODIGO")));
        return true;
    };

    const std::vector<PageModel> pages = RenderPages(report);

    ASSERT_GT(pages.size(), 2u);
    QStringList expected;
    for (int i = 1; i <= 120; ++i)
        expected << QString::number(i);
    EXPECT_EQ(TextsOf(pages, QStringLiteral("SubCodigo")), expected);
    for (const PageModel& page : pages)
        EXPECT_TRUE(page.Texts().contains(QStringLiteral("Cabeçalho"))) << page.number;
    EXPECT_EQ(TextsOf(pages, QStringLiteral("SubTitulo")).size(), 1);
    const QStringList ultimos = TextsOf(pages, QStringLiteral("Ultimo"));
    ASSERT_EQ(ultimos.size(), 12);
    EXPECT_EQ(ultimos.front(), QStringLiteral("Último: Item 010"));
    EXPECT_EQ(ultimos.back(), QStringLiteral("Último: Item 120"));
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Fim")), QStringList{QStringLiteral("Fim em 120")});
    EXPECT_TRUE(pages.back().Texts().contains(QStringLiteral("Fim em 120")));
}

// Each master row lists its own items under it: the master's handler gives
// the sub-detail its rows.
TEST(BandFeatures, SubDetailListsEachMastersOwnRowsBetweenHeaderAndFooter)
{
    MemoryRowSource masters(QStringList{QStringLiteral("PEDIDO")});
    for (int pedido : {1, 2, 3})
        masters.AddRow({pedido});
    std::vector<MemoryRowSource> itens;
    for (int pedido = 1; pedido <= 3; ++pedido) {
        MemoryRowSource rows(QStringList{QStringLiteral("ITEM")});
        for (int item = 1; item <= pedido; ++item)
            rows.AddRow({QStringLiteral("%1.%2").arg(pedido).arg(item)});
        itens.push_back(std::move(rows));
    }
    Report report;
    report.SetDataSource(&masters);
    Band& detail = report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 5);
    detail.Add<DataField>(QStringLiteral("Pedido"), QRectF(0, 0, 20, 5), QStringLiteral("PEDIDO"));
    SubReport& sub = detail.AddSubReport(QStringLiteral("Itens"));
    sub.AddBand(BandKind::Title, QStringLiteral("H"), 5).Add<Label>(QStringLiteral("Cab"), QRectF(0, 0, 20, 5), QStringLiteral("itens:"));
    sub.AddBand(BandKind::Detail, QStringLiteral("D"), 5).Add<DataField>(QStringLiteral("Item"), QRectF(10, 0, 20, 5), QStringLiteral("ITEM"));
    sub.AddBand(BandKind::Summary, QStringLiteral("F"), 5).Add<Label>(QStringLiteral("Rod"), QRectF(0, 0, 20, 5), QStringLiteral("fim"));
    detail.OnBeforePrint = [&](Band&, const PrintContext& context) {
        sub.SetDataSource(&itens[context.row->Value(QStringLiteral("PEDIDO")).toInt() - 1]);
        return true;
    };

    const std::vector<PageModel> pages = RenderPages(report);

    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Texts(), (QStringList{"1", "itens:", "1.1", "fim", "2", "itens:", "2.1", "2.2", "fim", "3", "itens:",
                                             "3.1", "3.2", "3.3", "fim"}));
}

// A child band follows whichever band a handler makes its parent.
TEST(BandFeatures, ChildBandFollowsTheParentChosenWhileThePrintRuns)
{
    MemoryRowSource rows = NumberedRows(4);
    Report report;
    report.SetDataSource(&rows);
    Band& detail = report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 5);
    detail.Add<DataField>(QStringLiteral("Codigo"), QRectF(0, 0, 20, 5), QStringLiteral("CODIGO"));
    Band& summary = report.AddBand(BandKind::Summary, QStringLiteral("Summary"), 5);
    summary.Add<Label>(QStringLiteral("Total"), QRectF(0, 0, 20, 5), QStringLiteral("total"));
    Band& child = report.AddChildBand(QStringLiteral("Nota"), 5, nullptr);
    child.Add<Label>(QStringLiteral("Obs"), QRectF(0, 0, 20, 5), QStringLiteral("par"));
    detail.OnBeforePrint = [&](Band&, const PrintContext& context) {
        // Even rows carry the note; after the last row it moves to the summary.
        const int codigo = context.row->Value(QStringLiteral("CODIGO")).toInt();
        child.SetParentBand(codigo % 2 == 0 && codigo < 4 ? &detail : &summary);
        return true;
    };

    const std::vector<PageModel> pages = RenderPages(report);

    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Texts(), (QStringList{"1", "2", "par", "3", "4", "total", "par"}));
}

// A group of ten 5 mm rows near the end of a page: kept together it starts on
// the next page; otherwise it splits. A group longer than a page flows on.
TEST(BandFeatures, KeptTogetherGroupMovesWholeToTheNextPage)
{
    struct Case {
        bool keep;
        int groupSize;
        bool wholeOnSecondPage;
    };
    for (const Case& c : {Case{true, 10, true}, Case{false, 10, false}, Case{true, 80, false}}) {
        // 45 filler rows, then one group of `groupSize` rows.
        MemoryRowSource rows(QStringList{QStringLiteral("GRUPO"), QStringLiteral("LINHA")});
        for (int i = 1; i <= 45; ++i)
            rows.AddRow({0, QStringLiteral("f%1").arg(i)});
        for (int i = 1; i <= c.groupSize; ++i)
            rows.AddRow({1, QStringLiteral("g%1").arg(i)});
        Report report;
        report.SetDataSource(&rows);
        report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 5)
            .Add<DataField>(QStringLiteral("Linha"), QRectF(0, 0, 20, 5), QStringLiteral("LINHA"));
        Group& group = report.AddGroup(QStringLiteral("G"), [](const RowSource& row) { return row.Value(QStringLiteral("GRUPO")); },
                                       5, 5);
        group.keepTogether = c.keep;
        group.header->Add<DataField>(QStringLiteral("Cab"), QRectF(0, 0, 20, 5), QStringLiteral("GRUPO"));
        group.footer->Add<Label>(QStringLiteral("Rod"), QRectF(0, 0, 20, 5), QStringLiteral("fim"));

        const std::vector<PageModel> pages = RenderPages(report);

        ASSERT_GE(pages.size(), 2u);
        QStringList lines;
        for (const PageModel& page : pages)
            lines << TextsOf({page}, QStringLiteral("Linha"));
        EXPECT_EQ(lines.size(), 45 + c.groupSize) << "nothing lost nor repeated";
        const QStringList second = pages[1].Texts();
        const bool whole = second.contains(QStringLiteral("g1")) && !pages[0].Texts().contains(QStringLiteral("g1")) &&
                           second.contains(QStringLiteral("fim"));
        EXPECT_EQ(whole, c.wholeOnSecondPage) << c.keep << " " << c.groupSize;
        // The moved rows sit in order from the top of the page down.
        double previous = -1;
        for (const DrawnItem& item : pages[1].items)
            if (item.name == u"Linha") {
                EXPECT_GT(item.rect.top(), previous);
                previous = item.rect.top();
            }
    }
}

TEST(BandFeatures, AfterPrintAndItemPrintEventsRunForEveryPrint)
{
    MemoryRowSource rows = NumberedRows(3);
    Report report;
    report.SetDataSource(&rows);
    Band& detail = report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 5);
    Label& label = detail.Add<Label>(QStringLiteral("Rotulo"), QRectF(0, 0, 40, 5));
    QStringList events;
    label.OnPrint = [&](ReportItem& item, const PrintContext& context) {
        const QString codigo = context.row->DisplayText(QStringLiteral("CODIGO"));
        static_cast<Label&>(item).SetCaption(QStringLiteral("linha ") + codigo);
        item.SetEnabled(codigo != u"2");
        events << QStringLiteral("print ") + codigo;
    };
    detail.OnAfterPrint = [&](Band&, const PrintContext& context) {
        events << QStringLiteral("after ") + context.row->DisplayText(QStringLiteral("CODIGO"));
    };
    report.OnAfterPrint = [&](Report&) { events << QStringLiteral("report"); };

    const std::vector<PageModel> pages = RenderPages(report);

    EXPECT_EQ(pages[0].Texts(), (QStringList{"linha 1", "linha 3"}));
    EXPECT_EQ(events, (QStringList{"print 1", "after 1", "print 2", "after 2", "print 3", "after 3", "report"}));
}

TEST(BandFeatures, RegionShowsHidesAndMovesItsItemsTogether)
{
    Report report;
    Band& detail = report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 40);
    Region& region = detail.Add<Region>(QStringLiteral("Observacao"), QRectF(10, 20, 100, 10));
    region.Add<Label>(QStringLiteral("LObs"), QRectF(0, 0, 20, 5), QStringLiteral("Obs:"));
    region.Add<Label>(QStringLiteral("TObs"), QRectF(25, 0, 60, 5), QStringLiteral("frágil"));
    ASSERT_EQ(report.Find<Label>(QStringLiteral("TObs")), region.Children()->at(1).get());

    const double top = report.Page().margins.top;
    const double left = report.Page().margins.left;
    auto placed = [&] { return RenderPages(report).at(0); };
    PageModel page = placed();
    ASSERT_NE(page.FindByName(QStringLiteral("TObs")), nullptr);
    EXPECT_DOUBLE_EQ(page.FindByName(QStringLiteral("TObs"))->rect.left(), left + 35);
    EXPECT_DOUBLE_EQ(page.FindByName(QStringLiteral("TObs"))->rect.top(), top + 20);

    region.SetRect(QRectF(10, 5, 100, 10));
    page = placed();
    EXPECT_DOUBLE_EQ(page.FindByName(QStringLiteral("LObs"))->rect.top(), top + 5);
    EXPECT_DOUBLE_EQ(page.FindByName(QStringLiteral("TObs"))->rect.top(), top + 5);

    region.SetEnabled(false);
    page = placed();
    EXPECT_EQ(page.FindByName(QStringLiteral("LObs")), nullptr);
    EXPECT_EQ(page.FindByName(QStringLiteral("TObs")), nullptr);
}

TEST(BandFeatures, CheckBoxTicksOnTrueValuesOfItsField)
{
    MemoryRowSource rows(QStringList{QStringLiteral("FLAG")});
    for (const QVariant& value : {QVariant(1), QVariant(0), QVariant(QStringLiteral("S")), QVariant(QStringLiteral("N")), QVariant()})
        rows.AddRow({value});
    Report report;
    report.SetDataSource(&rows);
    report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 5)
        .Add<CheckBox>(QStringLiteral("Marca"), QRectF(0, 0, 4, 4), QStringLiteral("FLAG"));
    CheckBox& fixed = report.AddBand(BandKind::Summary, QStringLiteral("S"), 5).Add<CheckBox>(QStringLiteral("Fixo"), QRectF(0, 0, 4, 4));
    fixed.SetChecked(true);

    const PageModel page = RenderPages(report).at(0);
    std::vector<int> linesPerRow;
    for (const DrawnItem& item : page.items)
        if (item.name == u"Marca") {
            if (item.kind == DrawnItem::Kind::Rectangle)
                linesPerRow.push_back(0);
            else if (item.kind == DrawnItem::Kind::Line)
                ++linesPerRow.back();
        }
    EXPECT_EQ(linesPerRow, (std::vector<int>{2, 0, 2, 0, 0}));
    int fixedLines = 0;
    for (const DrawnItem& item : page.items)
        fixedLines += item.name == u"Fixo" && item.kind == DrawnItem::Kind::Line;
    EXPECT_EQ(fixedLines, 2);
}

// The bar code of each record reads back as the record's text.
TEST(BandFeatures, Code128ItemPrintsTheFieldsTextReadableByAScanner)
{
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbarimg.isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) not installed";
    const QString chave = QStringLiteral("35240112345678000190550010000012341000012345");
    MemoryRowSource rows(QStringList{QStringLiteral("CHAVE")});
    rows.AddRow({chave});
    rows.AddRow({QString()});
    Report report;
    report.SetDataSource(&rows);
    report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 20)
        .Add<Code128Item>(QStringLiteral("Barras"), QRectF(10, 2, 110, 14), QStringLiteral("CHAVE"));

    const PageModel page = RenderPages(report).at(0);
    int bars = 0;
    for (const DrawnItem& item : page.items)
        bars += item.name == u"Barras";
    EXPECT_EQ(bars, 1) << "an empty text draws no bar code";
    const QString png = OutputPath(QStringLiteral("code128_item.png"));
    ASSERT_TRUE(RenderPageImage(page, 300).save(png));
    QProcess scan;
    scan.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    ASSERT_TRUE(scan.waitForFinished(30000));
    EXPECT_EQ(QString::fromLatin1(scan.readAllStandardOutput()).trimmed(), chave);

    EXPECT_THROW(Code128Drawing(QString()), EReportError);
}

TEST(BandFeatures, ScreenDeviceTakesThePreviewWithoutAWindow)
{
    MemoryRowSource rows = NumberedRows(60);
    Report report;
    report.SetDataSource(&rows);
    report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 5)
        .Add<DataField>(QStringLiteral("Codigo"), QRectF(0, 0, 20, 5), QStringLiteral("CODIGO"));
    PageCollector shown;
    const ScreenDevice previous = SetScreenDevice([&](Report& r) { r.Render(shown); });
    Preview(report);
    SetScreenDevice(previous);
    EXPECT_EQ(shown.Pages().size(), 2u);
    EXPECT_EQ(F_Preview, nullptr);
}

TEST(BandFeatures, PrinterDialogGivesThePrinterAndTheCopies)
{
    const QString printed = OutputPath(QStringLiteral("copies.pdf"));
    QFile::remove(printed);
    PrintIntoPdfFile(printed);
    MemoryRowSource rows = NumberedRows(60);
    Report report;
    report.SetDataSource(&rows);
    report.AddBand(BandKind::Detail, QStringLiteral("Detail"), 5)
        .Add<DataField>(QStringLiteral("Codigo"), QRectF(0, 0, 20, 5), QStringLiteral("CODIGO"));
    {
        ui::DialogScript dialogs([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
        dialogs.ExpectPrinterSetup(false).ExpectPrinterSetup(true, QStringLiteral("Expedicao"), 3);
        PrintDialog cancelled;
        EXPECT_FALSE(cancelled.Execute());
        PrintDialog dialog;
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.Printer(), QStringLiteral("Expedicao"));
        EXPECT_EQ(dialog.Copies(), 3);
        PrintReportOn(report, dialog.Target());
    }
    SetPrinterFactory({});
    EXPECT_EQ(PdfPageCount(printed), 6);
    EXPECT_TRUE(PdfPageText(printed, 6).contains(QStringLiteral("60")));
}

} // namespace
} // namespace ne::report::test
