#pragma once
// Data grids over a dataset.
//
//   DBGrid1 = new DBGrid(TabSheet1, "DBGrid1", DS_MainTable);
//   DBGrid1->AddColumn("NUMERO_NOTA", "Número", 80);
//   DBGrid1->AddColumn("VALOR_TOTAL", "Valor", 90).SetDisplayFormat("#,##0.00");
//   DBGrid1->Column("VALOR_TOTAL")->SetSummary(SummaryKind::Sum, "#,##0.00");
//   DBGrid1->OnTitleClick = [this](GridColumn& column) { OrdenaPor(column.FieldName()); };
//   DBGrid1->AddColumn("SEL", "").SetCheckBox(1, 0);   // ticked: 1, not ticked: 0
//   DBGrid1->OnDrawColumnCell = [this](int row, const GridColumn&, bool, GridCellStyle& style) {
//       if (DBGrid1->CellValue(row, "ATIVO").toInt() != 1) style.text = Qt::red;
//       style.strikeOut = DBGrid1->CellValue(row, "CANCELADO").toInt() == 1;
//   };
//   DBGrid1->AddBand("bndProduto", "Produto");           // captions over groups of columns
//   DBGrid1->SetBandFixed("bndProduto", true);           // stays on the left while scrolling
//   DBGrid1->AddColumn("CODIGO", "Código", 60).SetBand("bndProduto");
//   DBGrid1->Column("RETORNO")->SetPicture([this](int row) { return Figura(DBGrid1->CellValue(row, "RETORNO")); });
//
// DBGrid is the plain grid (a table). Both grids show bands: a row of
// captions over groups of adjacent columns; hiding a band hides its columns.
// In DBGrid a fixed band stays on the left while the other columns scroll.
// Both take a master-detail level (the detail rows whose key field equals
// the master row's key, shown under it); BandedDBGrid also groups rows by a
// column. In DBGrid a row with detail rows shows "+" at its left ("−" while
// open): a click there, or "+" and "-" on the keyboard, opens and closes it.
//
// Rows are read lazily: opening a grid over a dataset of 100 000 rows shows the
// rows the dataset has read (its first page) and asks for more as the user
// scrolls down. The grid paints rows at their position without moving the
// dataset's current record, so painting never fires business scroll events;
// clicking a row makes it current (a scroll the user asked for). Footer
// summaries and grouping need every row: a grid that shows them reads the
// whole dataset. While the dataset's controls are disabled (DisableControls)
// the grid does not repaint; it catches up when they are enabled again.
#include "platform/data/datasource.h"
#include "platform/ui/controls.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPixmap>
#include <QTableView>
#include <QTreeView>

class QPlainTextEdit;

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ne::ui {

class GridData;
class GridLevel;

enum class SummaryKind { None, Count, Sum, Min, Max, Average };

// A column of a grid: which field it shows and how.
class GridColumn {
public:
    GridColumn(GridData& owner, QString fieldName, QString caption = {}, int width = 64);

    const QString& FieldName() const { return field_name_; }
    // The column's caption; the field's display label when none was set.
    QString Caption() const;
    void SetCaption(const QString& caption);
    int Width() const { return width_; }
    void SetWidth(int width);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Number or date mask; empty: the field's own display text.
    const QString& DisplayFormat() const { return display_format_; }
    void SetDisplayFormat(const QString& mask);
    // The field's read-only flag counts too.
    bool ReadOnly() const { return read_only_; }
    void SetReadOnly(bool readOnly) { read_only_ = readOnly; }
    TextAlignment Alignment() const;
    void SetAlignment(TextAlignment alignment);
    // Footer: the summary of the column over every row. `format` is a number
    // mask ("#,##0.00"); a text before it separated by '|' is a label
    // ("Total:|0" gives "Total: 12").
    SummaryKind Summary() const { return summary_; }
    const QString& SummaryFormat() const { return summary_format_; }
    void SetSummary(SummaryKind kind, const QString& format = {});
    // A check box instead of text: ticked when the field holds `checked`.
    // Clicking it (or Space) stores `checked` or `unchecked` and posts the row
    // at once, as selection marks are.
    void SetCheckBox(const QVariant& checked, const QVariant& unchecked);
    bool IsCheckBox() const { return check_box_; }
    bool IsChecked(const QVariant& value) const;
    // A text of many lines: the cell shows its first line beside an edit
    // button that is always drawn; the button, or Alt+Down on the cell, drops
    // the whole text below the cell for reading.
    void SetMemo(bool memo);
    bool IsMemo() const { return memo_; }
    // An ellipsis button at the right of the cell, beside its text, on the
    // rows `shows` picks; `hint` is its tool tip. Clicking it runs the
    // grid's OnCellButtonClick on that row, made current first.
    using RowTest = std::function<bool(int row)>;
    void SetEllipsisButton(RowTest shows, const QString& hint);
    bool HasEllipsisButton(int row) const { return bool(button_shows_) && button_shows_(row); }
    const QString& ButtonHint() const { return button_hint_; }
    // The tool tip of the column's cells (the button's own where one shows).
    void SetCellHint(const QString& hint) { cell_hint_ = hint; }
    const QString& CellHint() const { return cell_hint_; }
    const QVariant& CheckedValue() const { return checked_; }
    const QVariant& UncheckedValue() const { return unchecked_; }
    // The band the column sits under ("" for none).
    const QString& Band() const { return band_; }
    void SetBand(const QString& band);
    // A picture instead of the text, chosen for each grid row from the row's
    // values; a null picture leaves the cell empty.
    using PictureChooser = std::function<QPixmap(int row)>;
    void SetPicture(PictureChooser choose);
    bool HasPicture() const { return bool(picture_); }
    QPixmap Picture(int row) const;
    // Position among the grid's columns.
    int Index() const;

    // The field in the dataset now open; null when closed or missing.
    data::Field* Field() const;

private:
    GridData& owner_;
    QString field_name_;
    QString caption_;
    int width_ = 64;
    bool visible_ = true;
    QString display_format_;
    bool read_only_ = false;
    std::optional<TextAlignment> alignment_;
    SummaryKind summary_ = SummaryKind::None;
    QString summary_format_;
    QString band_;
    PictureChooser picture_;
    bool check_box_ = false;
    bool memo_ = false;
    RowTest button_shows_;
    QString button_hint_;
    QString cell_hint_;
    QVariant checked_;
    QVariant unchecked_;
};

// A caption over a group of adjacent columns.
struct GridBand {
    QString name;
    QString caption;
    bool visible = true;
    // Stays on the left while the other columns scroll (DBGrid).
    bool fixed = false;
};

// What both grids share: the link to the data source, the columns and their
// bands, and the rows read so far (the dataset's records, local filter
// applied), reached by position without moving the dataset.
class GridData : public data::DataLink {
public:
    GridData();
    ~GridData() override;
    GridData(const GridData&) = delete;
    GridData& operator=(const GridData&) = delete;

    data::DataSource* DataSource() const { return source_; }
    void SetDataSource(data::DataSource* source);
    data::DataSet* DataSet() const;
    bool Active() const;

    GridColumn& AddColumn(const QString& fieldName, const QString& caption = {}, int width = 64);
    int ColumnCount() const { return int(columns_.size()); }
    GridColumn& Columns(int index) const { return *columns_.at(size_t(index)); }
    GridColumn* Column(const QString& fieldName) const;
    // Every field of the dataset as a column (a grid without columns of its
    // own does this when the dataset opens).
    void AddAllFields();
    // The columns are the dataset's fields (no column was added by hand).
    bool AutoColumns() const { return auto_columns_; }

    // Bands in the order they are shown; columns name theirs (GridColumn::SetBand).
    void AddBand(const QString& name, const QString& caption);
    const std::vector<GridBand>& Bands() const { return bands_; }
    const GridBand* FindBand(const QString& name) const;
    void SetBandCaption(const QString& name, const QString& caption);
    // A hidden band hides its columns.
    void SetBandVisible(const QString& name, bool visible);
    void SetBandFixed(const QString& name, bool fixed);
    // The columns shown, in the order shown: the fixed bands' columns, the
    // other bands' columns band by band, then the columns outside any band
    // declared; each group in the order the columns were added.
    std::vector<int> ShownColumns() const;
    // The column is shown in a fixed band.
    bool InFixedBand(const GridColumn& column) const;

    // Rows known to the grid (read by the dataset and accepted by its filter).
    int RowCount() const { return int(rows_.size()); }
    // Index into the dataset's rows read of grid row `row`.
    int RecordIndex(int row) const { return rows_.at(size_t(row)); }
    // Grid row of the dataset's current record; -1 when none.
    int CurrentRow() const;
    // Text of a cell, with the column's display format.
    QString CellText(int row, int column) const;
    QVariant CellValue(int row, int column) const;
    // Value of a field of the dataset in grid row `row`; null when none.
    QVariant FieldValue(int row, const data::Field* field) const;
    // The same by the field's name, whether or not a column shows it.
    QVariant RecordValue(int row, const QString& fieldName) const;
    // Text of the footer of a column ("" when it has no summary); reads all rows.
    QString FooterText(int column);
    bool HasSummaries() const;

    bool CanFetchMore() const;
    // Reads up to `count` more rows of the dataset; returns how many the grid gained.
    int FetchMore(int count);
    // Reads every row (footers, groups and detail indexes need them all).
    void FetchAll();
    // No cell of the grid can be edited.
    bool read_only = false;
    // The user picked a row: it becomes the dataset's current record.
    void MakeCurrent(int row);

    // What the views do when the rows change.
    std::function<void()> OnReset;                      // rows replaced as a whole
    std::function<void(int first, int last)> OnRowsAdded;
    std::function<void(int row)> OnRowChanged;
    std::function<void()> OnColumnsChanged;
    std::function<void()> OnCurrentChanged;
    std::function<void()> OnUpdateData;                 // the dataset posts: write what is being typed

    // DataLink
    void ActiveChanged() override;
    void DataSetChanged() override;
    void RecordChanged(data::Field* field) override;
    void UpdateData() override;

    // Internal: a column's property changed.
    void ColumnChanged();

private:
    // Takes the dataset's rows read since the last call; true when the set of
    // rows was replaced (reopened, records deleted).
    bool Sync(int* firstAdded);
    void Reset();
    void ChangeBand(const QString& name, const std::function<void(GridBand&)>& change);

    QPointer<data::DataSource> source_;
    std::vector<std::unique_ptr<GridColumn>> columns_;
    std::vector<GridBand> bands_;
    bool auto_columns_ = false;
    std::vector<int> rows_;     // record indices of the grid's rows
    int scanned_ = 0;           // records of the dataset looked at so far
    qint64 first_id_ = 0;       // id of the first record, to notice a reopen
    bool filtered_ = false;     // the dataset's filter the rows were taken with
    QString filter_;
};

// The table model of a grid: one row per record, one column per visible
// grid column; more rows are fetched as the view scrolls (canFetchMore /
// fetchMore over the dataset's lazy reading).
class DataSetTableModel : public QAbstractTableModel {
public:
    explicit DataSetTableModel(GridData& data, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Grid column of a model column.
    GridColumn* ColumnAt(int section) const;
    int SectionOf(const GridColumn& column) const;
    void RebuildColumns();
    // The grid gained rows at the end.
    void RowsAdded(int first, int last);
    // While held, the view's scrolling reads no more rows (see DBGrid::FollowCurrent).
    void HoldFetching(bool held) { fetching_held_ = held; }

    // Detail rows: an open master row is followed by its level's rows, so
    // model rows and grid rows differ while any row is open.
    void SetLevel(GridLevel* level);
    GridLevel* Level() const { return level_; }
    // The grid row a model row shows (for a detail row, its master's).
    int GridRow(int modelRow) const;
    // Position of a detail row under its master; -1 for a master row.
    int DetailRow(int modelRow) const;
    int ModelRow(int gridRow) const;
    bool Expanded(int gridRow) const { return expanded_.count(gridRow) > 0; }
    // Opens or closes a master row; false when nothing changed.
    bool SetExpanded(int gridRow, bool expanded);
    // The open rows, in order; closing them all.
    std::vector<int> ExpandedRows() const;
    int DetailCount(int gridRow) const;
    // A detail row's line: its level's captions and values.
    QString DetailLine(int gridRow, int detailRow) const;
    // The section a detail row's line starts at: the first outside the fixed bands.
    int DetailColumn() const;

private:
    // The user ticked or unticked a check-box cell: stored and posted at once.
    bool Toggle(const QModelIndex& index, const GridColumn& column, bool checked);
    // Makes grid row `row` current, puts it in edit and applies `change`;
    // false when the change was refused (the error is shown).
    bool EditRow(int row, const std::function<void(data::DataSet&)>& change);

    GridData& data_;
    std::vector<int> visible_; // grid column indices of the model's columns
    GridLevel* level_ = nullptr;
    std::map<int, int> expanded_; // open grid rows and how many detail rows each shows
    bool fetching_held_ = false;
};

// The line of footer summaries under a grid, aligned with its columns.
class GridFooter : public QWidget {
public:
    GridFooter(QWidget* parent, QHeaderView* header);
    void SetTexts(std::vector<std::pair<int, QString>> textsBySection);
    QString TextOf(int section) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHeaderView* header_;
    std::map<int, QString> texts_;
};

// The column header of a grid, with a row of band captions over the
// columns' captions when the grid has bands: each band's caption spans the
// sections of its columns.
class GridHeader : public QHeaderView {
public:
    GridHeader(const GridData& data, QWidget* parent);
    // Height of the band row (0 without bands).
    int BandHeight() const;
    // Where a band's caption is drawn (header coordinates); empty when none
    // of its columns is shown in this header.
    QRect BandRect(const QString& name) const;
    QSize sizeHint() const override;
    // The bands changed: the header's height and captions follow.
    void BandsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    // A band caption is no column title: clicks on it sort or resize nothing.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool InBandRow(const QMouseEvent& event) const;
    // What the size of the captions depends on: their texts and fonts, the
    // sections shown, the sort arrow and the header's font.
    size_t CaptionsKey() const;

    const GridData& data_;
    // The view's own hint measures every caption's text again whenever the
    // list is read again; kept while the captions stay as they were.
    mutable QSize captionsHint_;
    mutable size_t captionsKey_ = 0;
    bool pressed_ = false; // a press the header took: its release goes there too
};

// How one cell is drawn, as a grid's cell-drawing handler may change it.
struct GridCellStyle {
    QColor text;
    QColor background;
    bool bold = false;
    bool strikeOut = false;
};
using DrawColumnCellHandler =
    std::function<void(int row, const GridColumn& column, bool selected, GridCellStyle& style)>;

class FixedColumnsView;

// What the plain and the banded grid share: the rows and columns shown
// (GridData), the column header, and the line of summaries under the rows.
// `QtView` is the Qt view the grid is.
template <class QtView>
class GridControl : public ControlOf<QtView> {
public:
    GridControl(QWidget* parent, const QString& name, ControlKind kind) : ControlOf<QtView>(parent, name, kind) {}

    data::DataSource* DataSource() const { return data_.DataSource(); }
    void SetDataSource(data::DataSource* source) { data_.SetDataSource(source); }
    int ColumnCount() const { return data_.ColumnCount(); }
    GridColumn* Column(const QString& fieldName) const { return data_.Column(fieldName); }

    // Bands: captions over groups of columns (GridColumn::SetBand).
    void AddBand(const QString& name, const QString& caption) { data_.AddBand(name, caption); }
    void SetBandCaption(const QString& name, const QString& caption) { data_.SetBandCaption(name, caption); }
    void SetBandVisible(const QString& name, bool visible) { data_.SetBandVisible(name, visible); }

    void SetFooterVisible(bool visible);
    bool FooterVisible() const { return footer_visible_; }

    // Rows the grid holds (those the dataset has read).
    int RowCount() const { return data_.RowCount(); }
    QString CellText(int row, const QString& fieldName) const;
    // Value of a field in a grid row, whether or not a column shows it.
    QVariant CellValue(int row, const QString& fieldName) const;

    std::function<void(GridColumn& column)> OnTitleClick;
    // Called for every cell painted, with the colours the grid would use
    // (`selected`: the row the grid marks as the user's); it may also make
    // the cell's text bold or struck out.
    DrawColumnCellHandler OnDrawColumnCell;

    GridHeader* Header() const { return header_; }
    GridData& Data() { return data_; }
    // The Qt view: the grid itself.
    QtView* View() { return this; }

protected:
    // Makes room for the footer under the rows.
    void updateGeometries() override;
    // The dataset's controls are disabled: the grid keeps its last picture.
    void paintEvent(QPaintEvent* event) override;
    // The footer's texts, section by section.
    virtual void RefreshFooter() {}

    GridData data_;
    GridHeader* header_ = nullptr;
    GridFooter* footer_ = nullptr;
    bool footer_visible_ = false;
};

extern template class GridControl<QTableView>;
extern template class GridControl<QTreeView>;

// The plain data grid. The grid is the table view itself, so the focused
// widget is the grid control (forms ask whether the active control is a grid).
class DBGrid : public GridControl<QTableView> {
public:
    DBGrid(QWidget* parent, const QString& name, data::DataSource* source = nullptr,
           ControlKind kind = ControlKind::Grid);
    ~DBGrid() override;

    GridColumn& AddColumn(const QString& fieldName, const QString& caption = {}, int width = 64)
    {
        return data_.AddColumn(fieldName, caption, width);
    }
    GridColumn& Columns(int index) const { return data_.Columns(index); }
    // The column the user is on; null when none.
    GridColumn* SelectedColumn() const;
    void SetSelectedColumn(const GridColumn& column);
    bool ReadOnly() const { return data_.read_only; }
    void SetReadOnly(bool readOnly) { data_.read_only = readOnly; }
    // No column is drawn narrower than its caption (columns made from the
    // fields always fit theirs).
    void SetFitCaptions(bool fit);
    // Footer text of a column, as shown.
    QString FooterText(const QString& fieldName);

    // A fixed band stays on the left while the other columns scroll.
    void SetBandFixed(const QString& name, bool fixed) { data_.SetBandFixed(name, fixed); }
    // The fixed bands' columns drawn over the left of the rows; null while
    // no fixed band shows a column.
    QTableView* FixedColumns() const;

    // A detail level under the master rows (see BandedDBGrid::AddLevel).
    GridLevel& AddLevel(data::DataSource* source, const QString& masterKey, const QString& detailKey);
    GridLevel* Level() const;
    // Detail rows under grid row `row`, open or not.
    int DetailCount(int row) const;
    QString DetailText(int row, int detailRow, const QString& fieldName) const;
    bool Expanded(int row) const;
    void SetExpanded(int row, bool expanded);
    void CollapseAll();
    // A master row was opened or closed (by the user or by the program).
    std::function<void(int row)> OnRowExpanded;
    std::function<void(int row)> OnRowCollapsed;

    // A cell editor is open.
    bool EditorMode() const { return state() == EditingState; }

    std::function<void(GridColumn& column)> OnCellClick;
    // The ellipsis button of a cell (GridColumn::SetEllipsisButton) was clicked.
    std::function<void(GridColumn& column)> OnCellButtonClick;
    // Clicks the ellipsis button of grid row `row` in `column`, as the mouse does.
    void ClickCellButton(int row, GridColumn& column);

    // Drops the whole text of a memo cell (model row and column) below it;
    // a cell of another column does nothing.
    void DropDownMemo(const QModelIndex& index);
    // The dropped-down text; null while none is open.
    QPlainTextEdit* MemoPopup() const;

    DataSetTableModel* Model() const { return model_; }

protected:
    // Opening a cell editor puts the record in edit, as typing into any
    // data-aware control does.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // The fixed columns follow the footer's room.
    void updateGeometries() override;
    // A column's width from its contents: the rows of one screen from the
    // top one shown, not every row read.
    int sizeHintForColumn(int column) const override;
    // A column of a fixed band scrolled under the fixed columns is brought
    // into view beside them.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // "+" and "-" open and close the current row's details; Alt+Down drops
    // a memo cell's text.
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class FixedColumnsView;
    // Detail rows span the grid's width; the row headers show "+" and "−".
    void ApplySpans();
    void ToggleRow(int modelRow);
    void RefreshFooter() override;
    void FollowCurrent();
    // Reads the next rows when the last one read is on screen, as the view
    // does after a layout; later, once the code that moved the row is done.
    void FetchWhenLastRowShown();
    // Text still in an open cell editor goes into the record before a post,
    // whatever button started it.
    void CommitOpenEditor();
    // The fixed columns follow the grid's columns, widths and size.
    void PlaceFixedColumns();
    int FixedWidth() const;

    std::unique_ptr<GridLevel> level_;
    DataSetTableModel* model_;
    FixedColumnsView* fixed_ = nullptr;
    bool fixed_editing_ = false; // a fixed column's cell editor is open
    QPointer<QPlainTextEdit> memo_popup_;
    bool going_ = false;         // the grid is being destroyed
    bool following_ = false;
    bool fetch_check_queued_ = false;
    bool fit_captions_ = false;
};

// A detail level of a banded grid: the rows of `source` whose `detailKey`
// equals the master row's `masterKey`, shown under the master row with the
// level's own columns.
class GridLevel {
public:
    GridLevel(data::DataSource* source, QString masterKey, QString detailKey);
    GridData& Data() { return data_; }
    GridColumn& AddColumn(const QString& fieldName, const QString& caption = {}, int width = 64)
    {
        return data_.AddColumn(fieldName, caption, width);
    }
    const QString& MasterKey() const { return master_key_; }
    const QString& DetailKey() const { return detail_key_; }
    // Detail rows of a key value (reads every detail row once).
    const std::vector<int>& RowsOf(const QVariant& key);
    // Detail rows of a master grid row of `master`.
    const std::vector<int>& RowsOf(const GridData& master, int masterRow);
    // A detail row as one line: "<caption>: <value>" of each visible column.
    QString Line(int detailRow);
    void Invalidate() { index_built_ = false; }

private:
    GridData data_;
    QString master_key_;
    QString detail_key_;
    bool index_built_ = false;
    std::map<QString, std::vector<int>> by_key_;
};

class GridTreeModel;

// The banded grid: bands over the columns, grouping by a column, detail
// levels. Like DBGrid, the grid is its (tree) view.
class BandedDBGrid : public GridControl<QTreeView> {
public:
    BandedDBGrid(QWidget* parent, const QString& name, data::DataSource* source = nullptr);
    ~BandedDBGrid() override;

    GridColumn& AddColumn(const QString& fieldName, const QString& caption = {}, int width = 64,
                          const QString& band = {});

    // Bands are in display order.
    QString BandCaption(const QString& name) const;

    // Groups the rows by the column's display text (in order of the texts);
    // "" removes the grouping.
    void SetGroupBy(const QString& fieldName);
    const QString& GroupBy() const { return group_by_; }
    int GroupCount() const;
    // Caption of group row `group`: "<column caption>: <value> (<rows>)".
    QString GroupText(int group) const;
    void ExpandAll();
    void CollapseAll();

    // A detail level under each master row.
    GridLevel& AddLevel(data::DataSource* source, const QString& masterKey, const QString& detailKey);
    GridLevel* Level() const { return level_.get(); }
    // Detail rows under master row `row` (the grid's row).
    int DetailCount(int row);
    QString DetailText(int row, int detailRow, const QString& fieldName);

    QString FooterText(const QString& fieldName);
    // Rows and cells are the master rows' (OnDrawColumnCell too).

private:
    friend class GridTreeModel;
    void ApplyColumns();
    void RefreshFooter() override;

    std::unique_ptr<GridLevel> level_;
    QString group_by_;
    GridTreeModel* model_;
};

} // namespace ne::ui
