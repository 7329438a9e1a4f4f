/*
 * Keeps the rows of an open source in memory, with a cursor, an edit buffer, filtering, searching,
 * sorting and cached changes. Rows arrive lazily through FetchOne, and StepFrom is the walk that
 * navigation and search share: it reads further rows when it runs past the loaded ones and skips
 * those Accepts refuses. An edit or insert works on buffer_ and reaches rows_ only in Post. probe_
 * temporarily redirects CurrentRecord to another record, so filters and calculations can read
 * fields without moving the cursor. Changes go to the attached data sources through Notify, which
 * DisableControls holds back.
 */
#include "platform/data/dataset.h"

#include "platform/data/datasource.h"
#include "platform/data/filter_expression.h"
#include "platform/util/abort.h"
#include "platform/util/strings.h"

#include <algorithm>
#include <QScopeGuard>
#include <QSet>

namespace ne::data {

namespace {

// Wraps a single key value into a list, so that Matches can pair fields and values by position
// whether the caller gave one key or several.
QVariantList ValueList(const QVariant& values)
{
    if (values.typeId() == QMetaType::QVariantList)
        return values.toList();
    return {values};
}

// Locate's comparison: null matches null only; texts with the options; other
// values as numbers or dates.
bool SameValue(const QVariant& fieldValue, FieldType type, const QVariant& wanted, LocateOptions options)
{
    const bool nullField = IsNullValue(fieldValue);
    const bool nullWanted = IsNullValue(wanted);
    if (nullField || nullWanted)
        return nullField && nullWanted;
    // A wanted value that does not convert to a number matches nothing: for a numeric field the
    // text "12" finds 12, while "abc" finds no row, not even one holding 0.
    if (IsNumericType(type)) {
        bool ok = false;
        const double number = wanted.toDouble(&ok);
        return ok && fieldValue.toDouble() == number;
    }
    if (IsDateType(type)) {
        const QVariant date = wanted.typeId() == QMetaType::QDateTime ? wanted : QVariant(wanted.toDateTime());
        return date.toDateTime() == fieldValue.toDateTime();
    }
    const QString text = fieldValue.toString();
    const QString key = wanted.toString();
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Partial keys apply to text alone, since numbers and dates have returned above. With both
    // options set, "san" finds "Santos"; without loCaseInsensitive it does not.
    if (options & loPartialKey)
        return text.startsWith(key, cs);
    return text.compare(key, cs) == 0;
}

}  // namespace

DataSet::DataSet(QObject* owner) : QObject(owner) {}

DataSet::~DataSet()
{
    for (const auto& source : sources_)
        if (source)
            source->SetDataSet(nullptr);
}

void DataSet::CheckActive() const
{
    if (!Active())
        throw DataError(QStringLiteral("Operação não permitida em um conjunto de dados fechado (%1)").arg(objectName()));
}

// Returns false when the handler vetoes the operation by throwing EAbort; the caller then returns
// quietly. Other exceptions pass through to whoever started the operation.
bool DataSet::RunBefore(const Event& event)
{
    if (!event)
        return true;
    try {
        event(*this);
    } catch (const EAbort&) {
        return false;
    }
    return true;
}

void DataSet::Run(const Event& event)
{
    if (event)
        event(*this);
}

// --- open and close -------------------------------------------------------------

void DataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

// Does nothing when already open. Only the first page of rows is read here; the others come as
// StepFrom, FetchMore or FetchAll ask for them.
void DataSet::Open()
{
    if (Active())
        return;
    if (!RunBefore(BeforeOpen))
        return;
    // A source that fails while opening or while its fields are bound is closed again before the
    // error goes on, and state_ is still untouched at that point.
    try {
        BindFields(OpenSource());
    } catch (...) {
        CloseSource();
        throw;
    }
    rows_.clear();
    deleted_.clear();
    // Record ids restart at 1 on each opening and grow with each row read or posted. Bookmarks
    // hold these ids, not row indexes.
    nextId_ = 1;
    allFetched_ = false;
    state_ = dsBrowse;
    FetchMore(pageSize_);
    // The first row is the first one the filter accepts, which may lie beyond the page just read;
    // StepFrom then goes on fetching until it finds one or the source ends.
    current_ = StepFrom(-1, 1);
    bof_ = true;
    eof_ = current_ < 0;
    Notify(Event_::Active);
    Run(AfterOpen);
    Run(AfterScroll);
}

// Does not post: a record being edited and changes still cached are dropped with the rows. The
// fields stay, for BindFields to reuse at the next opening.
void DataSet::Close()
{
    if (!Active())
        return;
    if (!RunBefore(BeforeClose))
        return;
    CloseSource();
    rows_.clear();
    deleted_.clear();
    buffer_ = {};
    current_ = -1;
    eof_ = bof_ = true;
    // Makes FetchOne return at once, so nothing asks the closed source for a row.
    allFetched_ = true;
    state_ = dsInactive;
    Notify(Event_::Active);
    Run(AfterClose);
}

void DataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    // The bookmark is an id and Open numbers the rows afresh, so the cursor returns to the same
    // place in reading order: id 7 leads to the seventh row read. When that row is missing or
    // filtered out, the cursor stays on the first row.
    const Bookmark place = GetBookmark();
    Close();
    Open();
    if (!place.IsNull() && BookmarkValid(place))
        GotoBookmark(place);
}

// Matches the fields to the columns of the source. A field whose name and type are unchanged is
// the same object as before, so pointers to it stay good across a reopening; data fields with no
// matching column are destroyed at the end. With no columns given, the existing fields are left
// alone.
void DataSet::BindFields(const std::vector<ColumnInfo>& columns)
{
    if (columns.empty() && !fields_.empty())
        return;
    FieldsChanged();
    std::vector<std::unique_ptr<Field>> data;
    std::vector<std::unique_ptr<Field>> computed;
    // Data fields and the others are separated so that data fields can be rebuilt in column order
    // and come first: a source row then fills slots from 0, and calculated values follow. With 3
    // columns and 2 computed fields, the slots are 0 to 2 and 3 to 4.
    for (auto& field : fields_)
        (field->Kind() == FieldKind::Data ? data : computed).push_back(std::move(field));
    fields_.clear();
    // The fields kept from before and the names given, by case-folded name.
    QHash<QString, size_t> keptByName;
    for (size_t i = 0; i < data.size(); ++i) {
        const QString& key = data[i]->FoldedName();
        if (!keptByName.contains(key))
            keptByName.insert(key, i);
    }
    QSet<QString> given;
    for (const ColumnInfo& column : columns) {
        // Two columns of the same name: the second is NAME_1, as grids expect.
        QString name = column.name;
        QString key = FoldName(name);
        // Tries suffixes until the name is free. Columns CODE, CODE, CODE become CODE, CODE_1,
        // CODE_2; if the third is itself called CODE_1, it becomes CODE_1_1.
        for (int n = 1; given.contains(key); ++n) {
            name = column.name + u'_' + QString::number(n);
            key = FoldName(name);
        }
        given.insert(key);
        const auto keptAt = keptByName.constFind(key);
        const auto kept = keptAt == keptByName.cend() || !data[*keptAt] ? data.end() : data.begin() + qsizetype(*keptAt);
        std::unique_ptr<Field> field;
        if (kept != data.end() && (*kept)->DataType() == column.type) {
            field = std::move(*kept);
        } else {
            field = std::make_unique<Field>(*this, name, column.type, column.size);
            if (kept != data.end()) {
                // Same column, new type: keep what the form set on it.
                field->displayLabel_ = (*kept)->displayLabel_;
                field->displayFormat_ = (*kept)->displayFormat_;
                field->editMask_ = (*kept)->editMask_;
                field->visible_ = (*kept)->visible_;
                field->readOnly_ = (*kept)->readOnly_;
            }
        }
        field->size_ = column.size;
        field->precision_ = column.precision;
        field->scale_ = column.scale;
        fields_.push_back(std::move(field));
    }
    for (auto& field : computed)
        fields_.push_back(std::move(field));
    for (size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->index_ = int(i);
        fields_[i]->slot_ = int(i);
    }
}

// --- fields ---------------------------------------------------------------------

Field& DataSet::Fields(int index) const
{
    if (index < 0 || size_t(index) >= fields_.size())
        throw DataError(QStringLiteral("Índice de campo inválido: %1").arg(index));
    return *fields_[size_t(index)];
}

// The name index is filled on the first search that finds it empty. Blanks around the name are
// ignored, and null means there is no such field.
Field* DataSet::FindField(QStringView name) const
{
    if (fieldsByName_.Empty())
        for (size_t i = 0; i < fields_.size(); ++i)
            fieldsByName_.Add(fields_[i].get(), int(i));
    return fieldsByName_.Find(name.trimmed());
}

Field& DataSet::FieldByName(QStringView name) const
{
    if (Field* field = FindField(name))
        return *field;
    throw DataError(QStringLiteral("Campo '%1' não encontrado em %2").arg(name.toString(), objectName()));
}

QStringList DataSet::FieldNames() const
{
    QStringList names;
    for (const auto& field : fields_)
        names << field->FieldName();
    return names;
}

// Only allowed while closed, because each loaded record holds one value per field slot and would
// lack the new one. A name already taken is refused.
Field& DataSet::AddField(const QString& name, FieldType type, FieldKind kind, int size)
{
    if (Active())
        throw DataError(QStringLiteral("Campos só podem ser criados com o conjunto de dados fechado"));
    if (FindField(name))
        throw DataError(QStringLiteral("Campo '%1' já existe").arg(name));
    FieldsChanged();
    fields_.push_back(std::make_unique<Field>(*this, name, type, size, kind));
    fields_.back()->index_ = fields_.back()->slot_ = int(fields_.size()) - 1;
    return *fields_.back();
}

bool DataSet::HasComputedFields() const
{
    return std::any_of(fields_.begin(), fields_.end(), [](const auto& f) { return f->Kind() != FieldKind::Data; });
}

// Splits a list such as "CODE; YEAR", trimming each name. An unknown name raises DataError; an
// empty text gives an empty list.
std::vector<Field*> DataSet::FieldList(const QString& names) const
{
    std::vector<Field*> list;
    for (const QString& name : names.split(u';', Qt::SkipEmptyParts))
        list.push_back(&FieldByName(name.trimmed()));
    return list;
}

// Fills the lookup and calculated values of one record. While it runs, state_ is dsCalcFields, so
// CurrentRecord and WritableRecord both give this record instead of the current row or the edit
// buffer. The previous state and probe are put back on success and on error alike.
void DataSet::CalculateFields(Record& record)
{
    if (!HasComputedFields())
        return;
    // The slots of computed fields must exist before anything is stored in them.
    record.values.resize(fields_.size());
    const DataSetState saved = state_;
    const Record* savedProbe = probe_;
    state_ = dsCalcFields;
    probe_ = &record;
    calcTarget_ = &record;
    try {
        // Lookup fields are filled before OnCalcFields runs, so the handler can use their results.
        // One key is passed as a plain value, several as a list.
        for (const auto& field : fields_) {
            if (field->Kind() != FieldKind::Lookup || !field->LookupDataSet)
                continue;
            QVariantList keys;
            for (Field* key : FieldList(field->KeyFields))
                keys << key->Value();
            record.values[size_t(field->slot_)] =
                field->LookupDataSet->Lookup(field->LookupKeyFields, keys.size() == 1 ? keys[0] : QVariant(keys),
                                             field->LookupResultField);
        }
        Run(OnCalcFields);
    } catch (...) {
        state_ = saved;
        probe_ = savedProbe;
        calcTarget_ = nullptr;
        throw;
    }
    state_ = saved;
    probe_ = savedProbe;
    calcTarget_ = nullptr;
}

// The order matters: a record under calculation or filter test wins over the edit buffer, and the
// buffer wins over the stored row. Null means there is no record to read.
const Record* DataSet::CurrentRecord() const
{
    if (probe_)
        return probe_;
    if (state_ == dsEdit || state_ == dsInsert)
        return &buffer_;
    if (current_ >= 0 && size_t(current_) < rows_.size())
        return &rows_[size_t(current_)];
    return nullptr;
}

// The row being edited shows its buffer, so a grid displays what is being typed. A record being
// inserted has no index here until Post puts it in rows_.
const Record* DataSet::RecordAt(int index) const
{
    if (index < 0 || size_t(index) >= rows_.size())
        return nullptr;
    if (state_ == dsEdit && index == current_)
        return &buffer_;
    return &rows_[size_t(index)];
}

bool DataSet::RecordAccepted(int index)
{
    const Record* record = RecordAt(index);
    return record && Accepts(*record);
}

// Reads fields as if `record` were the current one. The guard restores the previous probe even
// when `read` throws, which also lets calls nest.
void DataSet::WithRecord(const Record& record, const std::function<void()>& read) const
{
    auto* self = const_cast<DataSet*>(this);
    const auto restore = qScopeGuard([self, saved = probe_] { self->probe_ = saved; });
    self->probe_ = &record;
    read();
}

// Null means that nothing may be written now: values change only in the edit buffer, or in the
// record under calculation.
Record* DataSet::WritableRecord()
{
    if (state_ == dsCalcFields)
        return calcTarget_;
    if (state_ == dsEdit || state_ == dsInsert)
        return &buffer_;
    return nullptr;
}

// Old values exist only where `original` was filled; for an unchanged record the current values
// are the old ones. A slot past the end reads as an invalid QVariant.
QVariant DataSet::RecordValue(const Record& record, const Field& field, bool old) const
{
    const size_t slot = size_t(field.slot_);
    const auto& values = old && !record.original.empty() ? record.original : record.values;
    return slot < values.size() ? values[slot] : QVariant();
}

// --- reading ----------------------------------------------------------------------

bool DataSet::FetchOne()
{
    if (allFetched_)
        return false;
    // Room for the calculated fields too: the row read becomes the record's
    // values without growing again.
    std::vector<QVariant> row;
    row.reserve(fields_.size());
    if (!FetchSourceRow(row)) {
        allFetched_ = true;
        return false;
    }
    Record record;
    record.values = std::move(row);
    record.values.resize(fields_.size());
    record.id = nextId_++;
    CalculateFields(record);
    rows_.push_back(std::move(record));
    return true;
}

int DataSet::FetchMore(int count)
{
    int read = 0;
    while (read < count && FetchOne())
        ++read;
    // A cursor that had reached the end is no longer there when rows have been added behind it.
    if (read > 0 && state_ == dsBrowse && eof_ && current_ >= 0)
        eof_ = false;
    return read;
}

void DataSet::FetchAll()
{
    while (FetchOne()) {
    }
}

// True when the record passes the filter. The expression is tested first, and OnFilterRecord runs
// only for records it accepted; the handler receives true and sets false to refuse.
bool DataSet::Accepts(const Record& record)
{
    if (!filtered_ || (!filter_ && !OnFilterRecord))
        return true;
    const Record* saved = probe_;
    // The handler reads fields through the dataset, so they must give the record under test and
    // not the current row.
    probe_ = &record;
    bool accept = true;
    try {
        if (filter_)
            accept = filter_->Evaluate(
                [&](const QString& name, FieldType& type) {
                    const Field& field = FieldByName(name);
                    type = field.DataType();
                    return RecordValue(record, field, false);
                },
                filterOptions_);
        if (accept && OnFilterRecord)
            OnFilterRecord(*this, accept);
    } catch (...) {
        probe_ = saved;
        throw;
    }
    probe_ = saved;
    return accept;
}

// Index of the next accepted row after `start` in the given direction, or -1. `start` itself is
// not tested, so -1 with direction 1 begins at row 0, and rows_.size() with direction -1 begins at
// the last row. Going forward it fetches row by row, as far as needed.
int DataSet::StepFrom(int start, int direction)
{
    int i = start + direction;
    for (;;) {
        if (i < 0)
            return -1;
        if (size_t(i) >= rows_.size() && !FetchOne())
            return -1;
        if (Accepts(rows_[size_t(i)]))
            return i;
        i += direction;
    }
}

// --- navigation ----------------------------------------------------------------------

void DataSet::Scroll(int row)
{
    current_ = row;
    Notify(Event_::DataSet);
    Run(AfterScroll);
}

void DataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    if (!RunBefore(BeforeScroll))
        return;
    const int first = StepFrom(-1, 1);
    bof_ = true;
    eof_ = first < 0;
    Scroll(first);
}

void DataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    if (!RunBefore(BeforeScroll))
        return;
    // The last row is known only when the whole source has been read, which can be costly on a
    // large result.
    FetchAll();
    const int last = StepFrom(int(rows_.size()), -1);
    eof_ = true;
    bof_ = last < 0;
    Scroll(last);
}

// Returns the steps really made, negative when going back; refused rows do not count. With five
// rows and the cursor on index 3, MoveBy(3) reaches index 4, fails on the next step, sets eof_ and
// returns 1. So eof_ is set by trying to pass the last row, not by arriving on it.
int DataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    if (distance == 0 || current_ < 0)
        return 0;
    if (!RunBefore(BeforeScroll))
        return 0;
    const int direction = distance > 0 ? 1 : -1;
    int moved = 0;
    int row = current_;
    eof_ = bof_ = false;
    while (moved != distance) {
        const int next = StepFrom(row, direction);
        if (next < 0) {
            (direction > 0 ? eof_ : bof_) = true;
            break;
        }
        row = next;
        moved += direction;
    }
    Scroll(row);
    return moved;
}

void DataSet::Next() { MoveBy(1); }

void DataSet::Prior() { MoveBy(-1); }

bool DataSet::IsEmpty() const { return !Active() || (current_ < 0 && state_ != dsInsert); }

// Position among the accepted rows, counted from 1; 0 when there is no row or one is being
// inserted. It tests the filter on each row up to the current one, so its cost grows with the
// position.
int DataSet::RecNo() const
{
    if (current_ < 0 || state_ == dsInsert)
        return 0;
    int number = 0;
    auto* self = const_cast<DataSet*>(this);
    for (int i = 0; i <= current_; ++i)
        if (self->Accepts(rows_[size_t(i)]))
            ++number;
    return number;
}

void DataSet::SetRecNo(int recNo)
{
    CheckActive();
    const int now = RecNo();
    if (now == 0 || recNo < 1)
        return;
    // Moves by the difference: from record 3, SetRecNo(10) is MoveBy(7), and a number past the end
    // stops on the last row.
    MoveBy(recNo - now);
}

// Reads the source to its end and then counts the accepted rows, so it is not a cheap call.
int DataSet::RecordCount()
{
    if (!Active())
        return 0;
    FetchAll();
    return int(std::count_if(rows_.begin(), rows_.end(), [&](const Record& r) { return Accepts(r); }));
}

// --- bookmarks ---------------------------------------------------------------------------

Bookmark DataSet::GetBookmark() const
{
    if (current_ < 0 || !Active())
        return {};
    return {rows_[size_t(current_)].id};
}

// A bookmark on a row the filter refuses is not valid.
bool DataSet::BookmarkValid(const Bookmark& bookmark)
{
    if (bookmark.IsNull() || !Active())
        return false;
    // Ids are handed out in ascending order, so a higher id may belong to a row not read yet. With
    // nextId_ at 51 and a bookmark of 80, up to 30 more rows are fetched.
    while (nextId_ <= bookmark.id && FetchOne()) {
    }
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Record& r) { return r.id == bookmark.id; });
    return found != rows_.end() && Accepts(*found);
}

void DataSet::GotoBookmark(const Bookmark& bookmark)
{
    CheckActive();
    CheckBrowseMode();
    if (!BookmarkValid(bookmark))
        throw DataError(QStringLiteral("Registro não encontrado"));
    if (!RunBefore(BeforeScroll))
        return;
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Record& r) { return r.id == bookmark.id; });
    eof_ = bof_ = false;
    Scroll(int(found - rows_.begin()));
}

// --- search --------------------------------------------------------------------------------

bool DataSet::Matches(const Record& record, const std::vector<Field*>& fields, const QVariantList& values,
                      LocateOptions options)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        const QVariant wanted = i < size_t(values.size()) ? values[int(i)] : QVariant();
        if (!SameValue(RecordValue(record, *fields[i], false), fields[i]->DataType(), wanted, options))
            return false;
    }
    return true;
}

// Finds the first accepted row that matches, without moving the cursor. It fetches as it goes and
// stops at the match; a failed search has read the whole source.
int DataSet::FindRow(const QString& keyFields, const QVariant& keyValues, LocateOptions options)
{
    CheckActive();
    const std::vector<Field*> fields = FieldList(keyFields);
    const QVariantList values = ValueList(keyValues);
    for (int row = StepFrom(-1, 1); row >= 0; row = StepFrom(row, 1))
        if (Matches(rows_[size_t(row)], fields, values, options))
            return row;
    return -1;
}

bool DataSet::Locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    const int row = FindRow(keyFields, keyValues, options);
    if (row < 0)
        return false;
    if (!RunBefore(BeforeScroll))
        return false;
    eof_ = bof_ = false;
    Scroll(row);
    return true;
}

// Leaves cursor and state alone, so it can serve lookup fields during another dataset's
// calculation. One result field gives its value, several give a list in the order named, and no
// match gives an invalid QVariant.
QVariant DataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    const int row = FindRow(keyFields, keyValues, 0);
    if (row < 0)
        return {};
    const std::vector<Field*> results = FieldList(resultFields);
    if (results.size() == 1)
        return RecordValue(rows_[size_t(row)], *results[0], false);
    QVariantList values;
    for (Field* field : results)
        values << RecordValue(rows_[size_t(row)], *field, false);
    return values;
}

// --- filter ---------------------------------------------------------------------------------

void DataSet::SetFilter(const QString& expression)
{
    // Parsed before anything is assigned: if Parse throws, the previous filter and its text both
    // remain.
    filter_ = expression.trimmed().isEmpty() ? nullptr : FilterExpression::Parse(expression);
    filterText_ = expression;
    if (filtered_ && Active())
        First();
}

void DataSet::SetFiltered(bool filtered)
{
    if (filtered_ == filtered)
        return;
    filtered_ = filtered;
    if (Active())
        First();
}

void DataSet::SetFilterOptions(FilterOptions options)
{
    filterOptions_ = options;
    if (filtered_ && Active())
        First();
}

// --- editing ----------------------------------------------------------------------------------

bool DataSet::CanModify() const { return Active() && Modifiable(); }

void DataSet::SetState(DataSetState state)
{
    if (state_ == state)
        return;
    state_ = state;
    Notify(Event_::State);
}

// Called before moving, searching or inserting: a record in progress is posted, not discarded, so
// its Post errors surface from that call.
void DataSet::CheckBrowseMode()
{
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert)
        Post();
}

void DataSet::Edit()
{
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    // With no row to edit, editing starts a new record.
    if (current_ < 0) {
        Insert();
        return;
    }
    if (!CanModify())
        throw DataError(QStringLiteral("Não é possível alterar um conjunto de dados somente leitura (%1)").arg(objectName()));
    if (!RunBefore(BeforeEdit))
        return;
    buffer_ = rows_[size_t(current_)];
    for (const auto& field : fields_)
        field->modified_ = false;
    SetState(dsEdit);
    Run(AfterEdit);
}

// Prepares an empty buffer; rows_ does not change until Post. The new record goes before the
// current row, or to the end of the rows read so far when there is none.
void DataSet::Insert()
{
    CheckActive();
    CheckBrowseMode();
    if (!CanModify())
        throw DataError(QStringLiteral("Não é possível incluir em um conjunto de dados somente leitura (%1)").arg(objectName()));
    if (!RunBefore(BeforeInsert))
        return;
    insertAt_ = current_ >= 0 ? current_ : int(rows_.size());
    buffer_ = Record{};
    buffer_.values.resize(fields_.size());
    buffer_.status = usInserted;
    for (const auto& field : fields_)
        field->modified_ = false;
    SetState(dsInsert);
    try {
        // Runs in insert state, so the handler can write defaults into the buffer. EAbort from it
        // cancels the insert.
        Run(OnNewRecord);
    } catch (const EAbort&) {
        Cancel();
        return;
    }
    // Every control shows the new row, not only those whose defaults were
    // set: the others would go on showing the row the dataset was on.
    Notify(Event_::DataSet);
    Run(AfterInsert);
}

void DataSet::Append()
{
    CheckActive();
    CheckBrowseMode();
    const int saved = current_;
    // Without a current row, Insert aims at the end. The old position is kept for Cancel, and
    // restored here if the insert did not start.
    current_ = -1;
    Insert();
    if (state_ != dsInsert) {
        current_ = saved;
    } else {
        insertAt_ = int(rows_.size());
        currentBeforeAppend_ = saved;
    }
}

// Checks, writes and then stores the buffer. An error from the checks or from ApplyRecord leaves
// the dataset in its edit or insert state with the buffer intact, so the user can correct and post
// again.
void DataSet::Post()
{
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    // Sent before BeforePost and the required-field check, so both see what the sources write into
    // the buffer in answer.
    Notify(Event_::UpdateData);
    if (!RunBefore(BeforePost))
        return;
    for (const auto& field : fields_)
        if (field->Required() && field->Kind() == FieldKind::Data && field->IsNull())
            throw DataError(QStringLiteral("Campo '%1' deve ter um valor").arg(field->DisplayLabel()));
    const bool inserting = state_ == dsInsert;
    if (WritesOnPost()) {
        // The change carries the values from before the edit as `original`; rows_ is touched only
        // after ApplyRecord has succeeded.
        Record change = buffer_;
        if (!inserting)
            change.original = rows_[size_t(current_)].values;
        ApplyRecord(inserting ? UpdateKind::Insert : UpdateKind::Modify, change);
    }
    CalculateFields(buffer_);
    if (inserting) {
        Record record = std::move(buffer_);
        record.id = nextId_++;
        record.status = cachedUpdates_ ? usInserted : usUnmodified;
        const int at = std::clamp(insertAt_, 0, int(rows_.size()));
        rows_.insert(rows_.begin() + at, std::move(record));
        current_ = at;
    } else {
        Record& row = rows_[size_t(current_)];
        if (cachedUpdates_) {
            // Only the first edit saves the original values: a price changed from 10 to 12 and
            // then to 15 keeps 10. A row inserted in the cache stays usInserted when edited again,
            // so ApplyUpdates sends it as one insert with its latest values.
            if (row.original.empty() && row.status == usUnmodified)
                row.original = row.values;
            if (row.status == usUnmodified)
                row.status = usModified;
        }
        // Only the values are replaced; the id stays, so bookmarks to the row still hold.
        row.values = std::move(buffer_.values);
    }
    buffer_ = {};
    eof_ = bof_ = false;
    SetState(dsBrowse);
    Notify(Event_::DataSet);
    Run(AfterPost);
}

void DataSet::Cancel()
{
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    if (!RunBefore(BeforeCancel))
        return;
    // An append left the rows behind; a cancelled one is back on the row the
    // user was on, or the list would look empty with rows in it.
    if (state_ == dsInsert && current_ < 0)
        current_ = currentBeforeAppend_ < int(rows_.size()) ? currentBeforeAppend_ : -1;
    currentBeforeAppend_ = -1;
    buffer_ = {};
    SetState(dsBrowse);
    Notify(Event_::DataSet);
    Run(AfterCancel);
}

// On a record being inserted this just cancels it. Otherwise the row leaves rows_ only after
// ApplyRecord, so a failed write keeps it.
void DataSet::Delete()
{
    CheckActive();
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (current_ < 0)
        throw DataError(QStringLiteral("Não há registro para excluir"));
    if (!CanModify())
        throw DataError(QStringLiteral("Não é possível excluir em um conjunto de dados somente leitura (%1)").arg(objectName()));
    if (state_ == dsEdit)
        Cancel();
    if (!RunBefore(BeforeDelete))
        return;
    Record& row = rows_[size_t(current_)];
    if (WritesOnPost())
        ApplyRecord(UpdateKind::Delete, row);
    // A row that exists only in the cache disappears without a trace. Any other is kept in
    // deleted_ with its original values, for ApplyUpdates to delete or CancelUpdates to restore.
    if (cachedUpdates_ && row.status != usInserted) {
        Record gone = row;
        if (gone.original.empty())
            gone.original = gone.values;
        gone.status = usDeleted;
        deleted_.push_back(std::move(gone));
    }
    const int removed = current_;
    rows_.erase(rows_.begin() + removed);
    // The row that slid into the gap is tried first, then later ones, and only then those before
    // it. Removing index 4 of five rows, with nothing left to fetch, ends on index 3.
    int next = StepFrom(removed - 1, 1);
    if (next < 0)
        next = StepFrom(removed, -1);
    eof_ = next < 0;
    bof_ = next < 0;
    current_ = next;
    Notify(Event_::DataSet);
    Run(AfterDelete);
    Run(AfterScroll);
}

void DataSet::ClearRows()
{
    rows_.clear();
    deleted_.clear();
    current_ = -1;
    eof_ = bof_ = true;
    if (Active())
        Notify(Event_::DataSet);
}

namespace {

// Empty first, numbers by value, dates by time, text as text.
int CompareForSort(const QVariant& a, const QVariant& b)
{
    const bool aNull = a.isNull() || !a.isValid() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool bNull = b.isNull() || !b.isValid() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    const auto isNumber = [](const QVariant& v) {
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        case QMetaType::Double: case QMetaType::Bool:
            return true;
        default:
            return false;
        }
    };
    // Numbers of different types compare by value. Pairs of mixed kinds, such as a number and a
    // text, fall through to the text comparison at the end.
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime() ? -1 : (b.toDateTime() < a.toDateTime() ? 1 : 0);
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : (b.toDate() < a.toDate() ? 1 : 0);
    return a.toString().compare(b.toString());
}

}  // namespace

// Sorts the loaded rows by the named fields, the first being the strongest; rows equal in all of
// them keep their order. The cursor goes to the first accepted row, while bookmarks still find
// their records by id.
void DataSet::SortRows(const QString& names)
{
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert)
        throw DataError(QStringLiteral("Não é possível ordenar %1 com um registro em edição").arg(objectName()));
    const std::vector<Field*> keys = FieldList(names);
    // Everything is read first, since rows fetched later would be added unsorted at the end.
    while (FetchOne()) {
    }
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Record& a, const Record& b) {
        for (const Field* field : keys) {
            const int i = field->Index();
            const QVariant none;
            const int c = CompareForSort(i < int(a.values.size()) ? a.values[i] : none,
                                         i < int(b.values.size()) ? b.values[i] : none);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    const int first = StepFrom(-1, 1);
    bof_ = true;
    eof_ = first < 0;
    Scroll(first);
}

// --- cached updates -------------------------------------------------------------------

void DataSet::SetCachedUpdates(bool cached)
{
    if (cachedUpdates_ == cached)
        return;
    if (!cached && UpdatesPending())
        throw DataError(QStringLiteral("Há alterações pendentes; aplique ou cancele antes de desligar as atualizações em cache"));
    cachedUpdates_ = cached;
}

bool DataSet::UpdatesPending() const
{
    return !deleted_.empty()
           || std::any_of(rows_.begin(), rows_.end(), [](const Record& r) { return r.status != usUnmodified; });
}

UpdateStatus DataSet::GetUpdateStatus() const
{
    if (state_ == dsInsert)
        return usInserted;
    return current_ >= 0 ? rows_[size_t(current_)].status : usUnmodified;
}

// Sends the cached changes as one unit. It resets no status itself; CommitUpdates does that once
// the changes are to be forgotten.
void DataSet::ApplyUpdates()
{
    CheckActive();
    CheckBrowseMode();
    if (!UpdatesPending())
        return;
    RunAsUnit([&] {
        // Deletes go first, so a new row may take over the key of a deleted one. Changes and
        // inserts follow in row order.
        for (const Record& gone : deleted_)
            ApplyRecord(UpdateKind::Delete, gone);
        for (const Record& row : rows_)
            if (row.status == usModified)
                ApplyRecord(UpdateKind::Modify, row);
            else if (row.status == usInserted)
                ApplyRecord(UpdateKind::Insert, row);
    });
}

void DataSet::CommitUpdates()
{
    deleted_.clear();
    for (Record& row : rows_) {
        row.status = usUnmodified;
        row.original.clear();
    }
}

// Takes the rows back to their original values: inserted rows go, changed ones get their saved
// values and deleted ones return. A record in progress is cancelled first.
void DataSet::CancelUpdates()
{
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert)
        Cancel();
    std::erase_if(rows_, [](const Record& r) { return r.status == usInserted; });
    for (Record& row : rows_)
        if (row.status == usModified) {
            row.values = std::move(row.original);
            row.original.clear();
            row.status = usUnmodified;
        }
    // Deleted records go back to their place in the order they were read.
    for (Record& gone : deleted_) {
        gone.values = std::move(gone.original);
        gone.original.clear();
        gone.status = usUnmodified;
        // Inserted before the first row with a higher id: with ids 1, 2 and 4 loaded, record 3
        // goes before 4.
        const auto at = std::find_if(rows_.begin(), rows_.end(), [&](const Record& r) { return r.id > gone.id; });
        rows_.insert(at, std::move(gone));
    }
    deleted_.clear();
    // Rows were removed and added, so the old index may point to another record; the cursor starts
    // again at the first accepted row.
    const int first = StepFrom(-1, 1);
    eof_ = bof_ = first < 0;
    current_ = first;
    Notify(Event_::DataSet);
}

// --- data sources -----------------------------------------------------------------------

void DataSet::AttachSource(DataSource* source)
{
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void DataSet::DetachSource(DataSource* source)
{
    // Entries whose data source has already been destroyed are dropped along the way.
    std::erase_if(sources_, [&](const QPointer<DataSource>& s) { return !s || s == source; });
}

// Calls nest: after two of these, only the second EnableControls lets notifications through again.
void DataSet::DisableControls()
{
    if (disableCount_++ == 0) {
        changedWhileDisabled_ = false;
        stateWhenDisabled_ = state_;
    }
}

void DataSet::EnableControls()
{
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    // However many events were held back, the sources get at most one state change and one data
    // change, in that order. A state that was left and reached again is not reported.
    if (stateWhenDisabled_ != state_)
        Notify(Event_::State);
    if (changedWhileDisabled_)
        Notify(Event_::DataSet);
    changedWhileDisabled_ = false;
}

void DataSet::FieldChanged(Field& field) { Notify(Event_::Record, &field); }

void DataSet::NotifyDataSetChanged() { Notify(Event_::DataSet); }

void DataSet::Notify(Event_ what, Field* field)
{
    // A held-back event loses its kind and field; only the fact that something happened is kept.
    if (disableCount_ > 0) {
        changedWhileDisabled_ = true;
        return;
    }
    // Works on a copy because a notified source may attach or detach others, which would upset the
    // loop. The QPointer test skips sources destroyed meanwhile.
    const auto sources = sources_;
    for (const QPointer<DataSource>& source : sources) {
        if (!source)
            continue;
        switch (what) {
        case Event_::Active:
            source->NotifyActiveChanged();
            break;
        case Event_::DataSet:
            source->NotifyDataChanged(nullptr);
            break;
        case Event_::Record:
            source->NotifyDataChanged(field);
            break;
        case Event_::State:
            source->NotifyStateChanged();
            break;
        case Event_::UpdateData:
            source->NotifyUpdateData();
            break;
        }
    }
}

}  // namespace ne::data
