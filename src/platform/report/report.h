#pragma once
// Band reports built in C++.
//
// A report is a page setup, a row source and bands; each band holds items
// placed in millimetres from the band's top-left corner. The engine lays the
// bands out page by page:
//
//   page header  (every page; optionally not on the first)
//   title        (first page only, below the page header)
//   column header(every page)
//   group headers, detail (once per row), group footers
//   summary      (once, after the last row)
//   page footer  (bottom of every page; optionally not on the last)
//
// After a band prints, its child bands follow (a child's parent may be
// changed by a handler while the report runs), then the subreports of the
// band: each runs its own rows, groups and summary on the same pages as the
// band that holds it (its title is its header, its summary its footer), so a
// sub-detail list flows over pages like the main detail does.
//
//   Report report;
//   report.Page().paper = PaperSize::A4();
//   Band& detail = report.AddBand(BandKind::Detail, "DetailBand1", 5);
//   detail.Add<DataField>("QRDBText1", QRectF(0, 0, 40, 5), "NOME");
//   report.SetDataSource(&rows);
//   report.Render(sink);
//
// A text that does not fit its box shows the lines and characters that fit,
// or, for a stretching item, the item and its band grow; a band never draws
// over the next one.
// When an item shows the page count the report is laid out twice (first pass
// counts the pages), so band handlers may run twice and should reset their
// totals in the report's OnBeforePrint, which runs at the start of each pass.
#include "platform/report/page_model.h"
#include "platform/report/page_setup.h"
#include "platform/report/report_fonts.h"
#include "platform/report/row_source.h"
#include "platform/util/tdatetime.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ne::report {

class PageSink;

// What items see while they are printed.
struct PrintContext {
    const RowSource* row = nullptr;  // current record (null outside the data)
    int page = 0;                    // 1-based
    int pageCount = 0;               // 0 while not yet known
    TDateTime printedAt = 0;         // the same instant on every page
    // The pass that only counts the pages ("page N of M"): texts take their
    // place and height but are not fitted into lines for drawing.
    bool countingPages = false;
};

class ReportItem {
public:
    ReportItem(QString name, const QRectF& rectMm);
    virtual ~ReportItem();
    ReportItem(const ReportItem&) = delete;
    ReportItem& operator=(const ReportItem&) = delete;

    const QString& Name() const { return name_; }
    QRectF Rect() const { return rect_; }
    void SetRect(const QRectF& rectMm) { rect_ = rectMm; }
    void SetLeft(double leftMm) { rect_.moveLeft(leftMm); }
    double Left() const { return rect_.left(); }
    double Right() const { return rect_.right(); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // Runs each time the item is about to print (after its band's
    // BeforePrint); handlers may change its text, box or visibility.
    std::function<void(ReportItem& item, const PrintContext& context)> OnPrint;
    // Items inside this one (a region's); none by default.
    virtual const std::vector<std::unique_ptr<ReportItem>>* Children() const { return nullptr; }

    // Height the item needs from the band's top (more than its box when it
    // stretches).
    virtual double NeededBottom(const PrintContext& context) const { return rect_.bottom(); }
    // Fields of the record the item reads (a group footer keeps them from the
    // last record of its group).
    virtual QStringList Fields() const { return {}; }
    // Appends what the item draws, the band placed at `bandBox` (mm on the page).
    virtual void Emit(const PrintContext& context, const QRectF& bandBox,
                      std::vector<DrawnItem>& out) const = 0;

protected:
    QRectF PageRect(const QRectF& bandBox) const { return rect_.translated(bandBox.topLeft()); }
    // What the item draws, of that kind, in its box on the page, kept to the band.
    DrawnItem Drawn(DrawnItem::Kind kind, const QRectF& bandBox) const;

private:
    QString name_;
    QRectF rect_;
    bool enabled_ = true;
};

// Text in a box: font in points, alignment, word wrap, colours. A stretching
// text grows downwards to show all its lines (memo fields).
class TextItem : public ReportItem {
public:
    using ReportItem::ReportItem;

    QFont Font() const { return font_; }
    void SetFont(const QFont& font) { font_ = font; }
    void SetBold(bool bold) { font_.setBold(bold); }
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wrap) { wordWrap_ = wrap; }
    bool Stretch() const { return stretch_; }
    // Stretching implies word wrap.
    void SetStretch(bool stretch);
    void SetColor(const QColor& color) { color_ = color; }
    // Invalid colour: transparent.
    void SetBackground(const QColor& color) { background_ = color; }
    // Room in mm kept free between the text and the box's left and right sides.
    void SetPadding(double mm) { paddingMm_ = mm; }

    virtual QString Text(const PrintContext& context) const = 0;

    double NeededBottom(const PrintContext& context) const override;
    void Emit(const PrintContext& context, const QRectF& bandBox,
              std::vector<DrawnItem>& out) const override;

protected:
    int Flags() const;

private:
    double TextBoxWidth() const { return std::max(0.0, Rect().width() - 2 * paddingMm_); }
    // The text broken into lines for the box; a stretching item asks twice
    // (the band's height, then its drawing), and a page repeats texts.
    const LaidOutText& LaidOut(const QString& text) const;

    QFont font_ = ReportFont();
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap_ = false;
    bool stretch_ = false;
    QColor color_ = Qt::black;
    QColor background_;
    double paddingMm_ = 0;
    // Kept by text, for the box's width, flags and font: a report laid out
    // twice (to count its pages) breaks each row's text once.
    struct Measured {
        QFont font;
        double widthMm = -1;
        int flags = 0;
        QHash<QString, LaidOutText> byText;
    };
    mutable Measured measured_;
};

class Label : public TextItem {
public:
    Label(QString name, const QRectF& rectMm, QString text = {});
    QString Caption() const { return text_; }
    void SetCaption(const QString& text) { text_ = text; }
    QString Text(const PrintContext&) const override { return text_; }

private:
    QString text_;
};

// A field of the current record under an optional display format; no format
// gives the row source's display text.
class DataField : public TextItem {
public:
    DataField(QString name, const QRectF& rectMm, QString field, QString displayFormat = {});
    const QString& Field() const { return field_; }
    void SetDisplayFormat(const QString& mask) { displayFormat_ = mask; }
    QString Text(const PrintContext& context) const override;
    QStringList Fields() const override { return {field_}; }

private:
    QString field_;
    QString displayFormat_;
};

// Print date and time, page number, page count.
class SystemData : public TextItem {
public:
    enum class Kind { Date, Time, DateTime, PageNumber, PageCount, PageNOfM };
    // `format`: a date mask for the date kinds ("dd/mm/yyyy hh:nn"); for
    // PageNOfM a pattern with %1 (page) and %2 (count), default "%1 de %2".
    SystemData(QString name, const QRectF& rectMm, Kind kind, QString format = {});
    Kind DataKind() const { return kind_; }
    bool NeedsPageCount() const { return kind_ == Kind::PageCount || kind_ == Kind::PageNOfM; }
    QString Text(const PrintContext& context) const override;

private:
    Kind kind_;
    QString format_;
};

class ImageItem : public ReportItem {
public:
    ImageItem(QString name, const QRectF& rectMm, QImage image = {});
    void SetImage(const QImage& image);
    bool HasImage() const { return image_ && !image_->isNull(); }
    // Stretched to the box (default) or kept in proportion, centred.
    void SetKeepAspect(bool keep) { keepAspect_ = keep; }
    void Emit(const PrintContext& context, const QRectF& bandBox,
              std::vector<DrawnItem>& out) const override;

private:
    std::shared_ptr<const QImage> image_;
    bool keepAspect_ = false;
};

// Lines and shapes. A horizontal line runs along the box's vertical middle, a
// vertical one along its horizontal middle.
class Shape : public ReportItem {
public:
    enum class Kind { Rectangle, RoundedRectangle, Ellipse, HorizontalLine, VerticalLine };
    Shape(QString name, const QRectF& rectMm, Kind kind = Kind::Rectangle);
    void SetPen(double widthMm, Qt::PenStyle style = Qt::SolidLine)
    {
        penWidthMm_ = widthMm;
        penStyle_ = style;
    }
    void SetColor(const QColor& color) { color_ = color; }
    void SetFill(const QColor& color) { fill_ = color; }
    void SetCornerRadius(double mm) { cornerRadiusMm_ = mm; }
    // A table's rules, kept to the band as printed, however far its
    // stretching texts made it grow: a vertical line reaches down to its
    // bottom (and is drawn with the rules of the rows above and below as one
    // line), a horizontal one runs along it, inside the band.
    void SetToBandBottom(bool on) { toBandBottom_ = on; }
    void Emit(const PrintContext& context, const QRectF& bandBox,
              std::vector<DrawnItem>& out) const override;

private:
    Kind kind_;
    double penWidthMm_ = 0.2;
    Qt::PenStyle penStyle_ = Qt::SolidLine;
    QColor color_ = Qt::black;
    QColor fill_;
    double cornerRadiusMm_ = 2;
    bool toBandBottom_ = false;
};

// Anything else (bar codes, QR codes): drawn by a function, in mm.
class CustomItem : public ReportItem {
public:
    CustomItem(QString name, const QRectF& rectMm, std::function<CustomDraw(const PrintContext&)> make);
    void Emit(const PrintContext& context, const QRectF& bandBox,
              std::vector<DrawnItem>& out) const override;

private:
    std::function<CustomDraw(const PrintContext&)> make_;
};

// An item that shows one field of the current record (none: a value of its
// own, set by the report).
class FieldItem : public ReportItem {
public:
    FieldItem(QString name, const QRectF& rectMm, QString field);
    const QString& Field() const { return field_; }
    QStringList Fields() const override { return field_.isEmpty() ? QStringList{} : QStringList{field_}; }

protected:
    // The field's value; invalid outside the data.
    QVariant FieldValue(const PrintContext& context) const;

private:
    QString field_;
};

// A tick box: checked when its field holds a true value (1, "S", "T",
// true), or by SetChecked without a field.
class CheckBox : public FieldItem {
public:
    CheckBox(QString name, const QRectF& rectMm, QString field = {});
    void SetChecked(bool checked) { checked_ = checked; }
    bool Checked(const PrintContext& context) const;
    void Emit(const PrintContext& context, const QRectF& bandBox,
              std::vector<DrawnItem>& out) const override;

private:
    bool checked_ = false;
};

// The bar codes drawn here, as vectors: Code 128, Interleaved 2 of 5 (the
// 44 digits of a bank slip) and QR Code.
enum class Symbology { Code128, Interleaved2of5, QrCode };

// A bar code of a field's text (or a fixed text), no text under it. A linear
// code's bars stretch to the box; a QR code keeps its modules square, from
// the box's top-left corner, as large as the box allows.
class BarcodeItem : public FieldItem {
public:
    BarcodeItem(QString name, const QRectF& rectMm, Symbology symbology, QString field = {});
    void SetData(const QString& data) { data_ = data; }
    QString Data(const PrintContext& context) const;
    void Emit(const PrintContext& context, const QRectF& bandBox,
              std::vector<DrawnItem>& out) const override;

private:
    Symbology symbology_;
    QString data_;
};

class Code128Item : public BarcodeItem {
public:
    Code128Item(QString name, const QRectF& rectMm, QString field = {})
        : BarcodeItem(std::move(name), rectMm, Symbology::Code128, std::move(field))
    {
    }
};

// The drawing of the bar code of `data`; throws EReportError when the text
// cannot be encoded in that symbology.
CustomDraw BarcodeDrawing(Symbology symbology, const QString& data);
inline CustomDraw Code128Drawing(const QString& data)
{
    return BarcodeDrawing(Symbology::Code128, data);
}

// Makes an item of type T and appends it to `items` (a band's or a region's).
template <class T, class... Args>
T& AddItem(std::vector<std::unique_ptr<ReportItem>>& items, Args&&... args)
{
    auto item = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *item;
    items.push_back(std::move(item));
    return ref;
}

// Items kept together: shown, hidden and moved as one. Children are placed
// from the region's top-left corner.
class Region : public ReportItem {
public:
    using ReportItem::ReportItem;

    template <class T, class... Args>
    T& Add(Args&&... args)
    {
        return AddItem<T>(items_, std::forward<Args>(args)...);
    }
    const std::vector<std::unique_ptr<ReportItem>>* Children() const override { return &items_; }
    double NeededBottom(const PrintContext& context) const override;
    QStringList Fields() const override;
    void Emit(const PrintContext& context, const QRectF& bandBox,
              std::vector<DrawnItem>& out) const override;

private:
    std::vector<std::unique_ptr<ReportItem>> items_;
};

// Child: printed right after its parent band, each time the parent prints.
enum class BandKind { Title, PageHeader, ColumnHeader, Detail, GroupHeader, GroupFooter, Summary, PageFooter, Child };

class Report;
class SubReport;

class Band {
public:
    Band(BandKind kind, QString name, double heightMm);
    ~Band();
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    BandKind Kind() const { return kind_; }
    const QString& Name() const { return name_; }
    double Height() const { return heightMm_; }
    void SetHeight(double mm) { heightMm_ = mm; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // Page header: also on the first page. Page footer: also on the last page.
    bool PrintOnFirstPage() const { return printOnFirstPage_; }
    void SetPrintOnFirstPage(bool on) { printOnFirstPage_ = on; }
    bool PrintOnLastPage() const { return printOnLastPage_; }
    void SetPrintOnLastPage(bool on) { printOnLastPage_ = on; }
    // Page breaks: start this band on a new page / start a new page after it.
    bool ForceNewPage() const { return forceNewPage_; }
    void SetForceNewPage(bool on) { forceNewPage_ = on; }
    bool PageBreakAfter() const { return pageBreakAfter_; }
    void SetPageBreakAfter(bool on) { pageBreakAfter_ = on; }
    // Background of the whole band; invalid: none.
    void SetColor(const QColor& color) { color_ = color; }
    QColor Color() const { return color_; }

    // Runs before the band prints; false skips it this time. Handlers may
    // change the band's items (texts, visibility).
    std::function<bool(Band& band, const PrintContext& context)> OnBeforePrint;
    // Runs after the band (and its child bands and subreports) printed.
    std::function<void(Band& band, const PrintContext& context)> OnAfterPrint;

    // Child bands: the band they follow; may be changed while printing.
    Band* ParentBand() const { return parent_; }
    void SetParentBand(Band* parent) { parent_ = parent; }

    // A subreport printed after the band's items; it takes the main report's
    // page setup and draws on its pages.
    SubReport& AddSubReport(const QString& name);
    const std::vector<std::unique_ptr<SubReport>>& SubReports() const { return subReports_; }

    template <class T, class... Args>
    T& Add(Args&&... args)
    {
        return AddItem<T>(items_, std::forward<Args>(args)...);
    }
    // Removes the item (columns that do not fit a listing).
    void Remove(const ReportItem& item);
    const std::vector<std::unique_ptr<ReportItem>>& Items() const { return items_; }
    // Also inside regions.
    ReportItem* Find(const QString& name) const;

private:
    Band* parent_ = nullptr;
    std::vector<std::unique_ptr<SubReport>> subReports_;
    BandKind kind_;
    QString name_;
    double heightMm_;
    bool enabled_ = true;
    bool printOnFirstPage_ = true;
    bool printOnLastPage_ = true;
    bool forceNewPage_ = false;
    bool pageBreakAfter_ = false;
    QColor color_;
    std::vector<std::unique_ptr<ReportItem>> items_;
};

// A group: its header prints before the first record of each value of the
// expression, its footer after the last (with that record's values).
struct Group {
    QString name;
    std::function<QVariant(const RowSource& row)> expression;
    Band* header = nullptr;
    Band* footer = nullptr;
    // The whole group on one page: when it does not fit what is left of the
    // page, it starts on the next one (a group longer than a page flows on).
    bool keepTogether = false;
};

class Report {
public:
    Report();
    virtual ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    PageSetup& Page() { return page_; }
    const PageSetup& Page() const { return page_; }
    const QString& Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }

    // One band per kind except group and child bands; adding a kind again
    // replaces it.
    Band& AddBand(BandKind kind, const QString& name, double heightMm);
    Band* FindBand(BandKind kind) const;
    // A band printed after `parent` (a band of this report or of a subreport).
    Band& AddChildBand(const QString& name, double heightMm, Band* parent);
    std::vector<Band*> ChildBands() const;
    Band* FindBandByName(const QString& name) const;
    // Groups nest in the order they are added (the first is the outermost).
    Group& AddGroup(const QString& name, std::function<QVariant(const RowSource&)> expression,
                    double headerHeightMm, double footerHeightMm);
    const std::deque<Group>& Groups() const { return groups_; }

    // Not owned. Without a source the detail band prints once.
    void SetDataSource(RowSource* source) { source_ = source; }
    RowSource* DataSource() const { return source_; }

    ReportItem* FindItem(const QString& name) const;
    template <class T>
    T* Find(const QString& name) const
    {
        return dynamic_cast<T*>(FindItem(name));
    }

    // The print date and time shown by SystemData; default: the clock when
    // Render starts.
    void SetPrintedAt(std::optional<TDateTime> moment) { printedAt_ = moment; }

    // Runs at the start of every layout pass.
    std::function<void(Report&)> OnBeforePrint;
    // Runs at the end of every layout pass.
    std::function<void(Report&)> OnAfterPrint;
    // The same moment for reports that derive from this one (before OnBeforePrint).
    virtual void BeforePrint() {}

    // Lays the report out page by page into the sink; returns the page count.
    int Render(PageSink& sink);

    // Every band of the report and of its subreports, outer ones first.
    std::vector<Band*> AllBands() const;

private:
    bool NeedsPageCount() const;

    PageSetup page_;
    QString title_;
    std::vector<std::unique_ptr<Band>> bands_;
    std::deque<Group> groups_;  // stable addresses: AddGroup hands out references
    RowSource* source_ = nullptr;
    std::optional<TDateTime> printedAt_;
};

// A report inside a band. Visible: printed when its band prints.
class SubReport : public Report {
public:
    explicit SubReport(QString name) : name_(std::move(name)) {}
    const QString& Name() const { return name_; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }

private:
    QString name_;
    bool visible_ = true;
};

} // namespace ne::report
