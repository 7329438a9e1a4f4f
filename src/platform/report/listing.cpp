#include "platform/report/listing.h"

#include <algorithm>

namespace ne::report {

namespace {

constexpr double kHeaderHeight = 20;
constexpr double kFooterHeight = 9;
constexpr double kLineHeight = 5;
constexpr double kColumnGap = 1;
// Texts keep this far from their column's sides, so a right-aligned column
// never runs into the left-aligned one after it.
constexpr double kCellPadding = 0.5;

} // namespace

ReportFrame::ReportFrame(Generation generation)
{
    Page().paper = PaperSize::A4();
    Page().orientation = Orientation::Portrait;
    if (generation == Generation::Five)
        SetTitle(QStringLiteral("Visualização"));
    const double width = Page().PrintableWidth();

    pageHeader_ = &AddBand(BandKind::PageHeader, QStringLiteral("QRBand2"), kHeaderHeight);
    logo_ = &pageHeader_->Add<ImageItem>(QStringLiteral("QRImage1"), QRectF(0, 0, 40, kHeaderHeight - 3));
    title_ = &pageHeader_->Add<Label>(QStringLiteral("QRLabel1"), QRectF(45, 3, width - 45, 10),
                                      QStringLiteral("Título do Relatório"));
    title_->SetFont(ReportFont(14, true));
    title_->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headerLine_ = &pageHeader_->Add<Shape>(QStringLiteral("QRShape1"), QRectF(0, kHeaderHeight - 2, width, 2),
                                           Shape::Kind::HorizontalLine);
    if (generation == Generation::Five)
        pageHeader_->OnBeforePrint = [this](Band&, const PrintContext&) {
            LoadLogo();
            return true;
        };

    pageFooter_ = &AddBand(BandKind::PageFooter, QStringLiteral("QRBand4"), kFooterHeight);
    footerLine_ = &pageFooter_->Add<Shape>(QStringLiteral("QRShape2"), QRectF(0, 0, width, 2),
                                           Shape::Kind::HorizontalLine);
    const QFont small = ReportFont(8);
    auto footerLabel = [&](const QString& name, const QRectF& rect, const QString& text) -> Label& {
        Label& label = pageFooter_->Add<Label>(name, rect, text);
        label.SetFont(small);
        return label;
    };
    footerLabel(QStringLiteral("QRLabel4"), QRectF(0, 3, 70, 5),
                generation == Generation::Five ? QStringLiteral(" VORNA - Sistemas Corporativos")
                                               : QStringLiteral("VORNA - Sistemas Corporativos"));
    Label& issued = footerLabel(QStringLiteral("QRLabel5"), QRectF(width - 95, 3, 15, 5), QStringLiteral("Emissão:"));
    auto& issuedAt = pageFooter_->Add<SystemData>(QStringLiteral("QRSysData1"), QRectF(width - 80, 3, 40, 5),
                                                  SystemData::Kind::DateTime);
    issuedAt.SetFont(small);
    Label& page = footerLabel(QStringLiteral("QRLabel6"), QRectF(width - 35, 3, 15, 5), QStringLiteral("Página:"));
    auto& pageNumber = pageFooter_->Add<SystemData>(QStringLiteral("QRSysData2"), QRectF(width - 20, 3, 20, 5),
                                                    SystemData::Kind::PageNumber);
    pageNumber.SetFont(small);
    pageNumber.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    footerRightItems_ = {&issued, &issuedAt, &page, &pageNumber};
}

void ReportFrame::BeforePrint()
{
    LoadLogo();
}

void ReportFrame::LoadLogo()
{
    if (!logo_->Enabled() || logoTried_)
        return;
    logoTried_ = true;
    if (!LogoProvider)
        return;
    // A missing or broken logo must not stop the report: it prints without one.
    try {
        logo_->SetImage(LogoProvider());
    } catch (const std::exception&) {
        logo_->SetImage({});
    }
}

void ReportFrame::TurnToLandscape()
{
    const double before = Page().PrintableWidth();
    Page().orientation = Orientation::Landscape;
    const double shift = Page().PrintableWidth() - before;
    for (ReportItem* item : footerRightItems_)
        item->SetLeft(item->Left() + shift);
    // The title stays right-aligned to the band; the lines span it.
    for (ReportItem* item : std::initializer_list<ReportItem*>{title_, headerLine_, footerLine_}) {
        QRectF rect = item->Rect();
        rect.setWidth(rect.width() + shift);
        item->SetRect(rect);
    }
}

double ScreenPixelsToMm(int pixels)
{
    return pixels * 25.4 / 96.0;
}

ListingReport::ListingReport(Generation generation) : ReportFrame(generation)
{
    HeaderLine().SetEnabled(false);
    FooterLine().SetEnabled(false);
    columnHeader_ = &AddBand(BandKind::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), kLineHeight + 1);
    columnHeader_->SetColor(QColor(0xC0, 0xC0, 0xC0));  // silver
    detail_ = &AddBand(BandKind::Detail, QStringLiteral("DetailBand1"), kLineHeight);
    detail_->SetColor(Qt::white);
}

void ListingReport::Build(const std::vector<ListingColumn>& columns, RowSource* source)
{
    SetDataSource(source);
    if (!source)
        return;
    double left = 0;
    int number = 0;
    for (const ListingColumn& column : columns) {
        ++number;
        Label& caption = columnHeader_->Add<Label>(QStringLiteral("QRLabelColuna%1").arg(number),
                                                   QRectF(left, 0.5, column.widthMm, kLineHeight), column.caption);
        caption.SetBold(true);
        caption.SetAlignment(column.captionAlignment | Qt::AlignVCenter);
        DataField& data = detail_->Add<DataField>(QStringLiteral("QRDBTextColuna%1").arg(number),
                                                  QRectF(left, 0, column.widthMm, kLineHeight), column.field,
                                                  column.displayFormat);
        data.SetAlignment(column.dataAlignment | Qt::AlignVCenter);
        for (TextItem* text : std::initializer_list<TextItem*>{&caption, &data})
            text->SetPadding(std::min(kCellPadding, column.widthMm / 4));

        if (data.Right() > Page().PrintableWidth() && Page().orientation == Orientation::Portrait)
            TurnToLandscape();
        if (data.Right() > Page().PrintableWidth()) {
            columnHeader_->Remove(caption);
            detail_->Remove(data);
            continue;
        }
        left = data.Right() + kColumnGap;
    }
}

QStringList ListingReport::Captions() const
{
    QStringList captions;
    for (const auto& item : columnHeader_->Items())
        if (const auto* label = dynamic_cast<const Label*>(item.get()))
            captions << label->Caption();
    return captions;
}

} // namespace ne::report
