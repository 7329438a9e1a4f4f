#include "platform/report/text_print.h"

#include "platform/report/output_file.h"
#include "platform/report/page_model.h"
#include "platform/report/page_sink.h"
#include "platform/report/row_source.h"

#include <algorithm>
#include <map>

namespace ne::report {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kLinesPerInch = 6;

double CharactersPerInch(TextPitch pitch)
{
    switch (pitch) {
    case TextPitch::Compressed:
        return 17;
    case TextPitch::Expanded:
        return 5;
    case TextPitch::Normal:
        break;
    }
    return 10;
}

double ColumnWidthMm()
{
    return kMmPerInch / CharactersPerInch(TextPitch::Normal);
}

double RowHeightMm()
{
    return kMmPerInch / kLinesPerInch;
}

// A fixed-pitch font whose characters advance exactly by the pitch.
QFont PitchFont(TextStyle style)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(10);
    font.setBold(style.bold);
    const double wanted = kMmPerInch / CharactersPerInch(style.pitch);
    const double natural = TextWidthMm(QStringLiteral("MMMMMMMMMM"), font) / 10;
    font.setStretch(std::clamp(static_cast<int>(wanted / natural * 100 + 0.5), 1, 4000));
    return font;
}

} // namespace

TextPrintEngine::TextPrintEngine(int rows, int columns) : rows_(rows), columns_(columns)
{
    if (rows < 1 || columns < 1)
        throw EReportError(QStringLiteral("Formulário contínuo inválido: %1 linhas e %2 colunas.")
                               .arg(rows)
                               .arg(columns));
}

void TextPrintEngine::Print(int row, int column, const QString& text, TextStyle style)
{
    if (row < 1 || row > rows_ || column < 1 || column > columns_)
        throw EReportError(QStringLiteral("Posição fora do formulário: linha %1, coluna %2 (formulário de %3 "
                                          "linhas e %4 colunas).")
                               .arg(row)
                               .arg(column)
                               .arg(rows_)
                               .arg(columns_));
    journal_.push_back({page_, row, column, text, style});
}

void TextPrintEngine::Eject()
{
    ++page_;
}

int TextPrintEngine::PageCount() const
{
    const bool currentUsed = !journal_.empty() && journal_.back().page == page_;
    return currentUsed ? page_ : page_ - 1;
}

std::vector<TextJournalEntry> TextPrintEngine::EntriesAt(int page, int row) const
{
    std::vector<TextJournalEntry> entries;
    std::copy_if(journal_.begin(), journal_.end(), std::back_inserter(entries),
                 [&](const TextJournalEntry& entry) { return entry.page == page && entry.row == row; });
    return entries;
}

QString TextPrintEngine::PlainText() const
{
    QStringList forms;
    for (int page = 1; page <= PageCount(); ++page) {
        std::map<int, QString> lines;
        for (const TextJournalEntry& entry : journal_) {
            if (entry.page != page)
                continue;
            QString& line = lines[entry.row];
            const int start = entry.column - 1;
            if (line.size() < start + entry.text.size())
                line = line.leftJustified(start + static_cast<int>(entry.text.size()), u' ');
            line.replace(start, entry.text.size(), entry.text);
        }
        QStringList rows;
        const int lastRow = lines.empty() ? 0 : lines.rbegin()->first;
        for (int row = 1; row <= lastRow; ++row)
            rows << lines[row];  // rows nothing was printed on stay empty
        forms << rows.join(u'\n');
    }
    return forms.join(QStringLiteral("\n\f"));
}

void TextPrintEngine::SavePlainText(const QString& path) const
{
    OutputFile file(path);
    file.Device().write(PlainText().toUtf8());
    file.Commit();
}

PageSetup TextPrintEngine::Paper() const
{
    PageSetup setup;
    setup.paper = PaperSize::Custom(columns_ * ColumnWidthMm(), rows_ * RowHeightMm());
    setup.margins = {0, 0, 0, 0};
    return setup;
}

void TextPrintEngine::SavePdf(const QString& path) const
{
    OutputFile file(path);
    {
        PdfSink sink(file.Device(), QStringLiteral("Formulário contínuo"));
        sink.Begin(Paper());
        // Nothing printed still gives one blank form rather than an empty file.
        for (int page = 1; page <= std::max(1, PageCount()); ++page) {
            PageModel model;
            model.number = page;
            model.setup = Paper();
            for (const TextJournalEntry& entry : journal_) {
                if (entry.page != page)
                    continue;
                DrawnItem text;
                text.kind = DrawnItem::Kind::Text;
                text.text = entry.text;
                text.font = PitchFont(entry.style);
                text.flags = Qt::AlignLeft | Qt::AlignVCenter;
                const double width = entry.text.size() * kMmPerInch / CharactersPerInch(entry.style.pitch);
                text.rect = QRectF((entry.column - 1) * ColumnWidthMm(), (entry.row - 1) * RowHeightMm(),
                                   width, RowHeightMm());
                model.items.push_back(std::move(text));
            }
            sink.AddPage(model);
        }
        sink.End();
    }
    file.Commit();
}

} // namespace ne::report
