// The server backend over libpq. Rows are read through server-side cursors
// (DECLARE ... WITH HOLD, FETCH in pages), so that opening a large list does
// not bring every row to the client, declared in a transaction so that the
// server does not read them all either; values go as typed parameters.
#include "platform/data/pg_connection.h"

#include "platform/data/stored_text.h"

#include "platform/data/backend_util.h"
#include "platform/data/connection_string.h"

#include "platform/util/tdatetime.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QLocale>

#include <libpq-fe.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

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

// The connection string's own time-out in seconds; 10 when it gives none
// (or 0, which would mean waiting for ever).
int ConnectTimeoutSeconds(const QByteArray& conninfo)
{
    std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(
        PQconninfoParse(conninfo.constData(), nullptr), PQconninfoFree);
    for (const PQconninfoOption* option = options.get(); option && option->keyword; ++option)
        if (qstrcmp(option->keyword, "connect_timeout") == 0 && option->val) {
            bool ok = false;
            const int seconds = QByteArray(option->val).trimmed().toInt(&ok);
            if (ok && seconds > 0)
                return seconds;
        }
    return 10;
}

// Starts the connection and drives it until it is made, fails or the
// deadline passes (then `timedOut`).
PGconn* ConnectBefore(const char* const* keys, const char* const* values, const QDeadlineTimer& deadline,
                      bool& timedOut)
{
    PGconn* conn = PQconnectStartParams(keys, values, 1);
    if (!conn || PQstatus(conn) == CONNECTION_BAD)
        return conn;
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state == PGRES_POLLING_READING || state == PGRES_POLLING_WRITING) {
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            timedOut = true;
            break;
        }
        pollfd socket{PQsocket(conn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = poll(&socket, 1, int(std::min<qint64>(left < 0 ? 1000 : left, 60000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0 && deadline.hasExpired()) {
            timedOut = true;
            break;
        }
        if (ready != 0)
            state = PQconnectPoll(conn);
    }
    return conn;
}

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
    // A lock another session kept longer than the statement waits for it.
    if (SqlState(result) == u"55P03")
        return DatabaseError(QStringLiteral("O banco de dados está em uso por outra sessão e não pôde ser gravado "
                                            "agora; nada foi gravado, tente novamente. (%1)")
                                 .arg(PgMessage(conn, result)),
                             sql, SqlState(result));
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
            if (!isNull && HoldsDecimal(value)) {
                type = NumericOid;
                bytes = value.value<Decimal>().ToString().toLatin1();
            } else if (!isNull) {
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

}  // namespace

// Statements with parameters, prepared on the server once per text and
// parameter types and executed by name from then on: the server parses and
// analyses a text once instead of at every call (an insert per item, an
// update per row saved). Kept until the connection ends; the least recently
// used goes when too many are kept.
class PgPreparedStatements {
public:
    // The result of running `sql` with `bound`; a failure to prepare it is
    // returned as that result, and nothing is kept of it.
    ResultPtr Execute(PGconn* conn, const std::string& sql, const BoundParams& bound)
    {
        std::string key = Key(sql, bound);
        auto found = statements_.find(key);
        if (found == statements_.end()) {
            MakeRoom(conn);
            std::string name = "ne_statement_" + std::to_string(++counter_);
            ResultPtr prepared(PQprepare(conn, name.c_str(), sql.c_str(), int(bound.types.size()), bound.types.data()));
            if (!Succeeded(prepared.get()))
                return prepared;
            found = statements_.emplace(std::move(key), Statement{std::move(name), 0}).first;
        }
        found->second.lastUse = ++clock_;
        return ResultPtr(PQexecPrepared(conn, found->second.name.c_str(), int(bound.values.size()),
                                        bound.values.data(), bound.lengths.data(), bound.formats.data(), 0));
    }

    // The name `sql` with the types of `bound` is kept under, and whether it
    // is still to be prepared by the caller (then Forget it if that fails).
    std::pair<std::string, bool> NameFor(PGconn* conn, const std::string& sql, const BoundParams& bound)
    {
        std::string key = Key(sql, bound);
        auto found = statements_.find(key);
        const bool toPrepare = found == statements_.end();
        if (toPrepare) {
            MakeRoom(conn);
            found = statements_.emplace(std::move(key), Statement{"ne_statement_" + std::to_string(++counter_), 0})
                        .first;
        }
        found->second.lastUse = ++clock_;
        return {found->second.name, toPrepare};
    }

    void Forget(const std::string& sql, const BoundParams& bound) { statements_.erase(Key(sql, bound)); }

    // Run before a command of its own goes to the server.
    std::function<void()> beforeOwnCommand;

private:
    static constexpr std::size_t Capacity = 128;

    static std::string Key(const std::string& sql, const BoundParams& bound)
    {
        std::string key = sql;
        key.append(reinterpret_cast<const char*>(bound.types.data()), bound.types.size() * sizeof(Oid));
        return key;
    }

    struct Statement {
        std::string name;
        quint64 lastUse = 0;
    };

    void MakeRoom(PGconn* conn)
    {
        if (statements_.size() < Capacity)
            return;
        const auto oldest = std::min_element(statements_.begin(), statements_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        // A statement the server cannot drop now (its transaction failed)
        // costs it a little memory until the session ends.
        if (beforeOwnCommand)
            beforeOwnCommand();
        ResultPtr dropped(PQexec(conn, ("DEALLOCATE " + oldest->second.name).c_str()));
        statements_.erase(oldest);
    }

    std::unordered_map<std::string, Statement> statements_;
    quint64 clock_ = 0;
    long long counter_ = 0;
};

namespace {

// The answers of `commands` commands and of the sync after them: each
// command's first result, null for one the server did not answer (the
// connection broke).
void ReadSegment(PGconn* conn, int commands, std::vector<ResultPtr>& results)
{
    const size_t first = results.size();
    ResultPtr current;
    for (int ends = 0; ends <= commands && PQstatus(conn) == CONNECTION_OK;) {
        PGresult* next = PQgetResult(conn);
        if (!next) {
            results.push_back(std::move(current));
            ++ends;
            continue;
        }
        if (PQresultStatus(next) == PGRES_PIPELINE_SYNC) {
            PQclear(next);
            break;
        }
        if (current)
            PQclear(next);
        else
            current.reset(next);
    }
    results.resize(first + size_t(commands));
}

}  // namespace

// Commands sent to the server without waiting for their answers: the close
// of a list inside a transaction, the start of a transaction or of a
// savepoint and its release. The server runs them at once and in order;
// their answers are read by the next exchange, in its own round trip. None
// can spoil the transaction in a way nobody hears of: a close runs inside a
// savepoint of its own that is always rolled back (the close stays), and a
// savepoint command that failed leaves the transaction refusing every
// statement, its commit included.
class PgUnanswered {
public:
    bool Empty() const { return segments_.empty(); }
    // Whether the server is inside a transaction once it has run them.
    bool EndsInTransaction() const { return endsInTransaction_; }

    // False when the connection cannot pipeline now: nothing was sent.
    bool Send(PGconn* conn, std::initializer_list<std::initializer_list<std::string>> segments,
              bool endsInTransaction)
    {
        if (PQstatus(conn) != CONNECTION_OK)
            return false;
        if (PQpipelineStatus(conn) == PQ_PIPELINE_OFF && PQenterPipelineMode(conn) != 1)
            return false;
        for (const auto& segment : segments) {
            int sent = 0;
            for (const std::string& command : segment)
                if (PQsendQueryParams(conn, command.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1)
                    ++sent;
            PQpipelineSync(conn);
            segments_.push_back(sent);
        }
        endsInTransaction_ = endsInTransaction;
        return true;
    }

    // Reads every answer still owed (the connection stays in pipeline mode).
    void Read(PGconn* conn)
    {
        std::vector<ResultPtr> ignored;
        for (const int commands : segments_)
            ReadSegment(conn, commands, ignored);
        segments_.clear();
    }

private:
    std::deque<int> segments_;
    bool endsInTransaction_ = false;
};

namespace {

// Commands sent to the server together and answered in one round trip: the
// savepoint around a statement, its preparation, the statement and the
// release go as one exchange instead of four. A command after a failed one
// is skipped by the server (its result says PGRES_PIPELINE_ABORTED). The
// answers still owed to commands sent before are read first.
class Pipeline {
public:
    Pipeline(PGconn* conn, PgUnanswered& owed) : conn_(conn), owed_(owed), open_(PQenterPipelineMode(conn) == 1) {}
    ~Pipeline()
    {
        if (open_ && owed_.Empty())
            PQexitPipelineMode(conn_);
    }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // False when the connection cannot pipeline now: send nothing then.
    bool Open() const { return open_; }

    // Each returns the command's index among the results.
    int Command(const char* sql)
    {
        return Sent(PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0));
    }
    int Prepare(const std::string& name, const std::string& sql, const BoundParams& bound)
    {
        return Sent(PQsendPrepare(conn_, name.c_str(), sql.c_str(), int(bound.types.size()), bound.types.data()));
    }
    int ExecutePrepared(const std::string& name, const BoundParams& bound)
    {
        return Sent(PQsendQueryPrepared(conn_, name.c_str(), int(bound.values.size()), bound.values.data(),
                                        bound.lengths.data(), bound.formats.data(), 0));
    }
    int Execute(const std::string& sql, const BoundParams& bound)
    {
        return Sent(PQsendQueryParams(conn_, sql.c_str(), int(bound.values.size()), bound.types.data(),
                                      bound.values.data(), bound.lengths.data(), bound.formats.data(), 0));
    }
    int DescribePortal(const std::string& name) { return Sent(PQsendDescribePortal(conn_, name.c_str())); }

    // Sends the commands and waits for them: each one's first result, null
    // for one the server did not answer (the connection broke).
    std::vector<ResultPtr> Results()
    {
        std::vector<ResultPtr> results;
        const bool synced = !failedToSend_ && PQpipelineSync(conn_) == 1;
        owed_.Read(conn_);
        if (synced)
            ReadSegment(conn_, commands_, results);
        PQexitPipelineMode(conn_);
        open_ = false;
        results.resize(size_t(commands_));
        return results;
    }

    // The first command that did not succeed; results.size() when all did.
    static size_t FirstFailure(const std::vector<ResultPtr>& results)
    {
        const auto failed = std::find_if(results.begin(), results.end(), [](const ResultPtr& result) {
            return !result || PQresultStatus(result.get()) == PGRES_FATAL_ERROR ||
                   PQresultStatus(result.get()) == PGRES_PIPELINE_ABORTED;
        });
        return size_t(failed - results.begin());
    }

private:
    int Sent(int ok)
    {
        if (ok != 1)
            failedToSend_ = true;
        return commands_++;
    }

    PGconn* conn_;
    PgUnanswered& owed_;
    bool open_;
    bool failedToSend_ = false;
    int commands_ = 0;
};

// Whether `failure` of `sql` means a parameter the server could not type
// (then `asText` keeps it: it is sent as text from now on): it says so when
// the statement is prepared (`preparing`) or, for one typed in one place and
// left untyped in another (":x IS NULL OR 'a' || :x"), it may only when it
// runs (`running`).
bool TypedAsTextAfter(std::unordered_set<std::string>& asText, const std::string& sql, const BoundParams& bound,
                      PGresult* failure, bool preparing, bool running)
{
    const QString state = SqlState(failure);
    const bool untyped = std::find(bound.types.begin(), bound.types.end(), Oid(0)) != bound.types.end();
    // 42P18: no place types it; 42P08: places that type it differently
    // from another that leaves it untyped; 42804: the same, found running.
    if (!untyped || !((preparing && (state == u"42P18" || state == u"42P08")) || (running && state == u"42804")))
        return false;
    asText.insert(sql);
    return true;
}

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

// The number of `count` digits at text[at]; -1 when one is not a digit.
int Digits(const char* text, int at, int count)
{
    int number = 0;
    for (int i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

// A date or timestamp as the server writes it under datestyle ISO:
// "2024-03-05", "2024-03-05 14:30:15", a fraction ".123456" and, for
// timestamptz, a zone ("-03", "+05:30") that is dropped: the wall-clock part
// is what counts. Read by hand, as reading rows of dates is what it is for;
// anything else (infinity, dates BC) is an invalid date.
QDateTime TimestampValue(const char* text, int length)
{
    if (length < 10 || text[4] != '-' || text[7] != '-')
        return {};
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int at = 10;
    if (length >= 19 && text[10] == ' ' && text[13] == ':' && text[16] == ':') {
        hour = Digits(text, 11, 2);
        minute = Digits(text, 14, 2);
        second = Digits(text, 17, 2);
        at = 19;
        if (at < length && text[at] == '.')
            for (int scale = 100; ++at < length && text[at] >= '0' && text[at] <= '9'; scale /= 10)
                millisecond += (text[at] - '0') * scale;  // digits past the milliseconds add 0
    }
    if (at < length && (text[at] == '+' || text[at] == '-'))
        at = length;
    const QTime time(hour, minute, second, millisecond);
    if (at != length || std::min({year, month, day}) < 0 || !time.isValid())
        return {};
    return WallClockDateTime(QDate(year, month, day), time);
}

QVariant DoubleValue(const char* text, int length)
{
    double number = 0;
    if (std::from_chars(text, text + length, number).ec != std::errc())
        return QByteArray(text, length).toDouble();  // NaN, Infinity
    return number;
}

// A numeric value as the server writes it ("-1234.5600"): the double of the
// text when that holds every digit (up to 15 significant ones, as every
// amount of the schema), else the exact decimal of the text, so that a wider
// column loses no digit. A text of more decimals than a decimal keeps, or
// beyond its range, and NaN or Infinity stay doubles.
QVariant NumericValue(const char* text, int length)
{
    int digits = 0, wholeDigits = -1, first = -1, last = -1;
    for (int i = 0; i < length; ++i) {
        if (text[i] == '.') {
            wholeDigits = digits;
        } else if (text[i] >= '0' && text[i] <= '9') {
            if (text[i] != '0') {
                if (first < 0)
                    first = digits;
                last = digits;
            }
            ++digits;
        }
    }
    if (wholeDigits < 0)
        wholeDigits = digits;
    if (first >= 0 && last - first + 1 > 15 && last + 1 - wholeDigits <= Decimal::Scale)
        if (const auto exact = Decimal::TryParse(QString::fromLatin1(text, length)))
            return QVariant::fromValue(*exact);
    return DoubleValue(text, length);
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
    case FieldType::LargeInt: {
        qlonglong number = 0;
        std::from_chars(text, text + length, number);
        return number;
    }
    case FieldType::Float:
        return PQftype(result, column) == NumericOid ? NumericValue(text, length) : DoubleValue(text, length);
    case FieldType::DateTime:
        return TimestampValue(text, length);
    case FieldType::Blob: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        QByteArray value(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return value;
    }
    default:
        return NullIfEmpty(StoredText(QByteArrayView(text, length)));
    }
}

// Row `row` of `result` into `values`, each column as its type reads.
void RowOf(PGresult* result, int row, const std::vector<ColumnInfo>& columns, std::vector<QVariant>& values)
{
    values.resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        values[i] = ValueOf(result, row, int(i), columns[i].type);
}

}  // namespace

// The rows of a statement read whole: one result, already on the client.
class PgWholeResult final : public Cursor {
public:
    explicit PgWholeResult(ResultPtr result) : result_(std::move(result))
    {
        for (int i = 0; i < PQnfields(result_.get()); ++i)
            columns_.push_back(ColumnOf(result_.get(), i));
    }

    const std::vector<ColumnInfo>& Columns() const override { return columns_; }

    bool Fetch(std::vector<QVariant>& row) override
    {
        if (!result_ || next_ >= PQntuples(result_.get())) {
            Close();
            return false;
        }
        RowOf(result_.get(), next_, columns_, row);
        ++next_;
        return true;
    }

    void Close() override { result_.reset(); }

private:
    ResultPtr result_;
    std::vector<ColumnInfo> columns_;
    int next_ = 0;
};

struct PgConnection::Result {
    ResultPtr result;
};

// Rows of a server-side cursor, fetched in growing pages.
class PgCursor final : public Cursor {
public:
    // `firstPage`: the first rows, fetched with the declaration.
    PgCursor(PgConnection& connection, PgConnection::CursorNames& names, int slot, std::string sql,
             ResultPtr firstPage)
        : connection_(&connection), names_(&names), slot_(slot),
          name_(names.Name(slot)), sql_(std::move(sql)), page_(std::move(firstPage))
    {
        reading_ = connection.Reading();
        createdInTransaction_ = connection.InTransaction() && !reading_;
        for (int i = 0; i < PQnfields(page_.get()); ++i)
            columns_.push_back(ColumnOf(page_.get(), i));
        last_ = PQntuples(page_.get()) < FirstPage;
        pageSize_ = std::min(FirstPage * 4, 4000);
    }

    // Rows fetched with the declaration.
    static constexpr int FirstPage = 100;
    static std::string FetchFirstPage(const std::string& name)
    {
        return "FETCH FORWARD " + std::to_string(FirstPage) + " FROM " + name;
    }

    // The whole list came with the first page: the server's cursor (and the
    // reading transaction it may keep open) can go now.
    void CloseIfRead()
    {
        if (last_)
            CloseOnServer(true);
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
        RowOf(page_.get(), pageRow_, columns_, row);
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

    void Detach()
    {
        connection_ = nullptr;
        names_ = nullptr;
    }

    bool InReadingTransaction() const { return reading_; }
    // The reading transaction ended: the server keeps the rows left, or
    // could not (`failure`: a row that could not be computed), which the
    // list says when it is read further.
    void KeptByServer(const std::optional<DatabaseError>& failure)
    {
        reading_ = false;
        if (failure)
            lost_.emplace(failure->DatabaseMessage(), QString::fromStdString(sql_), failure->SqlState());
    }

private:
    bool FetchPage()
    {
        page_.reset();
        if (done_ || last_) {
            CloseOnServer();
            done_ = true;
            return false;
        }
        // Ending the list here would show it shorter than it is.
        if (!connection_)
            throw DatabaseError(QStringLiteral("A conexão em que esta lista foi aberta foi fechada antes de a lista "
                                               "ser lida toda; abra a lista novamente."),
                                QString::fromStdString(sql_), QStringLiteral("08003"));
        if (lost_)
            throw *lost_;
        const std::string fetch = "FETCH FORWARD " + std::to_string(pageSize_) + " FROM " + name_;
        // A failing page must not take the other lists of the reading
        // transaction with it.
        page_ = connection_->Run(fetch, {}, reading_, false, sql_).result;
        pageRow_ = 0;
        last_ = PQntuples(page_.get()) < pageSize_;
        pageSize_ = std::min(pageSize_ * 4, 4000);
        if (PQntuples(page_.get()) == 0) {
            page_.reset();
            CloseOnServer(true);
            done_ = true;
            return false;
        }
        // The last page is here: the server's cursor goes now, not when its
        // rows have been read.
        if (last_)
            CloseOnServer(true);
        return true;
    }

    // `justRead`: the list was just read to its end, and whoever reads next
    // on the connection hears the server's answer to the close.
    void CloseOnServer(bool justRead = false)
    {
        const bool wasReading = reading_;
        reading_ = false;
        if (open_ && connection_ && PQstatus(connection_->PgHandle()) == CONNECTION_OK) {
            // The last list of the reading transaction is closed with its end.
            if (wasReading ? connection_->CloseReadingCursor(name_, justRead) : connection_->CloseCursor(name_))
                if (names_)
                    names_->busy[size_t(slot_)] = false;
        } else if (wasReading && connection_) {
            connection_->EndReadingWhenIdle();
        }
        open_ = false;
    }

    PgConnection* connection_;
    PgConnection::CursorNames* names_;
    int slot_;
    std::string name_;
    std::string sql_;
    std::vector<ColumnInfo> columns_;
    ResultPtr page_;
    int pageRow_ = 0;
    int pageSize_ = FirstPage;
    bool open_ = true;
    // The page read last was the list's end.
    bool last_ = false;
    bool done_ = false;
    bool createdInTransaction_ = false;
    bool reading_ = false;
    std::optional<DatabaseError> lost_;
    std::deque<std::vector<QVariant>> drained_;
};

PgConnection::PgConnection(const QString& serverName, const QString& user, const QString& password)
    : serverName_(serverName), unanswered_(std::make_unique<PgUnanswered>()),
      prepared_(std::make_unique<PgPreparedStatements>())
{
    prepared_->beforeOwnCommand = [this] { ReadUnanswered(); };
    // libpq's own words on a string it cannot read may quote the password.
    const QString problem = ConnectionStringProblem(serverName);
    if (!problem.isEmpty())
        throw DatabaseError(QStringLiteral("A cadeia de conexão do banco de dados não pôde ser lida: %1").arg(problem),
                            {}, QStringLiteral("08001"));
    const QByteArray dbname = serverName.toUtf8();
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    const int timeout = ConnectTimeoutSeconds(dbname);
    QByteArray timeoutText = QByteArray::number(timeout);
    std::vector<const char*> keys{"dbname", "connect_timeout", "client_encoding", "application_name"};
    std::vector<const char*> values{dbname.constData(), timeoutText.constData(), "UTF8", "notaentrada"};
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
    // One time-out for the whole attempt: libpq's own applies to each address
    // it tries, and the ping below would wait as long again.
    const QDeadlineTimer deadline{std::chrono::seconds(timeout)};
    bool timedOut = false;
    conn_ = ConnectBefore(keys.data(), values.data(), deadline, timedOut);
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString message = timedOut ? QStringLiteral("o servidor não respondeu em %1 s").arg(timeout)
                                         : QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        PQfinish(conn_);
        conn_ = nullptr;
        // libpq gives no SQLSTATE for a failed start-up: a server that answers
        // a ping in the time left is up, so it was the login it refused.
        bool serverUp = false;
        if (const qint64 left = deadline.remainingTime(); !timedOut && left >= 1000) {
            timeoutText = QByteArray::number(left / 1000);
            values[1] = timeoutText.constData();
            serverUp = PQpingParams(keys.data(), values.data(), 1) == PQPING_OK;
        }
        throw DatabaseError(QStringLiteral("Não foi possível conectar ao banco de dados '%1': %2")
                                .arg(MaskConnectionString(serverName), message),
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

bool PgConnection::SendUnanswered(std::initializer_list<std::initializer_list<std::string>> segments,
                                  bool endsInTransaction)
{
    return unanswered_->Send(conn_, segments, endsInTransaction);
}

void PgConnection::ReadUnanswered()
{
    if (unanswered_->Empty())
        return;
    unanswered_->Read(conn_);
    PQexitPipelineMode(conn_);
}

QByteArray PgConnection::Command(const char* sql)
{
    // With answers still owed, the command goes in the same round trip.
    if (!unanswered_->Empty()) {
        Pipeline pipeline(conn_, *unanswered_);
        pipeline.Command(sql);
        std::vector<ResultPtr> results = pipeline.Results();
        if (!results[0] || !Succeeded(results[0].get()))
            throw Failure(conn_, results[0].get(), QString::fromUtf8(sql));
        return PQcmdStatus(results[0].get());
    }
    ResultPtr result(PQexec(conn_, sql));
    if (!Succeeded(result.get()))
        throw Failure(conn_, result.get(), QString::fromUtf8(sql));
    return PQcmdStatus(result.get());
}

PgConnection::Result PgConnection::Run(const std::string& sql, const std::vector<QVariant>& params,
                                       bool statementAtomic, bool prepareOnce, const std::string& shownSql)
{
    try {
        return RunAsIs(sql, params, statementAtomic, prepareOnce);
    } catch (const DatabaseError& error) {
        const QString shown = QString::fromStdString(shownSql.empty() ? sql : shownSql);
        if (error.Statement() == shown)
            throw;
        throw DatabaseError(error.DatabaseMessage(), shown, error.SqlState());
    }
}

PgConnection::Result PgConnection::RunAsIs(const std::string& sql, const std::vector<QVariant>& params,
                                           bool statementAtomic, bool prepareOnce)
{
    const bool savepoint = statementAtomic && ServerInTransaction();
    // A text without parameters may hold several statements (DDL that
    // creates its schema first), which only the simple protocol runs.
    const bool severalStatements = params.empty() && sql.find(';') != std::string::npos;
    if (!severalStatements)
        if (std::optional<Result> result =
                RunPipelined(sql, params, {.savepoint = savepoint, .prepareOnce = prepareOnce}))
            return std::move(*result);
    return RunStepByStep(sql, params, savepoint, prepareOnce);
}

std::optional<PgConnection::Result> PgConnection::RunPipelined(const std::string& sql,
                                                               const std::vector<QVariant>& params,
                                                               const Pipelined& how, bool textForUnknown)
{
    const BoundParams bound(params, textForUnknown || untypedAsText_.contains(sql), sql);
    std::string name;
    bool toPrepare = false;
    if (how.prepareOnce && !params.empty())
        std::tie(name, toPrepare) = prepared_->NameFor(conn_, sql, bound);
    Pipeline pipeline(conn_, *unanswered_);
    if (!pipeline.Open()) {
        if (toPrepare)
            prepared_->Forget(sql, bound);
        return std::nullopt;
    }
    const int begunAt = how.begin ? pipeline.Command("BEGIN") : -1;
    const int savepointAt = how.savepoint ? pipeline.Command("SAVEPOINT ne_statement") : -1;
    const int prepareAt = toPrepare ? pipeline.Prepare(name, sql, bound) : -1;
    const int executeAt = name.empty() ? pipeline.Execute(sql, bound) : pipeline.ExecutePrepared(name, bound);
    const int thenAt = how.then.empty() ? executeAt : pipeline.Command(how.then.c_str());
    if (how.savepoint)
        pipeline.Command("RELEASE SAVEPOINT ne_statement");
    std::vector<ResultPtr> results = pipeline.Results();
    const int failed = int(Pipeline::FirstFailure(results));
    if (failed == int(results.size()))
        return Result{std::move(results[size_t(thenAt)])};
    PGresult* failure = results[size_t(failed)].get();
    // A statement the server did not prepare is not kept.
    if (toPrepare && failed < executeAt)
        prepared_->Forget(sql, bound);
    // What failed is undone; a broken connection has nothing left to undo.
    if (PQstatus(conn_) == CONNECTION_OK) {
        if (how.savepoint && failed > savepointAt)
            Command("ROLLBACK TO SAVEPOINT ne_statement");
        else if (how.begin && failed > begunAt)
            Command("ROLLBACK");
    }
    // A parameter the server cannot type from its context (":x IS NULL"):
    // the shared database would take it as text, so do we.
    const bool preparing = failed == (toPrepare ? prepareAt : executeAt);
    if (!textForUnknown &&
        TypedAsTextAfter(untypedAsText_, sql, bound, failure, preparing, failed == executeAt || failed == thenAt))
        if (std::optional<Result> retried = RunPipelined(sql, params, how, true))
            return retried;
    throw Failure(conn_, failure, QString::fromStdString(sql));
}

PgConnection::Result PgConnection::RunStepByStep(const std::string& sql, const std::vector<QVariant>& params,
                                                 bool savepoint, bool prepareOnce)
{
    ReadUnanswered();
    if (savepoint)
        Command("SAVEPOINT ne_statement");
    auto execute = [&](bool textForUnknown) {
        if (params.empty())
            return ResultPtr(PQexec(conn_, sql.c_str()));
        BoundParams bound(params, textForUnknown, sql);
        if (prepareOnce)
            return prepared_->Execute(conn_, sql, bound);
        return ResultPtr(PQexecParams(conn_, sql.c_str(), int(bound.values.size()), bound.types.data(),
                                      bound.values.data(), bound.lengths.data(), bound.formats.data(), 0));
    };
    ResultPtr result = execute(false);
    if (!Succeeded(result.get()) && SqlState(result.get()) == u"42P18" && !params.empty()) {
        if (savepoint)
            Command("ROLLBACK TO SAVEPOINT ne_statement");
        result = execute(true);
    }
    if (!Succeeded(result.get())) {
        const DatabaseError error = Failure(conn_, result.get(), QString::fromStdString(sql));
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
    CursorNames& names = CursorNamesOf(backendSql);
    const auto free = std::find(names.busy.begin(), names.busy.end(), false);
    const int slot = int(free - names.busy.begin());
    if (free == names.busy.end())
        names.busy.push_back(true);
    else
        *free = true;
    const std::string name = names.Name(slot);
    // WITH HOLD: the rows stay readable after the transaction that opened
    // them commits, as a grid opened before a save keeps its list. The
    // transaction's start, the declaration and the first page go to the
    // server in one round trip.
    try {
        const bool begin = !ServerInTransaction();
        std::optional<Result> declared =
            RunPipelined("DECLARE " + name + " NO SCROLL CURSOR WITH HOLD FOR " + backendSql, params,
                         {.begin = begin, .savepoint = !begin, .prepareOnce = true,
                          .then = PgCursor::FetchFirstPage(name)});
        if (!declared)
            return OpenStepByStep(backendSql, params, names, slot);
        if (begin)
            reading_ = true;
        auto cursor = std::make_unique<PgCursor>(*this, names, slot, backendSql, std::move(declared->result));
        cursors_.insert(cursor.get());
        cursor->CloseIfRead();
        return cursor;
    } catch (const DatabaseError& error) {
        // Nothing of it is left on the server.
        names.busy[size_t(slot)] = false;
        throw DatabaseError(error.DatabaseMessage(), QString::fromStdString(backendSql), error.SqlState());
    }
}

std::unique_ptr<Cursor> PgConnection::OpenStepByStep(const std::string& backendSql, const std::vector<QVariant>& params,
                                                     CursorNames& names, int slot)
{
    const std::string name = names.Name(slot);
    bool declared = false;
    try {
        if (!ServerInTransaction()) {
            Run("BEGIN", {}, false, false, backendSql);
            reading_ = true;
        }
        Run("DECLARE " + name + " NO SCROLL CURSOR WITH HOLD FOR " + backendSql, params, true, true, backendSql);
        declared = true;
        ResultPtr firstPage = Run(PgCursor::FetchFirstPage(name), {}, true, false, backendSql).result;
        auto cursor = std::make_unique<PgCursor>(*this, names, slot, backendSql, std::move(firstPage));
        cursors_.insert(cursor.get());
        cursor->CloseIfRead();
        return cursor;
    } catch (...) {
        if (!declared || CloseCursor(name))
            names.busy[size_t(slot)] = false;
        EndReadingWhenIdle();
        throw;
    }
}

// The server plans the first executions of a prepared statement again for
// their values; a statement whose plan does not depend on them is told to
// keep its plan for any values, for this execution only. The savepoint that
// keeps a failure from spoiling the transaction around, the preparation the
// first time, the setting and the execution go to the server together, in
// one round trip.
std::unique_ptr<Cursor> PgConnection::OpenFew(const std::string& backendSql, const std::vector<QVariant>& params)
{
    const BoundParams bound(params, untypedAsText_.contains(backendSql), backendSql);
    const auto [name, toPrepare] = prepared_->NameFor(conn_, backendSql, bound);
    Pipeline pipeline(conn_, *unanswered_);
    if (!pipeline.Open()) {
        if (toPrepare)
            prepared_->Forget(backendSql, bound);
        return Open(backendSql, params);
    }
    const bool savepoint = ServerInTransaction();
    if (savepoint)
        pipeline.Command("SAVEPOINT ne_statement");
    const int prepareAt = toPrepare ? pipeline.Prepare(name, backendSql, bound) : -1;
    pipeline.Command("SET plan_cache_mode = force_generic_plan");
    const int executeAt = pipeline.ExecutePrepared(name, bound);
    pipeline.Command("RESET plan_cache_mode");
    if (savepoint)
        pipeline.Command("RELEASE SAVEPOINT ne_statement");
    std::vector<ResultPtr> results = pipeline.Results();
    const size_t failed = Pipeline::FirstFailure(results);
    if (failed == results.size())
        return std::make_unique<PgWholeResult>(std::move(results[size_t(executeAt)]));
    const DatabaseError error = Failure(conn_, results[failed].get(), QString::fromStdString(backendSql));
    if (savepoint && PQstatus(conn_) == CONNECTION_OK)
        Command("ROLLBACK TO SAVEPOINT ne_statement");
    if (toPrepare && int(failed) == prepareAt)
        prepared_->Forget(backendSql, bound);
    // A parameter the server cannot type: read again with it as text.
    if (PQstatus(conn_) == CONNECTION_OK && !untypedAsText_.contains(backendSql) &&
        TypedAsTextAfter(untypedAsText_, backendSql, bound, results[failed].get(), int(failed) == prepareAt,
                         int(failed) == executeAt))
        return OpenFew(backendSql, params);
    throw error;
}

bool PgConnection::CloseCursor(const std::string& name)
{
    // Inside a transaction a close need not be waited for: in a savepoint of
    // its own, always rolled back after (which keeps the close), a cursor
    // that is already gone spoils nothing, and its name is free again.
    if (ServerInTransaction() && PQtransactionStatus(conn_) != PQTRANS_INERROR &&
        SendUnanswered({{"SAVEPOINT ne_close", "CLOSE " + name},
                        {"ROLLBACK TO SAVEPOINT ne_close", "RELEASE SAVEPOINT ne_close"}},
                       true))
        return true;
    // A cursor the server already dropped (its transaction was rolled back)
    // cannot fail to close in a way that matters; its name is free again all
    // the same. One that may still exist keeps its name to itself.
    try {
        Run("CLOSE " + name, {}, true);
        return true;
    } catch (const DatabaseError& error) {
        return error.SqlState() == u"34000";
    }
}

// Nothing was written in the reading transaction: whatever its end meets
// belongs to the lists still being read, never to the caller's next
// statement. A connection that broke meanwhile is reported by that statement.
void PgConnection::EndReading() { EndReading({}); }

void PgConnection::EndReading(const std::string& closing)
{
    if (!reading_)
        return;
    reading_ = false;
    // The close of the last list, the end and the caller's transaction's
    // start go to the server together.
    std::vector<ResultPtr> results;
    int endAt = 0;
    if (Pipeline pipeline(conn_, *unanswered_); pipeline.Open()) {
        if (!closing.empty())
            pipeline.Command(("CLOSE " + closing).c_str());
        endAt = pipeline.Command("COMMIT");
        if (pendingBegin_)
            pipeline.Command("BEGIN");
        results = pipeline.Results();
    } else {
        if (!closing.empty())
            results.emplace_back(PQexec(conn_, ("CLOSE " + closing).c_str()));
        endAt = int(results.size());
        results.emplace_back(PQexec(conn_, "COMMIT"));
    }
    // A close that failed spoiled the reading transaction, which wrote
    // nothing: it ends all the same, and the list it was declared in with it.
    if (PQtransactionStatus(conn_) == PQTRANS_INERROR)
        ResultPtr(PQexec(conn_, "ROLLBACK"));
    PGresult* ended = results[size_t(endAt)].get();
    std::optional<DatabaseError> failure;
    if (ended && PQresultStatus(ended) == PGRES_FATAL_ERROR && PQstatus(conn_) == CONNECTION_OK)
        failure = Failure(conn_, ended, {});
    for (PgCursor* cursor : cursors_)
        if (cursor->InReadingTransaction())
            cursor->KeptByServer(failure);
    if (pendingBegin_) {
        pendingBegin_ = false;
        // One that does not start is reported by the caller's commit.
        if (!ServerInTransaction())
            ResultPtr(PQexec(conn_, "BEGIN"));
    }
}

bool PgConnection::CloseReadingCursor(const std::string& name, bool justRead)
{
    if (!reading_ || std::any_of(cursors_.begin(), cursors_.end(),
                    [](const PgCursor* cursor) { return cursor->InReadingTransaction(); }))
        return CloseCursor(name);
    // The last list read to its end: the reading transaction, which keeps no
    // other list and wrote nothing, ends at once on the server, and the
    // answers are heard by the next exchange.
    if (justRead && unanswered_->Empty() && PQtransactionStatus(conn_) == PQTRANS_INTRANS) {
        const bool begin = pendingBegin_;
        const bool sent = begin ? SendUnanswered({{"CLOSE " + name}, {"COMMIT"}, {"BEGIN"}}, true)
                                : SendUnanswered({{"CLOSE " + name}, {"COMMIT"}}, false);
        if (sent) {
            reading_ = false;
            pendingBegin_ = false;
            return true;
        }
    }
    EndReading(name);
    return true;
}

void PgConnection::EndReadingWhenIdle()
{
    if (std::none_of(cursors_.begin(), cursors_.end(),
                     [](const PgCursor* cursor) { return cursor->InReadingTransaction(); }))
        EndReading();
}

PgConnection::CursorNames& PgConnection::CursorNamesOf(const std::string& sql)
{
    if (const auto found = cursorNames_.find(sql); found != cursorNames_.end())
        return found->second;
    // Texts seen once are many over a long session: those without an open
    // cursor are forgotten now and then (their numbers are never given again).
    if (cursorNames_.size() >= 512)
        std::erase_if(cursorNames_, [](const auto& entry) {
            return std::none_of(entry.second.busy.begin(), entry.second.busy.end(), [](bool busy) { return busy; });
        });
    CursorNames& names = cursorNames_[sql];
    names.query = ++queryCounter_;
    return names;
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
    // A write starts the caller's pending transaction on the server or,
    // outside one, is committed at once as it always was: either way the
    // lists being read are handed to the server first.
    EndReading();
    // A savepoint begun or released inside a healthy transaction cannot fail
    // unnoticed (see PgUnanswered): it goes with the next statement's round trip.
    if (managesSavepoints && params.empty() && !head.startsWith("ROLLBACK") && ServerInTransaction() &&
        PQtransactionStatus(conn_) != PQTRANS_INERROR && SendUnanswered({{backendSql}}, true))
        return 0;
    const Result result = Run(backendSql, params, !managesSavepoints, true);
    const char* tuples = PQcmdTuples(result.result.get());
    return tuples && *tuples ? QByteArray(tuples).toLongLong() : 0;
}

void PgConnection::ExecuteAll(const Statements& statements)
{
    if (statements.empty())
        return;
    EndReading();
    // Inside a transaction a savepoint keeps a failure from spoiling it;
    // outside, the commands of one exchange are one unit on the server.
    const bool savepoint = ServerInTransaction() && PQtransactionStatus(conn_) != PQTRANS_INERROR;
    std::vector<BoundParams> bound;
    bound.reserve(statements.size());
    for (const auto& [sql, params] : statements)
        bound.emplace_back(params, untypedAsText_.contains(sql), sql);
    // Each write is prepared once and run by name from then on, as a single
    // statement is: a block run at every call (a log row per request) is
    // parsed and analysed by the server once, not at every run. The names
    // are taken before the exchange opens: making room for one drops an
    // older statement with a command of its own, which must not fall inside
    // the exchange.
    std::vector<std::pair<std::string, bool>> names;
    names.reserve(statements.size());
    for (size_t i = 0; i < statements.size(); ++i)
        names.push_back(statements[i].second.empty() ? std::pair<std::string, bool>()
                                                     : prepared_->NameFor(conn_, statements[i].first, bound[i]));
    const auto forgetUnprepared = [&](const std::vector<int>& preparedAt, size_t failedAt) {
        for (size_t i = 0; i < statements.size(); ++i)
            if (names[i].second && (preparedAt[i] < 0 || size_t(preparedAt[i]) >= failedAt))
                prepared_->Forget(statements[i].first, bound[i]);
    };
    Pipeline pipeline(conn_, *unanswered_);
    if (!pipeline.Open()) {
        forgetUnprepared(std::vector<int>(statements.size(), -1), 0);
        Connection::ExecuteAll(statements);
        return;
    }
    if (savepoint)
        pipeline.Command("SAVEPOINT ne_statement");
    std::vector<int> statementAt;  // the statement each result answers, -1 none
    std::vector<int> preparedAt(statements.size(), -1);
    if (savepoint)
        statementAt.push_back(-1);
    for (size_t i = 0; i < statements.size(); ++i) {
        const auto& [name, toPrepare] = names[i];
        if (toPrepare) {
            preparedAt[i] = pipeline.Prepare(name, statements[i].first, bound[i]);
            statementAt.push_back(int(i));
        }
        if (name.empty())
            pipeline.Execute(statements[i].first, bound[i]);
        else
            pipeline.ExecutePrepared(name, bound[i]);
        statementAt.push_back(int(i));
    }
    if (savepoint)
        pipeline.Command("RELEASE SAVEPOINT ne_statement");
    std::vector<ResultPtr> results = pipeline.Results();
    const size_t failed = Pipeline::FirstFailure(results);
    if (failed == results.size())
        return;
    // What the server did not prepare is not kept.
    forgetUnprepared(preparedAt, failed);
    const int statement = failed < statementAt.size() ? statementAt[failed] : -1;
    const DatabaseError error = Failure(conn_, results[failed].get(),
                                        statement >= 0 ? QString::fromStdString(statements[size_t(statement)].first)
                                                       : QString());
    if (savepoint && PQstatus(conn_) == CONNECTION_OK)
        Command("ROLLBACK TO SAVEPOINT ne_statement");
    throw error;
}

void PgConnection::Begin()
{
    if (InTransaction())
        throw DataError(QStringLiteral("Já existe uma transação aberta nesta conexão"));
    // Many units of work only read: theirs starts on the server at its first
    // write, so that the lists being read are not handed over for nothing.
    // Its reads cannot lock rows: a list WITH HOLD is read-only.
    if (reading_)
        pendingBegin_ = true;
    else if (!SendUnanswered({{"BEGIN"}}, true))
        Command("BEGIN");
}

// A transaction that has not started on the server has nothing to end, nor
// has the reading transaction, which is the connection's own.
void PgConnection::Commit()
{
    if (pendingBegin_) {
        pendingBegin_ = false;
        return;
    }
    if (reading_)
        return;
    // The server ends a transaction that a failed command spoiled with a
    // rollback, however it is ended: that commit did not keep anything.
    if (Command("COMMIT") == "ROLLBACK")
        throw DatabaseError(QStringLiteral("A transação foi desfeita pelo servidor depois de um comando que falhou; "
                                           "nada dela foi gravado."),
                            QStringLiteral("COMMIT"), QStringLiteral("25P02"));
}

void PgConnection::Rollback()
{
    if (pendingBegin_)
        pendingBegin_ = false;
    if (reading_)
        return;
    for (PgCursor* cursor : cursors_)
        cursor->DrainIfCreatedInTransaction();
    Command("ROLLBACK");
}

void PgConnection::CheckAlive() const
{
    if (PQstatus(conn_) == CONNECTION_BAD)
        throw Failure(conn_, nullptr, {});
}

bool PgConnection::InTransaction() const { return pendingBegin_ || (!reading_ && ServerInTransaction()); }

bool PgConnection::ServerInTransaction() const
{
    if (!unanswered_->Empty())
        return unanswered_->EndsInTransaction();
    // A broken connection reports an unknown state: its transaction is gone
    // with the session, there is nothing to commit or roll back.
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    return status != PQTRANS_IDLE && status != PQTRANS_UNKNOWN;
}

}  // namespace ne::data
