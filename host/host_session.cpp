#include "host_session.h"

#include "server/stand_in.h"
#include "platform/util/settings.h"

#include <QDir>
#include <QStandardPaths>

namespace ne::host {
namespace {

bool IsSqlite(const QString& serverName)
{
    return serverName.startsWith(QStringLiteral("sqlite:")) || serverName.endsWith(QStringLiteral(".db")) ||
           serverName.endsWith(QStringLiteral(".sqlite"));
}

} // namespace

HostSettings HostSettings::Load()
{
    HostSettings settings;
    settings.userName = ne::InstallationSetting("NE_USER", QStringLiteral("session/user"), QStringLiteral("DEMO"));
    settings.password = ne::InstallationSetting("NE_PASSWORD", QStringLiteral("session/password"), QString());
    settings.defaultCompany = ne::InstallationSetting("NE_COMPANY", QStringLiteral("session/company"), QStringLiteral("1"));
    settings.language = ne::InstallationSetting("NE_LANGUAGE", QStringLiteral("session/language"), QStringLiteral("1"));
    return settings;
}

QString EmbeddedDatabaseName()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/notaentrada");
    QDir().mkpath(folder);
    return QStringLiteral("sqlite:") + folder + QStringLiteral("/notaentrada.db");
}

HostDatabase::HostDatabase(const QString& serverName, const HostSettings& settings)
    : serverName_(serverName)
{
    const bool sqlite = IsSqlite(serverName);
    const bool userFromSettings = sqlite || !qgetenv("NE_USER").isEmpty();
    connection_ = ne::data::Connection::Connect(serverName, userFromSettings ? settings.userName : QString(),
                                                userFromSettings ? settings.password : QString());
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

void HostDatabase::WriteSessionRows(const HostSettings& settings)
{
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("SERVER NAME"), serverName_},
        {QStringLiteral("USER NAME"), connection_->Session().userName},
        {QStringLiteral("PASSWORD"), settings.password},
        {QStringLiteral("DEFAULT COMPANY"), settings.defaultCompany},
        {QStringLiteral("LANGUAGE"), settings.language},
    };
    db_.StartTransaction();
    try {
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
    } catch (...) {
        db_.Rollback();
        throw;
    }
}

} // namespace ne::host
