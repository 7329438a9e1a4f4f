#pragma once
// The fonts of the module's reports. Reports are laid out in millimetres for
// boxes sized to Arial's widths, so they print in Liberation Sans, which
// keeps Arial's metrics, and never in whatever "Arial" the machine happens
// to substitute: the set-up installs it (Debian package fonts-liberation2),
// and the fonts are registered from the package's own files when the
// machine's font configuration does not list them. Without the package the
// reports use the default sans font and say so (ReportFontWarning).
#include <QFont>
#include <QString>
#include <QStringList>

namespace ne::report {

// The default font of the reports, in points.
QFont ReportFont(double points = 10, bool bold = false);
// The fixed-pitch font of continuous forms (Liberation Mono).
QFont FixedPitchFont(double points = 10, bool bold = false);

// Empty while the reports have their own font; otherwise the Portuguese
// note that they print in another one (shown by the preview, logged once).
QString ReportFontWarning();

// The family to print `wanted` in: itself when the font database has it or
// once the files named `filePattern` ("LiberationSans-*.ttf") in `folders`
// are registered; otherwise the family the database substitutes for that
// kind of font, with `warning` saying so.
struct FontChoice {
    QString family;
    QString warning;
};
FontChoice ChooseFontFamily(const QString& wanted, QFont::StyleHint kind, const QString& filePattern,
                            const QStringList& folders);

} // namespace ne::report
