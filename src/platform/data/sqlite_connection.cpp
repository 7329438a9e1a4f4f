// The embedded backend over libsqlite3: statements stepped lazily, dates kept
// as day numbers in columns declared DATE/TIMESTAMP, the dialect's user
// functions installed on every connection.
#include "platform/data/backend_util.h"
#include "platform/data/connection.h"
#include "platform/data/sqlite_connection.h"

#include "platform/data/stored_text.h"

#include "platform/util/tdatetime.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

namespace ne::data {

namespace {

QString SqliteMessage(sqlite3* db)
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    // Another program kept the file locked for longer than we wait.
    const int code = sqlite3_errcode(db) & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return QStringLiteral("O banco de dados está em uso por outro programa e não pôde ser gravado agora; "
                              "nada foi gravado, tente novamente. (%1)")
            .arg(message);
    return message;
}

[[noreturn]] void Fail(sqlite3* db, const std::string& sql)
{
    // The length check a text column carries (see the DDL translation),
    // refused in the words and with the state the server uses for it.
    static const QRegularExpression tooLong(QStringLiteral("^CHECK constraint failed: length\\(\"(.+)\"\\) <= (\\d+)$"));
    if (sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_CHECK) {
        const auto match = tooLong.match(QString::fromUtf8(sqlite3_errmsg(db)));
        if (match.hasMatch())
            throw DatabaseError(QStringLiteral("Texto maior que a coluna %1 admite (no máximo %2 caracteres)")
                                    .arg(match.captured(1), match.captured(2)),
                                QString::fromStdString(sql), QStringLiteral("22001"));
    }
    throw DatabaseError(SqliteMessage(db), QString::fromStdString(sql),
                        QString::number(sqlite3_extended_errcode(db)));
}

void Bind(sqlite3* db, sqlite3_stmt* statement, const std::string& sql, const std::vector<QVariant>& params)
{
    const int expected = sqlite3_bind_parameter_count(statement);
    if (expected > int(params.size()))
        throw DatabaseError(QStringLiteral("Faltam valores para %1 parâmetro(s)").arg(expected - int(params.size())),
                            QString::fromStdString(sql));
    for (int i = 0; i < expected; ++i) {
        const QVariant value = NullIfEmpty(params[size_t(i)]);
        const int index = i + 1;
        int rc = SQLITE_OK;
        if (IsNullValue(value)) {
            rc = sqlite3_bind_null(statement, index);
        } else if (HoldsDecimal(value)) {
            // Numeric columns keep REAL here; a value of up to 15 significant
            // digits reads back as the same decimal.
            rc = sqlite3_bind_double(statement, index, value.value<Decimal>().ToDouble());
        } else {
            switch (value.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(statement, index, value.toDouble());
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::Short:
                rc = sqlite3_bind_int64(statement, index, value.toLongLong());
                break;
            case QMetaType::Bool:
                rc = sqlite3_bind_int(statement, index, value.toBool() ? 1 : 0);
                break;
            case QMetaType::QDateTime:
                rc = sqlite3_bind_double(statement, index, DateTimeFromQDateTime(value.toDateTime()));
                break;
            case QMetaType::QDate:
                rc = sqlite3_bind_double(statement, index, DateFromQDate(value.toDate()));
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                rc = sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray text = backend::TextParam(value.toString(), index, sql);
                rc = sqlite3_bind_text64(statement, index, text.constData(), sqlite3_uint64(text.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            Fail(db, sql);
    }
}

}  // namespace

// Prepared statements of one connection, kept by their text: preparing costs
// about as much as running a short statement, and the same texts come again
// and again (a detail list reopened for every master row, an insert per
// item). A statement in use by an open cursor is not shared: a second user of
// the same text gets one of its own.
class SqliteStatements {
public:
    explicit SqliteStatements(sqlite3* db) : db_(db) {}
    ~SqliteStatements()
    {
        for (auto& [sql, entry] : entries_)
            sqlite3_finalize(entry.statement);
    }
    SqliteStatements(const SqliteStatements&) = delete;
    SqliteStatements& operator=(const SqliteStatements&) = delete;

    struct Entry {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
        quint64 lastUse = 0;
    };

    // One use of a statement; its end resets the statement (which ends its
    // read of the database) and gives it back, or finalizes one not kept.
    class Lease {
    public:
        Lease() = default;
        Lease(std::shared_ptr<SqliteStatements> owner, sqlite3_stmt* statement, Entry* entry)
            : owner_(std::move(owner)), statement_(statement), entry_(entry)
        {
        }
        ~Lease() { Release(); }
        Lease(Lease&& other) noexcept { *this = std::move(other); }
        Lease& operator=(Lease&& other) noexcept
        {
            Release();
            owner_ = std::move(other.owner_);
            statement_ = std::exchange(other.statement_, nullptr);
            entry_ = std::exchange(other.entry_, nullptr);
            return *this;
        }
        sqlite3_stmt* get() const { return statement_; }
        void Release()
        {
            if (!statement_)
                return;
            if (entry_) {
                sqlite3_reset(statement_);
                sqlite3_clear_bindings(statement_);
                entry_->inUse = false;
            } else {
                sqlite3_finalize(statement_);
            }
            statement_ = nullptr;
            entry_ = nullptr;
            owner_.reset();
        }

    private:
        std::shared_ptr<SqliteStatements> owner_;
        sqlite3_stmt* statement_ = nullptr;
        Entry* entry_ = nullptr;
    };

    // The statement of `sql`, prepared on first use (DatabaseError when SQLite refuses it).
    static Lease Acquire(const std::shared_ptr<SqliteStatements>& self, const std::string& sql)
    {
        SqliteStatements& cache = *self;
        const auto found = cache.entries_.find(sql);
        if (found != cache.entries_.end() && !found->second.inUse) {
            found->second.inUse = true;
            found->second.lastUse = ++cache.clock_;
            return Lease(self, found->second.statement, &found->second);
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(cache.db_, sql.c_str(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            Fail(cache.db_, sql);
        }
        if (found != cache.entries_.end() || !cache.MakeRoom())
            return Lease(self, statement, nullptr);
        Entry& entry = cache.entries_[sql];
        entry = Entry{statement, true, ++cache.clock_};
        return Lease(self, statement, &entry);
    }

private:
    static constexpr std::size_t Capacity = 64;

    // Frees the slot of the statement used longest ago; false when every
    // kept statement is in use.
    bool MakeRoom()
    {
        if (entries_.size() < Capacity)
            return true;
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (!it->second.inUse && (oldest == entries_.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        if (oldest == entries_.end())
            return false;
        sqlite3_finalize(oldest->second.statement);
        entries_.erase(oldest);
        return true;
    }

    sqlite3* db_;
    std::unordered_map<std::string, Entry> entries_;
    quint64 clock_ = 0;
};

namespace {

class SqliteCursor final : public Cursor {
public:
    SqliteCursor(sqlite3* db, const std::shared_ptr<SqliteStatements>& statements, std::string sql,
                 const std::vector<QVariant>& params)
        : db_(db), sql_(std::move(sql)), statement_(SqliteStatements::Acquire(statements, sql_))
    {
        sqlite3_stmt* statement = statement_.get();
        Bind(db_, statement, sql_, params);
        const int count = sqlite3_column_count(statement);
        for (int i = 0; i < count; ++i) {
            const char* declared = sqlite3_column_decltype(statement, i);
            columns_.push_back(backend::ColumnFromDeclaredType(QString::fromUtf8(sqlite3_column_name(statement, i)),
                                                               QString::fromUtf8(declared ? declared : "")));
        }
    }

    const std::vector<ColumnInfo>& Columns() const override { return columns_; }

    bool Fetch(std::vector<QVariant>& row) override
    {
        if (!statement_.get())
            return false;
        const int rc = sqlite3_step(statement_.get());
        if (rc == SQLITE_DONE) {
            Close();
            return false;
        }
        if (rc != SQLITE_ROW)
            Fail(db_, sql_);
        row.resize(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i)
            row[i] = ReadValue(int(i), columns_[i].type);
        return true;
    }

    void Close() override { statement_.Release(); }

private:
    QVariant ReadValue(int index, FieldType type) const
    {
        sqlite3_stmt* s = statement_.get();
        switch (sqlite3_column_type(s, index)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            if (IsDateType(type))
                return ToQDateTime(double(sqlite3_column_int64(s, index)));
            if (type == FieldType::Float || type == FieldType::BCD || type == FieldType::Currency)
                return double(sqlite3_column_int64(s, index));
            if (type == FieldType::Boolean)
                return sqlite3_column_int64(s, index) != 0;
            return qlonglong(sqlite3_column_int64(s, index));
        case SQLITE_FLOAT:
            if (IsDateType(type))
                return ToQDateTime(sqlite3_column_double(s, index));
            if (type == FieldType::Integer || type == FieldType::LargeInt)
                return qlonglong(sqlite3_column_int64(s, index));
            return sqlite3_column_double(s, index);
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(s, index));
            const QByteArray bytes(data, sqlite3_column_bytes(s, index));
            if (IsTextType(type))
                return NullIfEmpty(StoredText(bytes));
            return bytes;
        }
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, index));
            const QString value = StoredText(QByteArrayView(text, sqlite3_column_bytes(s, index)));
            if (value.isEmpty())
                return {};
            if (type == FieldType::Unknown || IsTextType(type))
                return value;
            return ConvertValue(value, type);
        }
        }
    }

    sqlite3* db_;
    std::string sql_;
    SqliteStatements::Lease statement_;
    std::vector<ColumnInfo> columns_;
};

}  // namespace

// The declared types of tables' columns, read once a table: the untyped
// expression columns of a query take the type of the column they follow, and
// reading the table's columns again for each such column of each query was a
// good part of a small query's time. Any change of this database's schema
// (also by another connection) or of the temporary tables (which hide a table
// of the same name) forgets what was read.
class SqliteDeclaredTypes {
public:
    explicit SqliteDeclaredTypes(sqlite3* db) : db_(db) {}
    ~SqliteDeclaredTypes()
    {
        for (sqlite3_stmt* statement : {mainVersion_, tempVersion_, columns_})
            sqlite3_finalize(statement);
    }
    SqliteDeclaredTypes(const SqliteDeclaredTypes&) = delete;
    SqliteDeclaredTypes& operator=(const SqliteDeclaredTypes&) = delete;

    // Unknown when the table or the column does not exist or SQLite cannot say.
    FieldType Of(const QString& table, const QString& column)
    {
        if (!ForgetOnSchemaChange())
            return FieldType::Unknown;
        const QString tableKey = AsciiUpper(table);
        auto found = tables_.find(tableKey);
        if (found == tables_.end()) {
            std::optional<Columns> read = Read(table);
            if (!read)
                return FieldType::Unknown;
            found = tables_.emplace(tableKey, std::move(*read)).first;
        }
        const auto type = found->second.find(AsciiUpper(column));
        return type == found->second.end() ? FieldType::Unknown : type->second;
    }

private:
    using Columns = std::unordered_map<QString, FieldType>;

    // SQLite compares names case-insensitively in ASCII only.
    static QString AsciiUpper(const QString& name)
    {
        QString folded = name;
        for (QChar& c : folded)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - (u'a' - u'A'));
        return folded;
    }

    bool Prepare(sqlite3_stmt*& statement, const char* sql)
    {
        if (statement)
            return true;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK)
            return true;
        sqlite3_finalize(statement);
        statement = nullptr;
        return false;
    }

    // The schema version of a database, or -1 when it cannot be read.
    long long Version(sqlite3_stmt*& statement, const char* sql)
    {
        if (!Prepare(statement, sql))
            return -1;
        const long long version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_reset(statement);
        return version;
    }

    // False when the schema versions cannot be read (nothing is then kept).
    bool ForgetOnSchemaChange()
    {
        const std::pair<long long, long long> version{Version(mainVersion_, "PRAGMA main.schema_version"),
                                                      Version(tempVersion_, "PRAGMA temp.schema_version")};
        if (version != version_) {
            tables_.clear();
            version_ = version;
        }
        return version.first >= 0 && version.second >= 0;
    }

    std::optional<Columns> Read(const QString& table)
    {
        if (!Prepare(columns_, "SELECT name, type FROM pragma_table_info(?1)"))
            return std::nullopt;
        const QByteArray tableName = table.toUtf8();
        sqlite3_bind_text(columns_, 1, tableName.constData(), int(tableName.size()), SQLITE_TRANSIENT);
        Columns columns;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(columns_)) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns_, 0));
            const auto* declared = reinterpret_cast<const char*>(sqlite3_column_text(columns_, 1));
            const QString columnName = QString::fromUtf8(name ? name : "");
            columns.emplace(AsciiUpper(columnName),
                            backend::ColumnFromDeclaredType(columnName, QString::fromUtf8(declared ? declared : "")).type);
        }
        sqlite3_reset(columns_);
        sqlite3_clear_bindings(columns_);
        if (rc != SQLITE_DONE)
            return std::nullopt;
        return columns;
    }

    sqlite3* db_;
    sqlite3_stmt* mainVersion_ = nullptr;
    sqlite3_stmt* tempVersion_ = nullptr;
    sqlite3_stmt* columns_ = nullptr;
    std::pair<long long, long long> version_{-1, -1};
    std::unordered_map<QString, Columns> tables_;
};

SqliteConnection::SqliteConnection(const QString& path, const QString& user) : path_(path)
{
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK) {
        const QString message = db_ ? SqliteMessage(db_) : QStringLiteral("sem memória");
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError(QStringLiteral("Não foi possível abrir o banco de dados '%1': %2").arg(path, message), {});
    }
    sqlite3_busy_timeout(db_, 10000);
    // A double-quoted name is always an identifier, as on the shared
    // database: a misspelt column must fail instead of reading as a text.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_extended_result_codes(db_, 1);
    for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL"})
        Exec(pragma);
    InstallSqliteFunctions(db_);
    statements_ = std::make_shared<SqliteStatements>(db_);
    declaredTypes_ = std::make_unique<SqliteDeclaredTypes>(db_);
    session_.userName = user.trimmed().toUpper();
    session_.userId = 1;
}

SqliteConnection::~SqliteConnection()
{
    // Statements of cursors still open are finalized with those cursors;
    // until then SQLite keeps the file open for them.
    statements_.reset();
    declaredTypes_.reset();
    ReleaseSqliteFunctions(db_);
    sqlite3_close_v2(db_);
}

void SqliteConnection::Exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // A transaction that could not start because another one writes says so in the user's words.
        const int code = sqlite3_errcode(db_) & 0xff;
        const QString message = code == SQLITE_BUSY || code == SQLITE_LOCKED ? SqliteMessage(db_)
                                                                             : QString::fromUtf8(error ? error : "erro");
        sqlite3_free(error);
        throw DatabaseError(message, QString::fromUtf8(sql));
    }
}

std::unique_ptr<Cursor> SqliteConnection::Open(const std::string& backendSql, const std::vector<QVariant>& params)
{
    return std::make_unique<SqliteCursor>(db_, statements_, backendSql, params);
}

long long SqliteConnection::Execute(const std::string& backendSql, const std::vector<QVariant>& params)
{
    if (backendSql.empty())
        return 0;
    const SqliteStatements::Lease statement = SqliteStatements::Acquire(statements_, backendSql);
    Bind(db_, statement.get(), backendSql, params);
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        Fail(db_, backendSql);
    return sqlite3_stmt_readonly(statement.get()) ? 0 : sqlite3_changes64(db_);
}

// IMMEDIATE: the transaction holds the write lock from the start, which is
// what LOCK TABLE ... IN EXCLUSIVE MODE asks for on the shared database.
void SqliteConnection::Begin() { Exec("BEGIN IMMEDIATE"); }
void SqliteConnection::Commit() { Exec("COMMIT"); }
void SqliteConnection::Rollback() { Exec("ROLLBACK"); }
bool SqliteConnection::InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

FieldType SqliteConnection::DeclaredType(const QString& table, const QString& column)
{
    return declaredTypes_->Of(table, column);
}

}  // namespace ne::data
