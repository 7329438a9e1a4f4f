/*
 * Shows the records of a data source in two Qt views, a flat table and a grouped tree, and writes
 * the table's cell edits back into the dataset. GridData stands between them: it listens to the
 * data source, keeps the positions of the records the filter accepts, and calls hooks that both
 * grids fill in their constructors. The item models turn view positions into those grid rows,
 * since open details and groups shift them, and a delegate draws the result. Edits travel the
 * other way through RunHandler, which reports errors. Hooks need the model, header and footer, so
 * the source is attached last, and the destructors detach the model before the grid data goes.
 */
#include "platform/ui/db_grid.h"

#include "platform/data/field.h"
#include "platform/util/format.h"
#include "platform/util/tdatetime.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace ne::ui {

namespace {

// Left leaves the switch and shares the last return, which also serves a value outside the enum.
Qt::Alignment QtAlignment(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlignment::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case TextAlignment::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// A value under a number or date mask; the field's display text otherwise.
QString FormatCell(const data::Field& field, const QString& mask)
{
    // The field answers for the record the dataset is on at that moment, so CellText calls this
    // inside WithRecord to format another row.
    const QVariant value = field.Value();
    if (!mask.isEmpty() && !data::IsNullValue(value)) {
        if (data::IsNumericType(field.DataType()))
            return FormatFloat(mask, value.toDouble());
        if (data::IsDateType(field.DataType()))
            return FormatDateTime(mask, DateTimeFromQDateTime(value.toDateTime()));
    }
    return field.DisplayText();
}

// The format reads "label|mask". "Total|0.00" puts "Total" and a space before the value formatted
// with "0.00"; without a bar the whole text is the mask. The first bar splits, so a later one
// stays in the mask, and an empty mask falls back to FloatToStr.
QString FormatSummary(const QString& format, double value)
{
    const qsizetype bar = format.indexOf(u'|');
    const QString label = bar >= 0 ? format.left(bar) : QString();
    const QString mask = bar >= 0 ? format.mid(bar + 1) : format;
    const QString number = mask.isEmpty() ? FloatToStr(value) : FormatFloat(mask, value);
    return label.isEmpty() ? number : label + u' ' + number;
}

// Repainting is suspended while the dataset's controls are disabled.
bool PaintSuspended(const GridData& data)
{
    // A grid without a dataset is not suspended, so an empty grid still paints itself.
    const data::DataSet* dataSet = data.DataSet();
    return dataSet && dataSet->ControlsDisabled();
}

} // namespace

// ------------------------------------------------------------------ GridColumn

GridColumn::GridColumn(GridData& owner, QString fieldName, QString caption, int width)
    : owner_(owner), field_name_(std::move(fieldName)), caption_(std::move(caption)), width_(width)
{
}

// The caption set by code wins, then the field's label, then the bare field name. The field is
// there only while the dataset is open, so a column without its own caption may change its title
// when the dataset opens.
QString GridColumn::Caption() const
{
    if (!caption_.isEmpty())
        return caption_;
    const data::Field* field = Field();
    return field ? field->DisplayLabel() : field_name_;
}

// Like the other setters that end in ColumnChanged, this makes the grid rebuild its model and lay
// out its columns again, which in a DBGrid also closes open detail rows. Set properties before
// rows are opened.
void GridColumn::SetCaption(const QString& caption)
{
    caption_ = caption;
    owner_.ColumnChanged();
}

void GridColumn::SetWidth(int width)
{
    width_ = width;
    owner_.ColumnChanged();
}

void GridColumn::SetVisible(bool visible)
{
    visible_ = visible;
    owner_.ColumnChanged();
}

void GridColumn::SetDisplayFormat(const QString& mask)
{
    display_format_ = mask;
    owner_.ColumnChanged();
}

// An alignment set by code wins over the field's. While the dataset is closed there is no field to
// ask and the column reads as left-aligned.
TextAlignment GridColumn::Alignment() const
{
    if (alignment_)
        return *alignment_;
    const data::Field* field = Field();
    if (!field)
        return TextAlignment::Left;
    switch (field->GetAlignment()) {
    case data::Alignment::Right: return TextAlignment::Right;
    case data::Alignment::Center: return TextAlignment::Center;
    case data::Alignment::Left: break;
    }
    return TextAlignment::Left;
}

void GridColumn::SetAlignment(TextAlignment alignment)
{
    alignment_ = alignment;
    owner_.ColumnChanged();
}

void GridColumn::SetSummary(SummaryKind kind, const QString& format)
{
    summary_ = kind;
    summary_format_ = format;
    owner_.ColumnChanged();
}

void GridColumn::SetBand(const QString& band)
{
    band_ = band;
    owner_.ColumnChanged();
}

void GridColumn::SetPicture(PictureChooser choose)
{
    picture_ = std::move(choose);
    owner_.ColumnChanged();
}

// The chooser receives a grid row, not a view row, so open details above do not matter to it.
// Without a chooser the result is a null pixmap.
QPixmap GridColumn::Picture(int row) const { return picture_ ? picture_(row) : QPixmap(); }

// The two values serve both directions: IsChecked compares a cell with the checked one, and Toggle
// stores one or the other in the field.
void GridColumn::SetCheckBox(const QVariant& checked, const QVariant& unchecked)
{
    check_box_ = true;
    checked_ = checked;
    unchecked_ = unchecked;
    owner_.ColumnChanged();
}

// A memo cell shows the first line of its text and gets a button at its right; DropDownMemo shows
// the whole text.
void GridColumn::SetMemo(bool memo)
{
    memo_ = memo;
    owner_.ColumnChanged();
}

// The test is asked row by row, so a column can offer the button on some rows and not on others.
// Where it shows, the hint takes the place of the column's CellHint. In a memo column the memo's
// own button is drawn instead.
void GridColumn::SetEllipsisButton(RowTest shows, const QString& hint)
{
    button_shows_ = std::move(shows);
    button_hint_ = hint;
    owner_.ColumnChanged();
}

bool GridColumn::IsChecked(const QVariant& value) const
{
    // Null counts as unticked whatever the checked value is.
    if (data::IsNullValue(value))
        return false;
    // Numbers stored as 1.0 or "1" still count as ticked.
    bool numeric = false;
    const double number = value.toDouble(&numeric);
    if (numeric && checked_.canConvert<double>())
        return number == checked_.toDouble();
    // Text flags are compared as they stand, so case matters: with "S" as the checked value, a
    // cell holding "s" is unticked.
    return value.toString() == checked_.toString();
}

// Searched by address instead of stored, so there is no number to go stale when the columns are
// replaced. A column the owner does not hold gives -1.
int GridColumn::Index() const
{
    for (int i = 0; i < owner_.ColumnCount(); ++i)
        if (&owner_.Columns(i) == this)
            return i;
    return -1;
}

// Looked up by name on each call and not remembered, because fields may be others once the dataset
// has been closed and opened again. Callers must expect null while it is closed or lacks the
// field.
data::Field* GridColumn::Field() const
{
    data::DataSet* dataSet = owner_.DataSet();
    return dataSet && dataSet->Active() ? dataSet->FindField(field_name_) : nullptr;
}

// ------------------------------------------------------------------ GridData

GridData::GridData() = default;

// The source calls its links whenever the data changes, so this one has to be taken off before it
// goes.
GridData::~GridData()
{
    if (source_)
        source_->RemoveLink(this);
}

// The old source lets go before the new one is linked, so changes reach this grid from one source
// at a time. Reset also runs for a null source, which empties the rows; giving the same source
// again changes nothing.
void GridData::SetDataSource(data::DataSource* source)
{
    if (source_ == source)
        return;
    if (source_)
        source_->RemoveLink(this);
    source_ = source;
    if (source_)
        source_->AddLink(this);
    Reset();
}

data::DataSet* GridData::DataSet() const { return source_ ? source_->GetDataSet() : nullptr; }

// A disabled source counts as inactive, so the grid shows no rows even though its dataset is open.
// DataSet() is non-null only when source_ is, which is why source_ can be used without a test of
// its own.
bool GridData::Active() const
{
    const data::DataSet* dataSet = DataSet();
    return dataSet && dataSet->Active() && source_->Enabled();
}

GridColumn& GridData::AddColumn(const QString& fieldName, const QString& caption, int width)
{
    if (auto_columns_) {
        // The first column added by code throws away the columns made from the fields, so pointers
        // to those must not be kept beyond this point.
        columns_.clear();
        auto_columns_ = false;
    }
    // Made with its caption and width: the grid lays its columns out once
    // for the new one, not once for each of them.
    columns_.push_back(std::make_unique<GridColumn>(*this, fieldName, caption, width));
    // Told after the column is in the list, because the hook lays out what the list holds.
    ColumnChanged();
    // Each column lives in its own allocation, so the reference stays good while the list grows;
    // it ends when AddAllFields or the first explicit column clears the list.
    return *columns_.back();
}

// Case does not matter in the name. When two columns show the same field, the one added first is
// found.
GridColumn* GridData::Column(const QString& fieldName) const
{
    for (const auto& column : columns_)
        if (column->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return column.get();
    return nullptr;
}

// Replaces whatever columns there are with one for each visible field. With a closed dataset it
// returns before clearing, so the present columns stay.
void GridData::AddAllFields()
{
    data::DataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->Active())
        return;
    columns_.clear();
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const data::Field& field = dataSet->Fields(i);
        if (!field.Visible())
            continue;
        auto column = std::make_unique<GridColumn>(*this, field.FieldName());
        // Each unit of DisplayWidth counts 8 pixels, kept between 40 and 300: 3 gives 40 instead
        // of 24, 20 gives 160, and 50 gives 300 instead of 400.
        column->SetWidth(std::clamp(field.DisplayWidth() * 8, 40, 300));
        columns_.push_back(std::move(column));
    }
    // Remembers that the columns came from the fields: Reset then makes them again for the next
    // dataset, and AddColumn replaces them.
    auto_columns_ = true;
}

// Bands are shown in the order they are added here, fixed ones before the others. Columns name
// their band by text, so a column may be given its band before the band exists.
void GridData::AddBand(const QString& name, const QString& caption)
{
    bands_.push_back({name, caption});
    ColumnChanged();
}

// The result points into bands_, so use it at once and do not hold it across AddBand. Names are
// compared exactly, case included.
const GridBand* GridData::FindBand(const QString& name) const
{
    const auto found = std::find_if(bands_.begin(), bands_.end(), [&](const GridBand& band) { return band.name == name; });
    return found == bands_.end() ? nullptr : &*found;
}

// The shared path of the band setters: it finds the band by its exact name, changes it and lays
// the columns out again. An unknown name changes nothing and costs no layout.
void GridData::ChangeBand(const QString& name, const std::function<void(GridBand&)>& change)
{
    for (GridBand& band : bands_) {
        if (band.name == name) {
            change(band);
            ColumnChanged();
        }
    }
}

void GridData::SetBandCaption(const QString& name, const QString& caption)
{
    ChangeBand(name, [&](GridBand& band) { band.caption = caption; });
}

void GridData::SetBandVisible(const QString& name, bool visible)
{
    ChangeBand(name, [&](GridBand& band) { band.visible = visible; });
}

void GridData::SetBandFixed(const QString& name, bool fixed)
{
    ChangeBand(name, [&](GridBand& band) { band.fixed = fixed; });
}

// Gives column indexes in the order the views number their sections: visible fixed bands, then the
// other visible bands, then columns without a known band. With column 0 in free band A, column 1
// in fixed band B and column 2 in none, the result is 1, 0, 2. FixedWidth and DetailColumn rely on
// the fixed ones coming first.
std::vector<int> GridData::ShownColumns() const
{
    std::vector<int> shown;
    const auto addColumnsOf = [&](const QString& band) {
        for (int i = 0; i < ColumnCount(); ++i)
            if (Columns(i).Visible() && Columns(i).Band() == band)
                shown.push_back(i);
    };
    for (const bool fixed : {true, false})
        for (const GridBand& band : bands_)
            if (band.visible && band.fixed == fixed)
                addColumnsOf(band.name);
    // A column of a hidden band is left out here too, because FindBand still finds its band;
    // hiding a band therefore hides its columns instead of moving them to the end.
    for (int i = 0; i < ColumnCount(); ++i)
        if (Columns(i).Visible() && !FindBand(Columns(i).Band()))
            shown.push_back(i);
    return shown;
}

// A hidden fixed band takes no sections, so its columns do not count as fixed.
bool GridData::InFixedBand(const GridColumn& column) const
{
    const GridBand* band = FindBand(column.Band());
    return band && band->fixed && band->visible && column.Visible();
}

// rows_ holds record positions in ascending order, which is what allows the binary search. With
// rows_ = 0, 2, 5 the record at 5 is row 2, and the record at 3, which the filter hides, gives -1.
int GridData::CurrentRow() const
{
    const data::DataSet* dataSet = DataSet();
    if (!dataSet || !Active())
        return -1;
    const int index = dataSet->CurrentIndex();
    const auto found = std::lower_bound(rows_.begin(), rows_.end(), index);
    return found != rows_.end() && *found == index ? int(found - rows_.begin()) : -1;
}

QVariant GridData::CellValue(int row, int column) const { return FieldValue(row, Columns(column).Field()); }

// Reads the field as it stands for the record of that row; the value is taken inside the callback
// because the field answers for that record only there. A missing field, a row out of range or a
// missing record gives an invalid variant.
QVariant GridData::FieldValue(int row, const data::Field* field) const
{
    data::DataSet* dataSet = DataSet();
    const data::Record* record = dataSet && field && row >= 0 && row < RowCount()
                                     ? dataSet->RecordAt(RecordIndex(row)) : nullptr;
    if (!record)
        return {};
    QVariant value;
    dataSet->WithRecord(*record, [&] { value = field->Value(); });
    return value;
}

// Needs no column for the field, so a level's master key can be read even when the grid does not
// show it.
QVariant GridData::RecordValue(int row, const QString& fieldName) const
{
    data::DataSet* dataSet = DataSet();
    return FieldValue(row, dataSet && dataSet->Active() ? dataSet->FindField(fieldName) : nullptr);
}

// The text is formed inside the callback, not from a value taken out of it, because DisplayText
// also depends on the record the field is read for.
QString GridData::CellText(int row, int column) const
{
    data::DataSet* dataSet = DataSet();
    const GridColumn& gridColumn = Columns(column);
    const data::Field* field = gridColumn.Field();
    const data::Record* record = dataSet && field && row >= 0 && row < RowCount()
                                     ? dataSet->RecordAt(RecordIndex(row)) : nullptr;
    if (!record)
        return {};
    QString text;
    dataSet->WithRecord(*record, [&] { text = FormatCell(*field, gridColumn.DisplayFormat()); });
    return text;
}

bool GridData::HasSummaries() const
{
    return std::any_of(columns_.begin(), columns_.end(),
                       [](const auto& column) { return column->Summary() != SummaryKind::None; });
}

// Computes a column's summary over the rows the filter shows. Nulls are left out of everything,
// the count included: 10, null and 20 give a count of 2, a sum of 30 and an average of 15. With no
// values the number formatted is 0.
QString GridData::FooterText(int column)
{
    const GridColumn& gridColumn = Columns(column);
    if (gridColumn.Summary() == SummaryKind::None || !Active())
        return {};
    // The summary covers the whole result, not the pages read so far, so asking for one loads the
    // rest. The hooks for added or reset rows may run from here.
    FetchAll();
    int count = 0;
    double sum = 0;
    // Left empty until the first value, so that 5 and 8 give a minimum of 5 and not the 0 a plain
    // number would start from.
    std::optional<double> lowest, highest;
    for (int row = 0; row < RowCount(); ++row) {
        const QVariant value = CellValue(row, column);
        if (data::IsNullValue(value))
            continue;
        ++count;
        const double number = value.toDouble();
        sum += number;
        lowest = lowest ? std::min(*lowest, number) : number;
        highest = highest ? std::max(*highest, number) : number;
    }
    double result = 0;
    switch (gridColumn.Summary()) {
    case SummaryKind::Count: result = count; break;
    case SummaryKind::Sum: result = sum; break;
    case SummaryKind::Min: result = lowest.value_or(0); break;
    case SummaryKind::Max: result = highest.value_or(0); break;
    case SummaryKind::Average: result = count ? sum / count : 0; break;
    case SummaryKind::None: break;
    }
    return FormatSummary(gridColumn.SummaryFormat(), result);
}

// There is more either when the dataset holds records this grid has not looked at yet, or when the
// dataset itself has pages left to read.
bool GridData::CanFetchMore() const
{
    const data::DataSet* dataSet = DataSet();
    return Active() && (scanned_ < dataSet->FetchedCount() || !dataSet->AllFetched());
}

// Takes up further rows and returns how many came. The result can be 0 although a page was read,
// when the filter accepts none of its records. After a replacement the rows are counted from the
// start.
int GridData::FetchMore(int count)
{
    data::DataSet* dataSet = DataSet();
    if (!Active())
        return 0;
    const int before = RowCount();
    // The dataset reads a page only once the records it already holds are used up. With 100 looked
    // at and 150 fetched, the waiting 50 are taken first. A count of 0 takes what is there and
    // reads nothing.
    if (count > 0 && scanned_ >= dataSet->FetchedCount())
        dataSet->FetchMore(count);
    int first = 0;
    // True means that the old rows are gone, so the view must start again instead of being told of
    // added ones.
    if (Sync(&first)) {
        if (OnReset)
            OnReset();
        return RowCount();
    }
    if (RowCount() > before && OnRowsAdded)
        OnRowsAdded(before, RowCount() - 1);
    return RowCount() - before;
}

// The dataset reads everything first; FetchMore(0) then takes the records into rows_ and tells the
// view about them in one step.
void GridData::FetchAll()
{
    if (!Active())
        return;
    DataSet()->FetchAll();
    FetchMore(0);
}

// Rows count from 0 and RecNo from 1, so row 0 becomes record 1. A row out of range is ignored,
// and the row the dataset is already on is left alone.
void GridData::MakeCurrent(int row)
{
    data::DataSet* dataSet = DataSet();
    if (!Active() || row < 0 || row >= RowCount() || row == CurrentRow())
        return;
    // RecNo counts the records the filter shows, which are the grid's rows.
    dataSet->SetRecNo(row + 1);
}

// Brings rows_ up to date with the records the dataset has fetched. Returns true when the rows
// were built from the start, with firstAdded 0, and false when new ones were only appended after
// firstAdded.
bool GridData::Sync(int* firstAdded)
{
    data::DataSet* dataSet = DataSet();
    const int fetched = Active() ? dataSet->FetchedCount() : 0;
    const data::Record* first = fetched > 0 ? dataSet->RecordAt(0) : nullptr;
    const qint64 firstId = first ? first->id : 0;
    // Fewer records than were already looked at, or another record at the front, means that the
    // old positions no longer hold. An empty or closed dataset counts as 0 records with the id 0.
    const bool replaced = fetched < scanned_ || firstId != first_id_;
    if (replaced) {
        rows_.clear();
        scanned_ = 0;
        first_id_ = firstId;
    }
    *firstAdded = RowCount();
    const bool filtered = Active() && dataSet->Filtered();
    // Kept so that DataSetChanged can tell whether the filter is still the one these rows were
    // chosen by.
    filtered_ = filtered;
    filter_ = Active() ? dataSet->Filter() : QString();
    // scanned_ counts the records looked at and rows_ holds those accepted, so the two differ
    // under a filter. Going on from 100 with 150 fetched tests positions 100 to 149 and no earlier
    // one.
    for (; scanned_ < fetched; ++scanned_)
        if (!filtered || dataSet->RecordAccepted(scanned_))
            rows_.push_back(scanned_);
    return replaced;
}

// Forgets the rows and reads them again. Columns made from fields are made anew first, because the
// OnReset hook lays out whatever columns it finds. The hook runs here whatever Sync returns.
void GridData::Reset()
{
    rows_.clear();
    scanned_ = 0;
    first_id_ = 0;
    if (Active() && (columns_.empty() || auto_columns_))
        AddAllFields();
    int first = 0;
    Sync(&first);
    if (OnReset)
        OnReset();
}

void GridData::ActiveChanged() { Reset(); }

// Chooses between starting again, for a new filter or a shifted filtered list, and simply taking
// up what is new. Most changes need just the second, which keeps open rows and the scroll
// position.
void GridData::DataSetChanged()
{
    data::DataSet* dataSet = DataSet();
    // Another filter changes which rows show, and a record inserted under a
    // filter shifts the positions of the rows after it: start again.
    if (Active()
        && (dataSet->Filtered() != filtered_ || dataSet->Filter() != filter_
            || (filtered_ && dataSet->FetchedCount() != scanned_))) {
        Reset();
    } else {
        // Without a filter the rows are simply positions 0, 1, 2 and so on. A record inserted in
        // the middle needs one more position at the end, and the repaint asked for below shows the
        // moved values.
        const int before = RowCount();
        int first = 0;
        if (Sync(&first)) {
            if (OnReset)
                OnReset();
        } else {
            if (RowCount() > before && OnRowsAdded)
                OnRowsAdded(before, RowCount() - 1);
            // Passes -1 because it is not known which row changed; both grids repaint their whole
            // viewport.
            if (OnRowChanged)
                OnRowChanged(-1);
        }
    }
    // Comes last, since the view can move to the current row only after it has been told that the
    // row exists.
    if (OnCurrentChanged)
        OnCurrentChanged();
}

// The field is not passed on: the hook is told the row, and the summaries may depend on any of its
// cells.
void GridData::RecordChanged(data::Field*)
{
    if (OnRowChanged)
        OnRowChanged(CurrentRow());
}

// Lets the grid write an open editor into the field before the record is stored.
void GridData::UpdateData()
{
    if (OnUpdateData)
        OnUpdateData();
}

void GridData::ColumnChanged()
{
    if (OnColumnsChanged)
        OnColumnsChanged();
}

// ------------------------------------------------------------------ DataSetTableModel

DataSetTableModel::DataSetTableModel(GridData& data, QObject* parent) : QAbstractTableModel(parent), data_(data)
{
    RebuildColumns();
}

// Takes the column order from the grid data again. visible_ maps a view section to a column index
// and stays as it is until the next call, so a change of columns must end up here.
void DataSetTableModel::RebuildColumns()
{
    beginResetModel();
    visible_ = data_.ShownColumns();
    // The rows were read again: none is open.
    expanded_.clear();
    endResetModel();
}

// The level is borrowed, not owned. The open rows are forgotten because their counts came from the
// level before.
void DataSetTableModel::SetLevel(GridLevel* level)
{
    beginResetModel();
    level_ = level;
    expanded_.clear();
    endResetModel();
}

// Turns a view row into the grid row it belongs to; a detail row gives its master. With row 1 open
// over 3 details, view rows 2 to 4 all give 1, and view row 5 gives 5 - 3 = 2. The walk needs
// expanded_ in ascending order of rows.
int DataSetTableModel::GridRow(int modelRow) const
{
    int before = 0; // detail rows above the master row
    for (const auto& [row, count] : expanded_) {
        const int position = row + before;
        if (modelRow <= position)
            break;
        if (modelRow <= position + count)
            return row;
        before += count;
    }
    return modelRow - before;
}

// Position of a view row among its master's details, or -1 for a master row. With row 1 open over
// 3 details, view row 3 gives 3 - 1 - 1 = 1, the second detail.
int DataSetTableModel::DetailRow(int modelRow) const
{
    int before = 0;
    for (const auto& [row, count] : expanded_) {
        const int position = row + before;
        if (modelRow <= position)
            return -1;
        if (modelRow <= position + count)
            return modelRow - position - 1;
        before += count;
    }
    return -1;
}

// The way back from GridRow for master rows. Open rows above add their details, but the row's own
// do not, as they lie below it: with row 1 open over 3 details, row 1 stays at 1 and row 2 is at
// 5.
int DataSetTableModel::ModelRow(int gridRow) const
{
    int before = 0;
    for (const auto& [row, count] : expanded_) {
        if (row >= gridRow)
            break;
        before += count;
    }
    return gridRow + before;
}

// The first section outside the fixed bands, where a detail line starts. When no section scrolls,
// the line starts at 0.
int DataSetTableModel::DetailColumn() const
{
    for (int section = 0; section < int(visible_.size()); ++section)
        if (!data_.InFixedBand(*ColumnAt(section)))
            return section;
    return 0;
}

// The first call can be slow: the level reads its whole detail dataset to build its index.
int DataSetTableModel::DetailCount(int gridRow) const
{
    if (!level_ || gridRow < 0 || gridRow >= data_.RowCount())
        return 0;
    return int(level_->RowsOf(data_, gridRow).size());
}

QString DataSetTableModel::DetailLine(int gridRow, int detailRow) const
{
    if (!level_)
        return {};
    const std::vector<int>& rows = level_->RowsOf(data_, gridRow);
    return detailRow >= 0 && size_t(detailRow) < rows.size() ? level_->Line(rows[size_t(detailRow)]) : QString();
}

// Opens or closes one row and tells the views which rows came or went. Returns false when nothing
// changed, which DBGrid uses to decide whether its handlers run.
bool DataSetTableModel::SetExpanded(int gridRow, bool expanded)
{
    if (expanded == Expanded(gridRow))
        return false;
    const int position = ModelRow(gridRow);
    if (expanded) {
        const int count = DetailCount(gridRow);
        // A row without details refuses to open, so expanded_ holds no zero counts and the ranges
        // below are not empty.
        if (count == 0)
            return false;
        // Row 1 with 3 details and nothing open above inserts view rows 2 to 4. Qt needs the range
        // before the count changes, so expanded_ is written between the two calls.
        beginInsertRows({}, position + 1, position + count);
        expanded_[gridRow] = count;
        endInsertRows();
    } else {
        // The count kept at opening is used, not a fresh one: the details may have changed since,
        // and the views must lose exactly the rows they were given.
        const int count = expanded_[gridRow];
        beginRemoveRows({}, position + 1, position + count);
        expanded_.erase(gridRow);
        endRemoveRows();
    }
    return true;
}

// A copy, so that the caller can close rows while going through it.
std::vector<int> DataSetTableModel::ExpandedRows() const
{
    std::vector<int> rows;
    for (const auto& [row, count] : expanded_)
        rows.push_back(row);
    return rows;
}

// Null for a section out of range, which includes the -1 of an invalid index; callers test for it.
GridColumn* DataSetTableModel::ColumnAt(int section) const
{
    return section >= 0 && size_t(section) < visible_.size() ? &data_.Columns(visible_[size_t(section)]) : nullptr;
}

// A column that is not shown has no section and gives -1.
int DataSetTableModel::SectionOf(const GridColumn& column) const
{
    const auto found = std::find(visible_.begin(), visible_.end(), column.Index());
    return found == visible_.end() ? -1 : int(found - visible_.begin());
}

// The grid rows plus the details of the open ones. A table has no children, hence 0 below a valid
// parent.
int DataSetTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    int rows = data_.RowCount();
    for (const auto& [row, count] : expanded_)
        rows += count;
    return rows;
}

int DataSetTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(visible_.size()); }

// Answers for a cell in order of what it is: detail row, check box, picture, memo, then plain
// text. Each special kind leaves the roles it does not handle to the code after it.
QVariant DataSetTableModel::data(const QModelIndex& index, int role) const
{
    const GridColumn* column = ColumnAt(index.column());
    if (!index.isValid() || !column)
        return {};
    // Tested first because a detail row has no record of the master dataset; its view row would
    // otherwise be read as a cell of the master.
    if (const int detail = DetailRow(index.row()); detail >= 0) {
        // A detail row is one line across the columns that scroll, beside
        // the fixed ones.
        if (role == Qt::DisplayRole && index.column() == DetailColumn())
            return DetailLine(GridRow(index.row()), detail);
        return {};
    }
    const int row = GridRow(index.row());
    if (column->IsCheckBox()) {
        if (role == Qt::CheckStateRole)
            return column->IsChecked(data_.CellValue(row, column->Index())) ? Qt::Checked : Qt::Unchecked;
        // Without this the stored flag, such as 1 or 0, would be written beside the tick.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return {};
    }
    if (column->HasPicture()) {
        if (role == Qt::DecorationRole)
            return column->Picture(row);
        // The picture stands in place of the field's text.
        if (role == Qt::DisplayRole)
            return {};
    }
    if (role == Qt::ToolTipRole) {
        if (column->HasEllipsisButton(row))
            return column->ButtonHint();
        return column->CellHint().isEmpty() ? QVariant() : QVariant(column->CellHint());
    }
    if (column->IsMemo() && role == Qt::DisplayRole) {
        const QString text = data_.CellText(row, column->Index());
        // Keeps the first line: "a\r\nb" shows as "a". A text without a line break gives indexOf
        // -1, for which left() returns it whole.
        return text.left(text.indexOf(u'\n')).remove(u'\r');
    }
    switch (role) {
    case Qt::DisplayRole: return data_.CellText(row, column->Index());
    // The raw value and not the masked text, so editing starts from what the field holds.
    // DropDownMemo also reads this role, to get the memo beyond its first line.
    case Qt::EditRole: return data_.CellValue(row, column->Index());
    case Qt::TextAlignmentRole: return int(QtAlignment(column->Alignment()));
    default: return {};
    }
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && level_ && role == Qt::DisplayRole) {
        // The row's opener: "+" shut, "−" open, nothing without details.
        if (DetailRow(section) >= 0)
            return QString();
        const int row = GridRow(section);
        // An open row is recognised before its details are counted. For the others the count makes
        // the level build its index the first time an opener is drawn.
        return Expanded(row) ? QStringLiteral("\u2212") : DetailCount(row) > 0 ? QStringLiteral("+") : QString();
    }
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const GridColumn* column = ColumnAt(section);
    return column ? column->Caption() : QVariant();
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex& index) const
{
    // Detail rows can be clicked but not selected or edited.
    if (DetailRow(index.row()) >= 0)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn* column = ColumnAt(index.column());
    const data::Field* field = column ? column->Field() : nullptr;
    const data::DataSet* dataSet = data_.DataSet();
    // A cell can be changed only when the grid, the column, the field and the dataset all allow
    // it. The field is non-null only with an open dataset, so dataSet needs no test of its own. A
    // check box is made tickable instead of editable, so no text editor opens on it.
    if (field && !data_.read_only && !column->ReadOnly() && !field->ReadOnly() && dataSet->CanModify())
        flags |= column->IsCheckBox() ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return flags;
}

// Called by the view when an editor closes or a box is ticked. Typed text goes into the field and
// the record stays in edit state, to be posted later; a tick is posted at once by Toggle.
bool DataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    GridColumn* column = ColumnAt(index.column());
    data::Field* field = column ? column->Field() : nullptr;
    if (column && column->IsCheckBox() && role == Qt::CheckStateRole)
        return Toggle(index, *column, value.toInt() == Qt::Checked);
    if (role != Qt::EditRole || !field || !(flags(index) & Qt::ItemIsEditable))
        return false;
    return EditRow(GridRow(index.row()), [&](data::DataSet&) { field->SetText(value.toString()); });
}

// Stores the column's own checked or unchecked value and posts the record in the same step, so a
// tick does not wait for the user to leave the row. The flags are tested again, since the view is
// not the only possible caller.
bool DataSetTableModel::Toggle(const QModelIndex& index, const GridColumn& column, bool checked)
{
    data::Field* field = column.Field();
    if (!field || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    return EditRow(GridRow(index.row()), [&](data::DataSet& dataSet) {
        field->SetValue(checked ? column.CheckedValue() : column.UncheckedValue());
        dataSet.Post();
    });
}

bool DataSetTableModel::EditRow(int row, const std::function<void(data::DataSet&)>& change)
{
    // The user changed a cell: a value the field refuses is shown as any
    // error of a user's action is.
    bool stored = false;
    RunHandler(this, [&] {
        // The field writes into the current record, so the dataset has to be on the edited row
        // before anything else happens.
        data_.MakeCurrent(row);
        data::DataSet* dataSet = data_.DataSet();
        // A dataset already being edited or inserted goes on as it is; only a browsing one needs
        // to be put in edit state.
        if (dataSet->State() == data::dsBrowse)
            dataSet->Edit();
        change(*dataSet);
        // Reached only if nothing above threw, so a refused value leaves the result false and the
        // view knows that the change was not taken.
        stored = true;
    });
    return stored;
}

void DataSetTableModel::RowsAdded(int first, int last)
{
    // Rows come at the end, after any open row's details.
    const int position = ModelRow(first);
    // With 10 rows and row 1 open over 3 details, new grid rows 10 to 14 arrive as view rows 13 to
    // 17.
    beginInsertRows({}, position, position + last - first);
    endInsertRows();
}

// FollowCurrent holds fetching while it scrolls, so that the view is told there is nothing more at
// that moment.
bool DataSetTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !fetching_held_ && !parent.isValid() && data_.CanFetchMore();
}

void DataSetTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    // The view asks while the user scrolls: a lost connection is reported, not thrown into Qt.
    const data::DataSet* dataSet = data_.DataSet();
    // Reads one page as the dataset measures it; 100 stands in when there is no dataset.
    RunHandler(this, [&] { data_.FetchMore(dataSet ? dataSet->PageSize() : 100); });
}

// ------------------------------------------------------------------ GridFooter

GridFooter::GridFooter(QWidget* parent, QHeaderView* header) : QWidget(parent), header_(header)
{
    // The footer draws its boxes where the header has its sections, so it must be painted again
    // whenever sections change width, place or order.
    connect(header_, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header_, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    connect(header_, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
}

// Replaces the whole set, so a section that is not given loses the text it had.
void GridFooter::SetTexts(std::vector<std::pair<int, QString>> textsBySection)
{
    texts_.clear();
    for (auto& [section, text] : textsBySection)
        texts_[section] = std::move(text);
    update();
}

QString GridFooter::TextOf(int section) const
{
    const auto found = texts_.find(section);
    return found == texts_.end() ? QString() : found->second;
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int offset = header_->x() - x(); // header and footer share the grid as parent
    for (const auto& [section, text] : texts_) {
        if (header_->isSectionHidden(section))
            continue;
        // sectionViewportPosition already allows for horizontal scrolling; the offset then moves
        // it from the header's coordinates to the footer's.
        const QRect box(offset + header_->sectionViewportPosition(section), 0, header_->sectionSize(section), height());
        // One pixel less to the right and below, because drawRect puts its outline one pixel
        // beyond the size given.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.drawText(box.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

// ------------------------------------------------------------------ GridHeader

namespace {

// One line of text and 8 pixels around it. GridHeader uses the same height for its row of bands.
int FooterHeight(const QWidget& grid) { return grid.fontMetrics().height() + 8; }

} // namespace

GridHeader::GridHeader(const GridData& data, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), data_(data)
{
    // A header made by hand is not clickable, unlike the one a table view makes for itself;
    // without this no title click would be reported.
    setSectionsClickable(true);
}

// 0 without bands, which turns the special painting and mouse handling of this class into those of
// a plain header.
int GridHeader::BandHeight() const { return data_.Bands().empty() ? 0 : FooterHeight(*this); }

// A fingerprint of what the height of the titles is measured from, taken to avoid measuring on
// each call. Each section is hashed with the key so far as its seed, so order counts too. Anything
// else that comes to affect the height must be added here, or sizeHint goes on giving the
// remembered size.
size_t GridHeader::CaptionsKey() const
{
    size_t key = qHashMulti(0, count(), int(orientation()), font().key(), isSortIndicatorShown(),
                            sortIndicatorSection(), int(sortIndicatorOrder()), int(defaultAlignment()),
                            reinterpret_cast<quintptr>(style()));
    const QAbstractItemModel* captions = model();
    for (int section = 0; section < count(); ++section) {
        key = qHashMulti(key, isSectionHidden(section));
        if (captions)
            key = qHashMulti(key, captions->headerData(section, orientation(), Qt::DisplayRole).toString(),
                             captions->headerData(section, orientation(), Qt::FontRole).toString());
    }
    return key;
}

// Measures the titles only when their key changed. The band row is added outside the remembered
// size, because the key says nothing about bands.
QSize GridHeader::sizeHint() const
{
    const size_t key = CaptionsKey();
    if (!captionsHint_.isValid() || key != captionsKey_) {
        captionsHint_ = QHeaderView::sizeHint();
        captionsKey_ = key;
    }
    QSize hint = captionsHint_;
    if (count() > 0)
        hint.rheight() += BandHeight();
    return hint;
}

// Bands affect both the height, which the layout must ask for again, and the captions, which must
// be painted again.
void GridHeader::BandsChanged()
{
    updateGeometry();
    viewport()->update();
}

// The area from the left edge of the band's first shown section to the right edge of its last.
// With widths 50, 60 and 70 and the band on sections 1 and 2, it starts at 50 and is 130 wide.
QRect GridHeader::BandRect(const QString& name) const
{
    // The views number their sections as the grid shows its columns.
    const std::vector<int> shown = data_.ShownColumns();
    // Starting values that any section beats. A band with no shown section leaves left above
    // right, which gives an empty rectangle that paintEvent skips.
    int left = INT_MAX, right = INT_MIN;
    for (int section = 0; section < count() && size_t(section) < shown.size(); ++section) {
        if (isSectionHidden(section) || data_.Columns(shown[size_t(section)]).Band() != name)
            continue;
        left = std::min(left, sectionViewportPosition(section));
        right = std::max(right, sectionViewportPosition(section) + sectionSize(section));
    }
    return left < right ? QRect(left, 0, right - left, BandHeight()) : QRect();
}

// Moves each title down below the band row, into the extra height that sizeHint asked for.
void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect.adjusted(0, BandHeight(), 0, 0), logicalIndex);
}

void GridHeader::paintEvent(QPaintEvent* event)
{
    QHeaderView::paintEvent(event);
    const int height = BandHeight();
    if (height == 0)
        return;
    QPainter painter(viewport());
    // The base class has painted first and knows nothing of bands, so the strip above the titles
    // is cleared before the captions go on it.
    painter.fillRect(QRect(0, 0, viewport()->width(), height), palette().button());
    for (const GridBand& band : data_.Bands()) {
        const QRect box = BandRect(band.name);
        if (box.isEmpty())
            continue;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = box;
        option.text = band.caption;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
}

bool GridHeader::InBandRow(const QMouseEvent& event) const { return event.position().y() < BandHeight(); }

// A press on a band is dropped, so it neither clicks nor resizes the column beneath. pressed_
// records that the base class saw the press and must also see the release.
void GridHeader::mousePressEvent(QMouseEvent* event)
{
    if (InBandRow(*event))
        return;
    pressed_ = true;
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // A column being resized or clicked is let go wherever the mouse is.
    if (!pressed_)
        return;
    pressed_ = false;
    QHeaderView::mouseReleaseEvent(event);
}

// Double clicks on a band are kept from the base class too, which would act on the column under
// the mouse.
void GridHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!InBandRow(*event))
        QHeaderView::mouseDoubleClickEvent(event);
}

void GridHeader::mouseMoveEvent(QMouseEvent* event)
{
    // Over the bands the resize cursor must not appear, since a press there does nothing. While a
    // button is held the moves go through, so a drag that strays into the band row continues.
    if (!pressed_ && InBandRow(*event)) {
        unsetCursor();
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

// ------------------------------------------------------------------ cell drawing

namespace {

// Draws a grid's data cells as its cell-drawing handler decides (colours,
// bold and struck-out text) and places a column's pictures as the column
// aligns its text.
class CellStyleDelegate : public QStyledItemDelegate {
public:
    // The grid row and column a model index shows; no column for rows that
    // hold no record (group and detail rows).
    using CellOf = std::function<const GridColumn*(const QModelIndex& index, int& row)>;
    using MemoOpener = std::function<void(const QModelIndex& index)>;
    using ButtonClicker = std::function<void(const QModelIndex& index)>;

    // The handler is kept by reference: programs set OnDrawColumnCell after the grid has made its
    // delegate, and the delegate sees the present value. It must therefore not outlive the grid
    // that owns the handler.
    CellStyleDelegate(QObject* parent, const DrawColumnCellHandler& handler, CellOf cellOf, MemoOpener openMemo = {},
                      ButtonClicker clickButton = {})
        : QStyledItemDelegate(parent), handler_(handler), cell_of_(std::move(cellOf)), open_memo_(std::move(openMemo)),
          click_button_(std::move(clickButton))
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!IsMemo(index) && !HasButton(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem text(option);
        // The text ends just left of the button, so a long one is cut before it and not painted
        // under it. In a cell from 0 to 99 the button takes 82 to 99 and the text ends at 81.
        text.rect.setRight(MemoButton(option.rect).left() - 1);
        QStyledItemDelegate::paint(painter, text, index);
        QStyleOptionButton button;
        button.rect = MemoButton(option.rect);
        button.text = QStringLiteral("\u2026");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        // An option may come without a widget; the application's style then draws the button.
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    }

    // Adds the button's width, so that a column sized to its contents has room for both text and
    // button.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (IsMemo(index) || HasButton(index))
            size.rwidth() += kMemoButtonWidth;
        return size;
    }

    // The buttons are painted, not real widgets, so their clicks are recognised here by place.
    // Returning true ends the event; everything else, ticking a check box included, goes to the
    // base class.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Acts on the release of the left button inside the button's area; a click on the rest of
        // the cell stays an ordinary one.
        if (open_memo_ && event->type() == QEvent::MouseButtonRelease && IsMemo(index)) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && MemoButton(option.rect).contains(mouse->position().toPoint())) {
                open_memo_(index);
                return true;
            }
        }
        if (click_button_ && event->type() == QEvent::MouseButtonRelease && HasButton(index)) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && MemoButton(option.rect).contains(mouse->position().toPoint())) {
                click_button_(index);
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

protected:
    // Prepares how a cell looks before the base class paints it: base defaults first, then the
    // column's picture placement, then the handler's colours and font.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        int row = -1;
        const GridColumn* column = cell_of_(index, row);
        // Group and detail rows have no column, so the handler is not asked about them.
        if (!column)
            return;
        if (column->HasPicture()) {
            option->decorationPosition = QStyleOptionViewItem::Top;
            option->decorationAlignment = QtAlignment(column->Alignment());
        }
        if (!handler_)
            return;
        const bool selected = option->state & QStyle::State_Selected;
        const QPalette& palette = option->palette;
        // The handler receives the colours and font the cell would have anyway, so it can change
        // one of them and leave the rest.
        GridCellStyle style{palette.color(selected ? QPalette::HighlightedText : QPalette::Text),
                            selected ? palette.color(QPalette::Highlight)
                                     : option->backgroundBrush.style() != Qt::NoBrush
                                           ? option->backgroundBrush.color() : palette.color(QPalette::Base),
                            option->font.bold(), option->font.strikeOut()};
        handler_(row, *column, selected, style);
        // The view paints selected cells with the highlight colours, in
        // either palette group (the grid may not have the focus).
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            option->palette.setColor(group, selected ? QPalette::HighlightedText : QPalette::Text, style.text);
            if (selected)
                option->palette.setColor(group, QPalette::Highlight, style.background);
        }
        // An unselected cell takes its background from the brush; a selected one gets it from the
        // highlight colour set above.
        if (!selected)
            option->backgroundBrush = style.background;
        option->font.setBold(style.bold);
        option->font.setStrikeOut(style.strikeOut);
    }

private:
    // The edit button at the right of a memo cell, as wide as a scroll arrow.
    static constexpr int kMemoButtonWidth = 18;
    // The button at the right edge of the cell. A cell narrower than 18 pixels becomes all button.
    static QRect MemoButton(const QRect& cell)
    {
        const int width = std::min(cell.width(), kMemoButtonWidth);
        return QRect(cell.right() - width + 1, cell.top(), width, cell.height());
    }
    bool IsMemo(const QModelIndex& index) const
    {
        int row = -1;
        const GridColumn* column = cell_of_(index, row);
        return column && column->IsMemo();
    }
    // Memo columns are excluded, so a cell has one button at most and paint and editorEvent agree
    // on which it is.
    bool HasButton(const QModelIndex& index) const
    {
        int row = -1;
        const GridColumn* column = cell_of_(index, row);
        return column && !column->IsMemo() && column->HasEllipsisButton(row);
    }

    const DrawColumnCellHandler& handler_;
    CellOf cell_of_;
    MemoOpener open_memo_;
    ButtonClicker click_button_;
};

// Used for both the grid and its fixed columns, so the two draw and react alike. The callbacks ask
// the grid for its model when a cell is handled, not here: DBGrid makes its delegate before its
// model.
CellStyleDelegate* TableCellDelegate(QObject* parent, DBGrid& grid)
{
    return new CellStyleDelegate(
        parent, grid.OnDrawColumnCell,
        [&grid](const QModelIndex& index, int& row) {
            const DataSetTableModel& model = *grid.Model();
            row = model.GridRow(index.row());
            // A detail row reports its master's row number but no column, which is what marks it
            // as holding no record.
            return model.DetailRow(index.row()) >= 0 ? nullptr : model.ColumnAt(index.column());
        },
        [&grid](const QModelIndex& index) { grid.DropDownMemo(index); },
        [&grid](const QModelIndex& index) {
            if (GridColumn* column = grid.Model()->ColumnAt(index.column()))
                grid.ClickCellButton(grid.Model()->GridRow(index.row()), *column);
        });
}

// The rows' header. Its width is the widest opener of the rows it samples
// (a couple of hundred), and an item added or read again makes it measure
// them all once more; the openers are a few texts ("", "+", "−"), so each
// text is measured once for the header's font and style.
class RowHeader : public QHeaderView {
public:
    explicit RowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
    {
        // As the view's own rows' header behaves.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        const QAbstractItemModel* rows = model();
        if (!rows)
            return QHeaderView::sectionSizeFromContents(logicalIndex);
        // If a section had its own font, picture, alignment or size, its text alone would not
        // determine its size, so such sections bypass the remembered sizes.
        for (const int role : {Qt::FontRole, Qt::DecorationRole, Qt::TextAlignmentRole, Qt::SizeHintRole})
            if (rows->headerData(logicalIndex, orientation(), role).isValid())
                return QHeaderView::sectionSizeFromContents(logicalIndex);
        // The font and style are told by their change events; these two are not.
        const size_t look = qHashMulti(0, isSortIndicatorShown(), int(defaultAlignment()));
        if (look != look_) {
            // A new look makes the sizes wrong for every text, not just for the one asked about.
            measured_.clear();
            look_ = look;
        }
        const QString text = rows->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        const auto known = measured_.constFind(text);
        if (known != measured_.cend())
            return *known;
        const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        measured_.insert(text, size);
        return size;
    }

    void changeEvent(QEvent* event) override
    {
        // Cleared before the base class sees the event, because handling it may already ask for
        // sizes again.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            measured_.clear();
        QHeaderView::changeEvent(event);
    }

private:
    mutable QHash<QString, QSize> measured_;
    mutable size_t look_ = 0;
};

} // namespace

// ------------------------------------------------------------------ FixedColumnsView

// The columns of a DBGrid's fixed bands, drawn over the left of the grid so
// that they stay while the other columns scroll. It shows the grid's own
// model through the grid's selection, so clicks, ticks and the current row
// are the grid's; the grid keeps the focus.
class FixedColumnsView : public QTableView {
public:
    explicit FixedColumnsView(DBGrid& grid) : QTableView(&grid), grid_(grid)
    {
        setFocusPolicy(Qt::NoFocus);
        setFrameStyle(QFrame::NoFrame);
        setHorizontalHeader(new GridHeader(grid.Data(), this));
        verticalHeader()->hide();
        // Both views need the same row height, or their rows would drift apart as they scroll.
        verticalHeader()->setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setItemDelegate(TableCellDelegate(this, grid));
        setModel(grid.model());
        // setModel gives the view a selection of its own, so the grid's is put in place after it;
        // in the other order it would be replaced.
        setSelectionModel(grid.selectionModel());
        verticalScrollBar()->setValue(grid.verticalScrollBar()->value());
        // The bars drive each other, so scrolling over either part moves both. It does not go
        // round in circles, because a scroll bar set to the value it already has sends no signal.
        connect(grid.verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, grid.verticalScrollBar(), &QScrollBar::setValue);
        // Clicks here are passed on as the grid's own signals, so the handlers connected to the
        // grid run whichever part was clicked.
        connect(this, &QAbstractItemView::clicked, &grid, &QAbstractItemView::clicked);
        connect(this, &QAbstractItemView::doubleClicked, &grid, &QAbstractItemView::doubleClicked);
        connect(horizontalHeader(), &QHeaderView::sectionClicked, grid.horizontalHeader(), &QHeaderView::sectionClicked);
        // The view moves its spans with the rows it is told of; the detail
        // rows' spans are set again after that.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(grid.model(), signal, this, [&grid] { grid.ApplySpans(); });
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // This view takes no focus itself, so the grid is given it by hand and keys pressed after
        // the click reach the grid.
        grid_.setFocus(Qt::MouseFocusReason);
        QTableView::mousePressEvent(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        if (!PaintSuspended(grid_.Data()))
            QTableView::paintEvent(event);
    }

private:
    DBGrid& grid_;
};

// ------------------------------------------------------------------ DBGrid

DBGrid::DBGrid(QWidget* parent, const QString& name, data::DataSource* source, ControlKind kind)
    : GridControl<QTableView>(parent, name, kind)
{
    setItemDelegate(TableCellDelegate(this, *this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setVerticalHeader(new RowHeader(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    header_ = new GridHeader(data_, this);
    header_->setHighlightSections(true);
    // Installed before the footer is made, because the footer keeps the header it is given and
    // draws by its sections.
    setHorizontalHeader(header_);
    footer_ = new GridFooter(this, horizontalHeader());
    footer_->hide();
    model_ = new DataSetTableModel(data_, this);
    setModel(model_);

    // The order matters: the model takes the new columns first, then widths, bands and geometry
    // follow from them, and the current row is shown at the end, since the model's reset has
    // dropped the view's current cell.
    data_.OnReset = [this] {
        model_->RebuildColumns();
        for (int section = 0; section < model_->columnCount(); ++section) {
            int width = model_->ColumnAt(section)->Width();
            // A column made from a field shows its whole title, as the
            // classic grid sizes its default columns.
            if (data_.AutoColumns() || fit_captions_)
                width = std::max(width, horizontalHeader()->sectionSizeHint(section));
            setColumnWidth(section, width);
        }
        header_->BandsChanged();
        updateGeometries();
        RefreshFooter();
        FollowCurrent();
    };
    data_.OnRowsAdded = [this](int first, int last) { model_->RowsAdded(first, last); };
    data_.OnRowChanged = [this](int) {
        if (!PaintSuspended(data_)) {
            viewport()->update();
            if (fixed_)
                fixed_->viewport()->update();
        }
        RefreshFooter();
    };
    // A change of columns takes the same path as new rows, since both rebuild the model.
    data_.OnColumnsChanged = [this] { data_.OnReset(); };
    data_.OnCurrentChanged = [this] { FollowCurrent(); };
    // Runs when the dataset is about to store the record, so text still in an open cell is not
    // left out of it.
    data_.OnUpdateData = [this] { CommitOpenEditor(); };

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (GridColumn* column = model_->ColumnAt(section); column && OnTitleClick)
            RunHandler(this, [this, column] { OnTitleClick(*column); });
    });
    // The fixed columns copy their widths from the grid, so a resized section means placing them
    // again.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceFixedColumns(); });
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (GridColumn* column = model_->ColumnAt(index.column()); column && OnCellClick)
            RunHandler(this, [this, column] { OnCellClick(*column); });
    });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (OnDblClick && model_->DetailRow(index.row()) < 0)
            RunHandler(this, OnDblClick);
    });
    // A row the user moves to becomes the dataset's current record. following_ is set while the
    // program moves the cell, so that such a move is not sent back to the dataset.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // A detail row belongs to its master, which is current already.
        if (following_ || !current.isValid() || model_->DetailRow(current.row()) >= 0)
            return;
        RunHandler(this, [this, row = model_->GridRow(current.row())] { data_.MakeCurrent(row); });
    });
    // Connected after setModel, so the table has already shifted its spans for the new rows by the
    // time ApplySpans sets them again.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { ApplySpans(); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { ApplySpans(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { ApplySpans(); });
    // Last, because linking a source resets the grid data at once, and the hooks then need the
    // header, footer and model made above.
    if (source)
        SetDataSource(source);
}

DBGrid::~DBGrid()
{
    // The views read the grid data, which goes before them: detach first.
    going_ = true;
    // The level's hooks reach into this grid, so they are taken off before its parts go.
    if (level_) {
        level_->Data().OnReset = nullptr;
        level_->Data().OnRowsAdded = nullptr;
        level_->Data().OnColumnsChanged = nullptr;
    }
    // Left as a child widget, it would live until the base destructor, after the grid data it
    // reads is gone.
    delete fixed_;
    fixed_ = nullptr;
    // Letting go of the model can make the view lay itself out again; PlaceFixedColumns then
    // returns at once because going_ is set.
    setModel(nullptr);
    data_.OnReset = nullptr;
    data_.OnRowsAdded = nullptr;
    data_.OnRowChanged = nullptr;
    data_.OnColumnsChanged = nullptr;
    data_.OnCurrentChanged = nullptr;
    data_.OnUpdateData = nullptr;
}

// Null also while the fixed view exists but is hidden, as during an edit in a fixed column.
QTableView* DBGrid::FixedColumns() const { return fixed_ && !fixed_->isHidden() ? fixed_ : nullptr; }

int DBGrid::FixedWidth() const
{
    // The fixed bands' columns come first.
    int width = 0;
    // Stops at the first section that scrolls, which is enough because ShownColumns puts the fixed
    // ones in front.
    for (int section = 0; section < model_->columnCount() && data_.InFixedBand(*model_->ColumnAt(section)); ++section)
        width += columnWidth(section);
    return width;
}

// Lays the fixed view over the left of the grid, or hides it when no band is fixed or a fixed cell
// is being typed into. It is made the first time it is needed and then kept.
void DBGrid::PlaceFixedColumns()
{
    if (going_)
        return;
    const int width = FixedWidth();
    if (width == 0 || fixed_editing_) {
        if (fixed_)
            fixed_->hide();
        return;
    }
    if (!fixed_) {
        fixed_ = new FixedColumnsView(*this);
        // The others scroll under the fixed columns pixel by pixel.
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Detail rows may be open already, and the new view knows nothing of their spans.
        ApplySpans();
    }
    for (int section = 0; section < model_->columnCount(); ++section) {
        const bool fixed = data_.InFixedBand(*model_->ColumnAt(section));
        // Both views have the same sections, so this one hides those that scroll; a section number
        // means the same column in each.
        fixed_->setColumnHidden(section, !fixed);
        if (fixed)
            fixed_->setColumnWidth(section, columnWidth(section));
    }
    const QRect rows = viewport()->geometry();
    const QHeaderView* header = horizontalHeader();
    fixed_->horizontalHeader()->setFixedHeight(header->isHidden() ? 0 : header->height());
    fixed_->horizontalHeader()->setVisible(!header->isHidden());
    const int top = header->isHidden() ? rows.top() : header->geometry().top();
    // Reaches from the top of the header to the last pixel row of the viewport: with the top at 0
    // and a bottom of 219 it is 220 high. The width stops at the viewport's, so wide fixed bands
    // do not cover the scroll bar.
    fixed_->setGeometry(rows.left(), top, std::min(width, rows.width()), rows.bottom() + 1 - top);
    fixed_->show();
    fixed_->raise();
}

GridColumn* DBGrid::SelectedColumn() const { return model_->ColumnAt(currentIndex().column()); }


// Moves the current cell sideways in its row, or to row 0 when there is no current cell. A column
// that is not shown is ignored.
void DBGrid::SetSelectedColumn(const GridColumn& column)
{
    const int section = model_->SectionOf(column);
    if (section < 0)
        return;
    const int row = std::max(currentIndex().row(), 0);
    // Keeps the currentRowChanged handler from moving the dataset while the program sets the cell.
    following_ = true;
    setCurrentIndex(model_->index(row, section));
    following_ = false;
}

void DBGrid::SetFitCaptions(bool fit)
{
    fit_captions_ = fit;
    data_.OnReset();
}

// Returns the text the footer last received and computes nothing. A hidden column has section -1,
// for which the footer has no text.
QString DBGrid::FooterText(const QString& fieldName)
{
    const GridColumn* column = Column(fieldName);
    return column && footer_visible_ ? footer_->TextOf(model_->SectionOf(*column)) : QString();
}

// Skipped while the footer is hidden or the dataset's controls are disabled, because each summary
// loads and walks the whole result.
void DBGrid::RefreshFooter()
{
    if (!footer_visible_ || PaintSuspended(data_))
        return;
    std::vector<std::pair<int, QString>> texts;
    for (int section = 0; section < model_->columnCount(); ++section) {
        GridColumn* column = model_->ColumnAt(section);
        if (column->Summary() != SummaryKind::None)
            texts.emplace_back(section, data_.FooterText(column->Index()));
    }
    footer_->SetTexts(std::move(texts));
}

// Moves the view's cell to the dataset's current record, keeping the column the user was in. With
// no current row the cell stays where it is.
void DBGrid::FollowCurrent()
{
    const int current = data_.CurrentRow();
    const int row = current < 0 ? -1 : model_->ModelRow(current);
    following_ = true;
    // A row added at the end scrolls the view to its bottom, where the view
    // would read the next page at once, inside the save that added the row.
    // The page is read once the code is done, if the last row is still shown.
    model_->HoldFetching(true);
    // Undone by a guard, so both flags are cleared however the function ends; left set, they would
    // stop paging and row changes for good.
    const auto done = qScopeGuard([this] {
        model_->HoldFetching(false);
        following_ = false;
    });
    const int column = std::max(currentIndex().column(), 0);
    if (row >= 0 && row < model_->rowCount()) {
        setCurrentIndex(model_->index(row, column));
        if (!PaintSuspended(data_))
            scrollTo(model_->index(row, column));
    }
    // Several moves in a row queue one check, not one each. The timer belongs to the grid, so it
    // is dropped if the grid goes first.
    if (!fetch_check_queued_ && data_.CanFetchMore()) {
        fetch_check_queued_ = true;
        QTimer::singleShot(0, this, [this] { FetchWhenLastRowShown(); });
    }
}

void DBGrid::FetchWhenLastRowShown()
{
    // Cleared before anything can return, so that the next move can queue a check again.
    fetch_check_queued_ = false;
    const int last = model_->rowCount() - 1;
    if (going_ || !model_->canFetchMore({}))
        return;
    // With no rows at all there is nothing to look for on the screen, and a page is read anyway:
    // the filter may have refused every record so far.
    if (last < 0 || viewport()->rect().intersects(visualRect(model_->index(last, 0))))
        model_->fetchMore({});
}

// Once the base class has opened an editor, puts the record in edit state, so that a lock or a
// refusal shows before the user has typed the whole value.
bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!QTableView::edit(index, trigger, event))
        return false;
    // Check boxes store and post on their own; only a text editor opens here.
    const GridColumn* column = model_->ColumnAt(index.column());
    if (column && !column->IsCheckBox() && EditorMode()) {
        // A fixed column is typed into where it is drawn: the fixed columns
        // step aside while the editor is open.
        if (fixed_ && data_.InFixedBand(*column)) {
            fixed_editing_ = true;
            // Scrolled fully left, the grid's own copy of the fixed column lies where the fixed
            // view showed it, and the editor opens there.
            horizontalScrollBar()->setValue(0);
            fixed_->hide();
        }
        RunHandler(this, [&] {
            // The row comes first, because Edit acts on the dataset's current record. Without
            // AutoEdit the dataset keeps its state here.
            data_.MakeCurrent(model_->GridRow(index.row()));
            data::DataSet* dataSet = data_.DataSet();
            const data::DataSource* source = data_.DataSource();
            if (dataSet && dataSet->State() == data::dsBrowse && source && source->AutoEdit())
                dataSet->Edit();
        });
    }
    return true;
}

// Gives the grid one level of detail rows, matched by key. Another call replaces the level before
// it.
GridLevel& DBGrid::AddLevel(data::DataSource* source, const QString& masterKey, const QString& detailKey)
{
    // GridLevel sets hooks of its own to drop its index. The ones assigned below take their place,
    // which is why they must call Invalidate themselves.
    level_ = std::make_unique<GridLevel>(source, masterKey, detailKey);
    GridData& detail = level_->Data();
    // Details read again may no longer be those shown: every row closes.
    detail.OnReset = [this] {
        // Before the rows close, so that whatever asks for details afterwards builds the index
        // from the new records.
        level_->Invalidate();
        CollapseAll();
        verticalHeader()->viewport()->update();
    };
    detail.OnRowsAdded = [this](int, int) { level_->Invalidate(); };
    detail.OnColumnsChanged = [this] { viewport()->update(); };
    model_->SetLevel(level_.get());
    // A press on a row's header opens or closes its details (and makes the
    // row current); it no longer selects rows by itself.
    verticalHeader()->disconnect(SIGNAL(sectionPressed(int)), this);
    verticalHeader()->disconnect(SIGNAL(sectionEntered(int)), this);
    connect(verticalHeader(), &QHeaderView::sectionPressed, this, [this](int section) { ToggleRow(section); });
    // Keeps room for an opener even when no row shown has one, so the header does not change width
    // as details appear.
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("+")) + 12);
    data_.OnReset();
    return *level_;
}

GridLevel* DBGrid::Level() const { return level_.get(); }

int DBGrid::DetailCount(int row) const { return model_->DetailCount(row); }

// The field must be among the level's columns, and the text comes out as that column formats it.
// Positions out of range give an empty text.
QString DBGrid::DetailText(int row, int detailRow, const QString& fieldName) const
{
    const GridColumn* column = level_ ? level_->Data().Column(fieldName) : nullptr;
    if (!column || row < 0 || row >= data_.RowCount())
        return {};
    const std::vector<int>& rows = level_->RowsOf(data_, row);
    return detailRow >= 0 && size_t(detailRow) < rows.size()
               ? level_->Data().CellText(rows[size_t(detailRow)], column->Index()) : QString();
}

bool DBGrid::Expanded(int row) const { return model_->Expanded(row); }

// The handlers run only when the row really changed state: opening an open row, or one without
// details, stays silent.
void DBGrid::SetExpanded(int row, bool expanded)
{
    if (!level_ || row < 0 || row >= data_.RowCount() || !model_->SetExpanded(row, expanded))
        return;
    const auto& handler = expanded ? OnRowExpanded : OnRowCollapsed;
    if (handler)
        handler(row);
}

void DBGrid::CollapseAll()
{
    // From the last, so that the rows above keep their places.
    std::vector<int> rows = model_->ExpandedRows();
    // Closed through SetExpanded, so OnRowCollapsed runs for each of them.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        SetExpanded(*row, false);
}

void DBGrid::ToggleRow(int modelRow)
{
    if (!level_ || model_->DetailRow(modelRow) >= 0)
        return;
    const int row = model_->GridRow(modelRow);
    RunHandler(this, [&] {
        if (Expanded(row)) {
            SetExpanded(row, false);
            return;
        }
        // The row opened is the user's row: moving there may close others.
        data_.MakeCurrent(row);
        // row counts grid rows, so it still names the same master if rows above it were closed by
        // the move; modelRow might not.
        SetExpanded(row, true);
    });
}

// Joins the cells of every detail row again from scratch, after any change of rows. With 5 columns
// of which 2 are fixed, cells 0 and 1 become one, and cells 2 to 4 become the one that carries the
// line.
void DBGrid::ApplySpans()
{
    if (!level_ || going_)
        return;
    clearSpans();
    if (fixed_)
        fixed_->clearSpans();
    // The fixed part of a detail row is one empty cell; the line runs over
    // the rest.
    const int columns = model_->columnCount();
    const int first = model_->DetailColumn();
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->DetailRow(row) < 0)
            continue;
        // A single cell needs no span, and Qt warns about one of size 1 by 1.
        if (columns - first > 1)
            setSpan(row, first, 1, columns - first);
        if (first > 1) {
            setSpan(row, 0, 1, first);
            if (fixed_)
                fixed_->setSpan(row, 0, 1, first);
        }
    }
}

void DBGrid::DropDownMemo(const QModelIndex& index)
{
    const GridColumn* column = model_->ColumnAt(index.column());
    if (!column || !column->IsMemo() || model_->DetailRow(index.row()) >= 0)
        return;
    // One popup at a time: the earlier one is closed through its window, the frame around the
    // text.
    if (memo_popup_)
        memo_popup_->window()->close();
    auto* frame = new QFrame(this, Qt::Popup);
    // The frame deletes itself when it closes, and the text box with it, so each opening makes a
    // new one.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    memo_popup_ = new QPlainTextEdit(frame);
    memo_popup_->setObjectName(QStringLiteral("MemoPopup"));
    memo_popup_->setReadOnly(true);
    // The display text of a memo stops at its first line; the edit value holds all of it.
    memo_popup_->setPlainText(model_->data(index, Qt::EditRole).toString());
    layout->addWidget(memo_popup_);
    const QRect cell = visualRect(index);
    frame->resize(std::max(cell.width(), 320), 160);
    // Placed just below the cell, in screen coordinates because a popup is a window of its own.
    frame->move(viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 1)));
    frame->show();
    memo_popup_->setFocus();
}

QPlainTextEdit* DBGrid::MemoPopup() const { return memo_popup_; }

void DBGrid::ClickCellButton(int row, GridColumn& column)
{
    // Tested again here, since the call may come from code and not from a drawn button.
    if (!column.HasEllipsisButton(row) || !OnCellButtonClick)
        return;
    // The button acts on its own row.
    if (row != data_.CurrentRow())
        data_.MakeCurrent(row);
    RunHandler(this, [this, &column] { OnCellButtonClick(column); });
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    // Alt+Down opens a memo. The keypad flag is masked out because some keyboards and platforms
    // set it on arrow keys.
    if (event->key() == Qt::Key_Down && (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier
        && !EditorMode()) {
        if (const GridColumn* column = model_->ColumnAt(currentIndex().column()); column && column->IsMemo()) {
            DropDownMemo(currentIndex());
            event->accept();
            return;
        }
    }
    const int current = data_.CurrentRow();
    // Plus opens and minus closes the current row's details, from the keypad too. While an editor
    // is open the keys belong to the typed text.
    if (level_ && !EditorMode() && current >= 0 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus)) {
        RunHandler(this, [&] { SetExpanded(current, event->key() == Qt::Key_Plus); });
        // Going on to the base class would start an edit with the typed sign, as any key opens an
        // editor here.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // The editor is gone by now, so the fixed columns, hidden when it opened, can come back over
    // their place.
    if (fixed_editing_) {
        fixed_editing_ = false;
        PlaceFixedColumns();
    }
}

// The base class counts a column as visible even when the fixed view covers it, so the part
// covered is scrolled free afterwards. With 100 pixels fixed and the column at 60, it scrolls back
// by 40 and the column starts at 100.
void DBGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    const GridColumn* column = model_->ColumnAt(index.column());
    if (!FixedColumns() || !column || data_.InFixedBand(*column))
        return;
    const int covered = FixedWidth() - columnViewportPosition(index.column());
    if (covered > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
}

// Writes an open cell editor into its field and closes it; called through OnUpdateData when the
// dataset stores a record.
void DBGrid::CommitOpenEditor()
{
    if (!EditorMode())
        return;
    // The item view ignores widgets that are not its editors. The editor is
    // closed too, so it cannot write the same text again after the post.
    for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden children of the viewport are passed over, such as an editor already closed but
        // not yet deleted.
        if (editor->isVisible()) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

// The base call comes first, since it settles the footer's margin and with it the viewport that
// the fixed columns are laid over.
void DBGrid::updateGeometries()
{
    GridControl::updateGeometries();
    PlaceFixedColumns();
}

int DBGrid::sizeHintForColumn(int column) const
{
    // A list of 100 000 rows is sized as fast as one of ten: its widths come
    // from what the user sees first, not from every text it holds.
    constexpr int kMostRowsSampled = 50;
    // Qt may ask while the constructor is still at work and there is no model yet; -1 says that
    // there is no hint.
    if (!model_ || column < 0 || column >= model_->columnCount())
        return -1;
    ensurePolished();
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    // As many rows as fit in the viewport and one more, up to 50: a height of 400 with rows of 20
    // samples 21.
    const int sampled = std::clamp(viewport()->height() / rowHeight + 1, 1, kMostRowsSampled);
    // Starts at the first row on screen. logicalIndexAt gives -1 when there is none, which becomes
    // row 0.
    const int top = std::max(0, verticalHeader()->logicalIndexAt(0));
    const int end = std::min(model_->rowCount(), top + sampled);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int hint = 0;
    for (int row = top; row < end; ++row) {
        if (isRowHidden(row))
            continue;
        const QModelIndex index = model_->index(row, column);
        if (QWidget* editor = indexWidget(index))
            hint = std::max(hint, editor->sizeHint().width());
        hint = std::max(hint, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    // One more pixel for the line the grid draws at the right of the column.
    return showGrid() ? hint + 1 : hint;
}

// ------------------------------------------------------------------ GridLevel

GridLevel::GridLevel(data::DataSource* source, QString masterKey, QString detailKey)
    : master_key_(std::move(masterKey)), detail_key_(std::move(detailKey))
{
    data_.SetDataSource(source);
    // A change of the details just marks the index as stale; it is built again when rows are next
    // asked for.
    data_.OnReset = [this] { index_built_ = false; };
    data_.OnRowsAdded = [this](int, int) { index_built_ = false; };
}

// Finds a master's detail rows through an index from key text to rows, built at the first call, so
// that each master does not search the whole detail set. Keys meet as text: the number 7 finds
// details whose key reads "7". The reference is good until the index is built again, so do not
// keep it.
const std::vector<int>& GridLevel::RowsOf(const QVariant& key)
{
    if (!index_built_) {
        by_key_.clear();
        // An index over some pages would miss details, so the whole set is read first.
        data_.FetchAll();
        data::DataSet* dataSet = data_.DataSet();
        data::Field* keyField = dataSet && dataSet->Active() ? dataSet->FindField(detail_key_) : nullptr;
        for (int row = 0; keyField && row < data_.RowCount(); ++row) {
            QString value;
            dataSet->WithRecord(*dataSet->RecordAt(data_.RecordIndex(row)), [&] { value = keyField->AsString(); });
            by_key_[value].push_back(row);
        }
        // Set at the very end, because loading the rows above may run the hooks that clear it.
        index_built_ = true;
    }
    // Lets a key without details return a reference too, to one shared empty list.
    static const std::vector<int> none;
    const auto found = by_key_.find(key.toString());
    return found == by_key_.end() ? none : found->second;
}

const std::vector<int>& GridLevel::RowsOf(const GridData& master, int masterRow)
{
    return RowsOf(master.RecordValue(masterRow, master_key_));
}

// Joins the visible columns into one text, such as "Item: 3   Amount: 10", since a detail row is
// drawn as a single cell.
QString GridLevel::Line(int detailRow)
{
    QStringList parts;
    for (int i = 0; i < data_.ColumnCount(); ++i)
        if (data_.Columns(i).Visible())
            parts << data_.Columns(i).Caption() + QStringLiteral(": ") + data_.CellText(detailRow, i);
    return parts.join(QStringLiteral("   "));
}

// ------------------------------------------------------------------ GridTreeModel

// Rows of a banded grid as a tree: group rows (when grouping) over master
// rows, master rows over their detail rows (when there is a level). An
// index's internal id tells its kind and position.
class GridTreeModel : public QAbstractItemModel {
public:
    explicit GridTreeModel(BandedDBGrid& grid) : QAbstractItemModel(&grid), grid_(grid) {}

    // Starts at 1, so an id of 0 is none of the three kinds.
    enum Kind : quintptr { GroupNode = 1, MasterNode = 2, DetailNode = 3 };
    // An id packs three numbers and needs 64 bits: the kind from bit 60, the master's grid row in
    // the 36 bits from 24 to 59, and a group number or detail position in the low 24. A group
    // number or detail position must therefore stay below 16,777,216.
    static constexpr int kKindShift = 60;
    static constexpr int kMasterShift = 24;
    static constexpr quintptr kLow = (quintptr(1) << kMasterShift) - 1;
    static constexpr quintptr kMasterMask = (quintptr(1) << (kKindShift - kMasterShift)) - 1;

    // Detail 2 of master 5 becomes kind 3 in the top bits and (5 << 24) + 2 = 83886082 below. The
    // model needs no node objects, since an index carries its whole position.
    static quintptr Id(Kind kind, quintptr master, quintptr low = 0)
    {
        return (quintptr(kind) << kKindShift) | (master << kMasterShift) | low;
    }
    static Kind KindOf(const QModelIndex& index) { return Kind(index.internalId() >> kKindShift); }
    // Means something for master and detail rows; a group's id holds 0 here, so test the kind
    // first.
    static int MasterOf(const QModelIndex& index) { return int((index.internalId() >> kMasterShift) & kMasterMask); }
    static int LowOf(const QModelIndex& index) { return int(index.internalId() & kLow); }

    struct Group {
        QString text;
        std::vector<int> rows;
    };

    // Reads the columns and groups again under a model reset. With the texts B, A, B in rows 0 to
    // 2, the groups are A with row 1 and B with rows 0 and 2, and group_of_ is 1, 0, 1.
    void Rebuild()
    {
        beginResetModel();
        columns_ = grid_.data_.ShownColumns();
        groups_.clear();
        group_of_.clear();
        GridData& data = grid_.data_;
        const GridColumn* by = grid_.group_by_.isEmpty() ? nullptr : data.Column(grid_.group_by_);
        if (by && data.Active()) {
            // Groups show how many rows they have, so grouping needs the whole result and not just
            // the first page.
            data.FetchAll();
            // Grouped by the text the cells show, so values that look alike under the column's
            // format fall together. The map puts the groups in order of that text, and rows keep
            // the grid's order inside a group.
            std::map<QString, std::vector<int>> buckets;
            for (int row = 0; row < data.RowCount(); ++row)
                buckets[data.CellText(row, by->Index())].push_back(row);
            group_of_.assign(size_t(data.RowCount()), 0);
            for (auto& [text, rows] : buckets) {
                // The way back from a row to its group, which parent() needs. Filled before the
                // rows are moved into the group below.
                for (int row : rows)
                    group_of_[size_t(row)] = int(groups_.size());
                groups_.push_back({text, std::move(rows)});
            }
        }
        endResetModel();
    }
    // Goes by the name alone, so with a closed dataset the tree is grouped but has no groups.
    bool Grouped() const { return !grid_.group_by_.isEmpty(); }
    const std::vector<Group>& Groups() const { return groups_; }
    const std::vector<int>& Columns() const { return columns_; }
    // The grid column a master row's cell shows; null for group and detail rows.
    const GridColumn* ColumnOf(const QModelIndex& index) const
    {
        return index.isValid() && KindOf(index) == MasterNode && size_t(index.column()) < columns_.size()
                   ? &grid_.data_.Columns(columns_[size_t(index.column())]) : nullptr;
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        if (row < 0 || column < 0 || row >= rowCount(parent))
            return {};
        if (!parent.isValid())
            return Grouped() ? createIndex(row, column, Id(GroupNode, 0, quintptr(row)))
                             : createIndex(row, column, Id(MasterNode, quintptr(row)));
        // The row inside a group is a position in the group's list; the id receives the grid row
        // found there, so later calls need no group to read the record.
        if (KindOf(parent) == GroupNode)
            return createIndex(row, column, Id(MasterNode, quintptr(groups_[size_t(parent.row())].rows[size_t(row)])));
        return createIndex(row, column, Id(DetailNode, quintptr(MasterOf(parent)), quintptr(row)));
    }

    // Works out the parent from the id alone: a detail leads to its master, a master to its group
    // when grouping, and a group to the root.
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid())
            return {};
        switch (KindOf(child)) {
        case GroupNode: return {};
        case MasterNode: return Grouped() ? GroupIndex(group_of_.at(size_t(MasterOf(child)))) : QModelIndex();
        case DetailNode: return MasterIndex(MasterOf(child));
        }
        return {};
    }

    int rowCount(const QModelIndex& parent) const override
    {
        if (!parent.isValid())
            return Grouped() ? int(groups_.size()) : grid_.data_.RowCount();
        // By Qt's convention only the first column has children.
        if (parent.column() > 0)
            return 0;
        switch (KindOf(parent)) {
        case GroupNode: return int(groups_[size_t(parent.row())].rows.size());
        // The cast is needed because DetailCount is not const: it may build the level's index.
        case MasterNode: return grid_.level_ ? const_cast<BandedDBGrid&>(grid_).DetailCount(MasterOf(parent)) : 0;
        case DetailNode: return 0;
        }
        return 0;
    }

    bool hasChildren(const QModelIndex& parent) const override
    {
        // Without a level no master can have children, so the answer is given without counting.
        if (parent.isValid() && KindOf(parent) == MasterNode && !grid_.level_)
            return false;
        return QAbstractItemModel::hasChildren(parent);
    }

    // At least 1 even before there are columns, because the base hasChildren denies children to a
    // row when the column count is 0.
    int columnCount(const QModelIndex&) const override { return std::max(int(columns_.size()), 1); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        GridData& data = grid_.data_;
        // Null for group and detail rows, so the alignment and picture below concern master cells
        // alone.
        if (const GridColumn* column = ColumnOf(index)) {
            if (role == Qt::TextAlignmentRole)
                return int(QtAlignment(column->Alignment()));
            if (column->HasPicture()) {
                if (role == Qt::DecorationRole)
                    return column->Picture(MasterOf(index));
                if (role == Qt::DisplayRole)
                    return {};
            }
        }
        if (role != Qt::DisplayRole)
            return {};
        switch (KindOf(index)) {
        case GroupNode: return index.column() == 0 ? grid_.GroupText(index.row()) : QString();
        case MasterNode:
            // The test matters when there are no columns, as columnCount still reports one.
            return size_t(index.column()) < columns_.size() ? data.CellText(MasterOf(index), columns_[size_t(index.column())])
                                                            : QString();
        case DetailNode: {
            // A detail row spans the master's columns: its own captions and values.
            const std::vector<int>& rows = grid_.level_->RowsOf(MasterKey(MasterOf(index)));
            // The line stands in the first column, which is spanned over the others. The size is
            // tested because the details may have been read again since the index was made.
            if (index.column() > 0 || size_t(LowOf(index)) >= rows.size())
                return QString();
            return grid_.level_->Line(rows[size_t(LowOf(index))]);
        }
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || size_t(section) >= columns_.size())
            return {};
        return grid_.data_.Columns(columns_[size_t(section)]).Caption();
    }

    bool canFetchMore(const QModelIndex& parent) const override
    {
        // When grouping, Rebuild has already loaded every row, so there is nothing left to page
        // in.
        return !parent.isValid() && !Grouped() && grid_.data_.CanFetchMore();
    }
    void fetchMore(const QModelIndex& parent) override
    {
        if (parent.isValid() || Grouped())
            return;
        const data::DataSet* dataSet = grid_.data_.DataSet();
        RunHandler(this, [&] { grid_.data_.FetchMore(dataSet ? dataSet->PageSize() : 100); });
    }

    // Rows appended at the root (no grouping).
    void RowsAdded(int first, int last)
    {
        beginInsertRows({}, first, last);
        endInsertRows();
    }

    QVariant MasterKey(int row) const { return grid_.data_.RecordValue(row, grid_.level_->MasterKey()); }

private:
    QModelIndex GroupIndex(int group) const { return createIndex(group, 0, Id(GroupNode, 0, quintptr(group))); }
    QModelIndex MasterIndex(int row) const
    {
        // The row number must be the one index() used for the same master, which is its place
        // inside its group: grid row 2 in a group holding rows 0 and 2 is at position 1.
        const int position = Grouped() ? int(std::find(groups_[size_t(group_of_[size_t(row)])].rows.begin(),
                                                       groups_[size_t(group_of_[size_t(row)])].rows.end(), row)
                                             - groups_[size_t(group_of_[size_t(row)])].rows.begin())
                                       : row;
        return createIndex(position, 0, Id(MasterNode, quintptr(row)));
    }

    BandedDBGrid& grid_;
    std::vector<int> columns_;
    std::vector<Group> groups_;
    std::vector<int> group_of_;
};

// ------------------------------------------------------------------ BandedDBGrid

BandedDBGrid::BandedDBGrid(QWidget* parent, const QString& name, data::DataSource* source)
    : GridControl<QTreeView>(parent, name, ControlKind::BandedGrid)
{
    header_ = new GridHeader(data_, this);
    header_->setSectionsMovable(true);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setStretchLastSection(false);
    setHeader(header_);
    // Tells the tree that all rows are equally high, which spares it measuring each of them.
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    footer_ = new GridFooter(this, header());
    footer_->hide();
    model_ = new GridTreeModel(*this);
    setModel(model_);
    setItemDelegate(new CellStyleDelegate(this, OnDrawColumnCell, [this](const QModelIndex& index, int& row) {
        row = GridTreeModel::MasterOf(index);
        return model_->ColumnOf(index);
    }));
    // Detail rows are spanned when their master opens, so the details of closed rows need no
    // attention.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& parent) {
        if (GridTreeModel::KindOf(parent) != GridTreeModel::MasterNode)
            return;
        for (int row = 0; row < model_->rowCount(parent); ++row)
            setFirstColumnSpanned(row, parent, true);
    });

    data_.OnReset = [this] { ApplyColumns(); };
    data_.OnColumnsChanged = [this] { ApplyColumns(); };
    // New rows may belong to any group, so a grouped tree is built again; otherwise they are
    // appended at the end.
    data_.OnRowsAdded = [this](int first, int last) {
        if (model_->Grouped())
            ApplyColumns();
        else
            model_->RowsAdded(first, last);
    };
    data_.OnRowChanged = [this](int) {
        if (!PaintSuspended(data_))
            viewport()->update();
        RefreshFooter();
    };
    // Followed only without grouping, where a grid row and its position at the root are the same
    // number.
    data_.OnCurrentChanged = [this] {
        const int row = data_.CurrentRow();
        if (row >= 0 && !model_->Grouped())
            setCurrentIndex(model_->index(row, 0, {}));
    };
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
        const std::vector<int>& columns = model_->Columns();
        if (size_t(section) < columns.size() && OnTitleClick)
            RunHandler(this, [this, index = columns[size_t(section)]] { OnTitleClick(data_.Columns(index)); });
    });
    // A click on a master row makes its record current. Clicks on group and detail rows leave the
    // dataset where it is.
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (GridTreeModel::KindOf(index) == GridTreeModel::MasterNode)
            RunHandler(this, [this, row = GridTreeModel::MasterOf(index)] { data_.MakeCurrent(row); });
    });
    connect(this, &QTreeView::doubleClicked, this, [this] {
        if (OnDblClick)
            RunHandler(this, OnDblClick);
    });
    // Last, as linking the source runs the hooks, which need the header, footer and model.
    if (source)
        SetDataSource(source);
}

BandedDBGrid::~BandedDBGrid()
{
    // The model reads data_, so the view lets go of it first; then the hooks go, as they reach
    // into this grid.
    setModel(nullptr);
    data_.OnReset = nullptr;
    data_.OnColumnsChanged = nullptr;
    data_.OnRowsAdded = nullptr;
    data_.OnRowChanged = nullptr;
    data_.OnCurrentChanged = nullptr;
}

GridColumn& BandedDBGrid::AddColumn(const QString& fieldName, const QString& caption, int width, const QString& band)
{
    GridColumn& column = data_.AddColumn(fieldName, caption, width);
    column.SetBand(band);
    return column;
}

QString BandedDBGrid::BandCaption(const QString& name) const
{
    const GridBand* band = data_.FindBand(name);
    return band ? band->caption : QString();
}

// The one path for any change of columns, groups or levels. The model is rebuilt first, because
// widths, spans and footer are all worked out from its new columns; the reset closes open
// branches.
void BandedDBGrid::ApplyColumns()
{
    model_->Rebuild();
    setRootIsDecorated(model_->Grouped() || level_);
    const std::vector<int>& columns = model_->Columns();
    // The first column also holds the tree's indentation.
    const int indent = indentation() * ((model_->Grouped() ? 1 : 0) + (level_ ? 1 : 0));
    // With an indentation of 20, grouping and a level add 40 pixels to the first section, so its
    // text keeps the width the column asked for.
    for (size_t section = 0; section < columns.size(); ++section)
        setColumnWidth(int(section), data_.Columns(columns[section]).Width() + (section == 0 ? indent : 0));
    // The reset dropped the spans, so each group row is spread over all columns again.
    for (int group = 0; group < model_->rowCount({}) && model_->Grouped(); ++group)
        setFirstColumnSpanned(group, {}, true);
    header_->BandsChanged();
    updateGeometries();
    RefreshFooter();
}

// An empty name ends the grouping. Grouping goes by the text of the column that shows the field,
// so the field needs a column.
void BandedDBGrid::SetGroupBy(const QString& fieldName)
{
    group_by_ = fieldName;
    ApplyColumns();
}

int BandedDBGrid::GroupCount() const { return model_->Grouped() ? int(model_->Groups().size()) : 0; }

QString BandedDBGrid::GroupText(int group) const
{
    if (group < 0 || group >= GroupCount())
        return {};
    const GridColumn* by = data_.Column(group_by_);
    const GridTreeModel::Group& g = model_->Groups()[size_t(group)];
    // Three rows under the text "Rome" in a column titled "City" give "City: Rome (3)".
    return QStringLiteral("%1: %2 (%3)").arg(by ? by->Caption() : group_by_, g.text).arg(g.rows.size());
}

void BandedDBGrid::ExpandAll() { expandAll(); }

void BandedDBGrid::CollapseAll() { collapseAll(); }

GridLevel& BandedDBGrid::AddLevel(data::DataSource* source, const QString& masterKey, const QString& detailKey)
{
    level_ = std::make_unique<GridLevel>(source, masterKey, detailKey);
    // Only this hook is replaced; the level's own hooks for new and reset rows stay in place and
    // keep its index up to date.
    level_->Data().OnColumnsChanged = [this] { ApplyColumns(); };
    ApplyColumns();
    return *level_;
}

// Not const, because the first question about details makes the level build its index.
int BandedDBGrid::DetailCount(int row)
{
    if (!level_ || row < 0 || row >= data_.RowCount())
        return 0;
    return int(level_->RowsOf(model_->MasterKey(row)).size());
}

QString BandedDBGrid::DetailText(int row, int detailRow, const QString& fieldName)
{
    const GridColumn* column = level_ ? level_->Data().Column(fieldName) : nullptr;
    if (!column)
        return {};
    const std::vector<int>& rows = level_->RowsOf(model_->MasterKey(row));
    return detailRow >= 0 && size_t(detailRow) < rows.size()
               ? level_->Data().CellText(rows[size_t(detailRow)], column->Index()) : QString();
}

QString BandedDBGrid::FooterText(const QString& fieldName)
{
    const GridColumn* column = Column(fieldName);
    if (!column || !footer_visible_)
        return {};
    const std::vector<int>& columns = model_->Columns();
    // Footer texts are stored by section, not by column index, so the column is first looked up
    // among those shown.
    const auto found = std::find(columns.begin(), columns.end(), column->Index());
    return found == columns.end() ? QString() : footer_->TextOf(int(found - columns.begin()));
}

void BandedDBGrid::RefreshFooter()
{
    if (!footer_visible_ || PaintSuspended(data_))
        return;
    std::vector<std::pair<int, QString>> texts;
    const std::vector<int>& columns = model_->Columns();
    for (size_t section = 0; section < columns.size(); ++section)
        if (data_.Columns(columns[section]).Summary() != SummaryKind::None)
            texts.emplace_back(int(section), data_.FooterText(columns[section]));
    footer_->SetTexts(std::move(texts));
}

// ---------------------------------------------------------------- GridControl

template <class QtView>
void GridControl<QtView>::SetFooterVisible(bool visible)
{
    footer_visible_ = visible;
    footer_->setVisible(visible);
    // The footer's room is made or taken back before its texts are worked out. They are worked out
    // now because RefreshFooter does nothing while the footer is hidden.
    this->updateGeometries();
    RefreshFooter();
}

template <class QtView>
QString GridControl<QtView>::CellText(int row, const QString& fieldName) const
{
    const GridColumn* column = Column(fieldName);
    return column ? data_.CellText(row, column->Index()) : QString();
}

// Reads the field directly, so unlike CellText it also answers for a field that has no column.
template <class QtView>
QVariant GridControl<QtView>::CellValue(int row, const QString& fieldName) const
{
    const data::DataSet* dataSet = data_.DataSet();
    return data_.FieldValue(row, dataSet && dataSet->Active() ? dataSet->FindField(fieldName) : nullptr);
}

template <class QtView>
void GridControl<QtView>::updateGeometries()
{
    QtView::updateGeometries();
    const int footer = footer_visible_ ? FooterHeight(*this) : 0;
    const QMargins margins = this->viewportMargins();
    // Changed only when different: setting the margins makes the view lay itself out and come back
    // here, which would otherwise not end.
    if (margins.bottom() != footer)
        this->setViewportMargins(margins.left(), margins.top(), margins.right(), footer);
    const QRect rows = this->viewport()->geometry();
    // Fits the footer into the margin reserved below the rows and gives it their width, so it does
    // not run under a vertical scroll bar.
    footer_->setGeometry(rows.left(), rows.bottom() + 1, rows.width(), footer);
}

template <class QtView>
void GridControl<QtView>::paintEvent(QPaintEvent* event)
{
    if (!PaintSuspended(data_))
        QtView::paintEvent(event);
}

// The template's members are defined in this source file, so the two views it is used with must be
// instantiated here for other files to link.
template class GridControl<QTableView>;
template class GridControl<QTreeView>;

} // namespace ne::ui
