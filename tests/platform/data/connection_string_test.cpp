// Server names read as libpq reads them: the backend they mean and the
// connection string shown without its secrets.
#include "platform/data/connection_string.h"

#include <gtest/gtest.h>

using namespace ne::data;

namespace {

TEST(ConnectionString, IsShownWithEverySecretMaskedAndTheRestAsLibpqReadsIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"host=db port=5432 password=segredo dbname=notaentrada", "password=*** dbname=notaentrada host=db port=5432"},
        {"  host = db   password = 'se gredo'  ", "password=*** host=db"},
        {"password='it\\'s' application_name='Notas de Entrada'",
         "password=*** application_name='Notas de Entrada'"},
        {"host=db sslpassword=chave-do-certificado", "host=db sslpassword=***"},
        {"postgresql://ana:segredo@db:5433/notaentrada", "user=ana password=*** dbname=notaentrada host=db port=5433"},
        {"postgres://db/notaentrada?password=segredo&user=ana", "user=ana password=*** dbname=notaentrada host=db"},
        {"postgresql://ana:se%20gredo@db/x", "user=ana password=*** dbname=x host=db"},
        {"host='a b' dbname=x", "dbname=x host='a b'"},
        // What it cannot read it does not show at all.
        {"host=db password=segredo 2", "(cadeia de conexão ilegível)"},
        {"host=db password='segredo", "(cadeia de conexão ilegível)"},
        // No connection string: as it is.
        {"sqlite:/dados/password=x.db", "sqlite:/dados/password=x.db"},
        {"/dados/notas.db", "/dados/notas.db"},
        {"notaentrada", "notaentrada"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(MaskConnectionString(QString::fromUtf8(name)), QString::fromUtf8(shown)) << name;
}

TEST(ConnectionString, SaysWhyLibpqCannotReadItQuotingNoPassword)
{
    const std::pair<const char*, const char*> cases[] = {
        {"host=db port", "falta \"=\" depois de \"port\""},
        {"host=db password=segredo extra", "falta \"=\" depois de uma palavra"},
        {"host=db password='segredo", "aspas simples abertas e não fechadas"},
        {"host=db passwrd=segredo", "opção desconhecida \"passwrd\""},
        {"postgresql://ana:segredo@[::1/x", "falta o \"]\" que fecha o endereço IPv6"},
        {"postgresql://ana:segredo@db/x?sslmode", "não tem \"=\""},
        {"postgresql://ana:segredo@db/x?a=b=c", "tem \"=\" a mais"},
        {"postgresql://ana:seg%zzredo@db/x", "código %XX inválido"},
    };
    for (const auto& [name, problem] : cases) {
        const QString text = ConnectionStringProblem(QString::fromUtf8(name));
        EXPECT_TRUE(text.contains(QString::fromUtf8(problem))) << name << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("segredo"))) << name;
    }
    for (const char* readable : {"host=db dbname=x", "postgresql://db/x", "notaentrada", ""})
        EXPECT_TRUE(ConnectionStringProblem(QString::fromUtf8(readable)).isEmpty()) << readable;
}

TEST(ConnectionString, NamesTheBackend)
{
    for (const char* sqlite : {"sqlite:/x/y.db", "SQLITE:y", "sqlite:", "/x/y.db", "y.SQLite", ":memory:"})
        EXPECT_TRUE(IsSqliteName(QString::fromUtf8(sqlite))) << sqlite;
    for (const char* server : {"host=db", "postgresql://db/x", "notaentrada"})
        EXPECT_FALSE(IsSqliteName(QString::fromUtf8(server))) << server;
    EXPECT_EQ(SqlitePath(QStringLiteral(" sqlite:/x/y.db ")), QStringLiteral("/x/y.db"));
    EXPECT_TRUE(SqlitePath(QStringLiteral("sqlite:")).isEmpty());
}

}  // namespace
