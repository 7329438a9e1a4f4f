// The preview window driven as a user drives it: navigation buttons, the page
// box and its keys, zoom choices, printing, and a second display.
#include "support/report_pdf.h"

#include "platform/report/listing.h"
#include "platform/report/preview.h"
#include "platform/report/printing.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <deque>

namespace ne::report::test {
namespace {

using namespace ne::ui::testing;

struct PreviewFixture : ::testing::Test {
    PreviewFixture()
    {
        listing.Build({{QStringLiteral("Código"), QStringLiteral("CODIGO"), 20, Qt::AlignRight, Qt::AlignRight, {}},
                       {QStringLiteral("Nome"), QStringLiteral("NOME"), 60, Qt::AlignLeft, Qt::AlignLeft, {}}},
                      &rows);
        preview = ui::Form::Create<TF_Preview>(nullptr);
    }
    ~PreviewFixture() override { preview->Free(); }

    // Straight to the page box, as the keyboard delivers it (QTest first
    // offers modified keys to the line edit's own shortcuts). Each event is
    // kept alive so no two share an address: the control layer recognises a
    // key travelling up to the parents by its event's address.
    void PressInPageBox(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        keys.emplace_back(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(preview->NumEdit1, &keys.back());
    }
    std::deque<QKeyEvent> keys;

    MemoryRowSource rows = NumberedRows(120);
    ListingReport listing;
    TF_Preview* preview = nullptr;
};

TEST_F(PreviewFixture, PagesAreMadeAsTheWindowOpensAndThePageBoxFollowsEveryPageChange)
{
    EXPECT_EQ(preview->Caption(), QStringLiteral("Visualização"));
    EXPECT_EQ(preview->AdrockComboBox1->Items(),
              (QStringList{QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                           QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                           QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                           QStringLiteral("150%")}));
    EXPECT_EQ(preview->L_Status->Caption(), QStringLiteral("..."));

    WhileModal([&] {
        EXPECT_TRUE(preview->Executed);
        EXPECT_EQ(preview->ppViewer1->PageCount(), 3);
        EXPECT_EQ(preview->L_Status->Caption(), QStringLiteral("3 página(s)"));
        EXPECT_EQ(preview->NumEdit1->Value(), 1);
        EXPECT_EQ(preview->AdrockComboBox1->ItemIndex(), 0);

        ClickButton(preview, QStringLiteral("SpeedButton5"));
        EXPECT_EQ(preview->NumEdit1->Value(), 2);
        ClickButton(preview, QStringLiteral("SpeedButton6"));
        EXPECT_EQ(preview->NumEdit1->Value(), 3);
        ClickButton(preview, QStringLiteral("SpeedButton5"));  // already on the last page
        EXPECT_EQ(preview->ppViewer1->AbsolutePageNo(), 3);
        ClickButton(preview, QStringLiteral("SpeedButton3"));
        EXPECT_EQ(preview->NumEdit1->Value(), 1);

        // Page box: a number and Enter goes there; Ctrl+End / Ctrl+Home.
        preview->NumEdit1->SetFocus();
        preview->NumEdit1->selectAll();
        QTest::keyClicks(preview->NumEdit1, QStringLiteral("2"));
        QTest::keyClick(preview->NumEdit1, Qt::Key_Return);
        EXPECT_EQ(preview->ppViewer1->AbsolutePageNo(), 2);
        PressInPageBox(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(preview->NumEdit1->Value(), 3);
        PressInPageBox(Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(preview->NumEdit1->Value(), 1);

        // Page Down scrolls while there is page below, then turns the page.
        preview->AdrockComboBox1->SetText(QStringLiteral("150%"));
        EXPECT_EQ(preview->ppViewer1->ZoomPercent(), 150);
        EXPECT_TRUE(preview->NumEdit1->hasFocus());
        int presses = 0;
        while (preview->ppViewer1->AbsolutePageNo() == 1 && presses++ < 100)
            PressInPageBox(Qt::Key_PageDown);
        EXPECT_GT(presses, 1);
        EXPECT_EQ(preview->NumEdit1->Value(), 2);
        EXPECT_TRUE(preview->ppViewer1->AtTop());
        PressInPageBox(Qt::Key_PageUp);  // at the top: back to the previous page's bottom
        EXPECT_EQ(preview->NumEdit1->Value(), 1);
        EXPECT_TRUE(preview->ppViewer1->AtBottom());

        preview->AdrockComboBox1->SetText(QStringLiteral("Página Inteira"));
        EXPECT_EQ(preview->ppViewer1->Zoom(), PageViewer::ZoomMode::WholePage);
        Screenshot(preview, QStringLiteral("report/preview"));
        ClickButton(preview, QStringLiteral("B_Sair"));
    });
    preview->Execute(listing);
}

TEST_F(PreviewFixture, ASecondDisplayProducesTheReportAgain)
{
    WhileModal([&] { preview->Close(); });
    preview->Execute(listing);
    EXPECT_EQ(preview->ppViewer1->PageCount(), 3);

    for (int i = 121; i <= 200; ++i)
        rows.AddRow({i, QStringLiteral("Item %1").arg(i), 1.0});
    WhileModal([&] {
        EXPECT_EQ(preview->ppViewer1->PageCount(), 5);
        EXPECT_EQ(preview->NumEdit1->Value(), 1);
        preview->Close();
    });
    preview->Execute(listing);
}

// Where no window manager maximises it, the window's own size shows every
// control whole, and a panel's caption is not drawn behind its buttons.
TEST_F(PreviewFixture, TheNormalSizeShowsEveryControl)
{
    preview->SetWindowState(ui::FormWindowState::Normal);
    preview->Show();
    QApplication::processEvents();
    const QRect window = preview->rect();
    for (QWidget* control : preview->findChildren<QWidget*>()) {
        if (control->isWindow() || !control->isVisibleTo(preview))
            continue;
        const QRect place(control->mapTo(preview, QPoint(0, 0)), control->size());
        EXPECT_TRUE(window.contains(place)) << control->objectName().toStdString();
    }
    EXPECT_GT(preview->ppViewer1->height(), 400);

    const QImage panel = preview->Panel2->grab().toImage();
    int darkOutsideTheControls = 0;
    for (int y = 0; y < panel.height(); ++y)
        for (int x = 0; x < panel.width(); ++x) {
            const QPoint pixel(x, y);
            const QWidget* under = preview->Panel2->childAt(pixel);
            if (!under && qGray(panel.pixel(pixel)) < 128)
                ++darkOutsideTheControls;
        }
    EXPECT_EQ(darkOutsideTheControls, 0) << "the caption shows between the buttons";
    preview->Hide();
}

TEST_F(PreviewFixture, PrintAsksForThePrinterAndPrintsEveryPage)
{
    const QString printed = OutputPath(QStringLiteral("printed_from_preview.pdf"));
    QFile::remove(printed);
    SetPrinterFactory([&] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(printed);
        return printer;
    });
    ScriptedDialogs dialogs;
    dialogs.ExpectPrinterSetup(false).ExpectPrinterSetup(true);
    WhileModal([&] {
        ClickButton(preview, QStringLiteral("B_Imprime"));  // cancelled
        EXPECT_FALSE(QFile::exists(printed));
        ClickButton(preview, QStringLiteral("B_Imprime"));
        preview->Close();
    });
    preview->Execute(listing);
    SetPrinterFactory({});
    EXPECT_EQ(PdfPageCount(printed), 3);
    EXPECT_TRUE(PdfPageText(printed, 3).contains(QStringLiteral("Item 120")));
}

TEST_F(PreviewFixture, WithoutAPrinterCtrlPOffersTheSamePagesAsAPdfNamedAfterTheReport)
{
    const QString saved = OutputPath(QStringLiteral("saved_from_preview.pdf"));
    QFile::remove(saved);
    listing.SetTitle(QStringLiteral("Listagem Notas/Entrada"));
    ScriptedDialogs dialogs;
    dialogs.SetPrinterInstalled(false);
    dialogs.ExpectFile(ui::DialogRequest::Kind::SaveFile, {})  // the clerk cancels: nothing is written
        .ExpectFile(ui::DialogRequest::Kind::SaveFile, {saved});
    WhileModal([&] {
        PressKey(preview, Qt::Key_P, Qt::ControlModifier);
        EXPECT_FALSE(QFile::exists(saved));
        PressKey(preview, Qt::Key_P, Qt::ControlModifier);
        preview->Close();
    });
    preview->Execute(listing);
    // No printer dialog, no "no printer" box: the file dialog, with the
    // report's name as the file's.
    ASSERT_EQ(dialogs.Seen().size(), 2u);
    EXPECT_EQ(dialogs.Seen()[0].value, QStringLiteral("Listagem Notas Entrada.pdf"));
    EXPECT_EQ(dialogs.Seen()[0].defaultExt, QStringLiteral("pdf"));
    EXPECT_EQ(PdfPageCount(saved), 3);
    EXPECT_TRUE(PdfPageText(saved, 3).contains(QStringLiteral("Item 120")));
}

} // namespace
} // namespace ne::report::test
