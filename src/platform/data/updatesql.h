#pragma once
// The update object of a dataset: one statement per kind of change (Insert,
// Modify, Delete). Parameters are named after the fields (new values) and
// OLD_<field> (the values read from the database, to find the row). A
// statement that holds only comments or blanks does nothing: memory-only
// editable rows over "select ... from dual where 1 = 0". The statements may be
// swapped at any time.
#include "platform/data/dataset.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace ne::data {

class Database;

class UpdateSql : public QObject {
    Q_OBJECT
public:
    explicit UpdateSql(QObject* owner = nullptr);

    QStringList& InsertSQL() { return insertSql_; }
    QStringList& ModifySQL() { return modifySql_; }
    QStringList& DeleteSQL() { return deleteSql_; }
    QStringList& SQL(UpdateKind kind);
    void SetInsertSQL(const QStringList& lines) { insertSql_ = lines; }
    void SetModifySQL(const QStringList& lines) { modifySql_ = lines; }
    void SetDeleteSQL(const QStringList& lines) { deleteSql_ = lines; }

    // The dataset whose records it writes (the dataset sets itself).
    DataSet* GetDataSet() const { return dataSet_; }
    void SetDataSet(DataSet* dataSet) { dataSet_ = dataSet; }

    // Runs the statement of `kind` for `record` of the dataset on `database`;
    // does nothing when the statement is only comments.
    void Apply(UpdateKind kind, const Record& record, Database& database);
    // Runs the statement of `kind` for the dataset's current record.
    void Apply(UpdateKind kind);

    // True when the text has nothing but comments and blanks.
    static bool IsOnlyComments(const QString& sql);

private:
    QStringList insertSql_;
    QStringList modifySql_;
    QStringList deleteSql_;
    QPointer<DataSet> dataSet_;
};

}  // namespace ne::data
