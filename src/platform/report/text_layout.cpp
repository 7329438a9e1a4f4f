#include "platform/report/text_layout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>

namespace ne::report {

namespace {

constexpr double kMmPerLayoutPixel = 25.4 / kLayoutDotsPerInch;
constexpr double kFitToleranceMm = 0.01;  // rounding of the glyph advances

// A paint device of the layout's resolution, for the metrics of a font.
const QImage& LayoutDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        const int dotsPerMeter = qRound(kLayoutDotsPerInch / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

// A report uses a handful of fonts: their metrics are looked up once.
const QFontMetricsF& MetricsOf(const QFont& font)
{
    thread_local QHash<QFont, QFontMetricsF> metrics;
    if (const auto found = metrics.constFind(font); found != metrics.constEnd())
        return *found;
    if (metrics.size() > 64)
        metrics.clear();
    return *metrics.insert(font, QFontMetricsF(font, &LayoutDevice()));
}

double Advance(const QFontMetricsF& metrics, const QString& text)
{
    return metrics.horizontalAdvance(text) * kMmPerLayoutPixel;
}

// The longest part of a line that fits `widthMm`: its start (from the right)
// or its end (from the left), found by halving.
QString FittingPart(const QFontMetricsF& metrics, const QString& line, double widthMm, bool fromTheRight)
{
    qsizetype shown = 0, tooMany = line.size();  // characters
    while (tooMany - shown > 1) {
        const qsizetype middle = (shown + tooMany) / 2;
        const QString part = fromTheRight ? line.right(middle) : line.left(middle);
        (Advance(metrics, part) <= widthMm + kFitToleranceMm ? shown : tooMany) = middle;
    }
    return fromTheRight ? line.right(shown) : line.left(shown);
}

void AddLine(LaidOutText& out, QString text, double width, const QFontMetricsF& metrics)
{
    LaidOutText::Line line;
    line.text = std::move(text);
    line.top = out.heightMm;
    line.height = metrics.height() * kMmPerLayoutPixel;
    line.ascent = metrics.ascent() * kMmPerLayoutPixel;
    line.width = width;
    out.heightMm += line.height;
    out.lines.push_back(std::move(line));
}

void AddSingleLine(LaidOutText& out, const QString& paragraph, const QFontMetricsF& metrics, double boxWidthMm,
                   int flags)
{
    const double width = Advance(metrics, paragraph);
    if (width <= boxWidthMm + kFitToleranceMm) {
        AddLine(out, paragraph, width, metrics);
    } else if (flags & Qt::AlignHCenter) {
        out.overflows = true;
        AddLine(out, paragraph, width, metrics);
    } else {
        out.shortened = true;
        QString part = FittingPart(metrics, paragraph, boxWidthMm, flags & Qt::AlignRight);
        const double partWidth = Advance(metrics, part);
        AddLine(out, std::move(part), partWidth, metrics);
    }
}

void AddWrappedLines(LaidOutText& out, const QString& paragraph, const QFont& font, const QFontMetricsF& metrics,
                     double boxWidthMm)
{
    if (paragraph.isEmpty()) {
        AddLine(out, {}, 0, metrics);
        return;
    }
    QTextLayout layout(paragraph, font, &LayoutDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(boxWidthMm / kMmPerLayoutPixel);
        LaidOutText::Line laid;
        QString text = paragraph.mid(line.textStart(), line.textLength());
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        laid.text = std::move(text);
        laid.top = out.heightMm;
        laid.height = line.height() * kMmPerLayoutPixel;
        laid.ascent = line.ascent() * kMmPerLayoutPixel;
        laid.width = line.naturalTextWidth() * kMmPerLayoutPixel;
        out.heightMm += laid.height;
        out.lines.push_back(std::move(laid));
    }
    layout.endLayout();
}

} // namespace

LaidOutText LayOutText(const QString& text, const QFont& font, double boxWidthMm, int flags)
{
    LaidOutText out;
    if (text.isEmpty())
        return out;
    const QFontMetricsF& metrics = MetricsOf(font);
    if (!text.contains(u'\n')) {  // the common case: one paragraph, no list to split
        flags & Qt::TextWordWrap ? AddWrappedLines(out, text, font, metrics, boxWidthMm)
                                 : AddSingleLine(out, text, metrics, boxWidthMm, flags);
        return out;
    }
    for (const QString& paragraph : text.split(u'\n'))
        flags & Qt::TextWordWrap ? AddWrappedLines(out, paragraph, font, metrics, boxWidthMm)
                                 : AddSingleLine(out, paragraph, metrics, boxWidthMm, flags);
    return out;
}

FittedText FitText(const LaidOutText& laidOut, const QSizeF& boxMm, int flags)
{
    FittedText fitted;
    fitted.complete = !laidOut.shortened;
    size_t count = 0;
    double height = 0;
    for (const LaidOutText::Line& line : laidOut.lines) {
        if (line.top + line.height > boxMm.height() + kFitToleranceMm)
            break;
        height = line.top + line.height;
        ++count;
    }
    if (count < laidOut.lines.size())
        fitted.complete = false;

    double top = 0;
    if (flags & Qt::AlignBottom)
        top = boxMm.height() - height;
    else if (flags & Qt::AlignVCenter)
        top = (boxMm.height() - height) / 2;
    fitted.lines.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const LaidOutText::Line& line = laidOut.lines[i];
        double left = 0;
        if (flags & Qt::AlignRight)
            left = boxMm.width() - line.width;
        else if (flags & Qt::AlignHCenter)
            left = (boxMm.width() - line.width) / 2;
        fitted.lines.push_back({line.text, QPointF(left, top + line.top + line.ascent)});
    }
    return fitted;
}

QString FittedText::Shown(const QString& text) const
{
    if (complete)
        return text;
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(lines.size()));
    for (const TextLine& line : lines)
        shown << line.text;
    return shown.join(u'\n');
}

double TextWidthMm(const QString& text, const QFont& font)
{
    return Advance(MetricsOf(font), text);
}

} // namespace ne::report
