/*
 * Answers a connection's login from the rows of VORNA.USUARIO_BANCO and writes those rows. The
 * schema registrar creates the table, and the package registrar installs Login as the login
 * handler. Login returns normally to accept and throws through Refuse to reject. GravaUsuarioBanco
 * stores what Login later recomputes, so both depend on the same Digest, and changing it leaves
 * the stored rows unmatched.
 */
#include "server/vorna/usuario_banco.h"

#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace ne::server {
namespace {

// The shared database's words for a refused login (SQLSTATE class 28).
const QString kLoginRecusado = QStringLiteral("ORA-01017: invalid username/password; logon denied");
const QString kContaBloqueada = QStringLiteral("ORA-28000: the account is locked");

// SHA-256 over the UTF-8 bytes of salt, colon and password, written as 64 hex characters, which is
// exactly the width of SENHA_HASH.
QString Digest(const QString& sal, const QString& senha)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((sal + u':' + senha).toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool SameText(const QString& a, const QString& b)
{
    // Every character compared, so the time taken tells nothing.
    if (a.size() != b.size())
        return false;
    int difference = 0;
    // XOR leaves a bit set wherever two characters differ, and OR keeps it: 'a' (0x61) against 'c'
    // (0x63) gives 2, so the result stays non-zero whatever follows.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= a[i].unicode() ^ b[i].unicode();
    return difference == 0;
}

[[noreturn]] void Refuse(const QString& message, const QString& usuario)
{
    // The statement text carries the user name only, so the password does not reach the error.
    throw ne::data::DatabaseError(message, QStringLiteral("CONNECT %1").arg(usuario), QStringLiteral("28000"));
}

qlonglong UserRows(ne::data::Database& db)
{
    try {
        ne::data::Params none;
        const std::vector<QVariant> row = db.SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA.USUARIO_BANCO"), none);
        return row.empty() ? 0 : row[0].toLongLong();
    } catch (const ne::data::DatabaseError&) {
        return 0; // a database made before user accounts existed: no accounts
    }
}

// User names are case-insensitive, as on the shared database; passwords are
// compared exactly as typed.
void Login(ne::data::ServerCall& call)
{
    // Must match the form GravaUsuarioBanco stores: " ana " looks up ANA.
    const QString usuario = call.ArgString(0).trimmed().toUpper();
    if (UserRows(call.Db()) == 0)
        return;
    ne::data::Params params;
    params.CreateParam(ne::data::ftString, QStringLiteral("USERNAME")).SetAsString(usuario);
    const std::vector<QVariant> row = call.Db().SelectRow(
        QStringLiteral("SELECT SAL, SENHA_HASH, BLOQUEADO FROM VORNA.USUARIO_BANCO WHERE USERNAME = :USERNAME"), params);
    // An unknown user and a wrong password get the same refusal. The empty test comes first
    // because row[0] exists only when a user was found.
    if (row.empty() || !SameText(Digest(row[0].toString(), call.ArgString(1)), row[1].toString()))
        Refuse(kLoginRecusado, usuario);
    // Tested after the password, so only a caller who gave the right one learns of the lock. A
    // null BLOQUEADO reads as 0, not locked.
    if (row[2].toInt() == 1)
        Refuse(kContaBloqueada, usuario);
}

const SchemaRegistrar kUsuarioBanco({
    QStringLiteral("VORNA"),
    1,
    {
        QStringLiteral(R"(CREATE TABLE VORNA.USUARIO_BANCO (
            USERNAME VARCHAR2(30) NOT NULL,
            SAL VARCHAR2(32) NOT NULL,
            SENHA_HASH VARCHAR2(64) NOT NULL,
            BLOQUEADO NUMBER(1) DEFAULT 0,
            PRIMARY KEY (USERNAME)))"),
    },
    {},
    {},
});

const PackageRegistrar kLogin([](ne::data::ServerRegistry& registry) { registry.SetLoginHandler(Login); });

} // namespace

void GravaUsuarioBanco(ne::data::Database& db, const QString& usuario, const QString& senha, bool bloqueado)
{
    // 64 random bits make at most 16 hex digits, within SAL's 32.
    const QString sal = QString::number(QRandomGenerator::system()->generate64(), 16);
    ne::data::Params params;
    params.CreateParam(ne::data::ftString, QStringLiteral("USERNAME")).SetAsString(usuario.trimmed().toUpper());
    params.CreateParam(ne::data::ftString, QStringLiteral("SAL")).SetAsString(sal);
    params.CreateParam(ne::data::ftString, QStringLiteral("SENHA_HASH")).SetAsString(Digest(sal, senha));
    params.CreateParam(ne::data::ftInteger, QStringLiteral("BLOQUEADO")).SetAsInteger(bloqueado ? 1 : 0);
    // USERNAME is the primary key, so an existing row has to go before the insert; for a new user
    // this deletes nothing.
    db.ExecSQL(QStringLiteral("DELETE FROM VORNA.USUARIO_BANCO WHERE USERNAME = :USERNAME"), params);
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA.USUARIO_BANCO (USERNAME, SAL, SENHA_HASH, BLOQUEADO) "
                              "VALUES (:USERNAME, :SAL, :SENHA_HASH, :BLOQUEADO)"),
               params);
}

} // namespace ne::server
