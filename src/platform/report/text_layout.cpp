#include "platform/report/text_layout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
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
    explicit FontMeasure(const QFont& font) : metrics_(font, &LayoutDevice()), font_(font)
    {
        advances_.fill(-1);
        inFont_.fill(-1);
        numbersAddUp_ = NumbersAddUp();
    }

    const QFontMetricsF& Metrics() const { return metrics_; }

    // Width of `text` on one line, in layout pixels, as shaping gives it.
    // Amounts, quantities and dates are told by their letters' advances when
    // this font does not kern them; other texts are shaped once and their
    // width kept, since a form repeats the same captions, units and codes.
    double Width(const QString& text)
    {
        if (numbersAddUp_ && text.size() <= 64) {
            double sum = 0;
            bool plain = true;
            for (const QChar ch : text) {
                if (!IsNumberCharacter(ch)) {
                    plain = false;
                    break;
                }
                sum += AdvanceOf(ch.unicode());
            }
            if (plain)
                return sum;
        }
        if (text.size() > 80)
            return metrics_.horizontalAdvance(text);
        if (const auto found = widths_.constFind(text); found != widths_.constEnd())
            return *found;
        if (widths_.size() >= 4096)  // a long run of distinct texts: start over
            widths_.clear();
        const double width = metrics_.horizontalAdvance(text);
        widths_.insert(text, width);
        return width;
    }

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
            sum += AdvanceOf(code);
        }
        return sum * kMmPerLayoutPixel * 1.03 + 0.05 <= widthMm;
    }

    // Height and ascent of a wrapped line drawn in this font alone, in
    // layout pixels, as the line breaking gives them (whole pixels); false
    // when a letter of `text` comes from another font, whose line may be
    // taller.
    bool WrappedLineOf(const QString& text, double& height, double& ascent)
    {
        for (const QChar ch : text) {
            const char16_t code = ch.unicode();
            if (code >= inFont_.size())
                return false;
            qint8& known = inFont_[code];
            if (known < 0)
                known = metrics_.inFont(ch) ? 1 : 0;
            if (!known)
                return false;
        }
        if (wrappedHeight_ < 0) {
            QTextLayout layout(QStringLiteral("x"), font_, &LayoutDevice());
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(1e6);
            wrappedHeight_ = line.height();
            wrappedAscent_ = line.ascent();
            layout.endLayout();
        }
        height = wrappedHeight_;
        ascent = wrappedAscent_;
        return true;
    }

private:
    static bool IsNumberCharacter(QChar ch)
    {
        const char16_t c = ch.unicode();
        return (c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'-' || c == u'/' || c == u':';
    }

    float AdvanceOf(char16_t code)
    {
        float& advance = advances_[code];
        if (advance < 0)
            advance = static_cast<float>(metrics_.horizontalAdvance(QChar(code)));
        return advance;
    }

    // Whether every pair of the characters of numbers and dates is as wide
    // shaped as its two advances: then a number's width is their sum.
    bool NumbersAddUp()
    {
        const QString characters = QStringLiteral("0123456789.,-/:");
        for (const QChar first : characters)
            for (const QChar second : characters) {
                const QString pair = QString(first) + second;
                if (std::abs(metrics_.horizontalAdvance(pair) - AdvanceOf(first.unicode()) -
                             AdvanceOf(second.unicode())) > 1e-3)
                    return false;
            }
        return true;
    }

    QFontMetricsF metrics_;
    QFont font_;
    std::array<float, 0x250> advances_;  // Basic Latin to Latin Extended-B, in layout pixels
    std::array<qint8, 0x250> inFont_;    // the same letters: 1 in this font, 0 from another, -1 not yet asked
    QHash<QString, double> widths_;      // texts shaped, by text
    bool numbersAddUp_ = false;
    double wrappedHeight_ = -1, wrappedAscent_ = 0;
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

double Advance(FontMeasure& measure, const QString& text)
{
    return measure.Width(text) * kMmPerLayoutPixel;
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
    const double width = Advance(measure, paragraph);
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

void AddWrappedLines(LaidOutText& out, const QString& paragraph, const QFont& font, FontMeasure& measure,
                     double boxWidthMm, int flags)
{
    const QFontMetricsF& metrics = measure.Metrics();
    if (paragraph.isEmpty()) {
        AddLine(out, {}, 0, metrics);
        return;
    }
    // A paragraph that surely fits on one line is that line: no word
    // breaking to run (most descriptions of an invoice's items).
    double lineHeight = 0, lineAscent = 0;
    if (!paragraph.back().isSpace() && !paragraph.contains(u'\t') && measure.SurelyFits(paragraph, boxWidthMm) &&
        measure.WrappedLineOf(paragraph, lineHeight, lineAscent)) {
        const bool placedByWidth = flags & (Qt::AlignRight | Qt::AlignHCenter);
        LaidOutText::Line line;
        line.text = paragraph;
        line.top = out.heightMm;
        line.height = lineHeight * kMmPerLayoutPixel;
        line.ascent = lineAscent * kMmPerLayoutPixel;
        line.width = placedByWidth ? Advance(measure, paragraph) : 0;
        out.heightMm += line.height;
        out.lines.append(std::move(line));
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
        flags & Qt::TextWordWrap ? AddWrappedLines(out, paragraph, font, measure, boxWidthMm, flags)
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
    return Advance(MeasureOf(font), text);
}

} // namespace ne::report
