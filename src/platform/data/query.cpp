/*
 * Runs an SQL text with named parameters as a data set. A change of the text closes the query and
 * rebuilds its parameters, so new ones get their values after the text is set. Opening first takes
 * the master's values, then gets a cursor from the database, which FetchSourceRow reads to the end
 * and CloseSource drops. A moving master closes and reopens its open detail. Edits go through the
 * update object, and RunAsUnit makes a group of them succeed or fail together.
 */
#include "platform/data/query.h"

#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/sql/translator.h"
#include "platform/data/updatesql.h"

namespace ne::data {

// --- SqlText ------------------------------------------------------------------

void SqlText::Changed()
{
    if (updating_ > 0) {
        pending_ = true;
        return;
    }
    pending_ = false;
    if (changed_)
        changed_();
}

void SqlText::EndUpdate()
{
    // The count is tested before it drops, so an unmatched call does nothing. With two nested
    // updates it goes 2, 1, 0, and the owner hears once, at 0, if a change was held back.
    if (updating_ > 0 && --updating_ == 0 && pending_)
        Changed();
}

void SqlText::SetText(const QString& text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Splitting an empty text would give one empty line; handled apart, it leaves Count() at 0.
    lines_ = normalized.isEmpty() ? QStringList() : normalized.split(u'\n');
    Changed();
}

void SqlText::Assign(const QStringList& lines)
{
    lines_ = lines;
    Changed();
}

void SqlText::Add(const QString& line)
{
    lines_.append(line);
    Changed();
}

void SqlText::Insert(int index, const QString& line)
{
    // Positions out of range are clamped: with 3 lines, -1 inserts at the front and 10 at the end.
    lines_.insert(qBound(0, index, int(lines_.size())), line);
    Changed();
}

void SqlText::Set(int index, const QString& line)
{
    lines_[index] = line;
    Changed();
}

void SqlText::Delete(int index)
{
    lines_.removeAt(index);
    Changed();
}

void SqlText::Clear()
{
    lines_.clear();
    Changed();
}

int SqlText::IndexOfContaining(QStringView part) const
{
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].contains(part))
            return i;
    return -1;
}

// --- Query ----------------------------------------------------------------------

namespace {

// Follows the master's data source: a new master record reopens the detail.
class MasterLink final : public DataLink {
public:
    explicit MasterLink(std::function<void()> changed) : changed_(std::move(changed)) {}
    void ActiveChanged() override { changed_(); }
    void DataSetChanged() override { changed_(); }

private:
    std::function<void()> changed_;
};

}  // namespace

Query::Query(QObject* owner) : DataSet(owner), sql_([this] { SqlChanged(); }) {}

Query::~Query()
{
    // Done here because a virtual call from the base destructor would no longer reach this class's
    // CloseSource.
    SetDataSource(nullptr);
    Close();
}

Database& Query::GetDatabase() const
{
    return database_ ? *database_ : Database::ByAlias(databaseName_, objectName());
}

void Query::SqlChanged()
{
    Close();
    // Parameters that keep their names keep their types and values.
    Params parsed;
    // Going from :A and :B to :B and :C keeps B as it was, drops A and adds C as ftUnknown.
    for (const QString& name : sql::ParamNames(sql_.Text())) {
        Param& param = parsed.CreateParam(ftUnknown, name);
        if (const Param* old = params_.FindParam(name)) {
            param.Assign(*old);
            param.SetName(name);
        }
    }
    params_ = std::move(parsed);
}

void Query::TakeMasterValues()
{
    DataSet* master = master_ ? master_->GetDataSet() : nullptr;
    if (!master)
        return;
    for (int i = 0; i < params_.Count(); ++i) {
        Param& param = params_[i];
        if (Field* field = master->FindField(param.Name())) {
            // A type set beforehand wins over the field's. A closed master gives null, and a
            // parameter without a matching field keeps its value.
            if (param.DataType() == ftUnknown)
                param.SetDataType(field->DataType());
            param.SetValue(master->Active() ? field->Value() : QVariant());
        }
    }
}

void Query::MasterScrolled()
{
    DataSet* master = master_ ? master_->GetDataSet() : nullptr;
    // A closed detail stays closed, and moves made while the master's controls are disabled cause
    // no reopening.
    if (!master || !Active() || master->ControlsDisabled())
        return;
    Close();
    if (master->Active())
        Open();
}

void Query::SetDataSource(DataSource* master)
{
    if (master_ == master)
        return;
    // The source was given a plain pointer to the link, so it must let go before reset() destroys
    // it.
    if (master_ && masterLink_)
        master_->RemoveLink(masterLink_.get());
    master_ = master;
    masterLink_.reset();
    if (master_) {
        if (master_->GetDataSet() == this)
            throw DataError(QStringLiteral("Uma consulta não pode ser detalhe de si mesma"));
        masterLink_ = std::make_unique<MasterLink>([this] { MasterScrolled(); });
        master_->AddLink(masterLink_.get());
    }
}

void Query::SetUpdateObject(UpdateSql* updateObject)
{
    updateObject_ = updateObject;
    if (updateObject)
        updateObject->SetDataSet(this);
}

std::vector<ColumnInfo> Query::OpenSource()
{
    Database& database = GetDatabase();
    TakeMasterValues();
    // If this throws, there is no registration to undo. Afterwards openOn_ remembers the database
    // used, as the alias or binding may change while the query is open.
    cursor_ = database.OpenQuery(sql_.Text(), params_, fewRows_);
    database.RegisterDataSet(this);
    openOn_ = &database;
    return cursor_->Columns();
}

bool Query::FetchSourceRow(std::vector<QVariant>& row)
{
    if (!cursor_)
        return false;
    if (cursor_->Fetch(row))
        return true;
    // The cursor is freed at the last row, while the query stays registered until CloseSource.
    cursor_.reset();
    return false;
}

void Query::CloseSource()
{
    cursor_.reset();
    if (openOn_)
        openOn_->UnregisterDataSet(this);
    openOn_ = nullptr;
}

void Query::ExecSQL()
{
    Database& database = GetDatabase();
    TakeMasterValues();
    rowsAffected_ = database.ExecSQL(sql_.Text(), params_);
}

void Query::ApplyRecord(UpdateKind kind, const Record& record)
{
    if (!updateObject_)
        throw DataError(QStringLiteral("'%1' não tem objeto de atualização para gravar as alterações").arg(objectName()));
    updateObject_->Apply(kind, record, GetDatabase());
}

bool Query::WritesOnPost() const { return !CachedUpdates() && updateObject_; }

bool Query::Modifiable() const { return CachedUpdates() || updateObject_; }

void Query::RunAsUnit(const std::function<void()>& work)
{
    Database& database = GetDatabase();
    Connection& connection = database.Conn();
    if (!connection.InTransaction()) {
        database.StartTransaction();
        try {
            work();
        } catch (...) {
            // A connection that broke took the transaction with it.
            if (database.InTransaction())
                database.Rollback();
            throw;
        }
        database.Commit();
        return;
    }
    // Inside the caller's transaction: a failure leaves none of these writes,
    // whatever the caller then does with its transaction.
    connection.Execute("SAVEPOINT ne_apply_updates", {});
    try {
        work();
    } catch (...) {
        // With three records and a failure on the third, the first two are undone too, while the
        // caller's earlier writes remain.
        if (connection.InTransaction())
            connection.Execute("ROLLBACK TO SAVEPOINT ne_apply_updates", {});
        throw;
    }
    // The writes now belong to the caller's transaction, which still decides whether they are
    // committed.
    connection.Execute("RELEASE SAVEPOINT ne_apply_updates", {});
}

}  // namespace ne::data
