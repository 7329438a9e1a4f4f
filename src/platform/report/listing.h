#pragma once
// The page frame of the module's simple reports and the listing built at run
// time from the visible columns of a grid.
//
// Frame (A4 portrait, header on the first page, footer on the last): page
// header with the company logo at the left, the title right-aligned and a
// line; page footer with a line, "VORNA - Sistemas Corporativos", "Emissão:"
// with the print date and time, and "Página:" with the page number
// right-aligned. The items keep the names screens and layouts refer to them by
// (QRLabel1 is the title, ...).
#include "platform/report/report.h"

#include <QImage>

#include <functional>
#include <vector>

namespace ne::report {

class ReportFrame : public Report {
public:
    // The older and newer report bases differ in two details: the newer one
    // is titled "Visualização", writes its brand with a leading blank and also
    // tries the logo before each page header.
    enum class Generation { Classic, Five };
    explicit ReportFrame(Generation generation = Generation::Classic);

    // The company's logo; asked once per report, when it first prints. A
    // failure (an exception, a null image) leaves the header without a logo.
    std::function<QImage()> LogoProvider;

    Band& PageHeader() const { return *pageHeader_; }  // QRBand2
    Band& PageFooter() const { return *pageFooter_; }  // QRBand4
    ImageItem& Logo() const { return *logo_; }          // QRImage1
    Label& TitleLabel() const { return *title_; }       // QRLabel1
    void SetReportTitle(const QString& text) { title_->SetCaption(text); }

    void BeforePrint() override;

protected:
    // Footer items on the right follow the page when it turns to landscape.
    void TurnToLandscape();
    Shape& HeaderLine() const { return *headerLine_; }
    Shape& FooterLine() const { return *footerLine_; }

private:
    void LoadLogo();

    Band* pageHeader_ = nullptr;
    Band* pageFooter_ = nullptr;
    ImageItem* logo_ = nullptr;
    Label* title_ = nullptr;
    Shape* headerLine_ = nullptr;
    Shape* footerLine_ = nullptr;
    std::vector<ReportItem*> footerRightItems_;
    bool logoTried_ = false;  // the logo's "loaded" tag
};

struct ListingColumn {
    QString caption;
    QString field;
    double widthMm = 25;
    Qt::Alignment captionAlignment = Qt::AlignLeft;
    Qt::Alignment dataAlignment = Qt::AlignLeft;
    QString displayFormat;  // empty: the source's display text
};

// Grid column widths are screen pixels (96 per inch).
double ScreenPixelsToMm(int pixels);

class ListingReport : public ReportFrame {
public:
    explicit ListingReport(Generation generation = Generation::Classic);

    Band& ColumnHeader() const { return *columnHeader_; }  // ColumnHeaderBand1
    Band& Detail() const { return *detail_; }              // DetailBand1

    // Lays out one caption and one data text per column, side by side. A
    // column that ends beyond the page turns a portrait page to landscape
    // (once); a column that still does not fit is left out. Without a source
    // nothing is added: the report prints its frame only.
    void Build(const std::vector<ListingColumn>& columns, RowSource* source);
    // Captions of the columns that made it into the listing.
    QStringList Captions() const;

private:
    Band* columnHeader_ = nullptr;
    Band* detail_ = nullptr;
};

} // namespace ne::report
