#include "platform/report/page_viewer.h"

#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace ne::report {

namespace {

constexpr int kSurround = 12;  // grey border around the page, in pixels

} // namespace

PageViewer::PageViewer(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Qt::gray);
    viewport()->setPalette(palette);
}

void PageViewer::SetPages(std::vector<PageModel> pages)
{
    pages_ = std::move(pages);
    current_ = 0;
    image_ = {};
    Relayout();
    emit PageChanged(AbsolutePageNo());
}

const PageModel* PageViewer::CurrentPage() const
{
    return pages_.empty() ? nullptr : &pages_[current_];
}

void PageViewer::GotoPage(int page)
{
    if (pages_.empty())
        return;
    const int target = std::clamp(page, 1, PageCount()) - 1;
    if (target != current_) {
        current_ = target;
        image_ = {};
        viewport()->update();
    }
    emit PageChanged(AbsolutePageNo());
}

void PageViewer::SetZoomMode(ZoomMode mode)
{
    zoomMode_ = mode;
    Relayout();
}

void PageViewer::SetZoomPercent(int percent)
{
    zoomMode_ = ZoomMode::Percent;
    zoomPercent_ = std::clamp(percent, 5, 800);
    Relayout();
}

double PageViewer::PixelsPerMm() const
{
    const QSizeF pageMm = pages_.empty() ? QSizeF(210, 297) : pages_[current_].setup.SizeMm();
    const QSize room = viewport()->size() - QSize(2 * kSurround, 2 * kSurround);
    switch (zoomMode_) {
    case ZoomMode::PageWidth:
        return std::max(0.1, room.width() / pageMm.width());
    case ZoomMode::WholePage:
        return std::max(0.1, std::min(room.width() / pageMm.width(), room.height() / pageMm.height()));
    case ZoomMode::Percent:
        break;
    }
    const double screenDpi = screen() ? screen()->logicalDotsPerInch() : 96.0;
    return screenDpi / 25.4 * zoomPercent_ / 100.0;
}

QSize PageViewer::PageSizePixels() const
{
    const QSizeF pageMm = pages_.empty() ? QSizeF() : pages_[current_].setup.SizeMm();
    return (pageMm * PixelsPerMm()).toSize();
}

void PageViewer::SetStatus(const QString& status)
{
    status_ = status;
    emit StatusChanged(status);
}

void PageViewer::Relayout()
{
    image_ = {};
    const QSize total = PageSizePixels() + QSize(2 * kSurround, 2 * kSurround);
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, total.width() - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, total.height() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    viewport()->update();
}

bool PageViewer::AtTop() const
{
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

bool PageViewer::AtBottom() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void PageViewer::ScrollLines(int horizontal, int vertical)
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + horizontal * horizontalScrollBar()->singleStep());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + vertical * verticalScrollBar()->singleStep());
}

void PageViewer::ScrollToTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void PageViewer::ScrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void PageViewer::paintEvent(QPaintEvent*)
{
    const PageModel* page = CurrentPage();
    if (!page)
        return;
    const QSize size = PageSizePixels();
    if (image_.size() != size) {
        image_ = QImage(size, QImage::Format_RGB32);
        image_.fill(Qt::white);
        QPainter pagePainter(&image_);
        PaintPage(pagePainter, *page, PixelsPerMm());
    }
    QPainter painter(viewport());
    const int left = std::max(kSurround, (viewport()->width() - size.width()) / 2);
    const QPoint origin(left - horizontalScrollBar()->value(), kSurround - verticalScrollBar()->value());
    painter.drawImage(origin, image_);
}

void PageViewer::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

} // namespace ne::report
