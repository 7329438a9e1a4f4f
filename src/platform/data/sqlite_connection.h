#pragma once
// The SQLite backend (internal: Connection::Connect makes it).
#include "platform/data/connection.h"

#include <memory>

namespace ne::data {

class SqliteStatements;
class SqliteDeclaredTypes;

class SqliteConnection final : public Connection {
public:
    SqliteConnection(const QString& path, const QString& user);
    ~SqliteConnection() override;

    Dialect dialect() const override { return Dialect::SQLite; }
    std::unique_ptr<Cursor> Open(const std::string& backendSql, const std::vector<QVariant>& params) override;
    long long Execute(const std::string& backendSql, const std::vector<QVariant>& params) override;
    void Begin() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    FieldType DeclaredType(const QString& table, const QString& column) override;
    ServerRegistry* Registry() const override { return registry_; }
    void SetRegistry(ServerRegistry* registry) override { registry_ = registry; }
    SessionState& Session() override { return session_; }
    QString ServerName() const override { return QStringLiteral("sqlite:") + path_; }
    sqlite3* SqliteHandle() override { return db_; }
    PGconn* PgHandle() override { return nullptr; }

    void Exec(const char* sql);

private:
    QString path_;
    sqlite3* db_ = nullptr;
    std::shared_ptr<SqliteStatements> statements_;
    std::unique_ptr<SqliteDeclaredTypes> declaredTypes_;
    ServerRegistry* registry_ = nullptr;
    SessionState session_;
};

}  // namespace ne::data
