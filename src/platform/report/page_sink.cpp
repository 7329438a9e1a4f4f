#include "platform/report/page_sink.h"

#include "platform/report/row_source.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace ne::report {

PainterSink::~PainterSink() = default;

void PainterSink::AddPage(const PageModel& page)
{
    const bool first = painter_ == nullptr;
    PreparePage(page, first);
    if (first) {
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(Device()))
            throw EReportError(QStringLiteral("Não foi possível iniciar a impressão do relatório."));
    } else if (!NewPage()) {
        throw EReportError(QStringLiteral("Não foi possível iniciar uma nova página do relatório."));
    }
    PaintPage(*painter_, page, PixelsPerMm(), &glyphs_);
}

void PainterSink::End()
{
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

PdfSink::PdfSink(QIODevice& device, const QString& title, int resolution)
    : writer_(std::make_unique<QPdfWriter>(&device))
{
    writer_->setResolution(resolution);
    writer_->setTitle(title);
    writer_->setCreator(QStringLiteral("VORNA - Sistemas Corporativos"));
}

PdfSink::~PdfSink()
{
    End();  // the painter must go before the writer
}

void PdfSink::PreparePage(const PageModel& page, bool)
{
    writer_->setPageLayout(page.setup.ToPageLayout());
}

bool PdfSink::NewPage()
{
    return writer_->newPage();
}

QPaintDevice* PdfSink::Device()
{
    return writer_.get();
}

double PdfSink::PixelsPerMm() const
{
    return writer_->resolution() / 25.4;
}

PrinterSink::PrinterSink(QPrinter& printer) : printer_(printer)
{
    printer_.setFullPage(true);
}

void PrinterSink::PreparePage(const PageModel& page, bool)
{
    printer_.setPageLayout(page.setup.ToPageLayout());
}

bool PrinterSink::NewPage()
{
    return printer_.newPage();
}

QPaintDevice* PrinterSink::Device()
{
    return &printer_;
}

double PrinterSink::PixelsPerMm() const
{
    return printer_.resolution() / 25.4;
}

} // namespace ne::report
