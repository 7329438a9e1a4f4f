#pragma once
// The database component every dataset runs on. It holds the connection
// (connected by itself from its parameter list, or adopted from the host), the
// session parameter list (name=value lines), transactions, the after-connect
// hook and the translator of house SQL for its connection.
//
// Queries find their database by alias, case-insensitively ("Data_Base",
// "data_base"): FindByAlias.
//
// Statements outside a transaction commit by themselves; an anonymous block
// outside a transaction runs as one unit (all or nothing, its own COMMITs
// aside). Errors raise DatabaseError; a secret (a PASSWORD parameter, the
// password of SET ROLE) never appears in an error text.
#include "platform/data/connection.h"
#include "platform/data/params.h"
#include "platform/data/server_registry.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ne::data {

namespace sql {
struct Statement;
class Translator;
}  // namespace sql

class DataSet;
class RegistryCatalog;

class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(QObject* owner = nullptr);
    ~Database() override;

    const QString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& alias) { databaseName_ = alias; }
    // The database whose DatabaseName matches `alias` (case-insensitive); the
    // most recently created when several match; null when none.
    static Database* FindByAlias(QStringView alias);
    // The same, raising DataError naming `user` (a dataset) when none matches.
    static Database& ByAlias(QStringView alias, const QString& user);

    // The parameter list, replaced wholesale. ParamValue: the value of the
    // first line "name=..." (name case-insensitive), "" when absent.
    const QStringList& Params() const { return params_; }
    void SetParams(const QStringList& lines);
    QString ParamValue(QStringView name) const;

    // Connects by itself from "SERVER NAME", "USER NAME" and "PASSWORD", then
    // runs AfterConnect. Does nothing when connected.
    void Open();
    // Closes the datasets, then the connection (an adopted one is only let go).
    void Close();
    bool Connected() const { return connection_ != nullptr; }

    // Uses the host's connection without connecting and without AfterConnect.
    // Open datasets stay open, with their rows and cached changes (a
    // reconnect after a lost connection writes them through the new one).
    void AdoptHandle(Connection* connection);
    // Lets the adopted connection go (it stays open); the parameter list may
    // then be changed.
    void ReleaseHandle();
    // The connection; null when not connected.
    Connection* Handle() const { return connection_; }
    // The connection, connecting by itself first (Open) when not connected.
    Connection& Conn();

    // Registry given to the connections this database opens by itself.
    void SetRegistry(ServerRegistry* registry) { registry_ = registry; }
    // The connection's registry (null when none).
    ServerRegistry* Registry() const;

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;
    // Runs `work` whole or not at all: inside the caller's transaction when
    // one is open (its commit stays with the caller), else in one of its own
    // that it commits, or rolls back when `work` throws.
    void InOneTransaction(const std::function<void()>& work);
    // Runs `work` once the open transaction has ended through Commit or
    // Rollback, whichever (at once when none is open): a screen that read
    // rows inside someone else's unit of work reads them again then.
    void AfterTransaction(std::function<void()> work);

    // Runs after the database connected by itself (never for an adopted one).
    std::function<void(Database&)> AfterConnect;

    // Closes every dataset that runs on this database.
    void CloseDataSets();
    std::vector<DataSet*> DataSets() const;

    // --- statements -------------------------------------------------------
    // The translation of house SQL for this connection's backend (cached by
    // text). Throws sql::SqlTranslationError for unsupported SQL.
    std::shared_ptr<const sql::Statement> Translate(const QString& houseSql);

    // Runs one statement (DML, DDL, an anonymous block, LOCK TABLE, SET ROLE,
    // COMMIT/ROLLBACK) with its parameters taken by name from `params`; out
    // parameters of a block are written back. A SELECT is run and its rows
    // discarded. Returns the rows affected (0 for blocks and DDL).
    long long ExecSQL(const QString& houseSql, ne::data::Params& params);
    long long ExecSQL(const QString& houseSql);

    // Opens a SELECT: the cursor's columns carry the names business code sees
    // (unquoted names in upper case) and their types (expression dates read as
    // QDateTime on SQLite too).
    // `fewRows`: the statement gives few rows and its plan does not depend on
    // the values (see Connection::OpenFew).
    std::unique_ptr<Cursor> OpenQuery(const QString& houseSql, const ne::data::Params& params, bool fewRows = false);

    // The first row of a SELECT (empty when none), for small reads.
    std::vector<QVariant> SelectRow(const QString& houseSql, const ne::data::Params& params);
    // Every row of a SELECT, for reads a routine walks whole.
    std::vector<std::vector<QVariant>> SelectRows(const QString& houseSql, const ne::data::Params& params);

    // A server function evaluated now (SYSDATE, USER, UID or a registered
    // function), as statements use it.
    QVariant CallFunction(const QString& qualifiedName, const std::vector<QVariant>& args);
    // A server procedure, out values written back into `args`.
    void CallProcedure(const QString& qualifiedName, std::vector<QVariant>& args);

    // How many statements this database has sent (ExecSQL and OpenQuery,
    // including the datasets' and update objects' own): tests compare two
    // readings to bound the round trips of a piece of work.
    long long StatementCount() const { return statementCount_; }

    // Datasets announce themselves while they are open (CloseDataSets).
    void RegisterDataSet(DataSet* dataSet);
    void UnregisterDataSet(DataSet* dataSet);

private:
    void DropTranslator();
    sql::Translator& TranslatorFor(Connection& connection);

    QString databaseName_;
    QStringList params_;
    Connection* connection_ = nullptr;
    std::vector<std::function<void()>> afterTransaction_;
    void RunAfterTransaction();
    std::unique_ptr<Connection> owned_;
    ServerRegistry* registry_ = nullptr;
    std::unique_ptr<RegistryCatalog> catalog_;
    std::unique_ptr<sql::Translator> translator_;
    std::vector<QPointer<DataSet>> dataSets_;
    long long statementCount_ = 0;
};

}  // namespace ne::data
