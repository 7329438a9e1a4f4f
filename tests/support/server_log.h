#pragma once
// The statements a PostgreSQL server logs for one session: tests that must
// see a statement as the server received it (a placeholder and its
// parameter, not a value written into the text) turn on the statement log of
// their connection and read what the server wrote after.
//
// The log file is the one the server names (pg_current_logfile, when its
// collector runs), else NE_TEST_PG_LOG, else server.log in the data
// directory (where scripts/start-postgres.sh has pg_ctl write it). It is
// read through the server (pg_read_binary_file), on a second connection
// whose own statements are not logged.
#include "platform/data/connection.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace ne::test {

class ServerStatementLog {
public:
    // Logs every statement of `conn`'s session from now on, when it can:
    // else WhyNot() says why (not PostgreSQL, the role may not turn the log
    // on, no log file the server can read).
    explicit ServerStatementLog(data::Connection& conn);
    // Turns the session's statement log off again.
    ~ServerStatementLog();
    ServerStatementLog(const ServerStatementLog&) = delete;
    ServerStatementLog& operator=(const ServerStatementLog&) = delete;

    bool Available() const { return whyNot_.isEmpty(); }
    const QString& WhyNot() const { return whyNot_; }

    // What the server wrote since the log was turned on, once it holds
    // `expected` or `timeoutMs` passed (a collector writes the file a little
    // later than the statement runs).
    QByteArray WrittenSince(const QByteArray& expected, int timeoutMs = 5000) const;

private:
    QByteArray ReadFrom(qint64 offset) const;

    data::Connection* conn_;
    std::unique_ptr<data::Connection> reader_;
    QString file_;
    qint64 start_ = 0;
    QString whyNot_;
};

}  // namespace ne::test
