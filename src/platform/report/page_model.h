#pragma once
// One laid-out page: the list of what is drawn on it, in millimetres from the
// paper's corner, with fonts in points. The engine builds one page at a time
// and hands it to a sink (PDF, printer, preview), so a long report never holds
// more than the page being drawn. Tests read the same model.
#include "platform/report/page_setup.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace ne::report {

// Drawing of a custom item (bar codes, QR codes): the painter is in
// millimetres; use ScaledFont for text.
using CustomDraw = std::function<void(QPainter& painter, const QRectF& rectMm)>;

struct DrawnItem {
    enum class Kind { Text, Line, Rectangle, RoundedRectangle, Ellipse, Image, Custom };
    Kind kind = Kind::Text;
    QString name;            // the report item that drew it
    QRectF rect;             // mm; a line goes from topLeft() to bottomRight()
    QRectF clip;             // mm; nothing is drawn outside (the band's box)
    QString text;
    QFont font;              // size in points
    int flags = 0;           // Qt::Alignment | Qt::TextWordWrap
    QColor color = Qt::black;
    QColor background;       // invalid: transparent
    double penWidthMm = 0.2;
    Qt::PenStyle penStyle = Qt::SolidLine;
    double cornerRadiusMm = 0;
    std::shared_ptr<const QImage> image;
    bool keepAspect = false;
    CustomDraw custom;
};

struct PageModel {
    int number = 0;          // 1-based
    PageSetup setup;
    std::vector<DrawnItem> items;

    // Texts drawn on the page, in drawing order.
    QStringList Texts() const;
    const DrawnItem* FindByName(const QString& name) const;
};

// Logical painting units: 1/100 mm. Fonts are sized in these units so text
// measures the same on screen, printer and PDF.
inline constexpr double kUnitsPerMm = 100.0;

// The font as the painter needs it once the painter is scaled to logical units.
QFont ScaledFont(const QFont& pointFont, double unitsPerMm = kUnitsPerMm);

// Height in mm that `text` needs in a box `widthMm` wide (word wrap when the
// flags ask for it); width in mm of a single line.
double TextHeightMm(const QString& text, const QFont& font, double widthMm, int flags);
double TextWidthMm(const QString& text, const QFont& font);

// The part of `text` that shows inside a box of `boxMm` under `flags`: the
// lines of wrapped text that fit the height, the characters of a single line
// that fit the width (from the left, or from the right when right-aligned).
// Clipped text is left out of the page rather than hidden under a clip, so a
// PDF holds only what can be read.
QString VisibleText(const QString& text, const QFont& font, const QSizeF& boxMm, int flags);

// Paints the page onto a painter whose device has `devicePixelsPerMm`, the
// paper's corner at the painter's current origin.
void PaintPage(QPainter& painter, const PageModel& page, double devicePixelsPerMm);

// The page as an image at `dotsPerInch` (preview, snapshots).
QImage RenderPageImage(const PageModel& page, double dotsPerInch);

} // namespace ne::report
