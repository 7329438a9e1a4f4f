/*
 * Settles which families reports print in and builds fonts from them. The first call to
 * ReportFont, FixedPitchFont or ReportFontWarning chooses both families together and later calls
 * reuse that choice, so a font installed meanwhile is not picked up until the program restarts.
 * The font database needs a QGuiApplication, so none of these may run before one exists.
 */
#include "platform/report/report_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>

namespace ne::report {

namespace {

// Where Debian puts the Liberation fonts (version 2 first, then version 1).
const QStringList kLiberationFolders{QStringLiteral("/usr/share/fonts/truetype/liberation2"),
                                     QStringLiteral("/usr/share/fonts/truetype/liberation")};

struct ReportFamilies {
    FontChoice sans;
    FontChoice fixed;
};

const ReportFamilies& Families()
{
    // Being a static, this runs once: the warnings are not logged again on later calls.
    static const ReportFamilies families = [] {
        ReportFamilies chosen{
            ChooseFontFamily(QStringLiteral("Liberation Sans"), QFont::SansSerif, QStringLiteral("LiberationSans-*.ttf"),
                             kLiberationFolders),
            ChooseFontFamily(QStringLiteral("Liberation Mono"), QFont::Monospace, QStringLiteral("LiberationMono-*.ttf"),
                             kLiberationFolders)};
        for (const FontChoice* choice : {&chosen.sans, &chosen.fixed})
            if (!choice->warning.isEmpty())
                qWarning("%s", qPrintable(choice->warning));
        return chosen;
    }();
    return families;
}

QFont FontOf(const QString& family, double points, bool bold)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    // Unhinted glyphs keep the same widths at every size, so what is measured
    // at layout fits the same way on the PDF, the printer and the screen.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

FontChoice ChooseFontFamily(const QString& wanted, QFont::StyleHint kind, const QString& filePattern,
                            const QStringList& folders)
{
    if (QFontDatabase::hasFamily(wanted))
        return {wanted, {}};
    for (const QString& folder : folders) {
        const QDir dir(folder);
        // A missing folder simply lists no files, and load results are not looked at: the second
        // hasFamily check decides.
        for (const QString& file : dir.entryList({filePattern}, QDir::Files))
            QFontDatabase::addApplicationFont(dir.filePath(file));
    }
    if (QFontDatabase::hasFamily(wanted))
        return {wanted, {}};
    // QFontInfo tells the family actually matched, where QFont::family() would only repeat the
    // wanted name; the style hint steers that match.
    QFont substitute(wanted);
    substitute.setStyleHint(kind);
    const QString family = QFontInfo(substitute).family();
    // Both names go in through one arg() call, so a percent sign in the first is not taken for a
    // placeholder.
    return {family, QStringLiteral("A fonte dos relatórios (%1) não está instalada: os textos saem em %2 e "
                                   "podem não caber nas caixas. Instale o pacote fonts-liberation2.")
                        .arg(wanted, family)};
}

QFont ReportFont(double points, bool bold)
{
    return FontOf(Families().sans.family, points, bold);
}

QFont FixedPitchFont(double points, bool bold)
{
    return FontOf(Families().fixed.family, points, bold);
}

QString ReportFontWarning()
{
    QStringList warnings;
    // When both families were replaced, the notes follow each other, sans first.
    for (const FontChoice* choice : {&Families().sans, &Families().fixed})
        if (!choice->warning.isEmpty())
            warnings << choice->warning;
    return warnings.join(u' ');
}

} // namespace ne::report
