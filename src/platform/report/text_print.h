#pragma once
// Text printing on pre-printed continuous forms: the page is a grid of rows
// and columns (as a dot-matrix printer sees it), text goes to a row and a
// column in normal, compressed or expanded pitch, optionally bold, and an
// eject moves to the next form. Everything printed is kept in a journal (the
// record the layouts are checked against) and can be written as plain text or
// as a PDF that places each text where the printer would.
#include "platform/report/page_setup.h"

#include <QString>

#include <vector>

namespace ne::report {

enum class TextPitch { Normal, Compressed, Expanded };

struct TextStyle {
    TextPitch pitch = TextPitch::Normal;
    bool bold = false;
    bool operator==(const TextStyle&) const = default;
};

struct TextJournalEntry {
    int page = 1;     // 1-based
    int row = 1;      // 1-based, from the top of the form
    int column = 1;   // 1-based, in normal-pitch columns
    QString text;
    TextStyle style;
};

class TextPrintEngine {
public:
    // A form of `rows` lines by `columns` normal-pitch characters; the default
    // is the 11-inch continuous form at 6 lines and 10 characters per inch.
    explicit TextPrintEngine(int rows = 66, int columns = 80);

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    int Page() const { return page_; }

    // Prints `text` at the row and column of the current form. A row or
    // column outside the form throws EReportError: a layout that misplaces a
    // field is a fault, not something to wrap silently.
    void Print(int row, int column, const QString& text, TextStyle style = {});
    // Ends the current form; the next Print goes to the next one.
    void Eject();

    const std::vector<TextJournalEntry>& Journal() const { return journal_; }
    // What was printed at a row of a page (every entry of it, in print order).
    std::vector<TextJournalEntry> EntriesAt(int page, int row) const;

    // One line per row, forms separated by a form feed; compressed and
    // expanded texts take the normal columns they start at.
    QString PlainText() const;
    void SavePlainText(const QString& path) const;
    // A page per form, each text at its place in a fixed-pitch font: 6 lines
    // per inch; 10, 17 or 5 characters per inch by pitch.
    void SavePdf(const QString& path) const;
    // Forms printed so far (a form ejected blank counts; one not yet used does not).
    int PageCount() const;

    // Paper of the PDF: columns at 10 cpi by rows at 6 lpi, no margins.
    PageSetup Paper() const;

private:
    int rows_;
    int columns_;
    int page_ = 1;
    std::vector<TextJournalEntry> journal_;
};

} // namespace ne::report
