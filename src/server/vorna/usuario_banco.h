#pragma once
// The database users of the stand-in on SQLite, which has no logins of its
// own: VORNA.USUARIO_BANCO keeps each user's salted password digest, and a
// database that connects by itself must give a user and password that match.
// A database without any user row accepts every login (the embedded demo).
// On PostgreSQL the server's own login roles decide; this table is not read.
#include <QString>

namespace ne::data {
class Database;
}

namespace ne::server {

// Creates (or replaces) the user with that password; `bloqueado` locks the
// account. For the host's set-up and tests; the password is kept only as a
// salted digest.
void GravaUsuarioBanco(ne::data::Database& db, const QString& usuario, const QString& senha, bool bloqueado = false);

} // namespace ne::server
