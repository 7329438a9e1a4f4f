// Breaking report texts into lines: a line the layout keeps whole fits its
// box as the page measures it, whichever alignment decided how it was told.
#include "support/report_pdf.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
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
// A text drawn from the glyphs kept for it lands where shaping it anew puts
// it, in whichever font it comes: the same text in another font, a font
// brought back after a clipped item, accents, kerning and ligatures.
TEST(TextLayout, KeptGlyphsDrawAsShapingEachTextDoes)
{
    PageModel page;
    const QStringList texts{QStringLiteral("UN"), QStringLiteral("5102"), QStringLiteral("Ação ffi AVATAR To Wa"),
                            QStringLiteral("1.234,56"), QStringLiteral("")};
    const QList<QFont> fonts{ReportFont(6.5), ReportFont(6.5, true), ReportFont(11), FixedPitchFont(9)};
    double y = 10;
    for (int row = 0; row < 12; ++row, y += 6) {
        double x = 5;
        for (const QFont& font : fonts) {
            for (const QString& text : texts) {
                DrawnItem item;
                item.font = font;
                item.text = text;
                item.lines.push_back({text, QPointF(x, y)});
                item.rect = QRectF(x, y - 4, 18, 5);
                if (row % 3 == 1 && text == texts[2])
                    item.clip = QRectF(x, y - 4, 6, 5);  // cut, and the font restored after it
                page.items.push_back(item);
                x += text.size() * 1.6 + 2;
            }
            DrawnItem unique;
            unique.font = font;
            unique.text = QStringLiteral("Lote %1").arg(row * 7 + x);
            unique.lines.push_back({unique.text, QPointF(x, y)});
            unique.rect = QRectF(x, y - 4, 14, 5);
            page.items.push_back(unique);
        }
    }
    const auto draw = [&](TextGlyphs* glyphs) {
        const double pixelsPerMm = 300 / 25.4;
        QImage image(QSize(int(210 * pixelsPerMm), int(90 * pixelsPerMm)), QImage::Format_RGB32);
        image.setDotsPerMeterX(int(pixelsPerMm * 1000));
        image.setDotsPerMeterY(int(pixelsPerMm * 1000));
        image.fill(Qt::white);
        QPainter painter(&image);
        PaintPage(painter, page, pixelsPerMm, glyphs);
        return image;
    };
    const QImage shapedEachTime = draw(nullptr);
    TextGlyphs glyphs;
    for (int print = 0; print < 2; ++print)  // the second print wholly from kept glyphs
        EXPECT_TRUE(draw(&glyphs) == shapedEachTime) << "print " << print;
}

} // namespace ne::report::test
