#include "platform/ui/db_grid.h"

#include "platform/data/field.h"
#include "platform/util/format.h"
#include "platform/util/tdatetime.h"

#include <QEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <climits>

namespace ne::ui {

namespace {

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
    const QVariant value = field.Value();
    if (!mask.isEmpty() && !data::IsNullValue(value)) {
        if (data::IsNumericType(field.DataType()))
            return FormatFloat(mask, value.toDouble());
        if (data::IsDateType(field.DataType()))
            return FormatDateTime(mask, DateTimeFromQDateTime(value.toDateTime()));
    }
    return field.DisplayText();
}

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
    const data::DataSet* dataSet = data.DataSet();
    return dataSet && dataSet->ControlsDisabled();
}

} // namespace

// ------------------------------------------------------------------ GridColumn

GridColumn::GridColumn(GridData& owner, QString fieldName) : owner_(owner), field_name_(std::move(fieldName)) {}

QString GridColumn::Caption() const
{
    if (!caption_.isEmpty())
        return caption_;
    const data::Field* field = Field();
    return field ? field->DisplayLabel() : field_name_;
}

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

void GridColumn::SetCheckBox(const QVariant& checked, const QVariant& unchecked)
{
    check_box_ = true;
    checked_ = checked;
    unchecked_ = unchecked;
    owner_.ColumnChanged();
}

bool GridColumn::IsChecked(const QVariant& value) const
{
    if (data::IsNullValue(value))
        return false;
    // Numbers stored as 1.0 or "1" still count as ticked.
    bool numeric = false;
    const double number = value.toDouble(&numeric);
    if (numeric && checked_.canConvert<double>())
        return number == checked_.toDouble();
    return value.toString() == checked_.toString();
}

int GridColumn::Index() const
{
    for (int i = 0; i < owner_.ColumnCount(); ++i)
        if (&owner_.Columns(i) == this)
            return i;
    return -1;
}

data::Field* GridColumn::Field() const
{
    data::DataSet* dataSet = owner_.DataSet();
    return dataSet && dataSet->Active() ? dataSet->FindField(field_name_) : nullptr;
}

// ------------------------------------------------------------------ GridData

GridData::GridData() = default;

GridData::~GridData()
{
    if (source_)
        source_->RemoveLink(this);
}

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

bool GridData::Active() const
{
    const data::DataSet* dataSet = DataSet();
    return dataSet && dataSet->Active() && source_->Enabled();
}

GridColumn& GridData::AddColumn(const QString& fieldName, const QString& caption, int width)
{
    if (auto_columns_) {
        columns_.clear();
        auto_columns_ = false;
    }
    auto column = std::make_unique<GridColumn>(*this, fieldName);
    GridColumn& added = *column;
    columns_.push_back(std::move(column));
    added.SetCaption(caption);
    added.SetWidth(width);
    return added;
}

GridColumn* GridData::Column(const QString& fieldName) const
{
    for (const auto& column : columns_)
        if (column->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return column.get();
    return nullptr;
}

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
        column->SetWidth(std::clamp(field.DisplayWidth() * 8, 40, 300));
        columns_.push_back(std::move(column));
    }
    auto_columns_ = true;
}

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

QString GridData::FooterText(int column)
{
    const GridColumn& gridColumn = Columns(column);
    if (gridColumn.Summary() == SummaryKind::None || !Active())
        return {};
    FetchAll();
    int count = 0;
    double sum = 0;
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

bool GridData::CanFetchMore() const
{
    const data::DataSet* dataSet = DataSet();
    return Active() && (scanned_ < dataSet->FetchedCount() || !dataSet->AllFetched());
}

int GridData::FetchMore(int count)
{
    data::DataSet* dataSet = DataSet();
    if (!Active())
        return 0;
    const int before = RowCount();
    if (count > 0 && scanned_ >= dataSet->FetchedCount())
        dataSet->FetchMore(count);
    int first = 0;
    if (Sync(&first)) {
        if (OnReset)
            OnReset();
        return RowCount();
    }
    if (RowCount() > before && OnRowsAdded)
        OnRowsAdded(before, RowCount() - 1);
    return RowCount() - before;
}

void GridData::FetchAll()
{
    if (!Active())
        return;
    DataSet()->FetchAll();
    FetchMore(0);
}

void GridData::MakeCurrent(int row)
{
    data::DataSet* dataSet = DataSet();
    if (!Active() || row < 0 || row >= RowCount() || row == CurrentRow())
        return;
    // RecNo counts the records the filter shows, which are the grid's rows.
    dataSet->SetRecNo(row + 1);
}

bool GridData::Sync(int* firstAdded)
{
    data::DataSet* dataSet = DataSet();
    const int fetched = Active() ? dataSet->FetchedCount() : 0;
    const data::Record* first = fetched > 0 ? dataSet->RecordAt(0) : nullptr;
    const qint64 firstId = first ? first->id : 0;
    const bool replaced = fetched < scanned_ || firstId != first_id_;
    if (replaced) {
        rows_.clear();
        scanned_ = 0;
        first_id_ = firstId;
    }
    *firstAdded = RowCount();
    const bool filtered = Active() && dataSet->Filtered();
    filtered_ = filtered;
    filter_ = Active() ? dataSet->Filter() : QString();
    for (; scanned_ < fetched; ++scanned_)
        if (!filtered || dataSet->RecordAccepted(scanned_))
            rows_.push_back(scanned_);
    return replaced;
}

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
        const int before = RowCount();
        int first = 0;
        if (Sync(&first)) {
            if (OnReset)
                OnReset();
        } else {
            if (RowCount() > before && OnRowsAdded)
                OnRowsAdded(before, RowCount() - 1);
            if (OnRowChanged)
                OnRowChanged(-1);
        }
    }
    if (OnCurrentChanged)
        OnCurrentChanged();
}

void GridData::RecordChanged(data::Field*)
{
    if (OnRowChanged)
        OnRowChanged(CurrentRow());
}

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

void DataSetTableModel::RebuildColumns()
{
    beginResetModel();
    visible_.clear();
    for (int i = 0; i < data_.ColumnCount(); ++i)
        if (data_.Columns(i).Visible())
            visible_.push_back(i);
    endResetModel();
}

GridColumn* DataSetTableModel::ColumnAt(int section) const
{
    return section >= 0 && size_t(section) < visible_.size() ? &data_.Columns(visible_[size_t(section)]) : nullptr;
}

int DataSetTableModel::SectionOf(const GridColumn& column) const
{
    const auto found = std::find(visible_.begin(), visible_.end(), column.Index());
    return found == visible_.end() ? -1 : int(found - visible_.begin());
}

int DataSetTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : data_.RowCount(); }

int DataSetTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(visible_.size()); }

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const
{
    const GridColumn* column = ColumnAt(index.column());
    if (!index.isValid() || !column)
        return {};
    if (column->IsCheckBox()) {
        if (role == Qt::CheckStateRole)
            return column->IsChecked(data_.CellValue(index.row(), column->Index())) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return {};
    }
    switch (role) {
    case Qt::DisplayRole: return data_.CellText(index.row(), column->Index());
    case Qt::EditRole: return data_.CellValue(index.row(), column->Index());
    case Qt::TextAlignmentRole: return int(QtAlignment(column->Alignment()));
    default: return {};
    }
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const GridColumn* column = ColumnAt(section);
    return column ? column->Caption() : QVariant();
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn* column = ColumnAt(index.column());
    const data::Field* field = column ? column->Field() : nullptr;
    const data::DataSet* dataSet = data_.DataSet();
    if (field && !data_.read_only && !column->ReadOnly() && !field->ReadOnly() && dataSet->CanModify())
        flags |= column->IsCheckBox() ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return flags;
}

bool DataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    GridColumn* column = ColumnAt(index.column());
    data::Field* field = column ? column->Field() : nullptr;
    if (column && column->IsCheckBox() && role == Qt::CheckStateRole)
        return Toggle(index, *column, value.toInt() == Qt::Checked);
    if (role != Qt::EditRole || !field || !(flags(index) & Qt::ItemIsEditable))
        return false;
    return EditRow(index.row(), [&](data::DataSet&) { field->SetText(value.toString()); });
}

bool DataSetTableModel::Toggle(const QModelIndex& index, const GridColumn& column, bool checked)
{
    data::Field* field = column.Field();
    if (!field || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    return EditRow(index.row(), [&](data::DataSet& dataSet) {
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
        data_.MakeCurrent(row);
        data::DataSet* dataSet = data_.DataSet();
        if (dataSet->State() == data::dsBrowse)
            dataSet->Edit();
        change(*dataSet);
        stored = true;
    });
    return stored;
}

void DataSetTableModel::RowsAdded(int first, int last)
{
    beginInsertRows({}, first, last);
    endInsertRows();
}

bool DataSetTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && data_.CanFetchMore();
}

void DataSetTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    // The view asks while the user scrolls: a lost connection is reported, not thrown into Qt.
    const data::DataSet* dataSet = data_.DataSet();
    RunHandler(this, [&] { data_.FetchMore(dataSet ? dataSet->PageSize() : 100); });
}

// ------------------------------------------------------------------ GridFooter

GridFooter::GridFooter(QWidget* parent, QHeaderView* header) : QWidget(parent), header_(header)
{
    connect(header_, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header_, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    connect(header_, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
}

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
        const QRect box(offset + header_->sectionViewportPosition(section), 0, header_->sectionSize(section), height());
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.drawText(box.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

// ------------------------------------------------------------------ DBGrid

namespace {

int FooterHeight(const QWidget& grid) { return grid.fontMetrics().height() + 8; }

} // namespace

namespace {

// Lets the grid's cell-drawing handler choose the colours of each cell.
class CellStyleDelegate : public QStyledItemDelegate {
public:
    explicit CellStyleDelegate(DBGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const GridColumn* column = grid_.Model()->ColumnAt(index.column());
        if (!grid_.OnDrawColumnCell || !column)
            return;
        const bool selected = option->state & QStyle::State_Selected;
        const QPalette& palette = option->palette;
        GridCellStyle style{palette.color(selected ? QPalette::HighlightedText : QPalette::Text),
                            selected ? palette.color(QPalette::Highlight)
                                     : option->backgroundBrush.style() != Qt::NoBrush
                                           ? option->backgroundBrush.color() : palette.color(QPalette::Base)};
        grid_.OnDrawColumnCell(index.row(), *column, selected, style);
        // The view paints selected cells with the highlight colours, in
        // either palette group (the grid may not have the focus).
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            option->palette.setColor(group, selected ? QPalette::HighlightedText : QPalette::Text, style.text);
            if (selected)
                option->palette.setColor(group, QPalette::Highlight, style.background);
        }
        if (!selected)
            option->backgroundBrush = style.background;
    }

private:
    DBGrid& grid_;
};

} // namespace

DBGrid::DBGrid(QWidget* parent, const QString& name, data::DataSource* source, ControlKind kind)
    : ControlOf<QTableView>(parent, name, kind)
{
    setItemDelegate(new CellStyleDelegate(*this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(true);
    footer_ = new GridFooter(this, horizontalHeader());
    footer_->hide();
    model_ = new DataSetTableModel(data_, this);
    setModel(model_);

    data_.OnReset = [this] {
        model_->RebuildColumns();
        for (int section = 0; section < model_->columnCount(); ++section) {
            int width = model_->ColumnAt(section)->Width();
            // A column made from a field shows its whole title, as the
            // classic grid sizes its default columns.
            if (data_.AutoColumns())
                width = std::max(width, horizontalHeader()->sectionSizeHint(section));
            setColumnWidth(section, width);
        }
        RefreshFooter();
        FollowCurrent();
    };
    data_.OnRowsAdded = [this](int first, int last) { model_->RowsAdded(first, last); };
    data_.OnRowChanged = [this](int) {
        if (!PaintSuspended(data_))
            viewport()->update();
        RefreshFooter();
    };
    data_.OnColumnsChanged = [this] { data_.OnReset(); };
    data_.OnCurrentChanged = [this] { FollowCurrent(); };
    data_.OnUpdateData = [this] { CommitOpenEditor(); };

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (GridColumn* column = model_->ColumnAt(section); column && OnTitleClick)
            RunHandler(this, [this, column] { OnTitleClick(*column); });
    });
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (GridColumn* column = model_->ColumnAt(index.column()); column && OnCellClick)
            RunHandler(this, [this, column] { OnCellClick(*column); });
    });
    connect(this, &QTableView::doubleClicked, this, [this] {
        if (OnDblClick)
            RunHandler(this, OnDblClick);
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (following_ || !current.isValid())
            return;
        RunHandler(this, [this, row = current.row()] { data_.MakeCurrent(row); });
    });
    if (source)
        SetDataSource(source);
}

DBGrid::~DBGrid()
{
    // The model reads the grid data, which goes before the view: detach first.
    setModel(nullptr);
    data_.OnReset = nullptr;
    data_.OnRowsAdded = nullptr;
    data_.OnRowChanged = nullptr;
    data_.OnColumnsChanged = nullptr;
    data_.OnCurrentChanged = nullptr;
    data_.OnUpdateData = nullptr;
}

GridColumn* DBGrid::SelectedColumn() const { return model_->ColumnAt(currentIndex().column()); }

void DBGrid::SetSelectedColumn(const GridColumn& column)
{
    const int section = model_->SectionOf(column);
    if (section < 0)
        return;
    const int row = std::max(currentIndex().row(), 0);
    following_ = true;
    setCurrentIndex(model_->index(row, section));
    following_ = false;
}

void DBGrid::SetFooterVisible(bool visible)
{
    footer_visible_ = visible;
    footer_->setVisible(visible);
    updateGeometries();
    RefreshFooter();
}

QString DBGrid::FooterText(const QString& fieldName)
{
    const GridColumn* column = Column(fieldName);
    return column && footer_visible_ ? footer_->TextOf(model_->SectionOf(*column)) : QString();
}

QString DBGrid::CellText(int row, const QString& fieldName) const
{
    const GridColumn* column = Column(fieldName);
    return column ? data_.CellText(row, column->Index()) : QString();
}

QVariant DBGrid::CellValue(int row, const QString& fieldName) const
{
    const data::DataSet* dataSet = data_.DataSet();
    return data_.FieldValue(row, dataSet && dataSet->Active() ? dataSet->FindField(fieldName) : nullptr);
}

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

void DBGrid::FollowCurrent()
{
    const int row = data_.CurrentRow();
    following_ = true;
    const int column = std::max(currentIndex().column(), 0);
    if (row >= 0 && row < model_->rowCount()) {
        setCurrentIndex(model_->index(row, column));
        if (!PaintSuspended(data_))
            scrollTo(model_->index(row, column));
    }
    following_ = false;
}

bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!QTableView::edit(index, trigger, event))
        return false;
    // Check boxes store and post on their own; only a text editor opens here.
    const GridColumn* column = model_->ColumnAt(index.column());
    if (column && !column->IsCheckBox() && EditorMode()) {
        RunHandler(this, [&] {
            data_.MakeCurrent(index.row());
            data::DataSet* dataSet = data_.DataSet();
            const data::DataSource* source = data_.DataSource();
            if (dataSet && dataSet->State() == data::dsBrowse && source && source->AutoEdit())
                dataSet->Edit();
        });
    }
    return true;
}

void DBGrid::CommitOpenEditor()
{
    if (!EditorMode())
        return;
    // The item view ignores widgets that are not its editors. The editor is
    // closed too, so it cannot write the same text again after the post.
    for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (editor->isVisible()) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

void DBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    const int footer = footer_visible_ ? FooterHeight(*this) : 0;
    const QMargins margins = viewportMargins();
    if (margins.bottom() != footer)
        setViewportMargins(margins.left(), margins.top(), margins.right(), footer);
    const QRect rows = viewport()->geometry();
    footer_->setGeometry(rows.left(), rows.bottom() + 1, rows.width(), footer);
}

void DBGrid::paintEvent(QPaintEvent* event)
{
    if (!PaintSuspended(data_))
        QTableView::paintEvent(event);
}

// ------------------------------------------------------------------ GridLevel

GridLevel::GridLevel(data::DataSource* source, QString masterKey, QString detailKey)
    : master_key_(std::move(masterKey)), detail_key_(std::move(detailKey))
{
    data_.SetDataSource(source);
    data_.OnReset = [this] { index_built_ = false; };
    data_.OnRowsAdded = [this](int, int) { index_built_ = false; };
}

const std::vector<int>& GridLevel::RowsOf(const QVariant& key)
{
    if (!index_built_) {
        by_key_.clear();
        data_.FetchAll();
        data::DataSet* dataSet = data_.DataSet();
        data::Field* keyField = dataSet && dataSet->Active() ? dataSet->FindField(detail_key_) : nullptr;
        for (int row = 0; keyField && row < data_.RowCount(); ++row) {
            QString value;
            dataSet->WithRecord(*dataSet->RecordAt(data_.RecordIndex(row)), [&] { value = keyField->AsString(); });
            by_key_[value].push_back(row);
        }
        index_built_ = true;
    }
    static const std::vector<int> none;
    const auto found = by_key_.find(key.toString());
    return found == by_key_.end() ? none : found->second;
}

// ------------------------------------------------------------------ GridTreeModel

// Rows of a banded grid as a tree: group rows (when grouping) over master
// rows, master rows over their detail rows (when there is a level). An
// index's internal id tells its kind and position.
class GridTreeModel : public QAbstractItemModel {
public:
    explicit GridTreeModel(BandedDBGrid& grid) : QAbstractItemModel(&grid), grid_(grid) {}

    enum Kind : quintptr { GroupNode = 1, MasterNode = 2, DetailNode = 3 };
    static constexpr int kKindShift = 60;
    static constexpr int kMasterShift = 24;
    static constexpr quintptr kLow = (quintptr(1) << kMasterShift) - 1;
    static constexpr quintptr kMasterMask = (quintptr(1) << (kKindShift - kMasterShift)) - 1;

    static quintptr Id(Kind kind, quintptr master, quintptr low = 0)
    {
        return (quintptr(kind) << kKindShift) | (master << kMasterShift) | low;
    }
    static Kind KindOf(const QModelIndex& index) { return Kind(index.internalId() >> kKindShift); }
    static int MasterOf(const QModelIndex& index) { return int((index.internalId() >> kMasterShift) & kMasterMask); }
    static int LowOf(const QModelIndex& index) { return int(index.internalId() & kLow); }

    struct Group {
        QString text;
        std::vector<int> rows;
    };

    void Rebuild()
    {
        beginResetModel();
        columns_ = grid_.VisibleColumns();
        groups_.clear();
        group_of_.clear();
        GridData& data = grid_.data_;
        const GridColumn* by = grid_.group_by_.isEmpty() ? nullptr : data.Column(grid_.group_by_);
        if (by && data.Active()) {
            data.FetchAll();
            std::map<QString, std::vector<int>> buckets;
            for (int row = 0; row < data.RowCount(); ++row)
                buckets[data.CellText(row, by->Index())].push_back(row);
            group_of_.assign(size_t(data.RowCount()), 0);
            for (auto& [text, rows] : buckets) {
                for (int row : rows)
                    group_of_[size_t(row)] = int(groups_.size());
                groups_.push_back({text, std::move(rows)});
            }
        }
        endResetModel();
    }
    bool Grouped() const { return !grid_.group_by_.isEmpty(); }
    const std::vector<Group>& Groups() const { return groups_; }
    const std::vector<int>& Columns() const { return columns_; }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        if (row < 0 || column < 0 || row >= rowCount(parent))
            return {};
        if (!parent.isValid())
            return Grouped() ? createIndex(row, column, Id(GroupNode, 0, quintptr(row)))
                             : createIndex(row, column, Id(MasterNode, quintptr(row)));
        if (KindOf(parent) == GroupNode)
            return createIndex(row, column, Id(MasterNode, quintptr(groups_[size_t(parent.row())].rows[size_t(row)])));
        return createIndex(row, column, Id(DetailNode, quintptr(MasterOf(parent)), quintptr(row)));
    }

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
        if (parent.column() > 0)
            return 0;
        switch (KindOf(parent)) {
        case GroupNode: return int(groups_[size_t(parent.row())].rows.size());
        case MasterNode: return grid_.level_ ? const_cast<BandedDBGrid&>(grid_).DetailCount(MasterOf(parent)) : 0;
        case DetailNode: return 0;
        }
        return 0;
    }

    bool hasChildren(const QModelIndex& parent) const override
    {
        if (parent.isValid() && KindOf(parent) == MasterNode && !grid_.level_)
            return false;
        return QAbstractItemModel::hasChildren(parent);
    }

    int columnCount(const QModelIndex&) const override { return std::max(int(columns_.size()), 1); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        GridData& data = grid_.data_;
        if (role == Qt::TextAlignmentRole && KindOf(index) == MasterNode && size_t(index.column()) < columns_.size())
            return int(QtAlignment(data.Columns(columns_[size_t(index.column())]).Alignment()));
        if (role != Qt::DisplayRole)
            return {};
        switch (KindOf(index)) {
        case GroupNode: return index.column() == 0 ? grid_.GroupText(index.row()) : QString();
        case MasterNode:
            return size_t(index.column()) < columns_.size() ? data.CellText(MasterOf(index), columns_[size_t(index.column())])
                                                            : QString();
        case DetailNode: {
            // A detail row spans the master's columns: its own captions and values.
            GridData& detail = grid_.level_->Data();
            const std::vector<int>& rows = grid_.level_->RowsOf(MasterKey(MasterOf(index)));
            if (index.column() > 0 || size_t(LowOf(index)) >= rows.size())
                return QString();
            QStringList parts;
            for (int i = 0; i < detail.ColumnCount(); ++i)
                if (detail.Columns(i).Visible())
                    parts << detail.Columns(i).Caption() + QStringLiteral(": ")
                                 + detail.CellText(rows[size_t(LowOf(index))], i);
            return parts.join(QStringLiteral("   "));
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

    QVariant MasterKey(int row) const
    {
        const GridColumn* key = grid_.data_.Column(grid_.level_->MasterKey());
        if (key)
            return grid_.data_.CellValue(row, key->Index());
        // The key need not be a column: read it from the record.
        data::DataSet* dataSet = grid_.data_.DataSet();
        data::Field* field = dataSet ? dataSet->FindField(grid_.level_->MasterKey()) : nullptr;
        const data::Record* record = field ? dataSet->RecordAt(grid_.data_.RecordIndex(row)) : nullptr;
        QVariant value;
        if (record)
            dataSet->WithRecord(*record, [&] { value = field->Value(); });
        return value;
    }

private:
    QModelIndex GroupIndex(int group) const { return createIndex(group, 0, Id(GroupNode, 0, quintptr(group))); }
    QModelIndex MasterIndex(int row) const
    {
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
    : ControlOf<QTreeView>(parent, name, ControlKind::BandedGrid)
{
    band_header_ = new QWidget(this);
    band_header_->installEventFilter(this);
    band_header_->hide();
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    footer_ = new GridFooter(this, header());
    footer_->hide();
    model_ = new GridTreeModel(*this);
    setModel(model_);
    connect(header(), &QHeaderView::sectionResized, band_header_, qOverload<>(&QWidget::update));
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& parent) {
        if (GridTreeModel::KindOf(parent) != GridTreeModel::MasterNode)
            return;
        for (int row = 0; row < model_->rowCount(parent); ++row)
            setFirstColumnSpanned(row, parent, true);
    });

    data_.OnReset = [this] { ApplyColumns(); };
    data_.OnColumnsChanged = [this] { ApplyColumns(); };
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
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (GridTreeModel::KindOf(index) == GridTreeModel::MasterNode)
            RunHandler(this, [this, row = GridTreeModel::MasterOf(index)] { data_.MakeCurrent(row); });
    });
    connect(this, &QTreeView::doubleClicked, this, [this] {
        if (OnDblClick)
            RunHandler(this, OnDblClick);
    });
    if (source)
        SetDataSource(source);
}

BandedDBGrid::~BandedDBGrid()
{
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

void BandedDBGrid::AddBand(const QString& name, const QString& caption)
{
    bands_.push_back({name, caption, true});
    band_header_->show();
    updateGeometries();
    ApplyColumns();
}

void BandedDBGrid::SetBandCaption(const QString& name, const QString& caption)
{
    for (BandInfo& band : bands_)
        if (band.name == name)
            band.caption = caption;
    band_header_->update();
}

QString BandedDBGrid::BandCaption(const QString& name) const
{
    for (const BandInfo& band : bands_)
        if (band.name == name)
            return band.caption;
    return {};
}

void BandedDBGrid::SetBandVisible(const QString& name, bool visible)
{
    for (BandInfo& band : bands_)
        if (band.name == name)
            band.visible = visible;
    ApplyColumns();
}

std::vector<int> BandedDBGrid::VisibleColumns() const
{
    // Columns band by band in band order, then those outside any band.
    std::vector<int> columns;
    auto add = [&](const QString& band) {
        for (int i = 0; i < data_.ColumnCount(); ++i)
            if (data_.Columns(i).Visible() && data_.Columns(i).Band() == band)
                columns.push_back(i);
    };
    for (const BandInfo& band : bands_)
        if (band.visible)
            add(band.name);
    for (int i = 0; i < data_.ColumnCount(); ++i) {
        const QString& band = data_.Columns(i).Band();
        const bool known = std::any_of(bands_.begin(), bands_.end(), [&](const BandInfo& b) { return b.name == band; });
        if (data_.Columns(i).Visible() && !known)
            columns.push_back(i);
    }
    return columns;
}

void BandedDBGrid::ApplyColumns()
{
    model_->Rebuild();
    setRootIsDecorated(model_->Grouped() || level_);
    const std::vector<int>& columns = model_->Columns();
    // The first column also holds the tree's indentation.
    const int indent = indentation() * ((model_->Grouped() ? 1 : 0) + (level_ ? 1 : 0));
    for (size_t section = 0; section < columns.size(); ++section)
        setColumnWidth(int(section), data_.Columns(columns[section]).Width() + (section == 0 ? indent : 0));
    for (int group = 0; group < model_->rowCount({}) && model_->Grouped(); ++group)
        setFirstColumnSpanned(group, {}, true);
    RefreshFooter();
    band_header_->update();
}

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
    return QStringLiteral("%1: %2 (%3)").arg(by ? by->Caption() : group_by_, g.text).arg(g.rows.size());
}

void BandedDBGrid::ExpandAll() { expandAll(); }

void BandedDBGrid::CollapseAll() { collapseAll(); }

GridLevel& BandedDBGrid::AddLevel(data::DataSource* source, const QString& masterKey, const QString& detailKey)
{
    level_ = std::make_unique<GridLevel>(source, masterKey, detailKey);
    level_->Data().OnColumnsChanged = [this] { ApplyColumns(); };
    ApplyColumns();
    return *level_;
}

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

void BandedDBGrid::SetFooterVisible(bool visible)
{
    footer_visible_ = visible;
    footer_->setVisible(visible);
    updateGeometries();
    RefreshFooter();
}

QString BandedDBGrid::FooterText(const QString& fieldName)
{
    const GridColumn* column = Column(fieldName);
    if (!column || !footer_visible_)
        return {};
    const std::vector<int>& columns = model_->Columns();
    const auto found = std::find(columns.begin(), columns.end(), column->Index());
    return found == columns.end() ? QString() : footer_->TextOf(int(found - columns.begin()));
}

QString BandedDBGrid::CellText(int row, const QString& fieldName) const
{
    const GridColumn* column = Column(fieldName);
    return column ? data_.CellText(row, column->Index()) : QString();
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

void BandedDBGrid::PaintBands(QPainter& painter)
{
    const std::vector<int>& columns = model_->Columns();
    painter.fillRect(band_header_->rect(), palette().button());
    for (const BandInfo& band : bands_) {
        if (!band.visible)
            continue;
        int left = INT_MAX, right = INT_MIN;
        for (size_t section = 0; section < columns.size(); ++section) {
            if (data_.Columns(columns[section]).Band() != band.name)
                continue;
            left = std::min(left, header()->sectionViewportPosition(int(section)));
            right = std::max(right, header()->sectionViewportPosition(int(section)) + header()->sectionSize(int(section)));
        }
        if (left > right)
            continue;
        const QRect box(left, 0, right - left, band_header_->height());
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.drawText(box, Qt::AlignCenter, band.caption);
    }
}

void BandedDBGrid::updateGeometries()
{
    QTreeView::updateGeometries();
    const int bands = bands_.empty() ? 0 : FooterHeight(*this);
    const int footer = footer_visible_ ? FooterHeight(*this) : 0;
    const int headerHeight = header()->isHidden() ? 0 : header()->sizeHint().height();
    const QMargins margins = viewportMargins();
    if (margins.top() != headerHeight + bands || margins.bottom() != footer)
        setViewportMargins(margins.left(), headerHeight + bands, margins.right(), footer);
    const QRect rows = viewport()->geometry();
    header()->setGeometry(rows.left(), rows.top() - headerHeight, rows.width(), headerHeight);
    band_header_->setGeometry(rows.left(), rows.top() - headerHeight - bands, rows.width(), bands);
    footer_->setGeometry(rows.left(), rows.bottom() + 1, rows.width(), footer);
}

void BandedDBGrid::paintEvent(QPaintEvent* event)
{
    if (!PaintSuspended(data_))
        QTreeView::paintEvent(event);
}

bool BandedDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == band_header_ && event->type() == QEvent::Paint) {
        QPainter painter(band_header_);
        PaintBands(painter);
        return true;
    }
    return ControlOf<QTreeView>::eventFilter(watched, event);
}

} // namespace ne::ui
