#include "platform/report/page_model.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace ne::report {

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;

QRectF ToUnits(const QRectF& mm)
{
    return {mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm,
            mm.height() * kUnitsPerMm};
}

QPen PenOf(const DrawnItem& item)
{
    if (item.penStyle == Qt::NoPen || item.penWidthMm <= 0)
        return Qt::NoPen;
    QPen pen(item.color, item.penWidthMm * kUnitsPerMm, item.penStyle);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void PaintText(QPainter& painter, const DrawnItem& item)
{
    const QRectF box = ToUnits(item.rect);
    if (item.background.isValid())
        painter.fillRect(box, item.background);
    painter.setFont(ScaledFont(item.font));
    painter.setPen(item.color);
    painter.drawText(box, item.flags, item.text);
}

void PaintImage(QPainter& painter, const DrawnItem& item)
{
    if (!item.image || item.image->isNull())
        return;
    QRectF box = ToUnits(item.rect);
    if (item.keepAspect) {
        const QSizeF fitted = QSizeF(item.image->size()).scaled(box.size(), Qt::KeepAspectRatio);
        box = QRectF(box.topLeft() + QPointF((box.width() - fitted.width()) / 2,
                                             (box.height() - fitted.height()) / 2),
                     fitted);
    }
    painter.drawImage(box, *item.image);
}

void PaintItem(QPainter& painter, const DrawnItem& item)
{
    using Kind = DrawnItem::Kind;
    switch (item.kind) {
    case Kind::Text:
        PaintText(painter, item);
        break;
    case Kind::Line:
        painter.setPen(PenOf(item));
        painter.drawLine(ToUnits(item.rect).topLeft(), ToUnits(item.rect).bottomRight());
        break;
    case Kind::Rectangle:
    case Kind::RoundedRectangle:
    case Kind::Ellipse: {
        painter.setPen(PenOf(item));
        painter.setBrush(item.background.isValid() ? QBrush(item.background) : QBrush(Qt::NoBrush));
        const QRectF box = ToUnits(item.rect);
        if (item.kind == Kind::Ellipse)
            painter.drawEllipse(box);
        else if (item.kind == Kind::RoundedRectangle)
            painter.drawRoundedRect(box, item.cornerRadiusMm * kUnitsPerMm,
                                    item.cornerRadiusMm * kUnitsPerMm);
        else
            painter.drawRect(box);
        break;
    }
    case Kind::Image:
        PaintImage(painter, item);
        break;
    case Kind::Custom:
        if (item.custom) {
            painter.scale(kUnitsPerMm, kUnitsPerMm);
            item.custom(painter, item.rect);
        }
        break;
    }
}

constexpr double kFitTolerance = 0.01;  // units: rounding of the font size

QString VisibleLines(const QString& text, const QFont& font, const QSizeF& boxUnits)
{
    QStringList kept;
    const QStringList paragraphs = text.split(u'\n');
    const QFont scaled = ScaledFont(font);
    double height = 0;
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, scaled);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(boxUnits.width());
            if (height + line.height() > boxUnits.height() + kFitTolerance * kUnitsPerMm) {
                layout.endLayout();
                return kept.join(u'\n');  // lines were dropped: keep the ones shown
            }
            height += line.height();
            kept << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty()) {
            height += QFontMetricsF(scaled).height();
            if (height > boxUnits.height() + kFitTolerance * kUnitsPerMm)
                break;
            kept << QString();
        }
    }
    return text;  // everything fits
}

QString VisibleSingleLine(const QString& text, const QFont& font, double widthUnits, int flags)
{
    const QFontMetricsF metrics(ScaledFont(font));
    const double limit = widthUnits + kFitTolerance * kUnitsPerMm;
    if (metrics.horizontalAdvance(text) <= limit)
        return text;
    if (flags & Qt::AlignRight) {
        int start = static_cast<int>(text.size());
        while (start > 0 && metrics.horizontalAdvance(text.mid(start - 1)) <= limit)
            --start;
        return text.mid(start);
    }
    if (flags & Qt::AlignHCenter)
        return text;  // shown centred and cut at both edges by the clip
    int length = 0;
    while (length < text.size() && metrics.horizontalAdvance(text.left(length + 1)) <= limit)
        ++length;
    return text.left(length);
}


} // namespace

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

QFont ScaledFont(const QFont& pointFont, double unitsPerMm)
{
    QFont font(pointFont);
    const double points = pointFont.pointSizeF() > 0 ? pointFont.pointSizeF() : 10.0;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * kMmPerPoint * unitsPerMm))));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double TextHeightMm(const QString& text, const QFont& font, double widthMm, int flags)
{
    const QFontMetricsF metrics(ScaledFont(font));
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, widthMm * kUnitsPerMm, 1e9), flags, text);
    return std::max(bounds.height(), metrics.height()) / kUnitsPerMm;
}

double TextWidthMm(const QString& text, const QFont& font)
{
    return QFontMetricsF(ScaledFont(font)).horizontalAdvance(text) / kUnitsPerMm;
}

void PaintPage(QPainter& painter, const PageModel& page, double devicePixelsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(devicePixelsPerMm / kUnitsPerMm, devicePixelsPerMm / kUnitsPerMm);
    for (const DrawnItem& item : page.items) {
        painter.save();
        if (!item.clip.isNull())
            painter.setClipRect(ToUnits(item.clip), Qt::IntersectClip);
        PaintItem(painter, item);
        painter.restore();
    }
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

QString VisibleText(const QString& text, const QFont& font, const QSizeF& boxMm, int flags)
{
    const QSizeF boxUnits = boxMm * kUnitsPerMm;
    if (flags & Qt::TextWordWrap)
        return VisibleLines(text, font, boxUnits);
    return VisibleSingleLine(text, font, boxUnits.width(), flags);
}

} // namespace ne::report
