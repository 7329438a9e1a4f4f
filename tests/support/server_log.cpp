/*
 * Collects what a PostgreSQL server writes to its log while a test uses a connection. The
 * constructor finds the log file through a second connection, notes its size, and only then turns
 * statement logging on for the tested session; a step that fails leaves its reason in whyNot_.
 * Reading polls the file from the noted size onward, and the destructor resets the setting.
 */
#include "support/server_log.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>

#include <vector>

namespace ne::test {

namespace {

// The first value of the first row of `sql` (null when there is none).
QVariant FirstValue(data::Connection& conn, const std::string& sql, const std::vector<QVariant>& params = {})
{
    std::unique_ptr<data::Cursor> cursor = conn.Open(sql, params);
    std::vector<QVariant> row;
    // Null stands for a missing row as well as for a null column.
    const QVariant value = cursor->Fetch(row) && !row.empty() ? row[0] : QVariant();
    cursor->Close();
    return value;
}

qint64 SizeOf(data::Connection& conn, const QString& file)
{
    // With true as second argument a missing file gives nulls instead of an error, hence -1; an
    // empty file gives 0.
    const QVariant size = FirstValue(conn, "SELECT size FROM pg_stat_file($1, true)", {file});
    return size.isNull() ? -1 : size.toLongLong();
}

}  // namespace

ServerStatementLog::ServerStatementLog(data::Connection& conn) : conn_(&conn)
{
    if (conn.dialect() != data::Dialect::PostgreSQL) {
        whyNot_ = QStringLiteral("the statement log is the PostgreSQL server's");
        return;
    }
    try {
        // SET applies to one session, so the reader's own polling is not logged because of it.
        reader_ = data::Connection::Connect(conn.ServerName(), {}, {});
    } catch (const data::DatabaseError& error) {
        whyNot_ = QStringLiteral("no second connection to read the log through: ") + error.DatabaseMessage();
        return;
    }
    try {
        QStringList candidates;
        const QVariant current = FirstValue(*reader_, "SELECT pg_current_logfile()");
        if (!current.isNull())
            candidates << current.toString();
        if (const QByteArray named = qgetenv("NE_TEST_PG_LOG"); !named.isEmpty())
            candidates << QString::fromLocal8Bit(named);
        candidates << QStringLiteral("server.log");
        // The first candidate that exists wins: with sizes -1 and 5000 the second is taken, and
        // start_ = 5000 skips its older content.
        for (const QString& candidate : candidates) {
            start_ = SizeOf(*reader_, candidate);
            if (start_ >= 0) {
                file_ = candidate;
                break;
            }
        }
    } catch (const data::DatabaseError& error) {
        whyNot_ = QStringLiteral("the role may not read the server's files: ") + error.DatabaseMessage();
        return;
    }
    if (file_.isEmpty()) {
        whyNot_ = QStringLiteral("the server names no log file it can read (no collector, no NE_TEST_PG_LOG, "
                                 "no server.log in its data directory)");
        return;
    }
    try {
        conn.Execute("SET log_statement = 'all'", {});
    } catch (const data::DatabaseError& error) {
        whyNot_ = QStringLiteral("the role may not turn the statement log on: ") + error.DatabaseMessage();
    }
}

ServerStatementLog::~ServerStatementLog()
{
    if (!Available())
        return;
    // An exception must not leave a destructor, as that would end the process.
    try {
        conn_->Execute("RESET log_statement", {});
    } catch (const data::DatabaseError&) {
        // A session that ended has nothing left to log.
    }
}

QByteArray ServerStatementLog::ReadFrom(qint64 offset) const
{
    // From offset 1000 with size 1300, 300 bytes are read; a missing file, size -1, gives nothing.
    // Reading binary keeps offsets in bytes and needs no valid text at the cut.
    const qint64 size = SizeOf(*reader_, file_);
    if (size <= offset)
        return {};
    return FirstValue(*reader_, "SELECT pg_read_binary_file($1, $2, $3, true)", {file_, offset, size - offset})
        .toByteArray();
}

QByteArray ServerStatementLog::WrittenSince(const QByteArray& expected, int timeoutMs) const
{
    if (!Available())
        return {};
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray written = ReadFrom(start_);
    while (!written.contains(expected) && !deadline.hasExpired()) {
        QThread::msleep(50);
        // Continues right after the bytes already held; the search covers the whole buffer, so
        // text split between two reads is still found.
        written += ReadFrom(start_ + written.size());
    }
    // After a timeout this lacks the expected text, so the caller has to check. A later call
    // starts at start_ again.
    return written;
}

}  // namespace ne::test
