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

namespace ne::report {

// Texts are measured as a 600-dpi PDF draws them; the report fonts are
// unhinted, so their widths are the same at every resolution.
inline constexpr double kLayoutDotsPerInch = 600;

// One line as drawn: its text and where its baseline starts, in mm from the
// paper's corner.
struct TextLine {
    QString text;
    QPointF origin;
};
// Most texts are one line: it is kept without a heap allocation.
using TextLines = QVarLengthArray<TextLine, 1>;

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
    QVarLengthArray<Line, 1> lines;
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
