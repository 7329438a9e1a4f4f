#pragma once
// Reading a text form's PDF back on its grid: each word with the line and
// column of its first character (poppler's word boxes, divided by the cell).
#include <QString>

#include <vector>

namespace ne::report::test {

struct PdfWord {
    int line;    // 1-based
    int column;  // 1-based
    QString text;
};

// The words of one page (1-based) of a form whose cells are `cellWidthPt`
// wide and `lineHeightPt` high, in reading order.
std::vector<PdfWord> PdfWordsOnGrid(const QString& path, int page, double cellWidthPt, double lineHeightPt);

// The word that starts at that line and column; "" when none.
QString PdfWordAt(const std::vector<PdfWord>& words, int line, int column);

} // namespace ne::report::test
