// The host's session hand-over table VORNA.VORNA_SESSION. On the shared
// database it is a temporary table: every session sees only the rows it
// wrote, and they go with the session. So two hosts starting at once each
// hand their own parameters over, and a password row never outlives the
// session that wrote it, whether or not a module ever read it.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/connection.h"

#include <QStringList>

#include <vector>

namespace ne::server {
namespace {

// A table whose rows belong to the connection that wrote them.
struct ConnectionTable {
    const char* name;            // CLAUSULA_IN (schema VORNA)
    const char* sqliteColumns;   // "(...)" as the file's table declares them
    const char* pgColumns;       // "..." as the function returns them
    std::vector<const char*> columnNames;
};

const ConnectionTable kSession{
    "VORNA_SESSION",
    R"(("NAME" VARCHAR2(100) NOT NULL, "C_VALUE" VARCHAR2(4000), "N_VALUE" NUMBER(10)))",
    R"("NAME" varchar(100), "C_VALUE" varchar(4000), "N_VALUE" numeric(10))",
    {"NAME", "C_VALUE", "N_VALUE"},
};

// Long IN-lists, one row per value under the caller's key: each connection
// keeps its own lists, so two users printing at once never read each other's.
const ConnectionTable kClausulaIn{
    "CLAUSULA_IN",
    R"(("CHAVE" NUMBER(10) NOT NULL, "NUMERO" NUMBER, "DATA" DATE, "CARACTER" VARCHAR2(4000)))",
    R"("CHAVE" numeric(10), "NUMERO" numeric, "DATA" timestamp(0), "CARACTER" varchar(4000))",
    {"CHAVE", "NUMERO", "DATA", "CARACTER"},
};

QString Latin(const char* text)
{
    return QString::fromLatin1(text);
}

// SQLite: the file holds a table of the same name; each connection writes to
// a temporary table of that name, which SQLite finds first.
QString SqliteTable(const ConnectionTable& table, const char* create)
{
    return Latin(create) + QStringLiteral(" \"VORNA__%1\" ").arg(Latin(table.name)) + Latin(table.sqliteColumns);
}

// PostgreSQL keeps no temporary table in a named schema: the table is a view
// of the session's temporary table (made at the first row written), and
// writing to the view writes to that table.
std::vector<BackendStatement> PgStatements(const ConnectionTable& table, const QString& sqliteTable)
{
    const QString lower = Latin(table.name).toLower();
    const QString columns = Latin(table.pgColumns);
    auto columnList = [&](const QString& prefix) {
        QStringList list;
        for (const char* column : table.columnNames)
            list << prefix + u'"' + Latin(column) + u'"';
        return list.join(QStringLiteral(", "));
    };
    const QString names = columnList({});
    const QString oldNames = columnList(QStringLiteral("OLD."));
    const QString newNames = columnList(QStringLiteral("NEW."));
    const QString rows = QStringLiteral(R"(CREATE FUNCTION "VORNA".%1_rows()
RETURNS TABLE (%2)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
BEGIN
    IF to_regclass('pg_temp.%1') IS NOT NULL THEN
        RETURN QUERY SELECT %3 FROM pg_temp.%1;
    END IF;
END $$)").arg(lower, columns, names);
    const QString view = QStringLiteral(R"(CREATE VIEW "VORNA"."%1" AS SELECT * FROM "VORNA".%2_rows())")
                             .arg(Latin(table.name), lower);
    // A delete or update reaches one stored row for each row of the view it
    // met (identical rows are one another's equals).
    const QString write = QStringLiteral(R"(CREATE FUNCTION "VORNA".%1_write()
RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF to_regclass('pg_temp.%1') IS NULL THEN
        CREATE TEMP TABLE %1 (%2);
    END IF;
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
        DELETE FROM pg_temp.%1 WHERE ctid = (
            SELECT ctid FROM pg_temp.%1
            WHERE (%3) IS NOT DISTINCT FROM (%4)
            LIMIT 1);
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    INSERT INTO pg_temp.%1 VALUES (%5);
    RETURN NEW;
END $$)").arg(lower, columns, names, oldNames, newNames);
    const QString trigger = QStringLiteral(R"(CREATE TRIGGER %1_write
INSTEAD OF INSERT OR UPDATE OR DELETE ON "VORNA"."%2"
FOR EACH ROW EXECUTE FUNCTION "VORNA".%1_write())").arg(lower, Latin(table.name));
    return {{sqliteTable, rows}, {{}, view}, {{}, write}, {{}, trigger}};
}

std::vector<BackendStatement> Statements()
{
    std::vector<BackendStatement> all = PgStatements(kSession, SqliteTable(kSession, "CREATE TABLE"));
    // Rows written to the session table without opening it would be every
    // connection's: refused.
    all[1].sqlite = QStringLiteral(R"(CREATE TRIGGER "VORNA__VORNA_SESSION_DE_CADA_CONEXAO" BEFORE INSERT ON "VORNA__VORNA_SESSION"
BEGIN SELECT RAISE(ABORT, 'As linhas de VORNA.VORNA_SESSION são de cada conexão: abra a tabela da sessão nesta conexão antes de gravar nela'); END)");
    for (BackendStatement& statement : PgStatements(kClausulaIn, SqliteTable(kClausulaIn, "CREATE TABLE")))
        all.push_back(std::move(statement));
    all.push_back({QStringLiteral(R"(CREATE INDEX "VORNA__IX_CLAUSULA_IN_CHAVE" ON "VORNA__CLAUSULA_IN" ("CHAVE"))"), {}});
    return all;
}

const SchemaRegistrar kVornaSession({
    QStringLiteral("VORNA"),
    0,
    {},
    {},
    {},
    Statements(),
});

} // namespace

void OpenSessionTable(ne::data::Connection& connection)
{
    if (connection.dialect() != ne::data::Dialect::SQLite)
        return;
    for (const ConnectionTable* table : {&kSession, &kClausulaIn})
        connection.Execute(SqliteTable(*table, "CREATE TEMP TABLE IF NOT EXISTS").toStdString(), {});
}

} // namespace ne::server
