#include "backend.h"

#include "platform/data/dialect.h"
#include "platform/util/tdatetime.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <stdexcept>

namespace ne::data::sql::test {

// --- catalog ------------------------------------------------------------------

bool TestCatalog::IsSchema(QStringView name) const
{
    static const QStringList schemas = {"VORNA", "VORNA_MAT", "VORNA_FIN", "VORNA_FIS", "VORNA_VEN", "VORNA_NFE",
                                        "VORNA_RH", "VORNA_PDV", "VORNA_PCP", "VORNA_GER"};
    return schemas.contains(name.toString());
}

FunctionInfo TestCatalog::Function(const QString& qualifiedName) const
{
    return functions_.value(qualifiedName);
}

void TestCatalog::AddClient(const QString& name, ValueType result,
                            std::function<QVariant(const std::vector<QVariant>&)> fn)
{
    FunctionInfo info;
    info.kind = FunctionInfo::Kind::ClientEvaluated;
    info.result = result;
    functions_.insert(name, info);
    clients_.insert(name, std::move(fn));
}

void TestCatalog::AddMacro(const QString& name, const QString& macro, ValueType result)
{
    FunctionInfo info;
    info.kind = FunctionInfo::Kind::SqlMacro;
    info.macro = macro;
    info.result = result;
    functions_.insert(name, info);
}

void TestCatalog::AddTable(const QString& name)
{
    FunctionInfo info;
    info.kind = FunctionInfo::Kind::TableFunction;
    functions_.insert(name, info);
}

QVariant TestCatalog::Evaluate(const QString& name, const std::vector<QVariant>& args) const
{
    const auto fn = clients_.value(name);
    if (!fn)
        throw std::runtime_error("função do cliente não registrada: " + name.toStdString());
    return fn(args);
}

// --- backend --------------------------------------------------------------------

Backend::Backend(Dialect dialect) : dialect_(dialect), translator_(std::make_unique<Translator>(dialect, catalog_))
{
}

QVariant Backend::ArgValue(const Statement& statement, const CallArg& arg, const Params& params)
{
    switch (arg.kind) {
    case CallArg::Kind::Param:
        return params.value(arg.param.toUpper());
    case CallArg::Kind::Literal:
        return arg.literal;
    case CallArg::Kind::ClientCall:
        return ClientValue(statement, arg.clientCall, params);
    }
    return {};
}

QVariant Backend::ClientValue(const Statement& statement, int index, const Params& params)
{
    const ClientCall& call = statement.clientCalls[index];
    if (call.function == u"SYSDATE")
        return now;
    if (call.function == u"USER")
        return QStringLiteral("TESTE");
    if (call.function == u"UID")
        return 7.0;
    std::vector<QVariant> args;
    for (const CallArg& arg : call.args)
        args.push_back(ArgValue(statement, arg, params));
    return catalog_.Evaluate(call.function, args);
}

std::vector<Row> Backend::Run(const QString& houseSql, const Params& params)
{
    const auto statement = translator_->Translate(houseSql);
    std::vector<QVariant> values;
    for (const Placeholder& p : statement->placeholders) {
        values.push_back(p.source == Placeholder::Source::Param ? params.value(p.name.toUpper())
                                                                : ClientValue(*statement, p.clientCall, params));
    }
    return Execute(*statement, values);
}

QVariant Backend::Scalar(const QString& houseSql, const Params& params)
{
    const auto rows = Run(houseSql, params);
    if (rows.empty() || rows[0].empty())
        throw std::runtime_error("nenhuma linha: " + houseSql.toStdString());
    return rows[0][0];
}

namespace {

class SqliteBackend : public Backend {
public:
    SqliteBackend() : Backend(Dialect::SQLite)
    {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK)
            throw std::runtime_error("sqlite3_open");
        InstallSqliteFunctions(db_);
        ExecScript(SqliteSupportDdl());
    }
    ~SqliteBackend() override
    {
        ReleaseSqliteFunctions(db_);
        sqlite3_close(db_);
    }

protected:
    std::vector<Row> Execute(const Statement& statement, const std::vector<QVariant>& values) override
    {
        if (statement.sql.empty())
            return {};
        if (statement.kind == StatementKind::Ddl) {
            ExecScript(statement.sql);
            return {};
        }
        values_ = &values;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, statement.sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + statement.sql);
        for (std::size_t i = 0; i < values.size(); ++i)
            Bind(stmt, int(i) + 1, values[i]);
        std::vector<Row> rows;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            Row row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                row.push_back(Read(stmt, c, statement));
            rows.push_back(std::move(row));
        }
        const std::string error = sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(error + " in " + statement.sql);
        return rows;
    }

private:
    void ExecScript(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message + " in " + sql);
        }
    }

    static void Bind(sqlite3_stmt* stmt, int i, const QVariant& v)
    {
        if (!v.isValid() || v.isNull()) {
            sqlite3_bind_null(stmt, i);
        } else if (v.typeId() == QMetaType::QDateTime) {
            sqlite3_bind_double(stmt, i, DateTimeFromQDateTime(v.toDateTime()));
        } else if (v.typeId() == QMetaType::Double) {
            sqlite3_bind_double(stmt, i, v.toDouble());
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            sqlite3_bind_int64(stmt, i, v.toLongLong());
        } else {
            const QByteArray text = v.toString().toUtf8();
            if (text.isEmpty())
                sqlite3_bind_null(stmt, i);
            else
                sqlite3_bind_text(stmt, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }

    // What the data layer does: the hint's type, else the type of the column
    // or parameter the expression follows, else the declared type.
    bool IsDateColumn(sqlite3_stmt* stmt, int c, const Statement& statement) const
    {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        for (const ColumnHint& hint : statement.columns) {
            if (hint.star || hint.name != name)
                continue;
            if (hint.type == ValueType::Date)
                return true;
            if (!hint.sourceParam.isEmpty()) {
                for (std::size_t i = 0; i < statement.placeholders.size(); ++i) {
                    if (statement.placeholders[i].name == hint.sourceParam)
                        return (*values_)[i].typeId() == QMetaType::QDateTime;
                }
            }
            if (!hint.sourceColumn.isEmpty()) {
                const char* declared = nullptr;
                if (sqlite3_table_column_metadata(db_, nullptr, hint.sourceTable.toUtf8().constData(),
                                                  hint.sourceColumn.toUtf8().constData(), &declared, nullptr,
                                                  nullptr, nullptr, nullptr) == SQLITE_OK)
                    return declared && QByteArray(declared).startsWith("DATE");
            }
        }
        const char* declared = sqlite3_column_decltype(stmt, c);
        return declared && (QByteArray(declared).startsWith("DATE") || QByteArray(declared).startsWith("TIMESTAMP"));
    }

    QVariant Read(sqlite3_stmt* stmt, int c, const Statement& statement) const
    {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            if (IsDateColumn(stmt, c, statement))
                return ToQDateTime(sqlite3_column_double(stmt, c));
            return sqlite3_column_double(stmt, c);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c));
        default: {
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                   sqlite3_column_bytes(stmt, c));
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        }
    }

    sqlite3* db_ = nullptr;
    const std::vector<QVariant>* values_ = nullptr;
};

class PostgresBackend : public Backend {
public:
    PostgresBackend() : Backend(Dialect::PostgreSQL)
    {
        QByteArray server = qgetenv("NE_TEST_PG");
        if (server.isEmpty())
            server = "host=127.0.0.1 port=54329 user=postgres dbname=postgres";
        // One database of these tests, made once; every test works inside a
        // transaction that is rolled back, DDL included.
        PGconn* admin = PQconnectdb(server.constData());
        if (PQstatus(admin) != CONNECTION_OK)
            throw std::runtime_error(std::string("PostgreSQL: ") + PQerrorMessage(admin));
        PQclear(PQexec(admin, "CREATE DATABASE ne_test_sql"));  // "already exists" is fine
        PQfinish(admin);
        conn_ = PQconnectdb((server + " dbname=ne_test_sql").constData());
        if (PQstatus(conn_) != CONNECTION_OK)
            throw std::runtime_error(std::string("PostgreSQL: ") + PQerrorMessage(conn_));
        Command(PostgresSupportDdl());
        Command(PostgresSearchPath);
        Command("SET client_min_messages TO warning");
        Command("BEGIN");
    }
    ~PostgresBackend() override
    {
        PQclear(PQexec(conn_, "ROLLBACK"));
        PQfinish(conn_);
    }

protected:
    std::vector<Row> Execute(const Statement& statement, const std::vector<QVariant>& values) override
    {
        if (statement.sql.empty())
            return {};
        if (statement.kind == StatementKind::Ddl) {
            Command(statement.sql);
            return {};
        }
        std::vector<QByteArray> texts(values.size());
        std::vector<const char*> pointers(values.size());
        std::vector<Oid> types(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            if (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty())) {
                pointers[i] = nullptr;
                types[i] = 0;
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::QDateTime:
                texts[i] = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
                types[i] = 1114;
                break;
            case QMetaType::Double:
                texts[i] = QByteArray::number(v.toDouble(), 'g', 17);
                types[i] = 701;
                break;
            case QMetaType::LongLong:
            case QMetaType::Int:
                texts[i] = QByteArray::number(v.toLongLong());
                types[i] = 20;
                break;
            default:
                texts[i] = v.toString().toUtf8();
                types[i] = 25;
            }
            pointers[i] = texts[i].constData();
        }
        PGresult* result = PQexecParams(conn_, statement.sql.c_str(), int(values.size()), types.data(),
                                        pointers.data(), nullptr, nullptr, 0);
        const auto status = PQresultStatus(result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const std::string error = PQresultErrorMessage(result);
            PQclear(result);
            throw std::runtime_error(error + " in " + statement.sql);
        }
        std::vector<Row> rows;
        for (int r = 0; r < PQntuples(result); ++r) {
            Row row;
            for (int c = 0; c < PQnfields(result); ++c)
                row.push_back(Read(result, r, c));
            rows.push_back(std::move(row));
        }
        PQclear(result);
        return rows;
    }

private:
    void Command(const std::string& sql)
    {
        PGresult* result = PQexec(conn_, sql.c_str());
        const auto status = PQresultStatus(result);
        const std::string error = PQresultErrorMessage(result);
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error(error + " in " + sql);
    }

    static QVariant Read(PGresult* result, int r, int c)
    {
        if (PQgetisnull(result, r, c))
            return {};
        const QString text = QString::fromUtf8(PQgetvalue(result, r, c));
        switch (PQftype(result, c)) {
        case 1114:
        case 1082:
            return QDateTime::fromString(text.left(19), text.size() > 10 ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                                         : QStringLiteral("yyyy-MM-dd"));
        case 20:
        case 21:
        case 23:
        case 700:
        case 701:
        case 1700:
            return text.toDouble();
        default:
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
    }

    PGconn* conn_ = nullptr;
};

} // namespace

std::unique_ptr<Backend> Backend::Open()
{
    if (qgetenv("NE_TEST_BACKEND") == "postgres")
        return std::make_unique<PostgresBackend>();
    return std::make_unique<SqliteBackend>();
}

} // namespace ne::data::sql::test
