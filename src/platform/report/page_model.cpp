#include "platform/report/page_model.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace ne::report {

namespace {

constexpr double kEdgeToleranceMm = 0.01;

// Draws a page's items in the device's own pixels: positions converted from
// mm, fonts at their point size for the device's resolution, so text is
// neither scaled by the painter nor measured again. The painter keeps its
// state from item to item; only a clipped or custom item saves and restores.
class PagePainter {
public:
    PagePainter(QPainter& painter, double pixelsPerMm, TextGlyphs* glyphs)
        : painter_(painter), glyphs_(glyphs), pixelsPerMm_(pixelsPerMm),
          // Point sizes are for the device's logical resolution; a device
          // drawn at another one (the preview's zoom) scales them.
          fontScale_(pixelsPerMm * 25.4 / std::max(1, painter.device()->logicalDpiY()))
    {
    }

    void Paint(const DrawnItem& item)
    {
        const bool isolated = !item.clip.isNull() || item.kind == DrawnItem::Kind::Custom;
        if (isolated) {
            painter_.save();
            if (!item.clip.isNull())
                painter_.setClipRect(Px(item.clip), Qt::IntersectClip);
        }
        PaintItem(item);
        if (isolated) {
            painter_.restore();
            font_ = {};  // the restore brought back the font saved before
            fontSet_ = false;
        }
    }

private:
    double Px(double mm) const { return mm * pixelsPerMm_; }
    QPointF Px(const QPointF& mm) const { return mm * pixelsPerMm_; }
    QRectF Px(const QRectF& mm) const
    {
        return {mm.x() * pixelsPerMm_, mm.y() * pixelsPerMm_, mm.width() * pixelsPerMm_, mm.height() * pixelsPerMm_};
    }

    QPen PenOf(const DrawnItem& item) const
    {
        if (item.penStyle == Qt::NoPen || item.penWidthMm <= 0)
            return Qt::NoPen;
        QPen pen(item.color, Px(item.penWidthMm), item.penStyle);
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    }

    void SetFont(const QFont& font)
    {
        if (fontSet_ && (font.isCopyOf(font_) || font == font_))
            return;
        font_ = font;
        fontSet_ = true;
        if (std::abs(fontScale_ - 1) < 1e-9) {
            painter_.setFont(font);
            return;
        }
        QFont scaled(font);
        scaled.setPointSizeF(font.pointSizeF() * fontScale_);
        painter_.setFont(scaled);
    }

    void DrawLine(const QPointF& originPx, const QString& text)
    {
        if (!glyphs_) {
            painter_.drawText(originPx, text);
            return;
        }
        const QList<QGlyphRun>* runs = glyphs_->Of(painter_.font(), painter_.device(), text);
        if (!runs) {
            painter_.drawText(originPx, text);
            return;
        }
        for (const QGlyphRun& run : *runs)
            painter_.drawGlyphRun(originPx, run);
    }

    void PaintText(const DrawnItem& item)
    {
        if (item.background.isValid())
            painter_.fillRect(Px(item.rect), item.background);
        SetFont(item.font);
        painter_.setPen(item.color);
        for (const TextLine& line : item.lines)
            if (!line.text.isEmpty())
                DrawLine(Px(line.origin), line.text);
    }

    void PaintImage(const DrawnItem& item)
    {
        if (!item.image || item.image->isNull())
            return;
        QRectF box = Px(item.rect);
        if (item.keepAspect) {
            const QSizeF fitted = QSizeF(item.image->size()).scaled(box.size(), Qt::KeepAspectRatio);
            box = QRectF(box.topLeft() + QPointF((box.width() - fitted.width()) / 2,
                                                 (box.height() - fitted.height()) / 2),
                         fitted);
        }
        painter_.drawImage(box, *item.image);
    }

    void PaintItem(const DrawnItem& item)
    {
        using Kind = DrawnItem::Kind;
        switch (item.kind) {
        case Kind::Text:
            PaintText(item);
            break;
        case Kind::Line:
            painter_.setPen(PenOf(item));
            painter_.drawLine(Px(item.rect.topLeft()), Px(item.rect.bottomRight()));
            break;
        case Kind::Rectangle:
        case Kind::RoundedRectangle:
        case Kind::Ellipse: {
            painter_.setPen(PenOf(item));
            painter_.setBrush(item.background.isValid() ? QBrush(item.background) : QBrush(Qt::NoBrush));
            const QRectF box = Px(item.rect);
            if (item.kind == Kind::Ellipse)
                painter_.drawEllipse(box);
            else if (item.kind == Kind::RoundedRectangle)
                painter_.drawRoundedRect(box, Px(item.cornerRadiusMm), Px(item.cornerRadiusMm));
            else
                painter_.drawRect(box);
            break;
        }
        case Kind::Image:
            PaintImage(item);
            break;
        case Kind::Custom:
            if (item.custom) {
                painter_.scale(pixelsPerMm_, pixelsPerMm_);
                item.custom(painter_, item.rect);
            }
            break;
        }
    }

    QPainter& painter_;
    TextGlyphs* glyphs_;
    double pixelsPerMm_;
    double fontScale_;
    QFont font_;
    bool fontSet_ = false;
};

// A long print of distinct texts (a listing of names) must not grow without
// bound; past this many kept texts the glyphs start over.
constexpr size_t kMaxKeptTexts = 20000;

} // namespace

const QList<QGlyphRun>* TextGlyphs::Of(const QFont& deviceFont, QPaintDevice* device, const QString& text)
{
    if (current_ >= fonts_.size() ||
        !(fonts_[current_].font.isCopyOf(deviceFont) || fonts_[current_].font == deviceFont)) {
        current_ = 0;
        while (current_ < fonts_.size() && !(fonts_[current_].font == deviceFont))
            ++current_;
        if (current_ == fonts_.size())
            fonts_.push_back({deviceFont, {}});
    }
    QHash<QString, Kept>& texts = fonts_[current_].texts;
    auto found = texts.find(text);
    if (found == texts.end()) {
        if (kept_ >= kMaxKeptTexts) {
            for (OfFont& ofFont : fonts_)
                ofFont.texts.clear();
            kept_ = 0;
        }
        ++kept_;
        texts.insert(text, Kept{});
        return nullptr;
    }
    Kept& kept = *found;
    if (kept.shaped)
        return &kept.runs;
    // Shaped as QPainter::drawText(point, text) shapes it: one line, no
    // wrapping, the baseline at the point.
    QTextLayout layout(text, deviceFont, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(std::numeric_limits<float>::max() / 4);
    layout.endLayout();
    if (line.isValid()) {
        const QPointF baseline(0, line.ascent());
        kept.runs = line.glyphRuns();
        for (QGlyphRun& run : kept.runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& position : positions)
                position -= baseline;
            run.setPositions(positions);
        }
    }
    kept.shaped = true;
    return &kept.runs;
}

QStringList PageModel::Texts() const
{
    QStringList texts;
    for (const DrawnItem& item : items)
        if (item.kind == DrawnItem::Kind::Text)
            texts << item.text;
    return texts;
}

const DrawnItem* PageModel::FindByName(const QString& name) const
{
    for (const DrawnItem& item : items)
        if (item.name == name)
            return &item;
    return nullptr;
}

void PlaceText(DrawnItem& item, const QString& text, const LaidOutText& laidOut, const QRectF& boxMm,
               const QRectF& visibleMm)
{
    const QRectF visible = visibleMm.isNull() ? boxMm : boxMm.intersected(visibleMm);
    const QRectF fitBox(boxMm.topLeft(), QSizeF(boxMm.width(), std::max(0.0, visible.bottom() - boxMm.top())));
    if (FitText(laidOut, fitBox, item.flags, item.lines)) {
        item.text = text;
    } else {
        QStringList shown;
        for (const TextLine& line : item.lines)
            shown << line.text;
        item.text = shown.join(u'\n');
    }
    // Lines that fit need no clip; centred text wider than its box, or a box
    // that reaches out of the band at the sides, is clipped by the page.
    const bool cutAtTheSides =
        visible.left() > boxMm.left() + kEdgeToleranceMm || visible.right() < boxMm.right() - kEdgeToleranceMm;
    item.clip = laidOut.overflows || cutAtTheSides ? visible : QRectF();
}

void PaintPage(QPainter& painter, const PageModel& page, double devicePixelsPerMm, TextGlyphs* glyphs)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PagePainter pagePainter(painter, devicePixelsPerMm, glyphs);
    for (const DrawnItem& item : page.items)
        pagePainter.Paint(item);
    painter.restore();
}

QImage RenderPageImage(const PageModel& page, double dotsPerInch)
{
    const double pixelsPerMm = dotsPerInch / 25.4;
    const QSizeF sizeMm = page.setup.SizeMm();
    QImage image(QSize(static_cast<int>(std::ceil(sizeMm.width() * pixelsPerMm)),
                       static_cast<int>(std::ceil(sizeMm.height() * pixelsPerMm))),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(pixelsPerMm * 1000));
    image.setDotsPerMeterY(static_cast<int>(pixelsPerMm * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, pixelsPerMm);
    return image;
}

} // namespace ne::report
