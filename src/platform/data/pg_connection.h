#pragma once
// The PostgreSQL backend (internal: Connection::Connect makes it).
#include "platform/data/connection.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ne::data {

class PgCursor;
class PgPreparedStatements;
class PgUnanswered;

class PgConnection final : public Connection {
public:
    PgConnection(const QString& serverName, const QString& user, const QString& password);
    ~PgConnection() override;

    Dialect dialect() const override { return Dialect::PostgreSQL; }
    std::unique_ptr<Cursor> Open(const std::string& backendSql, const std::vector<QVariant>& params) override;
    std::unique_ptr<Cursor> OpenFew(const std::string& backendSql, const std::vector<QVariant>& params) override;
    long long Execute(const std::string& backendSql, const std::vector<QVariant>& params) override;
    void ExecuteAll(const Statements& statements) override;
    void Begin() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    void CheckAlive() const override;
    ServerRegistry* Registry() const override { return registry_; }
    void SetRegistry(ServerRegistry* registry) override { registry_ = registry; }
    SessionState& Session() override { return session_; }
    QString ServerName() const override { return serverName_; }
    sqlite3* SqliteHandle() override { return nullptr; }
    PGconn* PgHandle() override { return conn_; }

    // A command without parameters whose failure raises DatabaseError; its
    // command tag ("COMMIT", "ROLLBACK", ...).
    QByteArray Command(const char* sql);
    // Runs one statement; inside a transaction a failure undoes that
    // statement alone (savepoint) so the transaction stays usable. Its
    // errors name `shownSql`, the statement the caller gave, rather than the
    // cursor and savepoint commands around it (empty: `sql` itself).
    // `prepareOnce`: a statement with parameters is prepared on the server
    // the first time and reused.
    struct Result;
    Result Run(const std::string& sql, const std::vector<QVariant>& params, bool statementAtomic,
               bool prepareOnce = false, const std::string& shownSql = {});

    void Forget(PgCursor* cursor) { cursors_.erase(cursor); }

    // The reading transaction: lists opened outside the caller's transaction
    // are declared inside one the connection opens itself, because a cursor
    // WITH HOLD declared on its own is read to the end by the server before
    // the first row comes back. It ends (and the lists still being read are
    // kept by the server) when the caller writes, and when the last list
    // declared in it is read or closed.
    bool Reading() const { return reading_; }
    void EndReadingWhenIdle();
    // Closes a cursor without spoiling the transaction around it; false when
    // the server may still hold it. Inside a transaction the close goes
    // without waiting for its answer, which the next exchange reads.
    bool CloseCursor(const std::string& name);
    // The same for a list of the reading transaction, which ends with the
    // last one (true: its name is free again).
    bool CloseReadingCursor(const std::string& name, bool justRead = false);

    // The cursor names of one query text. A name is given again once its
    // cursor is closed, so that the text's DECLARE, which names the cursor,
    // is prepared once like any other statement.
    struct CursorNames {
        long long query = 0;
        std::vector<bool> busy;
        std::string Name(int slot) const { return "ne_cursor_" + std::to_string(query) + '_' + std::to_string(slot); }
    };

private:
    Result RunAsIs(const std::string& sql, const std::vector<QVariant>& params, bool statementAtomic,
                   bool prepareOnce);
    // What goes to the server with a statement, in the same round trip: the
    // transaction's start, a savepoint around it (released after), its
    // preparation the first time, and a command after it whose result is
    // the one returned (`then`, empty: the statement's).
    struct Pipelined {
        bool begin = false;
        bool savepoint = false;
        bool prepareOnce = false;
        std::string then;
    };
    // None when the connection cannot pipeline now.
    std::optional<Result> RunPipelined(const std::string& sql, const std::vector<QVariant>& params,
                                       const Pipelined& how, bool textForUnknown = false);
    // The same, one command at a time (a text of several statements).
    Result RunStepByStep(const std::string& sql, const std::vector<QVariant>& params, bool savepoint,
                         bool prepareOnce);

    QString serverName_;
    PGconn* conn_ = nullptr;
    ServerRegistry* registry_ = nullptr;
    SessionState session_;
    CursorNames& CursorNamesOf(const std::string& sql);
    bool ServerInTransaction() const;
    std::unique_ptr<Cursor> OpenStepByStep(const std::string& backendSql, const std::vector<QVariant>& params,
                                           CursorNames& names, int slot);
    void EndReading();
    // Closes the cursor `closing` first (none: empty), in the same round trip.
    void EndReading(const std::string& closing);

    // Commands sent without waiting for their answers (see PgUnanswered).
    std::unique_ptr<PgUnanswered> unanswered_;
    // Sends `segments` without waiting; false when nothing could be sent (the
    // caller then runs them as before).
    bool SendUnanswered(std::initializer_list<std::initializer_list<std::string>> segments, bool endsInTransaction);
    // Reads the answers still owed, so that a command of its own can run;
    // raises the failure of one whose caller was told it succeeded.
    void ReadUnanswered();

    std::unique_ptr<PgPreparedStatements> prepared_;
    std::unordered_map<std::string, CursorNames> cursorNames_;
    long long queryCounter_ = 0;
    std::set<PgCursor*> cursors_;
    // Texts whose untyped parameters go as text (see TypedAsTextAfter).
    std::unordered_set<std::string> untypedAsText_;
    bool reading_ = false;
    // The caller's transaction, begun while lists were being read, not yet
    // started on the server.
    bool pendingBegin_ = false;
};

}  // namespace ne::data
