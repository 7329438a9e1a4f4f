// Breaking report texts into lines: a line the layout keeps whole fits its
// box as the page measures it, whichever alignment decided how it was told.
#include "support/report_pdf.h"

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

} // namespace
} // namespace ne::report::test
