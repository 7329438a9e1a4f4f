// The server backend over libpq. Rows are read through server-side cursors
// (DECLARE ... WITH HOLD, FETCH in pages), so that opening a large list does
// not bring every row to the client; values go as typed parameters.
#include "platform/data/pg_connection.h"

#include "platform/data/backend_util.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <deque>
#include <memory>

namespace ne::data {

namespace {

// Type oids of pg_type.
constexpr Oid BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, TextOid = 25, OidOid = 26,
              Float4Oid = 700, Float8Oid = 701, BpcharOid = 1042, VarcharOid = 1043, DateOid = 1082,
              TimestampOid = 1114, TimestampTzOid = 1184, NumericOid = 1700;

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

QString PgMessage(PGconn* conn, PGresult* result)
{
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    QString message = QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed();
    if (result)
        if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL))
            message += QStringLiteral(" (") + QString::fromUtf8(detail) + u')';
    return message;
}

QString SqlState(PGresult* result)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return QString::fromLatin1(state ? state : "");
}

// The error of a failed statement. A connection that broke (server restarted,
// network gone, session killed) says so in the user's words: the text libpq
// gives is English and names no statement.
DatabaseError Failure(PGconn* conn, PGresult* result, const QString& sql)
{
    if (PQstatus(conn) == CONNECTION_BAD)
        return DatabaseError(QStringLiteral("A conexão com o banco de dados foi perdida. Nada do que estava sendo "
                                            "gravado foi confirmado; conecte-se novamente. (%1)")
                                 .arg(QString::fromUtf8(PQerrorMessage(conn)).trimmed()),
                             sql, QStringLiteral("08006"));
    return DatabaseError(PgMessage(conn, result), sql, SqlState(result));
}

bool Succeeded(PGresult* result)
{
    const ExecStatusType status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// One bound value: its type oid, text form (or binary for bytea).
struct BoundParams {
    std::vector<Oid> types;
    std::vector<QByteArray> data;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<bool> nulls;

    BoundParams(const std::vector<QVariant>& params, bool textForUnknown, const std::string& sql)
    {
        for (const QVariant& param : params) {
            const QVariant value = NullIfEmpty(param);
            Oid type = 0;  // unknown: the server infers it from the context
            QByteArray bytes;
            int format = 0;
            const bool isNull = IsNullValue(value);
            if (!isNull) {
                switch (value.typeId()) {
                case QMetaType::Double:
                case QMetaType::Float:
                    type = NumericOid;
                    bytes = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest).toLatin1();
                    break;
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Long:
                case QMetaType::Short:
                    type = Int8Oid;
                    bytes = QByteArray::number(value.toLongLong());
                    break;
                case QMetaType::Bool:
                    type = BoolOid;
                    bytes = value.toBool() ? "t" : "f";
                    break;
                case QMetaType::QDateTime:
                    type = TimestampOid;
                    bytes = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
                    break;
                case QMetaType::QDate:
                    type = TimestampOid;
                    bytes = value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
                    break;
                case QMetaType::QByteArray:
                    type = ByteaOid;
                    bytes = value.toByteArray();
                    format = 1;
                    break;
                default:
                    // Texts are left for the server to type, as the shared
                    // database converts '15' to a number next to a number column.
                    type = textForUnknown ? TextOid : 0;
                    bytes = backend::TextParam(value.toString(), int(types.size()) + 1, sql);
                    break;
                }
            } else if (textForUnknown) {
                type = TextOid;
            }
            types.push_back(type);
            data.push_back(bytes);
            lengths.push_back(int(bytes.size()));
            formats.push_back(format);
            nulls.push_back(isNull);
        }
        // Pointers taken once `data` no longer grows.
        for (size_t i = 0; i < data.size(); ++i)
            values.push_back(nulls[i] ? nullptr : data[i].constData());
    }
};

ColumnInfo ColumnOf(PGresult* result, int index)
{
    ColumnInfo column;
    column.name = QString::fromUtf8(PQfname(result, index));
    const int modifier = PQfmod(result, index);
    switch (PQftype(result, index)) {
    case BoolOid:
        column.type = FieldType::Boolean;
        break;
    case ByteaOid:
        column.type = FieldType::Blob;
        break;
    case Int2Oid:
    case Int4Oid:
    case OidOid:
        column.type = FieldType::Integer;
        break;
    case Int8Oid:
        column.type = FieldType::LargeInt;
        break;
    case Float4Oid:
    case Float8Oid:
        column.type = FieldType::Float;
        break;
    case NumericOid:
        column.type = FieldType::Float;
        if (modifier >= 4) {
            column.precision = ((modifier - 4) >> 16) & 0xffff;
            column.scale = (modifier - 4) & 0xffff;
        }
        break;
    case DateOid:
    case TimestampOid:
    case TimestampTzOid:
        column.type = FieldType::DateTime;
        break;
    case BpcharOid:
    case VarcharOid:
        column.type = FieldType::String;
        column.size = modifier >= 4 ? modifier - 4 : 0;
        break;
    case TextOid:
        column.type = FieldType::String;
        break;
    default:
        column.type = FieldType::String;
        break;
    }
    return column;
}

QVariant ValueOf(PGresult* result, int row, int column, FieldType type)
{
    if (PQgetisnull(result, row, column))
        return {};
    const char* text = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (type) {
    case FieldType::Boolean:
        return text[0] == 't';
    case FieldType::Integer:
    case FieldType::LargeInt:
        return QByteArray(text, length).toLongLong();
    case FieldType::Float:
        return QByteArray(text, length).toDouble();
    case FieldType::DateTime: {
        QString value = QString::fromLatin1(text, length);
        // timestamptz text carries a zone offset; the wall-clock part is what counts.
        static const QRegularExpression zone(QStringLiteral("[+-]\\d\\d(:\\d\\d)?$"));
        if (value.size() > 19)
            value.remove(zone);
        QDateTime parsed = QDateTime::fromString(value, Qt::ISODateWithMs);
        if (!parsed.isValid())
            parsed = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!parsed.isValid())
            parsed = QDate::fromString(value, QStringLiteral("yyyy-MM-dd")).startOfDay();
        return parsed;
    }
    case FieldType::Blob: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        QByteArray value(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return value;
    }
    default:
        return NullIfEmpty(QString::fromUtf8(text, length));
    }
}

}  // namespace

struct PgConnection::Result {
    ResultPtr result;
};

// Rows of a server-side cursor, fetched in growing pages.
class PgCursor final : public Cursor {
public:
    PgCursor(PgConnection& connection, std::string name, std::string sql)
        : connection_(&connection), name_(std::move(name)), sql_(std::move(sql))
    {
        createdInTransaction_ = connection.InTransaction();
        ResultPtr described(PQdescribePortal(connection.PgHandle(), name_.c_str()));
        if (!Succeeded(described.get()))
            throw Failure(connection.PgHandle(), described.get(), QString::fromStdString(sql_));
        for (int i = 0; i < PQnfields(described.get()); ++i)
            columns_.push_back(ColumnOf(described.get(), i));
    }

    ~PgCursor() override
    {
        if (connection_)
            connection_->Forget(this);
        CloseOnServer();
    }

    const std::vector<ColumnInfo>& Columns() const override { return columns_; }

    bool Fetch(std::vector<QVariant>& row) override
    {
        if (!drained_.empty()) {
            row = std::move(drained_.front());
            drained_.pop_front();
            return true;
        }
        while (!page_ || pageRow_ >= PQntuples(page_.get()))
            if (!FetchPage())
                return false;
        row.resize(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i)
            row[i] = ValueOf(page_.get(), pageRow_, int(i), columns_[i].type);
        ++pageRow_;
        return true;
    }

    void Close() override
    {
        CloseOnServer();
        page_.reset();
        drained_.clear();
        done_ = true;
    }

    // A rollback drops the cursors its transaction created: read what is left
    // first, so that a dataset opened inside it keeps its rows.
    void DrainIfCreatedInTransaction()
    {
        if (!createdInTransaction_ || done_)
            return;
        std::vector<QVariant> row;
        std::deque<std::vector<QVariant>> rows;
        while (Fetch(row))
            rows.push_back(row);
        drained_ = std::move(rows);
        CloseOnServer();
        done_ = true;
    }

    void Detach() { connection_ = nullptr; }

private:
    bool FetchPage()
    {
        page_.reset();
        if (done_ || !connection_)
            return false;
        const std::string fetch = "FETCH FORWARD " + std::to_string(pageSize_) + " FROM " + name_;
        try {
            page_ = connection_->Run(fetch, {}, false).result;
        } catch (const DatabaseError& error) {
            throw DatabaseError(error.DatabaseMessage(), QString::fromStdString(sql_), error.SqlState());
        }
        pageRow_ = 0;
        pageSize_ = std::min(pageSize_ * 4, 4000);
        if (PQntuples(page_.get()) == 0) {
            page_.reset();
            CloseOnServer();
            done_ = true;
            return false;
        }
        return true;
    }

    void CloseOnServer()
    {
        if (open_ && connection_ && PQstatus(connection_->PgHandle()) == CONNECTION_OK) {
            // A cursor the server already dropped (its transaction was
            // rolled back) cannot fail to close in a way that matters.
            ResultPtr closed(PQexec(connection_->PgHandle(), ("CLOSE " + name_).c_str()));
        }
        open_ = false;
    }

    PgConnection* connection_;
    std::string name_;
    std::string sql_;
    std::vector<ColumnInfo> columns_;
    ResultPtr page_;
    int pageRow_ = 0;
    int pageSize_ = 100;
    bool open_ = true;
    bool done_ = false;
    bool createdInTransaction_ = false;
    std::deque<std::vector<QVariant>> drained_;
};

PgConnection::PgConnection(const QString& serverName, const QString& user, const QString& password)
    : serverName_(serverName)
{
    const QByteArray dbname = serverName.toUtf8();
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    std::vector<const char*> keys{"dbname", "connect_timeout", "client_encoding", "application_name"};
    std::vector<const char*> values{dbname.constData(), "10", "UTF8", "notaentrada"};
    if (!user.isEmpty()) {
        keys.push_back("user");
        values.push_back(userBytes.constData());
    }
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(passwordBytes.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        PQfinish(conn_);
        conn_ = nullptr;
        // libpq gives no SQLSTATE for a failed start-up: a server that answers
        // a ping is up, so it was the login it refused.
        const bool serverUp = PQpingParams(keys.data(), values.data(), 1) == PQPING_OK;
        throw DatabaseError(QStringLiteral("Não foi possível conectar ao banco de dados '%1': %2")
                                .arg(backend::MaskConnectionString(serverName), message),
                            {}, serverUp ? QStringLiteral("28000") : QStringLiteral("08001"));
    }
    PQsetErrorVerbosity(conn_, PQERRORS_DEFAULT);
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    Command(PostgresSearchPath);
    Command("SET datestyle TO ISO, YMD");
    session_.userName = QString::fromUtf8(PQuser(conn_)).toUpper();
    ResultPtr uid(PQexec(conn_, "SELECT oid FROM pg_roles WHERE rolname = current_user"));
    if (Succeeded(uid.get()) && PQntuples(uid.get()) == 1)
        session_.userId = QByteArray(PQgetvalue(uid.get(), 0, 0)).toLongLong();
}

PgConnection::~PgConnection()
{
    for (PgCursor* cursor : cursors_)
        cursor->Detach();
    PQfinish(conn_);
}

void PgConnection::Command(const char* sql)
{
    ResultPtr result(PQexec(conn_, sql));
    if (!Succeeded(result.get()))
        throw Failure(conn_, result.get(), QString::fromUtf8(sql));
}

PgConnection::Result PgConnection::Run(const std::string& sql, const std::vector<QVariant>& params,
                                       bool statementAtomic)
{
    const bool savepoint = statementAtomic && InTransaction();
    if (savepoint)
        Command("SAVEPOINT ne_statement");
    auto execute = [&](bool textForUnknown) {
        // Without parameters the text may hold several statements (DDL that
        // creates its schema first), which only the simple protocol runs.
        if (params.empty())
            return ResultPtr(PQexec(conn_, sql.c_str()));
        BoundParams bound(params, textForUnknown, sql);
        return ResultPtr(PQexecParams(conn_, sql.c_str(), int(bound.values.size()), bound.types.data(),
                                      bound.values.data(), bound.lengths.data(), bound.formats.data(), 0));
    };
    ResultPtr result = execute(false);
    // A parameter the server cannot type from its context (":x IS NULL"):
    // the shared database would take it as text, so do we.
    if (!Succeeded(result.get()) && SqlState(result.get()) == u"42P18" && !params.empty()) {
        if (savepoint)
            Command("ROLLBACK TO SAVEPOINT ne_statement");
        result = execute(true);
    }
    if (!Succeeded(result.get())) {
        const DatabaseError error = Failure(conn_, result.get(), QString::fromStdString(sql));
        // A broken connection has no savepoint left to return to.
        if (savepoint && PQstatus(conn_) == CONNECTION_OK)
            Command("ROLLBACK TO SAVEPOINT ne_statement");
        throw error;
    }
    if (savepoint)
        Command("RELEASE SAVEPOINT ne_statement");
    return Result{std::move(result)};
}

std::unique_ptr<Cursor> PgConnection::Open(const std::string& backendSql, const std::vector<QVariant>& params)
{
    const std::string name = "ne_cursor_" + std::to_string(++cursorCounter_);
    // WITH HOLD: the rows stay readable after the transaction that opened
    // them commits, as a grid opened before a save keeps its list.
    try {
        Run("DECLARE " + name + " NO SCROLL CURSOR WITH HOLD FOR " + backendSql, params, true);
    } catch (const DatabaseError& error) {
        // The cursor is ours: the statement that failed is the caller's.
        throw DatabaseError(error.DatabaseMessage(), QString::fromStdString(backendSql), error.SqlState());
    }
    auto cursor = std::make_unique<PgCursor>(*this, name, backendSql);
    cursors_.insert(cursor.get());
    return cursor;
}

long long PgConnection::Execute(const std::string& backendSql, const std::vector<QVariant>& params)
{
    if (backendSql.empty())
        return 0;
    // A savepoint command must not run inside the statement's own savepoint:
    // releasing that one would release the caller's savepoint with it.
    const QByteArray head = QByteArray::fromStdString(backendSql.substr(0, 12)).trimmed().toUpper();
    const bool managesSavepoints =
        head.startsWith("SAVEPOINT") || head.startsWith("RELEASE") || head.startsWith("ROLLBACK TO");
    const Result result = Run(backendSql, params, !managesSavepoints);
    const char* tuples = PQcmdTuples(result.result.get());
    return tuples && *tuples ? QByteArray(tuples).toLongLong() : 0;
}

void PgConnection::Begin()
{
    if (InTransaction())
        throw DataError(QStringLiteral("Já existe uma transação aberta nesta conexão"));
    Command("BEGIN");
}

void PgConnection::Commit() { Command("COMMIT"); }

void PgConnection::Rollback()
{
    for (PgCursor* cursor : cursors_)
        cursor->DrainIfCreatedInTransaction();
    Command("ROLLBACK");
}

void PgConnection::CheckAlive() const
{
    if (PQstatus(conn_) == CONNECTION_BAD)
        throw Failure(conn_, nullptr, {});
}

bool PgConnection::InTransaction() const
{
    // A broken connection reports an unknown state: its transaction is gone
    // with the session, there is nothing to commit or roll back.
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    return status != PQTRANS_IDLE && status != PQTRANS_UNKNOWN;
}

}  // namespace ne::data
