#pragma once
// Where laid-out pages go. The engine calls Begin once, AddPage for every
// page as soon as it is complete, then End; a sink keeps what it needs and
// no more.
#include "platform/report/page_model.h"

#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class QPdfWriter;
class QPainter;
class QPrinter;

namespace ne::report {

class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void Begin(const PageSetup& setup) {}
    virtual void AddPage(const PageModel& page) = 0;
    virtual void End() {}
};

// Counts pages and draws nothing (the first pass of "page N of M").
class PageCounter : public PageSink {
public:
    void AddPage(const PageModel&) override { ++count_; }
    int Count() const { return count_; }

private:
    int count_ = 0;
};

// Keeps every page model: the preview's pages, tests.
class PageCollector : public PageSink {
public:
    void Begin(const PageSetup&) override { pages_.clear(); }
    void AddPage(const PageModel& page) override { pages_.push_back(page); }
    const std::vector<PageModel>& Pages() const { return pages_; }
    std::vector<PageModel> TakePages() { return std::move(pages_); }

private:
    std::vector<PageModel> pages_;
};

// Draws the pages on a paint device that starts a page with a call (PDF
// writer, printer).
class PainterSink : public PageSink {
public:
    void AddPage(const PageModel& page) override;
    void End() override;
    ~PainterSink() override;

protected:
    // Set the device's page layout for the page; called before each page.
    virtual void PreparePage(const PageModel& page, bool first) = 0;
    virtual bool NewPage() = 0;
    virtual QPaintDevice* Device() = 0;
    virtual double PixelsPerMm() const = 0;

private:
    std::unique_ptr<QPainter> painter_;
    TextGlyphs glyphs_;
};

// PDF through QPdfWriter, written to a device the caller owns (a QSaveFile,
// so that a failed report leaves no partial file).
class PdfSink : public PainterSink {
public:
    PdfSink(QIODevice& device, const QString& title, int resolution = 600);
    ~PdfSink() override;

protected:
    void PreparePage(const PageModel& page, bool first) override;
    bool NewPage() override;
    QPaintDevice* Device() override;
    double PixelsPerMm() const override;

private:
    std::unique_ptr<QPdfWriter> writer_;
};

// A printer set up by the caller (printer dialog); the paper follows the
// report's page setup.
class PrinterSink : public PainterSink {
public:
    explicit PrinterSink(QPrinter& printer);

protected:
    void PreparePage(const PageModel& page, bool first) override;
    bool NewPage() override;
    QPaintDevice* Device() override;
    double PixelsPerMm() const override;

private:
    QPrinter& printer_;
};

} // namespace ne::report
