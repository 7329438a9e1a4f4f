#include "host_session.h"

#include "server/demo_documents.h"
#include "server/stand_in.h"
#include "platform/data/connection_string.h"
#include "platform/util/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <libpq-fe.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace ne::host {
namespace {

[[noreturn]] void Fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// The SQLite file must be one, or not be there yet (then it is created only
// when asked to).
void CheckSqliteFile(const QString& path, HostDatabase::WhenMissing whenMissing)
{
    if (path == u":memory:")
        return;
    const QFileInfo file(path);
    if (file.isDir())
        Fail(QStringLiteral("%1 é uma pasta, não um banco de dados SQLite.").arg(path));
    if (!file.exists()) {
        if (whenMissing == HostDatabase::WhenMissing::Refuse)
            Fail(QStringLiteral("O banco de dados %1 não existe: rode init-db antes.").arg(path));
        return;
    }
    QFile content(path);
    if (!content.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Não foi possível ler o arquivo %1.").arg(path));
    const QByteArray header = content.read(16);
    if (!header.isEmpty() && header != QByteArray("SQLite format 3\0", 16))
        Fail(QStringLiteral("O arquivo %1 não é um banco de dados SQLite.").arg(path));
}

struct PgConnDeleter {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct PgResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgConnPtr = std::unique_ptr<PGconn, PgConnDeleter>;
using PgResultPtr = std::unique_ptr<PGresult, PgResultDeleter>;

// init-db on a server: the database the connection string names is created
// when the server has none of that name, through the server's own database
// "postgres". When that one cannot be reached either, nothing is done here
// and the connection to the named database says why.
void CreateServerDatabaseIfMissing(const QString& connectionString, const QString& user, const QString& password)
{
    const QByteArray text = connectionString.toUtf8();
    std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(PQconninfoParse(text.constData(), nullptr),
                                                                           PQconninfoFree);
    if (!options)
        return;
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    QByteArray database;
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (!option->val)
            continue;
        if (qstrcmp(option->keyword, "dbname") == 0) {
            database = option->val;
            continue;
        }
        keys.push_back(option->keyword);
        values.push_back(option->val);
    }
    if (database.isEmpty() || database == "postgres")
        return;
    for (const auto& [key, value] : {std::pair{"user", &userBytes}, std::pair{"password", &passwordBytes}})
        if (!value->isEmpty()) {
            keys.push_back(key);
            values.push_back(value->constData());
        }
    for (const char* key : {"dbname", "connect_timeout"})
        keys.push_back(key);
    for (const char* value : {"postgres", "10"})
        values.push_back(value);
    keys.push_back(nullptr);
    values.push_back(nullptr);

    const PgConnPtr server(PQconnectdbParams(keys.data(), values.data(), 0));
    if (PQstatus(server.get()) != CONNECTION_OK)
        return;
    const char* name[] = {database.constData()};
    const PgResultPtr found(PQexecParams(server.get(), "SELECT 1 FROM pg_database WHERE datname = $1", 1, nullptr,
                                         name, nullptr, nullptr, 0));
    if (PQresultStatus(found.get()) != PGRES_TUPLES_OK || PQntuples(found.get()) > 0)
        return;
    char* identifier = PQescapeIdentifier(server.get(), database.constData(), size_t(database.size()));
    const QByteArray create = QByteArray("CREATE DATABASE ") + identifier;
    PQfreemem(identifier);
    const PgResultPtr created(PQexec(server.get(), create.constData()));
    if (PQresultStatus(created.get()) != PGRES_COMMAND_OK)
        Fail(QStringLiteral("Não foi possível criar o banco de dados %1 no servidor: %2")
                 .arg(QString::fromUtf8(database), QString::fromUtf8(PQresultErrorMessage(created.get())).trimmed()));
}

// Inside the open transaction: the server logs none of its statements nor
// their values. Changing these settings is the server's to allow (a
// superuser, or a right granted on them); refused, they stay as they are.
bool KeepOutOfStatementLog(ne::data::Connection& connection)
{
    if (connection.dialect() != ne::data::Dialect::PostgreSQL)
        return true;
    bool all = true;
    for (const char* setting : {"SET LOCAL log_statement = 'none'", "SET LOCAL log_min_duration_statement = -1"}) {
        try {
            connection.Execute(setting, {});
        } catch (const ne::data::DatabaseError&) {
            all = false;
        }
    }
    return all;
}

} // namespace

HostSettings HostSettings::Load()
{
    HostSettings settings;
    settings.userName = ne::InstallationSetting("NE_USER", QStringLiteral("session/user"));
    settings.userGiven = !settings.userName.isEmpty();
    if (!settings.userGiven)
        settings.userName = QStringLiteral("DEMO");
    settings.password = ne::InstallationSetting("NE_PASSWORD", QStringLiteral("session/password"), QString());
    settings.defaultCompany = ne::InstallationSetting("NE_COMPANY", QStringLiteral("session/company"), QStringLiteral("1"));
    settings.language = ne::InstallationSetting("NE_LANGUAGE", QStringLiteral("session/language"), QStringLiteral("1"));
    return settings;
}

namespace {

QString DataFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/notaentrada");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

QString EmbeddedDatabaseName()
{
    return QStringLiteral("sqlite:") + DataFolder() + QStringLiteral("/notaentrada.db");
}

QString DemoServicesFolder()
{
    return DataFolder() + QStringLiteral("/demo-servicos");
}

HostDatabase::HostDatabase(const QString& serverName, const HostSettings& settings, WhenMissing whenMissing)
    : serverName_(serverName)
{
    const bool sqlite = ne::data::IsSqliteName(serverName);
    const QString user = sqlite || settings.userGiven ? settings.userName : QString();
    const QString password = settings.password;
    if (sqlite)
        CheckSqliteFile(ne::data::SqlitePath(serverName), whenMissing);
    else if (whenMissing == WhenMissing::Create)
        CreateServerDatabaseIfMissing(serverName, user, password);
    connection_ = ne::data::Connection::Connect(serverName, user, password);
    connection_->SetRegistry(&ne::server::StandInRegistry());
    db_.SetDatabaseName(QStringLiteral("Host_Base"));
    db_.AdoptHandle(connection_.get());
}

bool HostDatabase::Initialised()
{
    return ne::server::StandInDatabaseExists(db_);
}

void HostDatabase::Initialise()
{
    ne::server::CreateStandInDatabase(db_);
    ne::server::LigaDemoAosServicos(db_, DemoServicesFolder());
}

void HostDatabase::PrepareSession(const HostSettings& settings)
{
    db_.ExecSQL(QStringLiteral("BEGIN VORNA.SET_NLS_PARAMETERS; END;"));
    ne::data::Params params;
    bool numeric = false;
    const double company = settings.defaultCompany.toDouble(&numeric);
    params.CreateParam(ne::data::ftFloat, QStringLiteral("empresa")).SetAsFloat(numeric ? company : 1);
    db_.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;"), params);
}

bool HostDatabase::WriteSessionRows(const HostSettings& settings)
{
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("SERVER NAME"), serverName_},
        {QStringLiteral("USER NAME"), connection_->Session().userName},
        {QStringLiteral("PASSWORD"), settings.password},
        {QStringLiteral("DEFAULT COMPANY"), settings.defaultCompany},
        {QStringLiteral("LANGUAGE"), settings.language},
    };
    ne::server::OpenSessionTable(*connection_);
    db_.StartTransaction();
    try {
        const bool unlogged = KeepOutOfStatementLog(*connection_);
        db_.ExecSQL(QStringLiteral("DELETE FROM VORNA.VORNA_SESSION WHERE NAME LIKE '*BDE*%'"));
        int order = 0;
        for (const auto& [name, value] : rows) {
            ne::data::Params params;
            params.CreateParam(ne::data::ftString, QStringLiteral("NAME")).SetAsString(QStringLiteral("*BDE*") + name);
            params.CreateParam(ne::data::ftString, QStringLiteral("C_VALUE")).SetAsString(value);
            params.CreateParam(ne::data::ftFloat, QStringLiteral("N_VALUE")).SetAsFloat(++order);
            db_.ExecSQL(QStringLiteral("INSERT INTO VORNA.VORNA_SESSION (NAME, C_VALUE, N_VALUE) "
                                       "VALUES (:NAME, :C_VALUE, :N_VALUE)"),
                        params);
        }
        db_.Commit();
        return unlogged;
    } catch (...) {
        db_.Rollback();
        throw;
    }
}

bool HostDatabase::InvoiceExists(qlonglong key)
{
    ne::data::Params params;
    params.CreateParam(ne::data::ftFloat, QStringLiteral("CHAVE")).SetAsFloat(double(key));
    return db_
        .SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :CHAVE"),
                   params)
        .front()
        .toInt() > 0;
}

bool HostDatabase::ChooseEdocRoad(int company, bool managerServer)
{
    ne::data::Params params;
    params.CreateParam(ne::data::ftString, QStringLiteral("MENSAGEIRO"))
        .SetAsString(managerServer ? QStringLiteral("M") : QStringLiteral("N"));
    params.CreateParam(ne::data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(company);
    long long changed = 0;
    db_.InOneTransaction([&] {
        changed = db_.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = :MENSAGEIRO "
                                             "WHERE CODIGO_EMPRESA = :EMPRESA"),
                              params);
    });
    return changed > 0;
}

} // namespace ne::host
