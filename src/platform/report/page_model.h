#pragma once
// One laid-out page: the list of what is drawn on it, in millimetres from the
// paper's corner, with fonts in points. The engine builds one page at a time
// and hands it to a sink (PDF, printer, preview), so a long report never holds
// more than the page being drawn. Tests read the same model.
#include "platform/report/page_setup.h"
#include "platform/report/text_layout.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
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
// millimetres.
using CustomDraw = std::function<void(QPainter& painter, const QRectF& rectMm)>;

struct DrawnItem {
    enum class Kind { Text, Line, Rectangle, RoundedRectangle, Ellipse, Image, Custom };
    Kind kind = Kind::Text;
    QString name;            // the report item that drew it
    QRectF rect;             // mm; a line goes from topLeft() to bottomRight()
    QRectF clip;             // mm; nothing is drawn outside; null: the item keeps to its box
    QString text;            // what shows (the lines that fit the box)
    TextLines lines;         // where the text's lines are drawn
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
    // A table's column rule: the page joins it with the rule of the row
    // below into one line.
    bool joinsBelow = false;
};

struct PageModel {
    int number = 0;          // 1-based
    PageSetup setup;
    std::vector<DrawnItem> items;

    // Texts drawn on the page, in drawing order.
    QStringList Texts() const;
    const DrawnItem* FindByName(const QString& name) const;
};

// Fills the item's text and lines with what of `text` fits `boxMm` (the
// item's box, or the part of it kept for text), within `visibleMm` (the
// part of the page the item may use; null: all of it). Text that does not
// fit is left out of the page rather than hidden under a clip, so a PDF
// holds only what can be read.
void PlaceText(DrawnItem& item, const QString& text, const LaidOutText& laidOut, const QRectF& boxMm,
               const QRectF& visibleMm = {});

// The glyphs of texts already drawn on a device, per font: a print's texts
// repeat from row to row and page to page (units, CFOP, CST, rates, captions),
// so each is shaped once and its glyphs drawn again. A text seen only once (a
// name, a value) is drawn as it comes, as keeping it would cost more than it
// saves. A sink keeps one for its whole print.
class TextGlyphs {
public:
    // Glyph runs of `text` in `deviceFont` on `device`, placed with the
    // baseline's start at (0, 0); null the first time the text is seen.
    const QList<QGlyphRun>* Of(const QFont& deviceFont, QPaintDevice* device, const QString& text);

private:
    struct Kept {
        QList<QGlyphRun> runs;
        bool shaped = false;
    };
    struct OfFont {
        QFont font;
        QHash<QString, Kept> texts;
    };
    std::vector<OfFont> fonts_;
    size_t current_ = 0;
    size_t kept_ = 0;
};

// Paints the page onto a painter whose device has `devicePixelsPerMm`, the
// paper's corner at the painter's current origin; with `glyphs`, texts are
// shaped once for every page drawn with it.
void PaintPage(QPainter& painter, const PageModel& page, double devicePixelsPerMm, TextGlyphs* glyphs = nullptr);

// The page as an image at `dotsPerInch` (preview, snapshots).
QImage RenderPageImage(const PageModel& page, double dotsPerInch);

} // namespace ne::report
