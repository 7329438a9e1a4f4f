// The host's session hand-over table VORNA.VORNA_SESSION. On the shared
// database it is a temporary table: every session sees only the rows it
// wrote, and they go with the session. So two hosts starting at once each
// hand their own parameters over, and a password row never outlives the
// session that wrote it, whether or not a module ever read it.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/connection.h"

namespace ne::server {
namespace {

// SQLite: the file's own table stays empty (nothing may be written to it);
// each connection writes to a temporary table of the same name, which SQLite
// finds first.
constexpr const char* kSqliteColumns =
    R"(("NAME" VARCHAR2(100) NOT NULL, "C_VALUE" VARCHAR2(4000), "N_VALUE" NUMBER(10)))";

QString SqliteTable(const char* create)
{
    return QString::fromLatin1(create) + QStringLiteral(" \"VORNA__VORNA_SESSION\" ") +
           QString::fromLatin1(kSqliteColumns);
}

// PostgreSQL keeps no temporary table in a named schema: VORNA.VORNA_SESSION
// is a view of the session's temporary table (made at the first row written),
// and writing to the view writes to that table.
const QString kPgRows = QStringLiteral(R"(CREATE FUNCTION "VORNA".vorna_session_rows()
RETURNS TABLE ("NAME" varchar(100), "C_VALUE" varchar(4000), "N_VALUE" numeric(10))
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
BEGIN
    IF to_regclass('pg_temp.vorna_session') IS NOT NULL THEN
        RETURN QUERY SELECT "NAME", "C_VALUE", "N_VALUE" FROM pg_temp.vorna_session;
    END IF;
END $$)");

const QString kPgView =
    QStringLiteral(R"(CREATE VIEW "VORNA"."VORNA_SESSION" AS SELECT * FROM "VORNA".vorna_session_rows())");

// A delete or update reaches one stored row for each row of the view it met
// (identical rows are one another's equals).
const QString kPgWrite = QStringLiteral(R"(CREATE FUNCTION "VORNA".vorna_session_write()
RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF to_regclass('pg_temp.vorna_session') IS NULL THEN
        CREATE TEMP TABLE vorna_session (
            "NAME" varchar(100) NOT NULL, "C_VALUE" varchar(4000), "N_VALUE" numeric(10));
    END IF;
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
        DELETE FROM pg_temp.vorna_session WHERE ctid = (
            SELECT ctid FROM pg_temp.vorna_session
            WHERE ("NAME", "C_VALUE", "N_VALUE") IS NOT DISTINCT FROM (OLD."NAME", OLD."C_VALUE", OLD."N_VALUE")
            LIMIT 1);
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    INSERT INTO pg_temp.vorna_session VALUES (NEW."NAME", NEW."C_VALUE", NEW."N_VALUE");
    RETURN NEW;
END $$)");

const QString kPgTrigger = QStringLiteral(R"(CREATE TRIGGER vorna_session_write
INSTEAD OF INSERT OR UPDATE OR DELETE ON "VORNA"."VORNA_SESSION"
FOR EACH ROW EXECUTE FUNCTION "VORNA".vorna_session_write())");

const SchemaRegistrar kVornaSession({
    QStringLiteral("VORNA"),
    0,
    {},
    {},
    {},
    {
        {SqliteTable("CREATE TABLE"), kPgRows},
        {QStringLiteral(R"(CREATE TRIGGER "VORNA__VORNA_SESSION_DE_CADA_CONEXAO" BEFORE INSERT ON "VORNA__VORNA_SESSION"
BEGIN SELECT RAISE(ABORT, 'As linhas de VORNA.VORNA_SESSION são de cada conexão: abra a tabela da sessão nesta conexão antes de gravar nela'); END)"),
         kPgView},
        {{}, kPgWrite},
        {{}, kPgTrigger},
    },
});

} // namespace

void OpenSessionTable(ne::data::Connection& connection)
{
    if (connection.dialect() == ne::data::Dialect::SQLite)
        connection.Execute(SqliteTable("CREATE TEMP TABLE IF NOT EXISTS").toStdString(), {});
}

} // namespace ne::server
