#include "support/text_form_pdf.h"

#include "platform/report/text_print.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTextDocumentFragment>

#include <cmath>

namespace ne::report::test {

std::vector<PdfWord> PdfWordsOnGrid(const QString& path, int page, double cellWidthPt, double lineHeightPt)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                                  QStringLiteral("-l"), QString::number(page), path,
                                                  QStringLiteral("-")});
    pdftotext.waitForFinished(30000);
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re"));
    // The grid starts inside the form's margin.
    const double marginPt = kFormMarginMm / 25.4 * 72;
    std::vector<PdfWord> words;
    for (auto match = word.globalMatch(html); match.hasNext();) {
        const auto m = match.next();
        const double x = m.captured(1).toDouble() - marginPt;
        const double yMiddle = (m.captured(2).toDouble() + m.captured(3).toDouble()) / 2 - marginPt;
        words.push_back({static_cast<int>(std::floor(yMiddle / lineHeightPt)) + 1,
                         static_cast<int>(std::lround(x / cellWidthPt)) + 1,
                         QTextDocumentFragment::fromHtml(m.captured(4)).toPlainText()});
    }
    return words;
}

QString PdfWordAt(const std::vector<PdfWord>& words, int line, int column)
{
    for (const PdfWord& word : words)
        if (word.line == line && word.column == column)
            return word.text;
    return {};
}

} // namespace ne::report::test
