#include "platform/report/text_layout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <memory>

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

// The metrics of a report font, with the advances of the Latin letters
// looked up as they are met.
class FontMeasure {
public:
    explicit FontMeasure(const QFont& font) : metrics_(font, &LayoutDevice()) { advances_.fill(-1); }

    const QFontMetricsF& Metrics() const { return metrics_; }

    // Whether `text` surely fits `widthMm` on one line, told without shaping
    // it: the sum of its letters' advances, with room for the kerning that
    // shaping may add, is at most the width. False also when unsure (letters
    // outside the Latin ranges).
    bool SurelyFits(const QString& text, double widthMm)
    {
        double sum = 0;
        for (const QChar ch : text) {
            const char16_t code = ch.unicode();
            if (code >= advances_.size())
                return false;
            float& advance = advances_[code];
            if (advance < 0)
                advance = static_cast<float>(metrics_.horizontalAdvance(ch));
            sum += advance;
        }
        return sum * kMmPerLayoutPixel * 1.03 + 0.05 <= widthMm;
    }

private:
    QFontMetricsF metrics_;
    std::array<float, 0x250> advances_;  // Basic Latin to Latin Extended-B, in layout pixels
};

// A report uses a handful of fonts: each is looked up once.
FontMeasure& MeasureOf(const QFont& font)
{
    thread_local QHash<QFont, std::shared_ptr<FontMeasure>> measures;
    if (const auto found = measures.constFind(font); found != measures.constEnd())
        return **found;
    if (measures.size() > 64)
        measures.clear();
    return **measures.insert(font, std::make_shared<FontMeasure>(font));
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
    out.lines.append(std::move(line));
}

void AddSingleLine(LaidOutText& out, const QString& paragraph, FontMeasure& measure, double boxWidthMm, int flags)
{
    const QFontMetricsF& metrics = measure.Metrics();
    // Left-aligned text is placed without its width: what fits for sure is
    // not measured (the listings' long names, most texts of a form).
    if (!(flags & (Qt::AlignRight | Qt::AlignHCenter)) && measure.SurelyFits(paragraph, boxWidthMm)) {
        AddLine(out, paragraph, 0, metrics);
        return;
    }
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
        out.lines.append(std::move(laid));
    }
    layout.endLayout();
}

} // namespace

LaidOutText LayOutText(const QString& text, const QFont& font, double boxWidthMm, int flags)
{
    LaidOutText out;
    if (text.isEmpty())
        return out;
    FontMeasure& measure = MeasureOf(font);
    auto addParagraph = [&](const QString& paragraph) {
        flags & Qt::TextWordWrap ? AddWrappedLines(out, paragraph, font, measure.Metrics(), boxWidthMm)
                                 : AddSingleLine(out, paragraph, measure, boxWidthMm, flags);
    };
    if (!text.contains(u'\n')) {  // the common case: one paragraph, no list to split
        addParagraph(text);
        return out;
    }
    for (const QString& paragraph : text.split(u'\n'))
        addParagraph(paragraph);
    return out;
}

bool FitText(const LaidOutText& laidOut, const QRectF& boxMm, int flags, TextLines& lines)
{
    qsizetype count = 0;
    double height = 0;
    for (const LaidOutText::Line& line : laidOut.lines) {
        if (line.top + line.height > boxMm.height() + kFitToleranceMm)
            break;
        height = line.top + line.height;
        ++count;
    }
    double top = boxMm.top();
    if (flags & Qt::AlignBottom)
        top += boxMm.height() - height;
    else if (flags & Qt::AlignVCenter)
        top += (boxMm.height() - height) / 2;
    lines.clear();
    lines.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const LaidOutText::Line& line = laidOut.lines[i];
        double left = boxMm.left();
        if (flags & Qt::AlignRight)
            left += boxMm.width() - line.width;
        else if (flags & Qt::AlignHCenter)
            left += (boxMm.width() - line.width) / 2;
        lines.append({line.text, QPointF(left, top + line.top + line.ascent)});
    }
    return count == laidOut.lines.size() && !laidOut.shortened;
}

double TextWidthMm(const QString& text, const QFont& font)
{
    return Advance(MeasureOf(font).Metrics(), text);
}

} // namespace ne::report
