#pragma once
// The two database backends and the runtime each needs so that the SQL the
// translator writes behaves as the shared Oracle database does.
//
// SQLite: user functions (names prefixed ne_) registered on every connection
// and a few support tables (DUAL, the schema-owned VORNA.DUAL, the sequences
// table). PostgreSQL: a support schema ne_ora with functions and operators;
// every connection runs `SET search_path TO ne_ora, pg_catalog, public` so
// that the date operators of ne_ora (timestamp - timestamp = days,
// timestamp +/- number = days) win over the built-in ones.
#include <string>

struct sqlite3;

namespace ne::data {

enum class Dialect { SQLite, PostgreSQL };

const char* DialectName(Dialect dialect);  // "SQLite" / "PostgreSQL"

// Registers the user functions the SQLite translation calls (ne_trunc,
// ne_to_char, ne_to_date, ne_to_number, ne_concat, ne_nextval, ne_currval,
// ne_instr, ne_substr, ne_lpad/ne_rpad, ne_add_months, ne_last_day,
// ne_months_between, ne_greatest/ne_least, ne_mod, ne_upper/ne_lower, ...) and makes LIKE case
// sensitive, as it is on the shared database. Throws std::runtime_error when
// SQLite refuses a registration. Call once per connection, before the first
// translated statement; sequences need SqliteSupportDdl() to have run.
void InstallSqliteFunctions(sqlite3* db);

// Frees what the functions above keep per connection (a prepared step among
// it). Call before closing the connection.
void ReleaseSqliteFunctions(sqlite3* db);

// Idempotent DDL (several statements, run with sqlite3_exec): the one-row
// tables DUAL and VORNA__DUAL (column DUMMY = 'X') and the sequences table
// NE_SEQUENCES (NAME text primary key, NEXT_VALUE, INCREMENT_BY). Sequence
// names are stored upper case and schema-qualified: 'VORNA_MAT.SQ_NOTA_ENTRADA'.
std::string SqliteSupportDdl();

// Idempotent DDL (one script, run with PQexec): schema ne_ora with its
// functions and operators, the tables ne_ora."DUAL" and "VORNA"."DUAL".
// Safe to run on every connect; it takes an advisory lock so that two
// connections installing it at once do not collide.
std::string PostgresSupportDdl();

// What every PostgreSQL connection sets before the first translated statement.
inline constexpr const char* PostgresSearchPath = "SET search_path TO ne_ora, pg_catalog, public";

} // namespace ne::data
