#include "support/test_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>

#include <libpq-fe.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

namespace ne::test {

namespace {

struct Hook {
    QString version;
    std::function<void(data::Database&)> build;
};

std::map<QString, Hook>& Hooks()
{
    static std::map<QString, Hook> hooks;
    return hooks;
}

QString TemplateKey(Backend backend)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView(backend == Backend::SQLite ? data::SqliteSupportDdl() : data::PostgresSupportDdl()));
    for (const auto& [id, hook] : Hooks()) {
        hash.addData(id.toUtf8());
        hash.addData(hook.version.toUtf8());
    }
    return QString::fromLatin1(hash.result().toHex().left(16));
}

void BuildContent(data::Connection& connection)
{
    data::Connection::PrepareDatabase(connection);
    data::Database database;
    database.SetDatabaseName(QStringLiteral("ne_test_template"));
    database.AdoptHandle(&connection);
    for (const auto& [id, hook] : Hooks())
        hook.build(database);
    database.ReleaseHandle();
}

QString PgServer()
{
    return QString::fromLocal8Bit(qgetenv("NE_TEST_PG")).trimmed();
}

QString PgConnInfo(const QString& database) { return PgServer() + QStringLiteral(" dbname=") + database; }

// Runs an administrative statement on the server's maintenance database.
class PgAdmin {
public:
    PgAdmin()
    {
        const QByteArray info = PgServer().toUtf8();
        conn_ = PQconnectdb(info.constData());
        if (PQstatus(conn_) != CONNECTION_OK)
            throw std::runtime_error("NE_TEST_PG does not connect: " + std::string(PQerrorMessage(conn_)));
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    }
    ~PgAdmin() { PQfinish(conn_); }

    // Result of the first row and column ("" when none); `values` are bound
    // to $1, $2, ... as text.
    std::string Run(const QString& sql, bool mayFail = false, const QStringList& values = {})
    {
        const QByteArray text = sql.toUtf8();
        std::vector<QByteArray> bytes;
        std::vector<const char*> pointers;
        for (const QString& value : values)
            bytes.push_back(value.toUtf8());
        for (const QByteArray& value : bytes)
            pointers.push_back(value.constData());
        PGresult* result = values.isEmpty() ? PQexec(conn_, text.constData())
                                            : PQexecParams(conn_, text.constData(), static_cast<int>(pointers.size()),
                                                           nullptr, pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        std::string value;
        if (status == PGRES_TUPLES_OK && PQntuples(result) > 0)
            value = PQgetvalue(result, 0, 0);
        const std::string error = PQresultErrorMessage(result);
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && !mayFail)
            throw std::runtime_error(sql.toStdString() + ": " + error);
        return value;
    }

private:
    PGconn* conn_ = nullptr;
};

QString PgTemplate(const QString& key)
{
    const QString name = QStringLiteral("ne_tpl_") + key;
    PgAdmin admin;
    const QString exists = QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1");
    if (admin.Run(exists, false, {name}) == "1")
        return name;
    // One builder at a time across the test programs of a run.
    admin.Run(QStringLiteral("SELECT pg_advisory_lock(4242)"));
    try {
        if (admin.Run(exists, false, {name}) != "1") {
            const QString building = name + QStringLiteral("_build");
            admin.Run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(building));
            admin.Run(QStringLiteral("CREATE DATABASE %1").arg(building));
            {
                auto connection = data::Connection::Connect(PgConnInfo(building), {}, {});
                BuildContent(*connection);
            }
            admin.Run(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, name));
        }
    } catch (...) {
        admin.Run(QStringLiteral("SELECT pg_advisory_unlock(4242)"), true);
        throw;
    }
    admin.Run(QStringLiteral("SELECT pg_advisory_unlock(4242)"));
    return name;
}

QString TempFolder()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/ne-test-databases");
    QDir().mkpath(folder);
    return folder;
}

QString SqliteTemplate(const QString& key)
{
    const QString file = TempFolder() + QStringLiteral("/template-") + key + QStringLiteral(".db");
    if (QFile::exists(file))
        return file;
    const QByteArray lockPath = (file + QStringLiteral(".lock")).toLocal8Bit();
    const int lock = ::open(lockPath.constData(), O_CREAT | O_RDWR, 0644);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
        throw std::runtime_error("cannot lock " + lockPath.toStdString());
    try {
        if (!QFile::exists(file)) {
            const QString building = file + QStringLiteral(".build");
            QFile::remove(building);
            {
                auto connection = data::Connection::Connect(QStringLiteral("sqlite:") + building, {}, {});
                BuildContent(*connection);
                // One file holding everything, so that a copy is the whole database.
                connection->Execute("PRAGMA wal_checkpoint(TRUNCATE)", {});
                connection->Execute("PRAGMA journal_mode = DELETE", {});
            }
            if (!QFile::rename(building, file))
                throw std::runtime_error("cannot create " + file.toStdString());
        }
    } catch (...) {
        ::close(lock);
        throw;
    }
    ::close(lock);
    return file;
}

QString UniqueName()
{
    static int counter = 0;
    return QStringLiteral("ne_t_%1_%2_%3")
        .arg(::getpid())
        .arg(++counter)
        .arg(QRandomGenerator::global()->generate() % 100000);
}

}  // namespace

Backend TestBackend()
{
    const QByteArray name = qgetenv("NE_TEST_BACKEND").trimmed().toLower();
    if (name.isEmpty() || name == "sqlite")
        return Backend::SQLite;
    if (name == "postgres" || name == "postgresql" || name == "pg") {
        if (PgServer().isEmpty())
            throw std::runtime_error("NE_TEST_BACKEND=postgres needs NE_TEST_PG (a libpq conninfo)");
        return Backend::PostgreSQL;
    }
    throw std::runtime_error("NE_TEST_BACKEND must be sqlite or postgres, not " + name.toStdString());
}

const char* BackendName(Backend backend) { return backend == Backend::SQLite ? "sqlite" : "postgres"; }

TemplateHook::TemplateHook(QString id, QString version, std::function<void(data::Database&)> build)
{
    Hooks()[std::move(id)] = Hook{std::move(version), std::move(build)};
}

TestDatabase::TestDatabase(data::ServerRegistry* registry) : backend_(TestBackend()), registry_(registry)
{
    const QString key = TemplateKey(backend_);
    name_ = UniqueName();
    if (backend_ == Backend::SQLite) {
        const QString source = SqliteTemplate(key);
        sqliteFile_ = TempFolder() + u'/' + name_ + QStringLiteral(".db");
        if (!QFile::copy(source, sqliteFile_))
            throw std::runtime_error("cannot copy the template to " + sqliteFile_.toStdString());
        QFile::setPermissions(sqliteFile_, QFile::ReadOwner | QFile::WriteOwner);
        serverName_ = QStringLiteral("sqlite:") + sqliteFile_;
    } else {
        const QString source = PgTemplate(key);
        PgAdmin admin;
        // The template may be busy for an instant while another program clones it.
        for (int attempt = 0;; ++attempt) {
            try {
                admin.Run(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name_, source));
                break;
            } catch (const std::runtime_error&) {
                if (attempt == 20)
                    throw;
                ::usleep(100'000);
            }
        }
        serverName_ = PgConnInfo(name_);
    }
    connection_ = Connect();
    database_ = std::make_unique<data::Database>();
    database_->SetDatabaseName(QStringLiteral("Data_Base"));
    database_->SetRegistry(registry_);
    database_->AdoptHandle(connection_.get());
}

TestDatabase::~TestDatabase()
{
    database_.reset();
    connection_.reset();
    if (backend_ == Backend::SQLite) {
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(sqliteFile_ + QString::fromLatin1(suffix));
        return;
    }
    try {
        PgAdmin().Run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    } catch (const std::exception& error) {
        // A database left behind costs disk only; a throwing destructor
        // would end the test program.
        std::fprintf(stderr, "test database %s not dropped: %s\n", qPrintable(name_), error.what());
    }
}

std::unique_ptr<data::Connection> TestDatabase::Connect() const
{
    auto connection = data::Connection::Connect(serverName_, {}, {});
    connection->SetRegistry(registry_);
    return connection;
}

bool TestDatabase::BreakConnection()
{
    if (backend_ == Backend::SQLite)
        return false;
    try {
        connection_->Execute("SELECT pg_terminate_backend(pg_backend_pid())", {});
    } catch (const data::DatabaseError&) {
        // The session ends while answering: that failure is the point.
    }
    return true;
}

}  // namespace ne::test
