/*
 * Records texts written at a line and column into a journal and turns that journal on demand into
 * a listing, plain text, page models or a PDF. A job starts with Abrir, which empties the journal
 * and freezes the set-up, collects entries through Imp and ImpF, and ends with Fechar, which sends
 * the pages to a preview or a printer. The journal outlives Fechar, so the outputs can still be
 * made from a closed job until the next Abrir. They are computed anew from the journal at each
 * call.
 */
#include "platform/report/text_print.h"

#include "platform/report/output_file.h"
#include "platform/report/page_sink.h"
#include "platform/report/preview.h"
#include "platform/report/printing.h"
#include "platform/report/report_fonts.h"
#include "platform/report/row_source.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace ne::report {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr int kMaxPosition = 999;

double LinesPerInch(TamanhoLPP lpp)
{
    return lpp == TamanhoLPP::Oito ? 8 : 6;
}

double CharactersPerInch(FonteTamanho pitch)
{
    switch (pitch) {
    case FonteTamanho::S05cpp: return 5;
    case FonteTamanho::S12cpp: return 12;
    case FonteTamanho::S17cpp: return 17;
    case FonteTamanho::S20cpp: return 20;
    case FonteTamanho::S15cpp: return 15;
    // Leaves the switch to share the result below with any value outside the enum, so a division
    // by the pitch never meets zero.
    case FonteTamanho::S10cpp: break;
    }
    return 10;
}

// The width of one character of a text written in `styles` on a job of
// default pitch `pitch`: a compressed style sets its own pitch, expanded
// doubles the width.
double CharacterWidthMm(TiposFonte styles, FonteTamanho pitch)
{
    double cpi = CharactersPerInch(pitch);
    // When several compressed styles are set, the first match in this order wins. With comp17 and
    // expandido a character is 25.4 / 17 = 1.494 mm, doubled to 2.988 mm.
    if (styles & comp12)
        cpi = 12;
    else if (styles & comp15)
        cpi = 15;
    else if (styles & comp17)
        cpi = 17;
    else if (styles & comp20)
        cpi = 20;
    const double width = kMmPerInch / cpi;
    return (styles & expandido) ? 2 * width : width;
}

// A fixed-pitch font whose characters advance exactly by `widthMm` and whose
// height fits a line.
QFont PitchFont(TiposFonte styles, double widthMm, double lineHeightMm)
{
    // The size is in points and takes 80% of the line: at 6 lines per inch a line is 12 points
    // high and the font 9.6, at 8 lines per inch 9 and 7.2.
    QFont font = FixedPitchFont(lineHeightMm / kMmPerInch * 72 * 0.8, styles & negrito);
    font.setItalic(styles & italico);
    font.setUnderline(styles & sublinhado);
    // Measured after weight and slant are set, since both can change the advance. Ten characters
    // are averaged, and the stretch is a whole percentage: a natural width of 2 mm and a wanted
    // 2.54 mm give 127. The clamp keeps it in the range QFont accepts.
    const double natural = TextWidthMm(QStringLiteral("MMMMMMMMMM"), font) / 10;
    font.setStretch(std::clamp(static_cast<int>(widthMm / natural * 100 + 0.5), 1, 4000));
    return font;
}

// The preview window of a closed job: its pages in the reports' preview,
// whose Imprime prints them (or saves them as a PDF named after the
// document where no printer is installed).
void ShowPreviewWindow(const QString& documentName, const std::vector<PageModel>& pages)
{
    // Frees the form on every way out, also when ExecutePages throws.
    struct Release {
        TF_Preview* preview;
        ~Release() { preview->Free(); }
    } window{ui::Form::Create<TF_Preview>(ui::App().MainWindow())};
    window.preview->ExecutePages(documentName, pages);
}

} // namespace

QString StyleNames(TiposFonte styles)
{
    static const std::pair<TiposFonte, const char*> names[] = {
        {negrito, "negrito"}, {italico, "italico"}, {sublinhado, "sublinhado"},
        {expandido, "expandido"}, {normal, "normal"}, {comp12, "comp12"},
        {comp17, "comp17"}, {comp20, "comp20"}, {comp15, "comp15"}};
    QStringList parts;
    // Bits without a name in the table are left out; if none is known the result is "-".
    for (const auto& [bit, name] : names)
        if (styles & bit)
            parts << QString::fromLatin1(name);
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(u'+');
}

TextPrintEngine::TextPrintEngine() = default;

void TextPrintEngine::Abrir()
{
    journal_.clear();
    open_ = true;
    abandoned_ = false;
    page_ = 1;
    // The job works on copies, so a setter called while it is open takes effect only at the next
    // Abrir and cannot shift texts already written.
    jobColumns_ = columns_;
    jobLines_ = lines_;
    jobLpp_ = lpp_;
    jobPitch_ = pitch_;
}

void TextPrintEngine::Imp(int linha, int coluna, const QString& texto)
{
    ImpF(linha, coluna, texto, 0);
}

void TextPrintEngine::ImpF(int linha, int coluna, const QString& texto, TiposFonte estilos)
{
    if (!open_)
        throw EReportError(QStringLiteral("Nenhum trabalho de impressão aberto."));
    // Checked before the abandoned state, so a bad position is reported even after a cancelled
    // set-up. The caller is not interrupted: on an 80-column job a write at column 81 is skipped
    // and the next one proceeds.
    if (linha < 1 || linha > kMaxPosition || coluna < 1 || coluna > kMaxPosition || coluna > jobColumns_) {
        if (OnError)
            OnError(QStringLiteral("Erro #09 - (POSIÇÃO INVÁLIDA) Linha %1, Coluna %2").arg(linha).arg(coluna));
        return;
    }
    // After a cancelled set-up the job stays open and writes are dropped quietly, so the module
    // can run its layout through to Fechar.
    if (!abandoned_)
        journal_.push_back({page_, linha, coluna, texto, estilos});
}

void TextPrintEngine::Novapagina()
{
    if (open_)
        ++page_;
}

bool TextPrintEngine::Setup()
{
    // Without a printer there is nothing to set up: the closed job offers
    // its pages as a PDF.
    const bool confirmed = SetupDialog ? SetupDialog() : !PrinterInstalled() || ui::PrinterSetup();
    // Cancelling before Abrir only returns false, as there is no job to abandon.
    if (!confirmed && open_) {
        abandoned_ = true;
        journal_.clear();
    }
    return confirmed;
}

void TextPrintEngine::Fechar()
{
    if (!open_)
        return;
    // Closed before delivery, so an exception from the preview or the printer does not leave the
    // job open.
    open_ = false;
    if (abandoned_)
        return;
    // Counts before delivery, so a job without pages is included.
    ++closedJobs_;
    Deliver();
}

void TextPrintEngine::Abortar()
{
    if (!open_)
        return;
    open_ = false;
    journal_.clear();
}

void TextPrintEngine::Deliver()
{
    // Also guarantees that pages.front() below exists.
    if (PageCount() == 0)
        return;
    const std::vector<PageModel> pages = Pages();
    if (preview_) {
        if (PreviewHandler)
            PreviewHandler(pages);
        else
            ShowPreviewWindow(DocumentName, pages);
    } else if (PrintToPrinter) {
        // The first page's set-up serves the whole job, because Pages gives each page the same
        // Paper().
        PrintPagesOn(DocumentName, pages.front().setup, {PrinterName, 1}, [&](PageSink& sink) {
            for (const PageModel& page : pages)
                sink.AddPage(page);
        });
    }
}

int TextPrintEngine::PageCount() const
{
    // The last entry is on the highest page written, as page_ only grows within a job. A write on
    // page 1 followed by Novapagina gives max(1, 2 - 1) = 1 page; a second Novapagina makes it 2.
    const int lastWritten = journal_.empty() ? 0 : journal_.back().page;
    // A page ended with Novapagina counts even when nothing was written on it.
    return std::max(lastWritten, page_ - 1);
}

QString TextPrintEngine::JournalText() const
{
    // Sorts a copy: PageCount needs the last entry to be the latest written, and PlainText lets
    // later texts overwrite earlier ones.
    std::vector<TextJournalEntry> entries = journal_;
    std::stable_sort(entries.begin(), entries.end(), [](const TextJournalEntry& a, const TextJournalEntry& b) {
        return std::tie(a.page, a.line, a.column) < std::tie(b.page, b.line, b.column);
    });
    QString text;
    // The text is filled in by the same arg call as the style names, so a "%1" inside it is not
    // taken for a placeholder.
    for (const TextJournalEntry& entry : entries)
        text += QStringLiteral("%1:%2:%3 %4 |%5|\n")
                    .arg(entry.page)
                    .arg(entry.line)
                    .arg(entry.column)
                    .arg(StyleNames(entry.styles), entry.text);
    return text;
}

QString TextPrintEngine::PlainText() const
{
    QStringList forms;
    for (int page = 1; page <= PageCount(); ++page) {
        std::map<int, QString> lines;
        for (const TextJournalEntry& entry : journal_) {
            if (entry.page != page)
                continue;
            QString& line = lines[entry.line];
            const int start = entry.column - 1;
            // Pads with blanks up to the text's end so that the replacement stays inside the line:
            // "ABC" at column 5 starts at index 4 and needs 7 characters. Where texts overlap, the
            // later one wins.
            if (line.size() < start + entry.text.size())
                line = line.leftJustified(start + static_cast<int>(entry.text.size()), u' ');
            line.replace(start, entry.text.size(), entry.text);
        }
        QStringList rows;
        // A page ends at its last written line, not at the form's full length.
        const int lastRow = lines.empty() ? 0 : lines.rbegin()->first;
        for (int row = 1; row <= lastRow; ++row)
            rows << lines[row];  // lines nothing was written on stay empty
        forms << rows.join(u'\n');
    }
    return forms.join(QStringLiteral("\n\f"));
}

PageSetup TextPrintEngine::Paper() const
{
    PageSetup setup;
    // The default 80 columns at 10 per inch and 66 lines at 6 per inch make 203.2 by 279.4 mm, or
    // 215.9 by 292.1 mm with the margins.
    const double cellMm = kMmPerInch / CharactersPerInch(jobPitch_);
    const double lineMm = kMmPerInch / LinesPerInch(jobLpp_);
    setup.paper = PaperSize::Custom(jobColumns_ * cellMm + 2 * kFormMarginMm, jobLines_ * lineMm + 2 * kFormMarginMm);
    setup.margins = {kFormMarginMm, kFormMarginMm, kFormMarginMm, kFormMarginMm};
    return setup;
}

std::vector<PageModel> TextPrintEngine::Pages() const
{
    const double cellMm = kMmPerInch / CharactersPerInch(jobPitch_);
    const double lineMm = kMmPerInch / LinesPerInch(jobLpp_);
    std::vector<PageModel> pages;
    for (int page = 1; page <= PageCount(); ++page) {
        PageModel model;
        model.number = page;
        model.setup = Paper();
        for (const TextJournalEntry& entry : journal_) {
            if (entry.page != page)
                continue;
            // Styles change only the width of the text's own characters. Its start is counted in
            // default cells: at 10 per inch, column 11 starts at 6.35 + 25.4 = 31.75 mm in any
            // style.
            const double widthMm = CharacterWidthMm(entry.styles, jobPitch_);
            DrawnItem text;
            text.kind = DrawnItem::Kind::Text;
            text.font = PitchFont(entry.styles, widthMm, lineMm);
            text.flags = Qt::AlignLeft | Qt::AlignVCenter;
            // The text may run to the form's right edge.
            const double left = kFormMarginMm + (entry.column - 1) * cellMm;
            // ImpF refuses columns beyond jobColumns_, so the box is at least one cell wide.
            const double right = model.setup.SizeMm().width() - kFormMarginMm;
            text.rect = QRectF(left, kFormMarginMm + (entry.line - 1) * lineMm, right - left, lineMm);
            PlaceText(text, entry.text, LayOutText(entry.text, text.font, text.rect.width(), text.flags), text.rect);
            model.items.push_back(std::move(text));
        }
        pages.push_back(std::move(model));
    }
    return pages;
}

void TextPrintEngine::SaveJournal(const QString& path) const
{
    OutputFile file(path);
    file.Device().write(JournalText().toUtf8());
    file.Commit();
}

void TextPrintEngine::SavePlainText(const QString& path) const
{
    OutputFile file(path);
    file.Device().write(PlainText().toUtf8());
    file.Commit();
}

void TextPrintEngine::SavePdf(const QString& path) const
{
    OutputFile file(path);
    {
        // The inner block destroys the sink before the file it writes to is committed.
        PdfSink sink(file.Device(), DocumentName);
        sink.Begin(Paper());
        std::vector<PageModel> pages = Pages();
        // Nothing printed still gives one blank form rather than an empty file.
        if (pages.empty()) {
            PageModel blank;
            blank.number = 1;
            blank.setup = Paper();
            pages.push_back(std::move(blank));
        }
        for (const PageModel& page : pages)
            sink.AddPage(page);
        sink.End();
    }
    file.Commit();
}

} // namespace ne::report
