// The continuous-form text engine: journal, plain text and PDF of the same forms.
#include "support/report_pdf.h"

#include "platform/report/text_print.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ne::report::test {
namespace {

TEST(TextPrint, JournalPlainTextAndPdfShowTheSameForms)
{
    TextPrintEngine printer(20, 40);
    printer.Print(1, 1, QStringLiteral("NOTA FISCAL"), {TextPitch::Expanded, true});
    printer.Print(3, 5, QStringLiteral("Fornecedor: Frigorífico Sul"));
    printer.Print(3, 35, QStringLiteral("X"));
    printer.Print(5, 1, QStringLiteral("item pequeno"), {TextPitch::Compressed, false});
    printer.Eject();
    printer.Print(2, 10, QStringLiteral("segunda folha"), {TextPitch::Normal, true});

    ASSERT_EQ(printer.Journal().size(), 5u);
    const TextJournalEntry& title = printer.Journal()[0];
    EXPECT_EQ(title.page, 1);
    EXPECT_EQ(title.style, (TextStyle{TextPitch::Expanded, true}));
    const auto row3 = printer.EntriesAt(1, 3);
    ASSERT_EQ(row3.size(), 2u);
    EXPECT_EQ(row3[1].column, 35);
    EXPECT_EQ(printer.EntriesAt(2, 2).at(0).text, QStringLiteral("segunda folha"));
    EXPECT_EQ(printer.PageCount(), 2);

    EXPECT_EQ(printer.PlainText(), QStringLiteral("NOTA FISCAL\n"
                                                  "\n"
                                                  "    Fornecedor: Frigorífico Sul   X\n"
                                                  "\n"
                                                  "item pequeno\n\f"
                                                  "\n"
                                                  "         segunda folha"));

    const QString pdf = OutputPath(QStringLiteral("continuous_form.pdf"));
    printer.SavePdf(pdf);
    EXPECT_EQ(PdfPageCount(pdf), 2);
    const QSizeF size = PdfPageSizePoints(pdf);
    EXPECT_NEAR(size.width(), 40 * 7.2, 0.5);  // 10 characters per inch
    EXPECT_NEAR(size.height(), 20 * 12, 0.5);  // 6 lines per inch
    const QString first = PdfPageText(pdf, 1);
    // Expanded letters stand so far apart that the words come out spaced.
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("NOTA +FISCAL"))));
    EXPECT_TRUE(first.contains(QStringLiteral("Fornecedor: Frigorífico Sul")));
    EXPECT_TRUE(PdfPageText(pdf, 2).contains(QStringLiteral("segunda folha")));

    const QString text = OutputPath(QStringLiteral("continuous_form.txt"));
    printer.SavePlainText(text);
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), printer.PlainText());
}

TEST(TextPrint, PositionsOutsideTheFormAreRefused)
{
    TextPrintEngine printer(10, 20);
    for (const auto& [row, column] : {std::pair{0, 1}, {11, 1}, {1, 0}, {1, 21}}) {
        try {
            printer.Print(row, column, QStringLiteral("x"));
            ADD_FAILURE() << row << "," << column;
        } catch (const EReportError& error) {
            EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Posição fora do formulário")));
        }
    }
    EXPECT_TRUE(printer.Journal().empty());
    EXPECT_EQ(printer.PageCount(), 0);
    // Ejecting an empty form still feeds a blank one.
    printer.Eject();
    printer.Print(1, 1, QStringLiteral("y"));
    EXPECT_EQ(printer.PageCount(), 2);
    EXPECT_EQ(printer.PlainText(), QStringLiteral("\n\fy"));
}

} // namespace
} // namespace ne::report::test
