#include "platform/report/report.h"

#include "platform/report/page_sink.h"
#include "platform/util/format.h"

#include <algorithm>
#include <map>

namespace ne::report {

// ---- items -----------------------------------------------------------------

ReportItem::ReportItem(QString name, const QRectF& rectMm) : name_(std::move(name)), rect_(rectMm) {}

ReportItem::~ReportItem() = default;

void TextItem::SetStretch(bool stretch)
{
    stretch_ = stretch;
    if (stretch)
        wordWrap_ = true;
}

int TextItem::Flags() const
{
    Qt::Alignment alignment = alignment_;
    if (stretch_)
        alignment = (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    return static_cast<int>(alignment) | (wordWrap_ ? Qt::TextWordWrap : 0);
}

const LaidOutText& TextItem::LaidOut(const QString& text) const
{
    const int flags = Flags();
    const double width = TextBoxWidth();
    if (measured_.widthMm != width || measured_.flags != flags || measured_.text != text ||
        !(measured_.font == font_)) {
        measured_.text = text;
        measured_.font = font_;
        measured_.widthMm = width;
        measured_.flags = flags;
        measured_.laidOut = LayOutText(text, font_, width, flags);
    }
    return measured_.laidOut;
}

double TextItem::NeededBottom(const PrintContext& context) const
{
    if (!stretch_)
        return Rect().bottom();
    return Rect().top() + std::max(Rect().height(), LaidOut(Text(context)).heightMm);
}

void TextItem::Emit(const PrintContext& context, const QRectF& bandBox, std::vector<DrawnItem>& out) const
{
    DrawnItem drawn;
    drawn.kind = DrawnItem::Kind::Text;
    drawn.name = Name();
    drawn.rect = PageRect(bandBox);
    drawn.font = font_;
    drawn.flags = Flags();
    drawn.color = color_;
    drawn.background = background_;
    const QString text = Text(context);
    if (stretch_)
        drawn.rect.setHeight(std::max(drawn.rect.height(), LaidOut(text).heightMm));
    const QRectF textBox = drawn.rect.adjusted(paddingMm_, 0, -paddingMm_, 0);
    PlaceText(drawn, text, stretch_ ? LaidOut(text) : LayOutText(text, font_, textBox.width(), drawn.flags), textBox,
              bandBox);
    out.push_back(std::move(drawn));
}

Label::Label(QString name, const QRectF& rectMm, QString text)
    : TextItem(std::move(name), rectMm), text_(std::move(text))
{
}

DataField::DataField(QString name, const QRectF& rectMm, QString field, QString displayFormat)
    : TextItem(std::move(name), rectMm), field_(std::move(field)), displayFormat_(std::move(displayFormat))
{
}

QString DataField::Text(const PrintContext& context) const
{
    if (!context.row || context.row->Eof())
        return {};
    if (displayFormat_.isEmpty())
        return context.row->DisplayText(field_);
    return FormatValue(context.row->Value(field_), displayFormat_);
}

SystemData::SystemData(QString name, const QRectF& rectMm, Kind kind, QString format)
    : TextItem(std::move(name), rectMm), kind_(kind), format_(std::move(format))
{
}

QString SystemData::Text(const PrintContext& context) const
{
    switch (kind_) {
    case Kind::Date:
        return format_.isEmpty() ? DateToStr(context.printedAt) : FormatDateTime(format_, context.printedAt);
    case Kind::Time:
        return format_.isEmpty() ? TimeToStr(context.printedAt) : FormatDateTime(format_, context.printedAt);
    case Kind::DateTime:
        return format_.isEmpty() ? FormatDateTime(u"dd/mm/yyyy hh:nn:ss", context.printedAt)
                                 : FormatDateTime(format_, context.printedAt);
    case Kind::PageNumber:
        return QString::number(context.page);
    case Kind::PageCount:
        return QString::number(context.pageCount);
    case Kind::PageNOfM:
        return (format_.isEmpty() ? QStringLiteral("%1 de %2") : format_)
            .arg(context.page)
            .arg(context.pageCount);
    }
    return {};
}

ImageItem::ImageItem(QString name, const QRectF& rectMm, QImage image) : ReportItem(std::move(name), rectMm)
{
    SetImage(image);
}

void ImageItem::SetImage(const QImage& image)
{
    // Shared by every page that shows it (a logo is loaded once per report).
    image_ = image.isNull() ? nullptr : std::make_shared<const QImage>(image);
}

void ImageItem::Emit(const PrintContext&, const QRectF& bandBox, std::vector<DrawnItem>& out) const
{
    if (!HasImage())
        return;
    DrawnItem drawn;
    drawn.kind = DrawnItem::Kind::Image;
    drawn.name = Name();
    drawn.rect = PageRect(bandBox);
    drawn.clip = bandBox;
    drawn.image = image_;
    drawn.keepAspect = keepAspect_;
    out.push_back(std::move(drawn));
}

Shape::Shape(QString name, const QRectF& rectMm, Kind kind) : ReportItem(std::move(name), rectMm), kind_(kind) {}

void Shape::Emit(const PrintContext&, const QRectF& bandBox, std::vector<DrawnItem>& out) const
{
    DrawnItem drawn;
    drawn.name = Name();
    drawn.rect = PageRect(bandBox);
    drawn.clip = bandBox;
    drawn.color = color_;
    drawn.background = fill_;
    drawn.penWidthMm = penWidthMm_;
    drawn.penStyle = penStyle_;
    drawn.cornerRadiusMm = cornerRadiusMm_;
    const QRectF box = drawn.rect;
    switch (kind_) {
    case Kind::Rectangle:
        drawn.kind = DrawnItem::Kind::Rectangle;
        break;
    case Kind::RoundedRectangle:
        drawn.kind = DrawnItem::Kind::RoundedRectangle;
        break;
    case Kind::Ellipse:
        drawn.kind = DrawnItem::Kind::Ellipse;
        break;
    case Kind::HorizontalLine:
        drawn.kind = DrawnItem::Kind::Line;
        drawn.rect = QRectF(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        break;
    case Kind::VerticalLine:
        drawn.kind = DrawnItem::Kind::Line;
        drawn.rect = QRectF(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
        break;
    }
    out.push_back(std::move(drawn));
}

CustomItem::CustomItem(QString name, const QRectF& rectMm, std::function<CustomDraw(const PrintContext&)> make)
    : ReportItem(std::move(name), rectMm), make_(std::move(make))
{
}

void CustomItem::Emit(const PrintContext& context, const QRectF& bandBox, std::vector<DrawnItem>& out) const
{
    DrawnItem drawn;
    drawn.kind = DrawnItem::Kind::Custom;
    drawn.name = Name();
    drawn.rect = PageRect(bandBox);
    drawn.clip = bandBox;
    drawn.custom = make_ ? make_(context) : CustomDraw{};
    out.push_back(std::move(drawn));
}

// ---- bands -----------------------------------------------------------------

Band::Band(BandKind kind, QString name, double heightMm) : kind_(kind), name_(std::move(name)), heightMm_(heightMm)
{
}

void Band::Remove(const ReportItem& item)
{
    std::erase_if(items_, [&](const std::unique_ptr<ReportItem>& candidate) { return candidate.get() == &item; });
}

ReportItem* Band::Find(const QString& name) const
{
    for (const auto& item : items_)
        if (item->Name().compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

// ---- layout ----------------------------------------------------------------

namespace {

// The fields of one record, kept after the cursor moved on: a group footer
// and the summary print with the last record of what they close.
class RowSnapshot : public RowSource {
public:
    explicit RowSnapshot(QStringList fields) : fields_(std::move(fields)) {}

    bool Empty() const { return !taken_; }
    void Take(const RowSource& row)
    {
        values_.clear();
        for (const QString& field : fields_)
            values_[field.toUpper()] = {row.Value(field), row.DisplayText(field)};
        taken_ = true;
    }

    void First() override {}
    void Next() override {}
    bool Eof() const override { return !taken_; }
    QStringList FieldNames() const override { return fields_; }
    QVariant Value(const QString& field) const override { return Get(field).first; }
    QString DisplayText(const QString& field) const override { return Get(field).second; }

private:
    const std::pair<QVariant, QString>& Get(const QString& field) const
    {
        const auto found = values_.find(field.toUpper());
        if (found == values_.end())
            throw EReportError(QStringLiteral("Campo '%1' não encontrado.").arg(field));
        return found->second;
    }

    QStringList fields_;
    std::map<QString, std::pair<QVariant, QString>> values_;
    bool taken_ = false;
};

class Layout {
public:
    Layout(Report& report, PageSink& sink, int pageCount, TDateTime printedAt)
        : report_(report), sink_(sink)
    {
        context_.pageCount = pageCount;
        context_.printedAt = printedAt;
        for (BandKind kind : {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::Detail,
                              BandKind::Summary, BandKind::PageFooter}) {
            Band* band = report.FindBand(kind);
            bands_[kind] = band && band->Enabled() ? band : nullptr;
        }
    }

    int Run();

private:
    Band* BandOf(BandKind kind) const { return bands_.at(kind); }
    QStringList FieldsAfterTheRow() const;
    void RunRows(RowSource& source);
    void OpenPage();
    void ClosePage(bool last);
    // A band of the page body: moves to a new page when it does not fit.
    void PrintBand(Band* band, const RowSource* row);
    // Runs the band's handler; false when it skips the band.
    bool Prepare(Band& band, const RowSource* row);
    double BandHeight(const Band& band) const;
    // Draws the band at `top`, `height` high.
    void Emit(const Band& band, double top, double height);

    Report& report_;
    PageSink& sink_;
    std::map<BandKind, Band*> bands_;
    PrintContext context_;
    PageModel page_;
    std::unique_ptr<RowSnapshot> lastRow_;
    const RowSource* currentRow_ = nullptr;
    bool breakPending_ = false;
    double y_ = 0;
    double bodyTop_ = 0;
    double bodyBottom_ = 0;
};

int Layout::Run()
{
    report_.BeforePrint();
    if (report_.OnBeforePrint)
        report_.OnBeforePrint(report_);
    OpenPage();
    if (RowSource* source = report_.DataSource()) {
        RunRows(*source);
    } else {
        PrintBand(BandOf(BandKind::Detail), nullptr);
        PrintBand(BandOf(BandKind::Summary), nullptr);
    }
    ClosePage(true);
    return page_.number;
}

QStringList Layout::FieldsAfterTheRow() const
{
    QStringList fields;
    auto collect = [&](const Band* band) {
        if (!band)
            return;
        for (const auto& item : band->Items())
            for (const QString& field : item->Fields())
                if (!fields.contains(field, Qt::CaseInsensitive))
                    fields << field;
    };
    for (const Group& group : report_.Groups())
        collect(group.footer);
    collect(BandOf(BandKind::Summary));
    collect(BandOf(BandKind::PageFooter));
    return fields;
}

void Layout::RunRows(RowSource& source)
{
    const std::deque<Group>& groups = report_.Groups();
    const size_t groupCount = groups.size();
    std::vector<QVariant> keys(groupCount);
    lastRow_ = std::make_unique<RowSnapshot>(FieldsAfterTheRow());
    const bool keepLast = !lastRow_->FieldNames().isEmpty();

    source.First();
    bool anyRow = false;
    while (!source.Eof()) {
        std::vector<QVariant> newKeys(groupCount);
        size_t firstChanged = anyRow ? groupCount : 0;
        for (size_t g = 0; g < groupCount; ++g) {
            newKeys[g] = groups[g].expression ? groups[g].expression(source) : QVariant();
            if (anyRow && firstChanged == groupCount && newKeys[g] != keys[g])
                firstChanged = g;
        }
        for (size_t g = groupCount; anyRow && g-- > firstChanged;)
            PrintBand(groups[g].footer, lastRow_.get());
        for (size_t g = firstChanged; g < groupCount; ++g)
            PrintBand(groups[g].header, &source);
        keys = std::move(newKeys);

        PrintBand(BandOf(BandKind::Detail), &source);
        if (keepLast)
            lastRow_->Take(source);
        anyRow = true;
        source.Next();
    }
    for (size_t g = groupCount; anyRow && g-- > 0;)
        PrintBand(groups[g].footer, lastRow_.get());
    // The summary and the last page footer see the last record.
    PrintBand(BandOf(BandKind::Summary), lastRow_->Empty() ? nullptr : lastRow_.get());
}

bool Layout::Prepare(Band& band, const RowSource* row)
{
    currentRow_ = row;
    context_.row = row;
    return !band.OnBeforePrint || band.OnBeforePrint(band, context_);
}

double Layout::BandHeight(const Band& band) const
{
    double height = band.Height();
    for (const auto& item : band.Items())
        if (item->Enabled())
            height = std::max(height, item->NeededBottom(context_));
    return height;
}

void Layout::Emit(const Band& band, double top, double height)
{
    const PageSetup& setup = report_.Page();
    const QRectF box(setup.margins.left, top, setup.PrintableWidth(), height);
    // The paper is white: a white band would only make the file larger.
    if (band.Color().isValid() && band.Color() != QColor(Qt::white)) {
        DrawnItem background;
        background.kind = DrawnItem::Kind::Rectangle;
        background.name = band.Name();
        background.rect = box;
        background.clip = box;
        background.background = band.Color();
        background.penStyle = Qt::NoPen;
        page_.items.push_back(std::move(background));
    }
    for (const auto& item : band.Items())
        if (item->Enabled())
            item->Emit(context_, box, page_.items);
}

void Layout::OpenPage()
{
    const PageSetup& setup = report_.Page();
    page_.number += 1;
    page_.setup = setup;
    page_.items.clear();
    context_.page = page_.number;
    y_ = setup.margins.top;

    const Band* footer = BandOf(BandKind::PageFooter);
    bodyBottom_ = setup.SizeMm().height() - setup.margins.bottom - (footer ? footer->Height() : 0);

    // Headers of the page: fixed bands, clipped to the room there is.
    auto printHeader = [&](Band* band) {
        if (!band || !Prepare(*band, currentRow_))
            return;
        const double height = std::min(BandHeight(*band), std::max(0.0, bodyBottom_ - y_));
        Emit(*band, y_, height);
        y_ += height;
    };
    Band* pageHeader = BandOf(BandKind::PageHeader);
    if (pageHeader && (page_.number > 1 || pageHeader->PrintOnFirstPage()))
        printHeader(pageHeader);
    if (page_.number == 1)
        printHeader(BandOf(BandKind::Title));
    printHeader(BandOf(BandKind::ColumnHeader));
    bodyTop_ = y_;
}

void Layout::ClosePage(bool last)
{
    Band* footer = BandOf(BandKind::PageFooter);
    if (footer && (!last || footer->PrintOnLastPage()) && Prepare(*footer, currentRow_))
        Emit(*footer, bodyBottom_, footer->Height());
    sink_.AddPage(page_);
}

void Layout::PrintBand(Band* band, const RowSource* row)
{
    if (!band || !band->Enabled() || !Prepare(*band, row))
        return;
    const bool pageHasBody = y_ > bodyTop_;
    double height = BandHeight(*band);
    if (pageHasBody && (breakPending_ || band->ForceNewPage() || y_ + height > bodyBottom_)) {
        ClosePage(false);
        OpenPage();
        context_.row = row;
        height = BandHeight(*band);
    }
    breakPending_ = false;
    // A band taller than a whole page is cut at the page's end.
    height = std::min(height, std::max(0.0, bodyBottom_ - y_));
    Emit(*band, y_, height);
    y_ += height;
    breakPending_ = band->PageBreakAfter();
}

} // namespace

// ---- report ----------------------------------------------------------------

Report::Report() = default;
Report::~Report() = default;

Band& Report::AddBand(BandKind kind, const QString& name, double heightMm)
{
    std::erase_if(bands_, [&](const std::unique_ptr<Band>& band) {
        return band->Kind() == kind && kind != BandKind::GroupHeader && kind != BandKind::GroupFooter;
    });
    bands_.push_back(std::make_unique<Band>(kind, name, heightMm));
    return *bands_.back();
}

Band* Report::FindBand(BandKind kind) const
{
    for (const auto& band : bands_)
        if (band->Kind() == kind)
            return band.get();
    return nullptr;
}

Group& Report::AddGroup(const QString& name, std::function<QVariant(const RowSource&)> expression,
                        double headerHeightMm, double footerHeightMm)
{
    bands_.push_back(std::make_unique<Band>(BandKind::GroupHeader, name + QStringLiteral("Header"), headerHeightMm));
    Band* header = bands_.back().get();
    bands_.push_back(std::make_unique<Band>(BandKind::GroupFooter, name + QStringLiteral("Footer"), footerHeightMm));
    Band* footer = bands_.back().get();
    groups_.push_back({name, std::move(expression), header, footer});
    return groups_.back();
}

ReportItem* Report::FindItem(const QString& name) const
{
    for (const auto& band : bands_)
        if (ReportItem* item = band->Find(name))
            return item;
    return nullptr;
}

bool Report::NeedsPageCount() const
{
    for (const auto& band : bands_)
        for (const auto& item : band->Items()) {
            const auto* system = dynamic_cast<const SystemData*>(item.get());
            if (system && item->Enabled() && system->NeedsPageCount())
                return true;
        }
    return false;
}

int Report::Render(PageSink& sink)
{
    const TDateTime printedAt = printedAt_.value_or(Now());
    int pageCount = 0;
    if (NeedsPageCount()) {
        PageCounter counter;
        pageCount = Layout(*this, counter, 0, printedAt).Run();
    }
    sink.Begin(page_);
    const int pages = Layout(*this, sink, pageCount, printedAt).Run();
    sink.End();
    return pages;
}

} // namespace ne::report
