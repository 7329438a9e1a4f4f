// Breaking report texts into lines: a line the layout keeps whole fits its
// box as the page measures it, whichever alignment decided how it was told.
#include "support/report_pdf.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace ne::report::test {
namespace {

TEST(TextLayout, AWholeLineFitsItsBoxAndACutOneKeepsWhatFits)
{
    // Kerning pairs, accents, a ligature and blanks.
    const QStringList texts{QStringLiteral("AVATAR To Wa Yo LT ffi"), QStringLiteral("Ação Frigorífico Ômega"),
                            QStringLiteral("1.234.567,89"), QStringLiteral("WWWWWWWWWW  iiii")};
    for (const QFont& font : {ReportFont(10), ReportFont(8, true), FixedPitchFont(9)}) {
        for (const QString& text : texts) {
            const double whole = TextWidthMm(text, font);
            for (double width = 2; width < whole + 3; width += 0.25) {
                for (const int alignment : {int(Qt::AlignLeft), int(Qt::AlignRight)}) {
                    const LaidOutText laid = LayOutText(text, font, width, alignment | Qt::AlignVCenter);
                    ASSERT_EQ(laid.lines.size(), 1);
                    const QString shown = laid.lines[0].text;
                    EXPECT_EQ(laid.shortened, shown != text);
                    EXPECT_LE(TextWidthMm(shown, font), width + 0.01) << text.toStdString() << " in " << width;
                    if (whole <= width)
                        EXPECT_EQ(shown, text) << text.toStdString() << " in " << width;
                    else if (alignment == Qt::AlignLeft)
                        EXPECT_TRUE(text.startsWith(shown));
                    else
                        EXPECT_TRUE(text.endsWith(shown));
                }
            }
        }
    }
}

// What shaping the whole text at the layout's resolution gives, unhurried:
// width of one line, and the first line's height and ascent when wrapped.
struct Shaped {
    double width = 0, height = 0, ascent = 0;
    int lines = 0;
};
Shaped ShapedWhole(const QString& text, const QFont& font, double boxWidthMm)
{
    constexpr double kMmPerPixel = 25.4 / kLayoutDotsPerInch;
    QImage device(1, 1, QImage::Format_Mono);
    device.setDotsPerMeterX(qRound(kLayoutDotsPerInch / 0.0254));
    device.setDotsPerMeterY(qRound(kLayoutDotsPerInch / 0.0254));
    QTextLayout layout(text, font, &device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    Shaped shaped;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(boxWidthMm / kMmPerPixel);
        if (shaped.lines++ == 0) {
            shaped.height = line.height() * kMmPerPixel;
            shaped.ascent = line.ascent() * kMmPerPixel;
        }
    }
    layout.endLayout();
    shaped.width = QFontMetricsF(font, &device).horizontalAdvance(text) * kMmPerPixel;
    return shaped;
}

// Amounts told by their letters' advances, widths kept between texts and
// wrapped lines that fit taken whole must place every text where shaping it
// would: right- and centre-aligned texts start at the same point.
TEST(TextLayout, QuickMeasuresPlaceTextsWhereShapingDoes)
{
    const QStringList texts{QStringLiteral("1.234.567,89"), QStringLiteral("17,00"), QStringLiteral("-0,0045"),
                            QStringLiteral("28/12/2026 11:45:00"), QStringLiteral("5102"),
                            QStringLiteral("AVATAR To Wa 1,5"), QStringLiteral("RESISTENCIA PARA FOGAO 1800 W")};
    for (const QFont& font : {ReportFont(6.5), ReportFont(5.5, true), ReportFont(10), FixedPitchFont(9)}) {
        for (const QString& text : texts) {
            const double box = 120;
            for (int pass = 0; pass < 2; ++pass) {  // the second time from what was kept
                for (const int flags : {int(Qt::AlignRight), int(Qt::AlignHCenter), int(Qt::AlignRight | Qt::TextWordWrap),
                                        int(Qt::AlignHCenter | Qt::TextWordWrap)}) {
                    const Shaped shaped = ShapedWhole(text, font, box);
                    const LaidOutText laid = LayOutText(text, font, box, flags);
                    ASSERT_EQ(laid.lines.size(), 1) << text.toStdString();
                    EXPECT_EQ(laid.lines[0].text, text);
                    EXPECT_NEAR(laid.lines[0].width, shaped.width, 1e-4) << text.toStdString() << " flags " << flags;
                    if (flags & Qt::TextWordWrap) {
                        EXPECT_EQ(shaped.lines, 1);
                        EXPECT_NEAR(laid.lines[0].height, shaped.height, 1e-6);
                        EXPECT_NEAR(laid.lines[0].ascent, shaped.ascent, 1e-6);
                    }
                }
            }
        }
    }
}

// A wrapped text too long for its box still breaks at its words.
TEST(TextLayout, AWrappedTextTooLongForOneLineBreaksAtItsWords)
{
    const QString text = QStringLiteral("J-MT/OC/21/02979: [0141400002] RESISTENCIA PARA FOGAO 1800 W");
    const LaidOutText laid = LayOutText(text, ReportFont(6.5), 40, Qt::AlignLeft | Qt::TextWordWrap);
    ASSERT_GE(laid.lines.size(), 2);
    QStringList shown;
    for (const auto& line : laid.lines) {
        EXPECT_LE(TextWidthMm(line.text, ReportFont(6.5)), 40.01);
        shown << line.text;
    }
    EXPECT_EQ(shown.join(u' '), text);
}

} // namespace
} // namespace ne::report::test
