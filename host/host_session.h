#pragma once
// What the stand-in host does around the module: its settings, opening the
// database (creating the embedded one on first use) and leaving the session
// rows that the module's handshake reads.
#include "platform/data/connection.h"
#include "platform/data/database.h"

#include <QString>

#include <memory>

namespace ne::host {

// The host's session settings: environment variables NE_USER, NE_PASSWORD,
// NE_COMPANY and NE_LANGUAGE win over the keys session/user, session/password,
// session/company and session/language of notaentrada/notaentrada.ini in the
// user's configuration folder. No password is built in: without a setting it
// is empty.
struct HostSettings {
    QString userName;
    QString password;
    QString defaultCompany;
    QString language;
    bool userGiven = false;  // the user is set (not the default DEMO)

    static HostSettings Load();
};

// "sqlite:<user data folder>/notaentrada/notaentrada.db".
QString EmbeddedDatabaseName();
// "<user data folder>/notaentrada/demo-servicos": where the demo services
// keep their certificates, which a new database's demo companies name.
QString DemoServicesFolder();

// The host's side of one database: its connection, with the stand-in's
// packages, and a database component over it for the host's own statements.
class HostDatabase {
public:
    // What to do when the database is not there yet: make it (an empty SQLite
    // file; on a server, the database the connection string names) or say so.
    enum class WhenMissing { Create, Refuse };

    // Connects to `serverName`; the user and password are those of the
    // settings on SQLite (where they only name the session) and, on
    // PostgreSQL, each only when set (else the connection string's, else
    // libpq's password file). A SQLite name that is a folder or a file of
    // another kind is refused naming it.
    HostDatabase(const QString& serverName, const HostSettings& settings, WhenMissing whenMissing);

    ne::data::Connection& Connection() { return *connection_; }
    ne::data::Database& Db() { return db_; }
    const QString& ServerName() const { return serverName_; }

    bool Initialised();
    // Schemas, seed and demo data, the demo companies pointed at the demo
    // services.
    void Initialise();

    // What the enterprise application does for its own session: the national
    // language settings and the current company.
    void PrepareSession(const HostSettings& settings);

    // Replaces the module's rows of vorna.vorna_session ("*BDE*" + name) by
    // SERVER NAME, USER NAME, PASSWORD, DEFAULT COMPANY and LANGUAGE, and
    // commits them. The rows are this connection's alone and go with it. On
    // a server that lets this user, the statements that write them are kept
    // out of its statement log (they hold the passwords); returns whether
    // they were (always true on SQLite, which keeps no such log).
    bool WriteSessionRows(const HostSettings& settings);

    // Whether incoming invoice `key` (SEQUENCIAL_NOTA_ENTRADA) exists.
    bool InvoiceExists(qlonglong key);

    // Sends company `company`'s own electronic documents through the manager
    // server (`MENSAGEIRO` "M") or the fiscal components ("N"), as the
    // enterprise application's NF-e parameters do, and commits; false when
    // the company has no NF-e parameters.
    bool ChooseEdocRoad(int company, bool managerServer);

private:
    QString serverName_;
    std::unique_ptr<ne::data::Connection> connection_;
    ne::data::Database db_;
};

} // namespace ne::host
