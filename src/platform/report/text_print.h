#pragma once
// Text printing on pre-printed forms, as a dot-matrix printer sees them: the
// page is a grid of lines and columns, text goes to a line and a column in the
// job's default pitch or in the styles asked for (bold, expanded, compressed
// to 12, 15, 17 or 20 characters per inch), and a new page moves to the next
// form. The host creates the engine object and hands it to the print exports
// across the module boundary as an ITextPrintEngine; the module sets the job
// up, opens it, writes and closes it.
//
// One page model, several outputs: the journal (what was written where, the
// record the layouts are checked against), plain text, a PDF with each text
// at its cell (pitch and lines per inch as set), the preview window and the
// printer through Qt's print support.
#include "platform/report/page_model.h"
#include "platform/report/page_setup.h"

#include <QString>

#include <functional>
#include <vector>

namespace ne::report {

// The style set of ImpF: a set value is the sum of its members' bits.
using TiposFonte = unsigned;
inline constexpr TiposFonte negrito = 1;
inline constexpr TiposFonte italico = 2;
inline constexpr TiposFonte sublinhado = 4;
inline constexpr TiposFonte expandido = 8;
inline constexpr TiposFonte normal = 16;
inline constexpr TiposFonte comp12 = 32;
inline constexpr TiposFonte comp17 = 64;
inline constexpr TiposFonte comp20 = 128;
inline constexpr TiposFonte comp15 = 256;

// Line spacing: Seis = 6 lines per inch, Oito = 8.
enum class TamanhoLPP { Seis = 0, Oito = 1 };
// Default pitch in characters per inch.
enum class FonteTamanho { S05cpp = 0, S10cpp = 1, S12cpp = 2, S17cpp = 3, S20cpp = 4, S15cpp = 5 };

// The engine object as the module sees it. Only virtual calls and Qt value
// types cross the module boundary: host and module may each carry their own
// copy of this library, and the module never deletes the host's object.
class ITextPrintEngine {
public:
    // Opens a job with the set-up assigned before it. A job still open (one a
    // refused print left behind) is abandoned first.
    virtual void Abrir() = 0;
    // Writes at a 1-based line and column of the current page. A line below 1
    // or above 999, or a column below 1, above 999 or beyond
    // TamanhoQteColunas, is not written: the error event receives
    // "Erro #09 - (POSIÇÃO INVÁLIDA) Linha %d, Coluna %d".
    virtual void Imp(int linha, int coluna, const QString& texto) = 0;
    virtual void ImpF(int linha, int coluna, const QString& texto, TiposFonte estilos) = 0;
    // Ends the current page; later writes go to a new one.
    virtual void Novapagina() = 0;
    // The printer set-up dialog; false when the user cancels it, which
    // abandons the open job (Fechar then prints nothing).
    virtual bool Setup() = 0;
    // Closes the job: its pages go to the preview window when
    // OpcoesPreviewPreview is on, else to the printer.
    virtual void Fechar() = 0;
    // Drops the open job; nothing of it is printed. Nothing happens without one.
    virtual void Abortar() = 0;
    virtual bool TrabalhoAberto() const = 0;

    virtual int TamanhoQteColunas() const = 0;
    virtual void SetTamanhoQteColunas(int colunas) = 0;
    virtual int TamanhoQteLinhas() const = 0;
    virtual void SetTamanhoQteLinhas(int linhas) = 0;
    virtual TamanhoLPP TamanhoQteLPP() const = 0;
    virtual void SetTamanhoQteLPP(TamanhoLPP lpp) = 0;
    virtual FonteTamanho FonteTamanhoPadrao() const = 0;
    virtual void SetFonteTamanhoPadrao(FonteTamanho fonte) = 0;
    virtual bool UsaGerenciadorImpr() const = 0;
    virtual void SetUsaGerenciadorImpr(bool usa) = 0;
    virtual bool OpcoesPreviewPreview() const = 0;
    virtual void SetOpcoesPreviewPreview(bool preview) = 0;
    // 0 until a layout has shown the set-up dialog for this object.
    virtual int Tag() const = 0;
    virtual void SetTag(int tag) = 0;

protected:
    ~ITextPrintEngine() = default;
};

struct TextJournalEntry {
    int page = 1;           // 1-based
    int line = 1;           // 1-based, from the top of the form
    int column = 1;         // 1-based, in cells of the job's default pitch
    QString text;
    TiposFonte styles = 0;  // 0: written with Imp
};

// The blank band around the form on its page: a printer's first column and
// line are not at the paper's edge, and a form printed from its PDF keeps
// its outer columns clear of the printer's unprintable border.
inline constexpr double kFormMarginMm = 25.4 / 4;

// Names of a style set as the journal writes them ("negrito+comp12"; "-" for none).
QString StyleNames(TiposFonte styles);

class TextPrintEngine : public ITextPrintEngine {
public:
    TextPrintEngine();
    virtual ~TextPrintEngine() = default;

    void Abrir() override;
    void Imp(int linha, int coluna, const QString& texto) override;
    void ImpF(int linha, int coluna, const QString& texto, TiposFonte estilos) override;
    void Novapagina() override;
    bool Setup() override;
    void Fechar() override;
    void Abortar() override;
    bool TrabalhoAberto() const override { return open_; }

    int TamanhoQteColunas() const override { return columns_; }
    void SetTamanhoQteColunas(int colunas) override { columns_ = colunas; }
    int TamanhoQteLinhas() const override { return lines_; }
    void SetTamanhoQteLinhas(int linhas) override { lines_ = linhas; }
    TamanhoLPP TamanhoQteLPP() const override { return lpp_; }
    void SetTamanhoQteLPP(TamanhoLPP lpp) override { lpp_ = lpp; }
    FonteTamanho FonteTamanhoPadrao() const override { return pitch_; }
    void SetFonteTamanhoPadrao(FonteTamanho fonte) override { pitch_ = fonte; }
    bool UsaGerenciadorImpr() const override { return spooler_; }
    void SetUsaGerenciadorImpr(bool usa) override { spooler_ = usa; }
    bool OpcoesPreviewPreview() const override { return preview_; }
    void SetOpcoesPreviewPreview(bool preview) override { preview_ = preview; }
    int Tag() const override { return tag_; }
    void SetTag(int tag) override { tag_ = tag; }

    // --- the host's side of the object

    // The error event; without one a refused write is dropped silently.
    std::function<void(const QString& mensagem)> OnError;
    // The set-up dialog; the dialog service's printer set-up unless replaced.
    std::function<bool()> SetupDialog;
    // Shows the closed job's pages; the preview window unless replaced.
    std::function<void(const std::vector<PageModel>& pages)> PreviewHandler;
    // The printer a job without preview goes to ("" = the system's default,
    // through the report platform's printer factory). PrintToPrinter false
    // keeps closed jobs for the files alone.
    QString PrinterName;
    bool PrintToPrinter = true;
    // The document's name: the printer job's, the PDF's title, and the file
    // name offered where no printer is installed.
    QString DocumentName = QStringLiteral("Nota de entrada");

    // The last job (the open one, or the one closed last; empty after a
    // cancelled set-up or Abortar).
    const std::vector<TextJournalEntry>& Journal() const { return journal_; }
    // Jobs closed with Fechar that printed (not abandoned).
    int ClosedJobs() const { return closedJobs_; }
    // Pages of the last job (a page ended blank counts; one not yet used does not).
    int PageCount() const;

    // One entry a line, by page, line and column (write order where they
    // meet): "<page>:<line>:<column> <styles> |<text>|".
    QString JournalText() const;
    // One line per form line, forms separated by a form feed; a text takes
    // the cells it starts at whatever its pitch.
    QString PlainText() const;
    std::vector<PageModel> Pages() const;
    void SaveJournal(const QString& path) const;
    void SavePlainText(const QString& path) const;
    void SavePdf(const QString& path) const;

    // Paper of the job: its columns at the default pitch by its lines at its
    // line spacing, with kFormMarginMm on every side.
    PageSetup Paper() const;

private:
    void Deliver();

    int columns_ = 80;
    int lines_ = 66;
    TamanhoLPP lpp_ = TamanhoLPP::Seis;
    FonteTamanho pitch_ = FonteTamanho::S10cpp;
    bool spooler_ = true;
    bool preview_ = false;
    int tag_ = 0;

    // The set-up the job was opened with.
    int jobColumns_ = 80;
    int jobLines_ = 66;
    TamanhoLPP jobLpp_ = TamanhoLPP::Seis;
    FonteTamanho jobPitch_ = FonteTamanho::S10cpp;

    bool open_ = false;
    bool abandoned_ = false;
    int page_ = 1;
    int closedJobs_ = 0;
    std::vector<TextJournalEntry> journal_;
};

} // namespace ne::report
