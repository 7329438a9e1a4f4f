#pragma once
// The dataset: an ordered set of records with a current record, states
// (browse, edit, insert), navigation, bookmarks, local filters, Locate and
// Lookup, cached updates and the Before/After events business code hangs its
// rules on. Query, MemTable and the update objects build on it.
//
// Events are std::function members called with the dataset. Raising the silent
// abort (ne::Abort()) in a Before* event cancels the operation quietly; any
// other exception passes to the caller with the dataset as it was.
//
// Rows are read lazily: opening reads only the first page (PageSize rows);
// Next past the last row read, Last, RecordCount, Locate and filters read the
// rest as they need it.
#include "platform/data/connection.h"
#include "platform/data/field.h"
#include "platform/data/name_index.h"
#include "platform/data/types.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace ne::data {

class DataSource;
class FilterExpression;

enum DataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
enum UpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum class UpdateKind { Modify, Insert, Delete };

enum LocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using LocateOptions = int;  // LocateOption flags

enum FilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using FilterOptions = int;

// A place in the dataset: the record's position in the order rows were read,
// so that a bookmark taken before Close/Open finds the same position again.
struct Bookmark {
    qint64 id = 0;
    bool IsNull() const { return id == 0; }
};

// One record: its values (one per field, calculated fields included), the
// values read from the database while it holds unapplied changes, and its
// cached-update status.
struct Record {
    std::vector<QVariant> values;
    std::vector<QVariant> original;
    UpdateStatus status = usUnmodified;
    qint64 id = 0;
};

class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(QObject* owner = nullptr);
    ~DataSet() override;

    // --- state ---------------------------------------------------------------
    DataSetState State() const { return state_; }
    // True while the current row is being typed into (edited or new).
    bool Editing() const { return state_ == dsEdit || state_ == dsInsert; }
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool active);
    void Open();
    void Close();
    // Close and Open again (Refresh keeps the current position when it can).
    void Refresh();

    // --- fields --------------------------------------------------------------
    int FieldCount() const { return int(fields_.size()); }
    Field& Fields(int index) const;
    // Case-insensitive; FieldByName throws DataError "Campo 'X' não encontrado".
    Field& FieldByName(QStringView name) const;
    Field* FindField(QStringView name) const;
    QStringList FieldNames() const;
    // A calculated or lookup field (before Open); OnCalcFields or the lookup
    // properties give its value.
    Field& AddField(const QString& name, FieldType type, FieldKind kind, int size = 0);

    // --- navigation -------------------------------------------------------------
    void First();
    void Next();
    void Prior();
    void Last();
    // Moves up to `distance` records (negative: back); returns how many it moved.
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const;
    // 1-based position of the current record among the visible ones (0 when
    // empty or inserting a new record).
    int RecNo() const;
    void SetRecNo(int recNo);
    // Every visible record (reads all rows).
    int RecordCount();

    // --- lazy reading --------------------------------------------------------------
    int FetchedCount() const { return int(rows_.size()); }
    bool AllFetched() const { return allFetched_; }
    // Reads up to `count` more rows; returns how many it read.
    int FetchMore(int count);
    void FetchAll();
    int PageSize() const { return pageSize_; }
    void SetPageSize(int rows) { pageSize_ = rows > 0 ? rows : 1; }

    // --- bookmarks ----------------------------------------------------------------
    Bookmark GetBookmark() const;
    bool BookmarkValid(const Bookmark& bookmark);
    void GotoBookmark(const Bookmark& bookmark);
    void FreeBookmark(Bookmark& bookmark) { bookmark = {}; }

    // --- search -------------------------------------------------------------------
    // Finds the first record whose fields ("A;B") equal the values (one value,
    // or a QVariantList with one per field) and makes it current; false (and no
    // move) when none matches.
    bool Locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options = 0);
    // The result fields ("X" or "X;Y" -> QVariantList) of the first record
    // matching, without moving; null when none matches.
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    // --- local filter -----------------------------------------------------------------
    // Expression over field names: and/or/not, = <> < > <= >=, parentheses,
    // 'quoted texts' (a trailing * matches a prefix), numbers, null.
    const QString& Filter() const { return filterText_; }
    void SetFilter(const QString& expression);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    FilterOptions GetFilterOptions() const { return filterOptions_; }
    void SetFilterOptions(FilterOptions options);
    std::function<void(DataSet&, bool& accept)> OnFilterRecord;

    // --- editing ----------------------------------------------------------------------
    bool CanModify() const;
    void Edit();
    void Insert();  // a new record before the current one
    void Append();  // a new record at the end
    void Post();
    void Cancel();
    void Delete();
    // Posts an edit in progress (data controls call it before leaving).
    void CheckBrowseMode();

    // --- cached updates -------------------------------------------------------------------
    bool CachedUpdates() const { return cachedUpdates_; }
    void SetCachedUpdates(bool cached);
    bool UpdatesPending() const;
    UpdateStatus GetUpdateStatus() const;
    // Applies every pending change (in record order, deletions first) through
    // ApplyRecord. Outside a transaction the changes go in one transaction:
    // all or nothing. The records keep their changes until CommitUpdates.
    void ApplyUpdates();
    // Forgets the pending changes as applied.
    void CommitUpdates();
    // Undoes every pending change in memory.
    void CancelUpdates();

    // --- data sources ----------------------------------------------------------------------
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // --- events ---------------------------------------------------------------------------
    using Event = std::function<void(DataSet&)>;
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, OnNewRecord;
    Event BeforeEdit, AfterEdit;
    Event BeforePost, AfterPost;
    Event BeforeCancel, AfterCancel;
    Event BeforeDelete, AfterDelete;
    Event BeforeScroll, AfterScroll;
    Event OnCalcFields;

    // --- for data sources and the field class -----------------------------------------------
    void AttachSource(DataSource* source);
    void DetachSource(DataSource* source);
    // The record the fields show (the edit buffer while editing); null when
    // there is none.
    const Record* CurrentRecord() const;
    // A field's value changed (OnChange ran); tells the data sources.
    void FieldChanged(Field& field);
    // Tells the data sources that the records changed as a whole.
    void NotifyDataSetChanged();

    // --- reading rows without moving (grids paint rows this way, so painting
    // never fires scroll events) ---------------------------------------------
    // The record at `index` among the rows read so far (0-based, in reading
    // order, local filter not applied); the edit buffer for the record being
    // edited; null past the rows read. Reads no row and fires nothing.
    const Record* RecordAt(int index) const;
    // Position among the rows read of the current record; -1 when none.
    int CurrentIndex() const { return current_; }
    // Whether the record at `index` passes the local filter.
    bool RecordAccepted(int index);
    // Runs `read` with the fields showing `record` in place of the current
    // record (Value, DisplayText ...).
    void WithRecord(const Record& record, const std::function<void()>& read) const;
    // Values of a record by field name, for update statements.
    QVariant RecordValue(const Record& record, const Field& field, bool old) const;

protected:
    // What a kind of dataset provides. OpenSource: the columns of the rows
    // (empty to keep the fields already defined); FetchSourceRow: the next row
    // (false at the end); ApplyRecord: writes one change to the database.
    virtual std::vector<ColumnInfo> OpenSource() = 0;
    virtual bool FetchSourceRow(std::vector<QVariant>& row) = 0;
    virtual void CloseSource() = 0;
    virtual void ApplyRecord(UpdateKind kind, const Record& record) = 0;
    // Whether Post writes at once (not cached): ApplyRecord is called then.
    virtual bool WritesOnPost() const = 0;
    virtual bool Modifiable() const = 0;
    // Runs the writes of ApplyUpdates as one unit (a transaction).
    virtual void RunAsUnit(const std::function<void()>& work) { work(); }

    void CheckActive() const;
    // Removes every record (memory tables).
    void ClearRows();
    // Puts the records in ascending order of the fields named in `names`
    // (";"-separated), empty values first, ties kept in their order; then
    // goes to the first record. Every row is read first; refused while a
    // record is being edited.
    void SortRows(const QString& names);

private:
    friend class Field;
    enum class Event_ { Active, DataSet, Record, State, UpdateData };

    void BindFields(const std::vector<ColumnInfo>& columns);
    bool FetchOne();
    bool Accepts(const Record& record);
    // Index into rows_ of the next visible record after `start` in
    // `direction` (+1/-1), reading rows as needed; -1 when none.
    int StepFrom(int start, int direction);
    void Scroll(int row);
    void CalculateFields(Record& record);
    void SetState(DataSetState state);
    bool HasComputedFields() const;
    std::vector<Field*> FieldList(const QString& names) const;
    bool Matches(const Record& record, const std::vector<Field*>& fields, const QVariantList& values,
                 LocateOptions options);
    int FindRow(const QString& keyFields, const QVariant& keyValues, LocateOptions options);
    void Notify(Event_ what, Field* field = nullptr);
    // Runs a Before* event; false when it raised the silent abort.
    bool RunBefore(const Event& event);
    void Run(const Event& event);
    Record* WritableRecord();

    DataSetState state_ = dsInactive;
    std::vector<std::unique_ptr<Field>> fields_;
    // The fields by their folded names (the first of a name), built when
    // first asked and dropped whenever the fields change: a list of a few
    // hundred columns is asked for its fields by name all the time.
    mutable NameIndex<Field> fieldsByName_;
    void FieldsChanged() { fieldsByName_.Clear(); }
    std::vector<Record> rows_;
    std::vector<Record> deleted_;   // cached deletions, until committed
    int current_ = -1;              // index into rows_
    int insertAt_ = -1;             // where an inserted record goes
    int currentBeforeAppend_ = -1;  // the record a cancelled append returns to
    Record buffer_;                 // edit / insert buffer
    const Record* probe_ = nullptr; // record under a filter, calculation or search
    Record* calcTarget_ = nullptr;
    bool eof_ = true;
    bool bof_ = true;
    bool allFetched_ = true;
    int pageSize_ = 100;
    qint64 nextId_ = 1;

    QString filterText_;
    bool filtered_ = false;
    FilterOptions filterOptions_ = 0;
    std::shared_ptr<FilterExpression> filter_;

    bool cachedUpdates_ = false;
    int disableCount_ = 0;
    bool changedWhileDisabled_ = false;
    DataSetState stateWhenDisabled_ = dsInactive;
    std::vector<QPointer<DataSource>> sources_;
};

// The dataset's grids and controls stay still while code walks or fills it,
// and catch up once, with the record it ends on, when the scope ends.
class ControlsHeld {
public:
    explicit ControlsHeld(DataSet& dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }
    ~ControlsHeld() { Release(); }
    ControlsHeld(const ControlsHeld&) = delete;
    ControlsHeld& operator=(const ControlsHeld&) = delete;

    // The controls catch up now (before a message about the current record).
    void Release()
    {
        if (held_)
            dataSet_.EnableControls();
        held_ = false;
    }

private:
    DataSet& dataSet_;
    bool held_ = true;
};

}  // namespace ne::data
