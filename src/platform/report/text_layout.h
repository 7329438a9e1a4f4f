#pragma once
// Texts of the reports broken into lines once, when the page is laid out:
// the height a stretching text gives its band, the lines that fit a box and
// where each line is drawn all come from that one measurement, so whatever
// font is installed, the page shows exactly what the layout counted.
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QRectF>
#include <QString>
#include <QVarLengthArray>

#include <utility>

namespace ne::report {

// Most texts are one line: a list that keeps one entry without a heap
// allocation. Its move assignment first gives back a heap buffer the target
// holds, which QVarLengthArray's own (Qt 6.4) overwrites and leaks.
template <typename T>
class SmallList : public QVarLengthArray<T, 1> {
    using Base = QVarLengthArray<T, 1>;

public:
    using Base::Base;
    SmallList() = default;
    SmallList(const SmallList&) = default;
    SmallList(SmallList&&) noexcept = default;
    SmallList& operator=(const SmallList&) = default;
    SmallList& operator=(SmallList&& other) noexcept
    {
        if (this != &other) {
            this->clear();
            this->squeeze();
            Base::operator=(std::move(other));
        }
        return *this;
    }
};

// Texts are measured as a 600-dpi PDF draws them; the report fonts are
// unhinted, so their widths are the same at every resolution.
inline constexpr double kLayoutDotsPerInch = 600;

// One line as drawn: its text and where its baseline starts, in mm from the
// paper's corner.
struct TextLine {
    QString text;
    QPointF origin;
};
using TextLines = SmallList<TextLine>;

// A text broken into lines for a box of a given width: paragraphs at line
// breaks and, with word wrap, at word boundaries (inside a word that is
// wider than the box). Without word wrap a line wider than the box keeps the
// characters that fit: from the left, from the right when right-aligned, all
// of them when centred (then `overflows`: the page clips it at both sides).
struct LaidOutText {
    struct Line {
        QString text;
        double top = 0;       // mm below the first line's top
        double height = 0;    // mm
        double ascent = 0;    // mm from the line's top to its baseline
        double width = 0;     // mm, trailing blanks left out; 0 for a left-aligned line that surely fits
    };
    SmallList<Line> lines;
    double heightMm = 0;      // all lines
    bool shortened = false;   // characters were left out of a line
    bool overflows = false;
};
LaidOutText LayOutText(const QString& text, const QFont& font, double boxWidthMm, int flags);

// Puts into `lines` the lines of `laidOut` that fit `boxMm` (all, when its
// height is unbounded), placed by the alignment in `flags`; true when every
// line and every character of the text shows.
bool FitText(const LaidOutText& laidOut, const QRectF& boxMm, int flags, TextLines& lines);

// Width in mm of `text` on one line.
double TextWidthMm(const QString& text, const QFont& font);

} // namespace ne::report
