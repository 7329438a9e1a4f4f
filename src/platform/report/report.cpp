#include "platform/report/report.h"

#include "platform/report/page_sink.h"
#include "platform/util/format.h"

#include <QPainter>

#include <zint.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace ne::report {

// ---- items -----------------------------------------------------------------

ReportItem::ReportItem(QString name, const QRectF& rectMm) : name_(std::move(name)), rect_(rectMm) {}

ReportItem::~ReportItem() = default;

DrawnItem ReportItem::Drawn(DrawnItem::Kind kind, const QRectF& bandBox) const
{
    DrawnItem drawn;
    drawn.kind = kind;
    drawn.name = name_;
    drawn.rect = PageRect(bandBox);
    drawn.clip = bandBox;
    return drawn;
}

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
    if (measured_.widthMm != width || measured_.flags != flags || !(measured_.font == font_)) {
        measured_.font = font_;
        measured_.widthMm = width;
        measured_.flags = flags;
        measured_.byText.clear();
    }
    if (const auto found = measured_.byText.constFind(text); found != measured_.byText.constEnd())
        return *found;
    if (measured_.byText.size() >= 2048)  // bounded: a very long report starts over
        measured_.byText.clear();
    return *measured_.byText.insert(text, LayOutText(text, font_, width, flags));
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
    if (context.countingPages) {
        out.push_back(std::move(drawn));
        return;
    }
    const QRectF textBox = drawn.rect.adjusted(paddingMm_, 0, -paddingMm_, 0);
    // The texts a page repeats (captions, headers, the same unit or rate
    // item after item) are laid out once, not once a page or a row.
    PlaceText(drawn, text,
              textBox.width() == TextBoxWidth() ? LaidOut(text)
                                                : LayOutText(text, font_, textBox.width(), drawn.flags),
              textBox, bandBox);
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
    const double meio = penStyle_ == Qt::NoPen || penWidthMm_ <= 0 ? 0 : penWidthMm_ / 2;
    if (toBandBottom_) {
        if (kind_ == Kind::HorizontalLine)
            drawn.rect.moveBottom(bandBox.bottom() - meio + drawn.rect.height() / 2);
        else
            drawn.rect.setBottom(std::max(drawn.rect.bottom(), bandBox.bottom()));
        drawn.joinsBelow = kind_ == Kind::VerticalLine;
    }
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
    // A shape whose stroke stays inside its band needs no clip: the page
    // draws it without saving and restoring its state (a table's rules, row
    // after row). Lines end flat, so only their width reaches aside.
    QRectF traco = drawn.rect;
    if (drawn.kind == DrawnItem::Kind::Line)
        traco = traco.width() == 0 ? traco.adjusted(-meio, 0, meio, 0) : traco.adjusted(0, -meio, 0, meio);
    else
        traco = traco.adjusted(-meio, -meio, meio, meio);
    if (bandBox.contains(traco))
        drawn.clip = QRectF();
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

FieldItem::FieldItem(QString name, const QRectF& rectMm, QString field)
    : ReportItem(std::move(name), rectMm), field_(std::move(field))
{
}

QVariant FieldItem::FieldValue(const PrintContext& context) const
{
    if (field_.isEmpty() || !context.row || context.row->Eof())
        return {};
    return context.row->Value(field_);
}

CheckBox::CheckBox(QString name, const QRectF& rectMm, QString field)
    : FieldItem(std::move(name), rectMm, std::move(field))
{
}

bool CheckBox::Checked(const PrintContext& context) const
{
    if (Field().isEmpty())
        return checked_;
    const QVariant value = FieldValue(context);
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toUpper();
        return text == u"S" || text == u"T" || text == u"1" || text == u"TRUE" || text == u"Y";
    }
    return value.toDouble() != 0;
}

void CheckBox::Emit(const PrintContext& context, const QRectF& bandBox, std::vector<DrawnItem>& out) const
{
    DrawnItem box = Drawn(DrawnItem::Kind::Rectangle, bandBox);
    box.penWidthMm = 0.2;
    out.push_back(box);
    if (!Checked(context))
        return;
    // The tick: an X across the box, a little inside it.
    const QRectF inner = box.rect.adjusted(box.rect.width() * 0.2, box.rect.height() * 0.2,
                                           -box.rect.width() * 0.2, -box.rect.height() * 0.2);
    DrawnItem line = box;
    line.kind = DrawnItem::Kind::Line;
    line.penWidthMm = 0.3;
    line.rect = QRectF(inner.topLeft(), inner.bottomRight());
    out.push_back(line);
    line.rect = QRectF(inner.bottomLeft(), inner.topRight());
    out.push_back(line);
}

CustomDraw BarcodeDrawing(Symbology symbology, const QString& data)
{
    auto bars = std::make_shared<std::vector<QRectF>>();
    auto size = std::make_shared<QSizeF>(1, 1);
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = symbology == Symbology::Code128           ? BARCODE_CODE128
                        : symbology == Symbology::Interleaved2of5 ? BARCODE_C25INTER
                                                                  : BARCODE_QRCODE;
    symbol->show_hrt = 0;
    // A QR code carries UTF-8 (a PIX BR Code may hold accented names).
    const QByteArray bytes = symbology == Symbology::QrCode ? data.toUtf8() : data.toLatin1();
    if (!bytes.isEmpty() &&
        ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size())) < 5 &&
        ZBarcode_Buffer_Vector(symbol, 0) < 5 && symbol->vector) {
        *size = QSizeF(symbol->vector->width, symbol->vector->height);
        for (zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
            bars->emplace_back(r->x, r->y, r->width, r->height);
    }
    ZBarcode_Delete(symbol);
    if (bars->empty())
        throw EReportError(QStringLiteral("Não foi possível gerar o código de barras de '%1'.").arg(data));
    const bool square = symbology == Symbology::QrCode;
    return [bars, size, square](QPainter& painter, const QRectF& box) {
        const double scaleX = box.width() / size->width();
        const double scaleY = box.height() / size->height();
        const double sx = square ? std::min(scaleX, scaleY) : scaleX;
        const double sy = square ? sx : scaleY;
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (const QRectF& b : *bars)
            painter.drawRect(QRectF(box.left() + b.x() * sx, box.top() + b.y() * sy, b.width() * sx, b.height() * sy));
        painter.restore();
    };
}

BarcodeItem::BarcodeItem(QString name, const QRectF& rectMm, Symbology symbology, QString field)
    : FieldItem(std::move(name), rectMm, std::move(field)), symbology_(symbology)
{
}

QString BarcodeItem::Data(const PrintContext& context) const
{
    return Field().isEmpty() ? data_ : FieldValue(context).toString().trimmed();
}

void BarcodeItem::Emit(const PrintContext& context, const QRectF& bandBox, std::vector<DrawnItem>& out) const
{
    const QString data = Data(context);
    if (data.isEmpty())
        return;  // nothing to encode on this record
    DrawnItem drawn = Drawn(DrawnItem::Kind::Custom, bandBox);
    drawn.text = data;
    drawn.custom = BarcodeDrawing(symbology_, data);
    out.push_back(std::move(drawn));
}

double Region::NeededBottom(const PrintContext& context) const
{
    double bottom = Rect().bottom();
    for (const auto& item : items_)
        if (item->Enabled())
            bottom = std::max(bottom, Rect().top() + item->NeededBottom(context));
    return bottom;
}

QStringList Region::Fields() const
{
    QStringList fields;
    for (const auto& item : items_)
        fields << item->Fields();
    return fields;
}

void Region::Emit(const PrintContext& context, const QRectF& bandBox, std::vector<DrawnItem>& out) const
{
    // Children see the region as their band: placed from its corner, kept
    // within the band that holds it.
    const QRectF origin(bandBox.topLeft() + Rect().topLeft(), bandBox.size());
    const size_t first = out.size();
    for (const auto& item : items_)
        if (item->Enabled())
            item->Emit(context, origin, out);
    for (size_t i = first; i < out.size(); ++i)
        if (!out[i].clip.isNull())
            out[i].clip = bandBox;
}

// ---- bands -----------------------------------------------------------------

Band::Band(BandKind kind, QString name, double heightMm) : kind_(kind), name_(std::move(name)), heightMm_(heightMm)
{
}

Band::~Band() = default;

SubReport& Band::AddSubReport(const QString& name)
{
    subReports_.push_back(std::make_unique<SubReport>(name));
    return *subReports_.back();
}

void Band::Remove(const ReportItem& item)
{
    std::erase_if(items_, [&](const std::unique_ptr<ReportItem>& candidate) { return candidate.get() == &item; });
}

namespace {

// A table's column rules, drawn row by row, joined on the page into one
// line a column where each row's rule starts at the bottom of the one above:
// the page strokes a column once, not once a row.
void JoinRules(std::vector<DrawnItem>& items)
{
    std::map<std::tuple<double, double, int, QRgb>, size_t> last;  // x, width, style, colour -> rule
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        DrawnItem& item = items[i];
        if (item.joinsBelow && item.kind == DrawnItem::Kind::Line && item.clip.isNull() && item.rect.width() == 0) {
            const auto key = std::make_tuple(item.rect.left(), item.penWidthMm, int(item.penStyle), item.color.rgba());
            const auto found = last.find(key);
            if (found != last.end() && std::abs(items[found->second].rect.bottom() - item.rect.top()) < 1e-6) {
                items[found->second].rect.setBottom(item.rect.bottom());
                continue;
            }
            last[key] = kept;
        }
        if (kept != i)
            items[kept] = std::move(item);
        ++kept;
    }
    items.resize(kept);
}


ReportItem* FindIn(const std::vector<std::unique_ptr<ReportItem>>& items, const QString& name)
{
    for (const auto& item : items) {
        if (item->Name().compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
        if (const auto* children = item->Children())
            if (ReportItem* found = FindIn(*children, name))
                return found;
    }
    return nullptr;
}

void RunPrintEvents(const std::vector<std::unique_ptr<ReportItem>>& items, const PrintContext& context)
{
    for (const auto& item : items) {
        if (item->OnPrint)
            item->OnPrint(*item, context);
        if (const auto* children = item->Children())
            RunPrintEvents(*children, context);
    }
}

} // namespace

ReportItem* Band::Find(const QString& name) const
{
    return FindIn(items_, name);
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

// Moves what a band drew down the page by `dy` mm.
void Shift(DrawnItem& item, double dy)
{
    item.rect.translate(0, dy);
    if (!item.clip.isNull())
        item.clip.translate(0, dy);
    for (TextLine& line : item.lines)
        line.origin.ry() += dy;
}

class Layout {
public:
    Layout(Report& report, PageSink& sink, int pageCount, TDateTime printedAt, bool countingPages = false)
        : report_(report), sink_(sink)
    {
        context_.countingPages = countingPages;
        context_.pageCount = pageCount;
        context_.printedAt = printedAt;
        for (BandKind kind : {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::PageFooter})
            pageBands_[kind] = BandOf(report, kind);
        for (Band* band : report.AllBands())
            if (band->Kind() == BandKind::Child)
                children_.push_back(band);
    }

    int Run();

private:
    static Band* BandOf(const Report& report, BandKind kind)
    {
        Band* band = report.FindBand(kind);
        return band && band->Enabled() ? band : nullptr;
    }
    Band* PageBand(BandKind kind) const { return pageBands_.at(kind); }
    // The detail, groups and summary of the report (or subreport) `body`.
    void RunBody(Report& body, const RowSource* outerRow);
    void RunRows(Report& body, RowSource& source);
    void OpenPage();
    void ClosePage(bool last);
    // A band of the page body: moves to a new page when it does not fit;
    // then its child bands and subreports.
    void PrintBand(Band* band, const RowSource* row);
    // Runs the band's handlers; false when it skips the band.
    bool Prepare(Band& band, const RowSource* row);
    double BandHeight(const Band& band) const;
    // Draws the band at `top`, `height` high.
    void Emit(const Band& band, double top, double height);
    void NewPage();

    Report& report_;
    PageSink& sink_;
    std::map<BandKind, Band*> pageBands_;
    std::vector<Band*> children_;
    PrintContext context_;
    PageModel page_;
    const RowSource* currentRow_ = nullptr;
    bool breakPending_ = false;
    double y_ = 0;
    double bodyTop_ = 0;
    double bodyBottom_ = 0;
    // A group kept together: where it began on this page; moved once.
    struct KeptGroup {
        size_t firstItem = 0;
        double top = 0;
        int page = 0;
        bool moved = false;
    };
    std::vector<KeptGroup> kept_;
    // The main report's last record: the last page footer prints with it.
    std::unique_ptr<RowSnapshot> lastPageRow_;
};

int Layout::Run()
{
    report_.BeforePrint();
    if (report_.OnBeforePrint)
        report_.OnBeforePrint(report_);
    OpenPage();
    RunBody(report_, nullptr);
    ClosePage(true);
    if (report_.OnAfterPrint)
        report_.OnAfterPrint(report_);
    return page_.number;
}

void Layout::RunBody(Report& body, const RowSource* outerRow)
{
    const bool sub = &body != &report_;
    const RowSource* const outerCurrent = currentRow_;
    if (sub) {
        body.BeforePrint();
        if (body.OnBeforePrint)
            body.OnBeforePrint(body);
        // A subreport's title is its header.
        PrintBand(BandOf(body, BandKind::Title), outerRow);
    }
    if (RowSource* source = body.DataSource()) {
        RunRows(body, *source);
    } else {
        PrintBand(BandOf(body, BandKind::Detail), outerRow);
        PrintBand(BandOf(body, BandKind::Summary), outerRow);
    }
    if (sub) {
        currentRow_ = outerCurrent;
        if (body.OnAfterPrint)
            body.OnAfterPrint(body);
    }
}

void Layout::RunRows(Report& body, RowSource& source)
{
    const std::deque<Group>& groups = body.Groups();
    const size_t groupCount = groups.size();
    std::vector<QVariant> keys(groupCount);
    // Group footers, the summary and the last page footer see every field of
    // the last record; a body without them keeps none.
    Band* detail = BandOf(body, BandKind::Detail);
    const bool keepLast = groupCount > 0 || BandOf(body, BandKind::Summary) ||
                          (&body == &report_ && PageBand(BandKind::PageFooter));
    RowSnapshot lastRow(keepLast ? source.FieldNames() : QStringList{});
    const size_t keptBase = kept_.size();

    auto closeGroup = [&](size_t g) {
        PrintBand(groups[g].footer, &lastRow);
        if (groups[g].keepTogether)
            kept_.pop_back();
    };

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
            closeGroup(g);
        for (size_t g = firstChanged; g < groupCount; ++g) {
            if (groups[g].keepTogether)
                kept_.push_back({page_.items.size(), y_, page_.number, false});
            PrintBand(groups[g].header, &source);
        }
        keys = std::move(newKeys);

        PrintBand(detail, &source);
        if (keepLast)
            lastRow.Take(source);
        anyRow = true;
        source.Next();
    }
    for (size_t g = groupCount; anyRow && g-- > 0;)
        closeGroup(g);
    kept_.resize(std::min(kept_.size(), keptBase));
    // The summary and the last page footer see the last record.
    currentRow_ = lastRow.Empty() ? nullptr : &lastRow;
    PrintBand(BandOf(body, BandKind::Summary), currentRow_);
    if (&body == &report_) {
        lastPageRow_ = lastRow.Empty() ? nullptr : std::make_unique<RowSnapshot>(lastRow);
        currentRow_ = lastPageRow_.get();
    }
}

bool Layout::Prepare(Band& band, const RowSource* row)
{
    currentRow_ = row;
    context_.row = row;
    if (band.OnBeforePrint && !band.OnBeforePrint(band, context_))
        return false;
    RunPrintEvents(band.Items(), context_);
    return true;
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

    const Band* footer = PageBand(BandKind::PageFooter);
    bodyBottom_ = setup.SizeMm().height() - setup.margins.bottom - (footer ? footer->Height() : 0);

    // Headers of the page: fixed bands, clipped to the room there is.
    const RowSource* row = currentRow_;
    auto printHeader = [&](Band* band) {
        if (!band || !Prepare(*band, row))
            return;
        const double height = std::min(BandHeight(*band), std::max(0.0, bodyBottom_ - y_));
        Emit(*band, y_, height);
        y_ += height;
    };
    Band* pageHeader = PageBand(BandKind::PageHeader);
    if (pageHeader && (page_.number > 1 || pageHeader->PrintOnFirstPage()))
        printHeader(pageHeader);
    if (page_.number == 1)
        printHeader(PageBand(BandKind::Title));
    printHeader(PageBand(BandKind::ColumnHeader));
    bodyTop_ = y_;
    currentRow_ = row;
}

void Layout::ClosePage(bool last)
{
    Band* footer = PageBand(BandKind::PageFooter);
    const RowSource* row = currentRow_;
    if (footer && (!last || footer->PrintOnLastPage()) && Prepare(*footer, row))
        Emit(*footer, bodyBottom_, footer->Height());
    currentRow_ = row;
    JoinRules(page_.items);
    sink_.AddPage(page_);
}

void Layout::NewPage()
{
    // The outermost kept-together group that began on this page below other
    // bands moves whole to the new page, the groups inside it with it; a
    // group moves once (longer than a page, it flows on).
    const KeptGroup* mover = nullptr;
    for (const KeptGroup& group : kept_)
        if (!group.moved && group.page == page_.number && group.top > bodyTop_ &&
            group.firstItem < page_.items.size()) {
            mover = &group;
            break;
        }
    if (!mover) {
        ClosePage(false);
        OpenPage();
        return;
    }
    const size_t firstItem = mover->firstItem;
    const double top = mover->top;
    std::vector<DrawnItem> moving(std::make_move_iterator(page_.items.begin() + std::ptrdiff_t(firstItem)),
                                  std::make_move_iterator(page_.items.end()));
    page_.items.resize(firstItem);
    const double height = y_ - top;
    const int oldPage = page_.number;
    ClosePage(false);
    OpenPage();
    const double dy = y_ - top;
    const size_t base = page_.items.size();
    for (DrawnItem& item : moving) {
        Shift(item, dy);
        page_.items.push_back(std::move(item));
    }
    for (KeptGroup& group : kept_)
        if (group.page == oldPage && group.firstItem >= firstItem) {
            group.page = page_.number;
            group.firstItem = base + (group.firstItem - firstItem);
            group.top += dy;
            group.moved = true;
        }
    y_ += height;
}

void Layout::PrintBand(Band* band, const RowSource* row)
{
    if (!band || !band->Enabled() || !Prepare(*band, row))
        return;
    const bool pageHasBody = y_ > bodyTop_;
    double height = BandHeight(*band);
    if (pageHasBody && (breakPending_ || band->ForceNewPage() || y_ + height > bodyBottom_)) {
        NewPage();
        context_.row = row;
        currentRow_ = row;
        height = BandHeight(*band);
    }
    breakPending_ = false;
    // A band taller than a whole page is cut at the page's end.
    height = std::min(height, std::max(0.0, bodyBottom_ - y_));
    Emit(*band, y_, height);
    y_ += height;
    breakPending_ = band->PageBreakAfter();

    for (Band* child : children_)
        if (child->ParentBand() == band && child != band)
            PrintBand(child, row);
    for (const auto& sub : band->SubReports())
        if (sub->Visible())
            RunBody(*sub, row);
    if (band->OnAfterPrint) {
        context_.row = row;
        band->OnAfterPrint(*band, context_);
    }
}
} // namespace

// ---- report ----------------------------------------------------------------

Report::Report() = default;
Report::~Report() = default;

Band& Report::AddBand(BandKind kind, const QString& name, double heightMm)
{
    std::erase_if(bands_, [&](const std::unique_ptr<Band>& band) {
        return band->Kind() == kind && kind != BandKind::GroupHeader && kind != BandKind::GroupFooter &&
               kind != BandKind::Child;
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

Band& Report::AddChildBand(const QString& name, double heightMm, Band* parent)
{
    Band& band = AddBand(BandKind::Child, name, heightMm);
    band.SetParentBand(parent);
    return band;
}

std::vector<Band*> Report::ChildBands() const
{
    std::vector<Band*> children;
    for (const auto& band : bands_)
        if (band->Kind() == BandKind::Child)
            children.push_back(band.get());
    return children;
}

std::vector<Band*> Report::AllBands() const
{
    std::vector<Band*> all;
    for (const auto& band : bands_)
        all.push_back(band.get());
    for (const auto& band : bands_)
        for (const auto& sub : band->SubReports())
            for (Band* inner : sub->AllBands())
                all.push_back(inner);
    return all;
}

Band* Report::FindBandByName(const QString& name) const
{
    for (Band* band : AllBands())
        if (band->Name().compare(name, Qt::CaseInsensitive) == 0)
            return band;
    return nullptr;
}

ReportItem* Report::FindItem(const QString& name) const
{
    for (Band* band : AllBands())
        if (ReportItem* item = band->Find(name))
            return item;
    return nullptr;
}

namespace {

bool ShowsPageCount(const std::vector<std::unique_ptr<ReportItem>>& items)
{
    for (const auto& item : items) {
        const auto* system = dynamic_cast<const SystemData*>(item.get());
        if (system && item->Enabled() && system->NeedsPageCount())
            return true;
        if (item->Children() && ShowsPageCount(*item->Children()))
            return true;
    }
    return false;
}

} // namespace

bool Report::NeedsPageCount() const
{
    for (Band* band : AllBands())
        if (ShowsPageCount(band->Items()))
            return true;
    return false;
}

int Report::Render(PageSink& sink)
{
    const TDateTime printedAt = printedAt_.value_or(Now());
    int pageCount = 0;
    if (NeedsPageCount()) {
        PageCounter counter;
        pageCount = Layout(*this, counter, 0, printedAt, true).Run();
    }
    sink.Begin(page_);
    const int pages = Layout(*this, sink, pageCount, printedAt).Run();
    sink.End();
    return pages;
}

} // namespace ne::report
