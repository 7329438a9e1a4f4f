#pragma once
// A call of a server procedure by name ("VORNA_NFE.DESCRICAO_SITUACAO_TELAS")
// with in, out and in-out parameters. The procedure runs in the stand-in
// server's registry, on the database's connection and inside its transaction.
#include "platform/data/params.h"

#include <QObject>
#include <QPointer>

namespace ne::data {

class Database;

class StoredProc : public QObject {
    Q_OBJECT
public:
    explicit StoredProc(QObject* owner = nullptr);

    const QString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& alias) { databaseName_ = alias; }
    void SetDatabase(Database* database) { database_ = database; }
    Database& GetDatabase() const;

    const QString& StoredProcName() const { return name_; }
    void SetStoredProcName(const QString& name);

    // The parameters; Prepare creates them from the procedure's declaration
    // when none were created by hand.
    Params& GetParams() { return params_; }
    Param& ParamByName(QStringView name) { return params_.ParamByName(name); }
    void Prepare();

    // Runs the procedure: inputs by position in parameter order, out and
    // in-out values written back. Throws DatabaseError when no procedure has
    // that name.
    void ExecProc();

private:
    QString databaseName_;
    QPointer<Database> database_;
    QString name_;
    Params params_;
};

}  // namespace ne::data
