#pragma once
// A query: house SQL text held as lines, `:name` parameters, Open for a
// SELECT and ExecSQL for everything else (DML, DDL, anonymous blocks, LOCK
// TABLE, SET ROLE). Changing the SQL closes the query and parses the
// parameters again (values of parameters that keep their names are kept).
//
// Master-detail: with DataSource set to the master's data source, the
// parameters take the values of the master's fields of the same name and the
// query reopens whenever the master moves to another record.
//
// Edits reach the database through the update object (UpdateSql): at Post,
// or at ApplyUpdates with cached updates.
#include "platform/data/database.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/params.h"
#include "platform/data/updatesql.h"

#include <QPointer>
#include <QStringList>

#include <memory>

namespace ne::data {

class Cursor;

// SQL text as a list of lines; every change tells its owner.
class SqlText {
public:
    explicit SqlText(std::function<void()> changed) : changed_(std::move(changed)) {}

    int Count() const { return int(lines_.size()); }
    const QString& operator[](int index) const { return lines_.at(index); }
    const QStringList& Lines() const { return lines_; }
    // Lines joined with "\n" (no trailing newline).
    QString Text() const { return lines_.join(u'\n'); }
    void SetText(const QString& text);
    void Assign(const QStringList& lines);
    void Add(const QString& line);
    void Insert(int index, const QString& line);
    void Set(int index, const QString& line);
    void Delete(int index);
    void Clear();
    // The first line that contains `part` (exact case), or -1.
    int IndexOfContaining(QStringView part) const;
    // Several changes, one notification.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

private:
    void Changed();

    QStringList lines_;
    std::function<void()> changed_;
    int updating_ = 0;
    bool pending_ = false;
};

class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(QObject* owner = nullptr);
    ~Query() override;

    // The alias ("Data_Base") looked up at Open; SetDatabase binds directly.
    const QString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& alias) { databaseName_ = alias; }
    void SetDatabase(Database* database) { database_ = database; }
    // The database the query runs on; throws DataError when the alias names none.
    Database& GetDatabase() const;

    SqlText& SQL() { return sql_; }
    const SqlText& SQL() const { return sql_; }

    Params& GetParams() { return params_; }
    const Params& GetParams() const { return params_; }
    Param& ParamByName(QStringView name) { return params_.ParamByName(name); }
    int ParamCount() const { return params_.Count(); }

    // Runs a statement that returns no rows; RowsAffected tells how many rows
    // it changed.
    void ExecSQL();
    long long RowsAffected() const { return rowsAffected_; }

    // The statement gives few rows and its plan does not depend on the values
    // bound (one row by its key, a total over a key): it is read whole when
    // opened and the server plans it once per connection.
    bool FewRows() const { return fewRows_; }
    void SetFewRows(bool fewRows) { fewRows_ = fewRows; }

    // Master-detail: the master's data source (null for none).
    DataSource* GetDataSource() const { return master_; }
    void SetDataSource(DataSource* master);

    UpdateSql* UpdateObject() const { return updateObject_; }
    void SetUpdateObject(UpdateSql* updateObject);

protected:
    std::vector<ColumnInfo> OpenSource() override;
    bool FetchSourceRow(std::vector<QVariant>& row) override;
    void CloseSource() override;
    void ApplyRecord(UpdateKind kind, const Record& record) override;
    bool WritesOnPost() const override;
    bool Modifiable() const override;
    void RunAsUnit(const std::function<void()>& work) override;

private:
    void SqlChanged();
    void TakeMasterValues();
    void MasterScrolled();

    QString databaseName_;
    QPointer<Database> database_;
    QPointer<Database> openOn_;
    SqlText sql_;
    Params params_;
    std::unique_ptr<Cursor> cursor_;
    long long rowsAffected_ = -1;
    bool fewRows_ = false;
    QPointer<DataSource> master_;
    std::unique_ptr<DataLink> masterLink_;
    QPointer<UpdateSql> updateObject_;
};

}  // namespace ne::data
