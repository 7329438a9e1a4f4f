#pragma once
// The page viewer of the preview window: shows one page of a laid-out report
// at a zoom, with page navigation and scrolling. It holds the page models
// (lists of drawn items) and draws only the page on screen; the image of that
// one page is all it keeps.
#include "platform/report/page_model.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <vector>

namespace ne::report {

class PageViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { PageWidth, WholePage, Percent };

    explicit PageViewer(QWidget* parent = nullptr);

    void SetPages(std::vector<PageModel> pages);
    void Clear() { SetPages({}); }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    // 1-based; 0 when there are no pages.
    int AbsolutePageNo() const { return pages_.empty() ? 0 : current_ + 1; }
    const PageModel* CurrentPage() const;

    void FirstPage() { GotoPage(1); }
    void PriorPage() { GotoPage(AbsolutePageNo() - 1); }
    void NextPage() { GotoPage(AbsolutePageNo() + 1); }
    void LastPage() { GotoPage(PageCount()); }
    // Numbers outside the report go to the nearest page.
    void GotoPage(int page);

    ZoomMode Zoom() const { return zoomMode_; }
    int ZoomPercent() const { return zoomPercent_; }
    void SetZoomMode(ZoomMode mode);
    void SetZoomPercent(int percent);
    // Screen pixels per millimetre at the current zoom.
    double PixelsPerMm() const;

    QString Status() const { return status_; }
    void SetStatus(const QString& status);

    // Scrolling as the page box's keys do it, in the scroll bars' steps.
    bool AtTop() const;
    bool AtBottom() const;
    void ScrollLines(int horizontal, int vertical);
    void ScrollToTop();
    void ScrollToBottom();

signals:
    void PageChanged(int page);
    void StatusChanged(const QString& status);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Relayout();
    QSize PageSizePixels() const;

    std::vector<PageModel> pages_;
    int current_ = 0;
    ZoomMode zoomMode_ = ZoomMode::PageWidth;
    int zoomPercent_ = 100;
    QString status_;
    QImage image_;  // the page on screen at the current zoom
};

} // namespace ne::report
