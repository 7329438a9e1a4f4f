// The reports print in the font the set-up installs, whatever else the
// machine's font configuration lists (this program runs a second time with a
// configuration that lists DejaVu only), and say so when they cannot.
#include "support/report_pdf.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace ne::report::test {
namespace {

TEST(ReportFonts, ReportsPrintInLiberationWhateverElseIsInstalled)
{
    EXPECT_EQ(QFontInfo(ReportFont()).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(QFontInfo(ReportFont(8, true)).family(), QStringLiteral("Liberation Sans"));
    EXPECT_TRUE(QFontInfo(ReportFont(8, true)).bold());
    EXPECT_EQ(QFontInfo(FixedPitchFont()).family(), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(ReportFontWarning(), QString());

    // Arial's widths: the boxes of the layouts were sized for them.
    EXPECT_NEAR(TextWidthMm(QStringLiteral("Emissão:"), ReportFont(8)), 11.6, 0.2);
}

TEST(ReportFonts, AMissingFontFallsBackToTheSubstituteAndSaysSo)
{
    const FontChoice missing = ChooseFontFamily(QStringLiteral("Fonte Inexistente"), QFont::SansSerif,
                                                QStringLiteral("FonteInexistente-*.ttf"),
                                                {QStringLiteral("/usr/share/fonts/truetype/liberation2")});
    EXPECT_NE(missing.family, QStringLiteral("Fonte Inexistente"));
    EXPECT_TRUE(QFontDatabase::hasFamily(missing.family)) << missing.family.toStdString();
    EXPECT_TRUE(missing.warning.contains(QStringLiteral("Fonte Inexistente")));
    EXPECT_TRUE(missing.warning.contains(missing.family));
    EXPECT_TRUE(missing.warning.contains(QStringLiteral("fonts-liberation2")));
}

} // namespace
} // namespace ne::report::test
