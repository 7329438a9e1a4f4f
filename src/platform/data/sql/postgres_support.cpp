// The PostgreSQL side of the dialect: schema ne_ora with Oracle's functions
// and the date operators (timestamp - timestamp = days as a number,
// timestamp +/- number = days later/earlier). Inside the schema every built-in
// is called as pg_catalog.x, since ne_ora comes first in the search path.
#include "platform/data/dialect.h"

namespace ne::data {

namespace {

// Static first part of the support script; PostgresSupportDdl appends the generated parts. Its
// order matters: the advisory lock comes first and lasts until the transaction ends, so two
// sessions installing at once take turns, provided the whole text runs in one transaction. Helpers
// stand above their callers, because PostgreSQL checks SQL function bodies on creation:
// number_text before to_char, add_days before sub_days, last_day before add_months. Inside
// days_between, last_day and months_between, timestamps are subtracted with
// OPERATOR(pg_catalog.-); a plain minus could pick the ne_ora operator, which returns a number and
// is itself built on days_between.
const char* const supportFunctions = R"SQL(
SELECT pg_catalog.pg_advisory_xact_lock(7318064);
CREATE SCHEMA IF NOT EXISTS ne_ora;

-- numbers as Oracle writes them with decimal ',': 12, 1,5 ,25 -,5
CREATE OR REPLACE FUNCTION ne_ora.number_text(v numeric) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN t LIKE '0,%' THEN pg_catalog.substr(t, 2)
              WHEN t LIKE '-0,%' THEN '-' || pg_catalog.substr(t, 3) ELSE t END
    FROM (SELECT pg_catalog.replace(pg_catalog.trim_scale(v)::text, '.', ',') AS t) x $$;

CREATE OR REPLACE FUNCTION ne_ora.date_mask(fmt text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT pg_catalog.regexp_replace(pg_catalog.regexp_replace(fmt, 'RRRR', 'YYYY', 'gi'), 'RR', 'YY', 'gi') $$;

-- G and D are the Brazilian group '.' and decimal ','; written through the
-- locale-independent ',' and '.' and swapped afterwards.
CREATE OR REPLACE FUNCTION ne_ora.number_mask(v numeric, fmt text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN fmt ~* '[GD]'
              THEN pg_catalog.translate(pg_catalog.to_char(v, pg_catalog.translate(fmt, 'GDgd', ',.,.')), ',.', '.,')
              ELSE pg_catalog.to_char(v, fmt) END $$;

CREATE OR REPLACE FUNCTION ne_ora.to_char(v numeric) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT ne_ora.number_text(v) $$;
CREATE OR REPLACE FUNCTION ne_ora.to_char(v double precision) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT ne_ora.number_text(v::numeric) $$;
CREATE OR REPLACE FUNCTION ne_ora.to_char(v text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT NULLIF(v, '') $$;
CREATE OR REPLACE FUNCTION ne_ora.to_char(v timestamp) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.to_char(v, 'DD/MM/YYYY') $$;
CREATE OR REPLACE FUNCTION ne_ora.to_char(v numeric, fmt text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT ne_ora.number_mask(v, fmt) $$;
CREATE OR REPLACE FUNCTION ne_ora.to_char(v double precision, fmt text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT ne_ora.number_mask(v::numeric, fmt) $$;
CREATE OR REPLACE FUNCTION ne_ora.to_char(v timestamp, fmt text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.to_char(v, ne_ora.date_mask(fmt)) $$;

CREATE OR REPLACE FUNCTION ne_ora.to_date(v text, fmt text) RETURNS timestamp(0) LANGUAGE sql STABLE AS $$
  SELECT pg_catalog.to_timestamp(v, ne_ora.date_mask(fmt))::timestamp(0) $$;
CREATE OR REPLACE FUNCTION ne_ora.to_date(v text) RETURNS timestamp(0) LANGUAGE sql STABLE AS $$
  SELECT pg_catalog.to_timestamp(v, 'DD/MM/YYYY HH24:MI:SS')::timestamp(0) $$;
CREATE OR REPLACE FUNCTION ne_ora.to_date(v timestamp) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$ SELECT v::timestamp(0) $$;
CREATE OR REPLACE FUNCTION ne_ora.to_date(v timestamp, fmt text) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$ SELECT v::timestamp(0) $$;

CREATE OR REPLACE FUNCTION ne_ora.to_number(v text) RETURNS numeric LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE t text := pg_catalog.btrim(v);
BEGIN
  IF t IS NULL OR t = '' THEN RETURN NULL; END IF;
  IF pg_catalog.strpos(t, ',') > 0 THEN t := pg_catalog.replace(pg_catalog.replace(t, '.', ''), ',', '.'); END IF;
  RETURN t::numeric;
EXCEPTION WHEN invalid_text_representation THEN
  RAISE EXCEPTION 'ORA-01722: número inválido: ''%''', v USING ERRCODE = '22P02';
END $$;
CREATE OR REPLACE FUNCTION ne_ora.to_number(v text, fmt text) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN fmt ~* '[GD]' THEN ne_ora.to_number(pg_catalog.replace(v, '.', ''))
              ELSE ne_ora.to_number(pg_catalog.replace(v, ',', '')) END $$;
CREATE OR REPLACE FUNCTION ne_ora.to_number(v numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION ne_ora.to_number(v double precision) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT v::numeric $$;

CREATE OR REPLACE FUNCTION ne_ora.concat(VARIADIC parts text[]) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT NULLIF(pg_catalog.array_to_string(parts, ''), '') $$;

-- dates
CREATE OR REPLACE FUNCTION ne_ora.days_between(a timestamp, b timestamp) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
  SELECT pg_catalog.trim_scale(pg_catalog.round(EXTRACT(EPOCH FROM (a OPERATOR(pg_catalog.-) b)) / 86400, 10)) $$;
CREATE OR REPLACE FUNCTION ne_ora.add_days(a timestamp, n double precision) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$
  SELECT (a + n * interval '1 day')::timestamp(0) $$;
CREATE OR REPLACE FUNCTION ne_ora.add_days(a timestamp, n numeric) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$
  SELECT (a + n::double precision * interval '1 day')::timestamp(0) $$;
CREATE OR REPLACE FUNCTION ne_ora.add_days(a timestamp, n integer) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$
  SELECT (a + n * interval '1 day')::timestamp(0) $$;
CREATE OR REPLACE FUNCTION ne_ora.add_days(n double precision, a timestamp) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$ SELECT ne_ora.add_days(a, n) $$;
CREATE OR REPLACE FUNCTION ne_ora.add_days(n numeric, a timestamp) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$ SELECT ne_ora.add_days(a, n) $$;
CREATE OR REPLACE FUNCTION ne_ora.add_days(n integer, a timestamp) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$ SELECT ne_ora.add_days(a, n) $$;
CREATE OR REPLACE FUNCTION ne_ora.sub_days(a timestamp, n double precision) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$ SELECT ne_ora.add_days(a, -n) $$;
CREATE OR REPLACE FUNCTION ne_ora.sub_days(a timestamp, n numeric) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$ SELECT ne_ora.add_days(a, -n) $$;
CREATE OR REPLACE FUNCTION ne_ora.sub_days(a timestamp, n integer) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$ SELECT ne_ora.add_days(a, -n) $$;

CREATE OR REPLACE FUNCTION ne_ora.trunc(v timestamp) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$
  SELECT pg_catalog.date_trunc('day', v)::timestamp(0) $$;
CREATE OR REPLACE FUNCTION ne_ora.trunc(v timestamp, unit text) RETURNS timestamp(0) LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  CASE pg_catalog.upper(unit)
    WHEN 'DD', 'DDD', 'J' THEN RETURN pg_catalog.date_trunc('day', v);
    WHEN 'MM', 'MON', 'MONTH', 'RM' THEN RETURN pg_catalog.date_trunc('month', v);
    WHEN 'YYYY', 'YEAR', 'YY', 'RRRR', 'RR', 'SYYYY', 'Y' THEN RETURN pg_catalog.date_trunc('year', v);
    WHEN 'Q' THEN RETURN pg_catalog.date_trunc('quarter', v);
    WHEN 'HH', 'HH24', 'HH12' THEN RETURN pg_catalog.date_trunc('hour', v);
    WHEN 'MI' THEN RETURN pg_catalog.date_trunc('minute', v);
    WHEN 'D', 'DY', 'DAY' THEN RETURN pg_catalog.date_trunc('day', v) - (EXTRACT(DOW FROM v)::int * interval '1 day');
    WHEN 'IW' THEN RETURN pg_catalog.date_trunc('week', v);
    ELSE RAISE EXCEPTION 'ORA-01898: unidade de data desconhecida ''%''', unit;
  END CASE;
END $$;
CREATE OR REPLACE FUNCTION ne_ora.trunc(v numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.trunc(v) $$;
CREATE OR REPLACE FUNCTION ne_ora.trunc(v numeric, places integer) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.trunc(v, places) $$;
CREATE OR REPLACE FUNCTION ne_ora.trunc(v double precision) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.trunc(v::numeric) $$;
CREATE OR REPLACE FUNCTION ne_ora.trunc(v double precision, places integer) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.trunc(v::numeric, places) $$;
CREATE OR REPLACE FUNCTION ne_ora.round(v numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.round(v) $$;
CREATE OR REPLACE FUNCTION ne_ora.round(v numeric, places integer) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.round(v, places) $$;
CREATE OR REPLACE FUNCTION ne_ora.round(v double precision) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.round(v::numeric) $$;
CREATE OR REPLACE FUNCTION ne_ora.round(v double precision, places integer) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.round(v::numeric, places) $$;
CREATE OR REPLACE FUNCTION ne_ora.round(v numeric, places numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.round(v, places::integer) $$;
CREATE OR REPLACE FUNCTION ne_ora.round(v double precision, places numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.round(v::numeric, places::integer) $$;

CREATE OR REPLACE FUNCTION ne_ora.last_day(v timestamp) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$
  SELECT (pg_catalog.date_trunc('month', v) + interval '1 month - 1 day' + (v OPERATOR(pg_catalog.-) pg_catalog.date_trunc('day', v)))::timestamp(0) $$;
CREATE OR REPLACE FUNCTION ne_ora.add_months(v timestamp, n numeric) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$
  SELECT (CASE WHEN v::date = ne_ora.last_day(v)::date
               THEN ne_ora.last_day(pg_catalog.date_trunc('month', v) + pg_catalog.trunc(n)::int * interval '1 month')
                    + (v OPERATOR(pg_catalog.-) pg_catalog.date_trunc('day', v))
               ELSE v + pg_catalog.trunc(n)::int * interval '1 month' END)::timestamp(0) $$;
CREATE OR REPLACE FUNCTION ne_ora.months_between(a timestamp, b timestamp) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
  SELECT ((EXTRACT(YEAR FROM a) - EXTRACT(YEAR FROM b)) * 12 + EXTRACT(MONTH FROM a) - EXTRACT(MONTH FROM b))
         + CASE WHEN EXTRACT(DAY FROM a) = EXTRACT(DAY FROM b) OR (a::date = ne_ora.last_day(a)::date AND b::date = ne_ora.last_day(b)::date)
                THEN 0
                ELSE (EXTRACT(DAY FROM a) - EXTRACT(DAY FROM b)
                      + EXTRACT(EPOCH FROM ((a OPERATOR(pg_catalog.-) pg_catalog.date_trunc('day', a)) - (b OPERATOR(pg_catalog.-) pg_catalog.date_trunc('day', b)))) / 86400) / 31 END $$;

-- numbers
CREATE OR REPLACE FUNCTION ne_ora.mod(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN b = 0 THEN a ELSE pg_catalog.mod(a, b) END $$;
CREATE OR REPLACE FUNCTION ne_ora.mod(a double precision, b double precision) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
  SELECT ne_ora.mod(a::numeric, b::numeric) $$;
CREATE OR REPLACE FUNCTION ne_ora.greatest(VARIADIC v anycompatiblearray) RETURNS anycompatible LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN pg_catalog.array_position(v, NULL) IS NOT NULL THEN NULL ELSE (SELECT pg_catalog.max(x) FROM pg_catalog.unnest(v) x) END $$;
CREATE OR REPLACE FUNCTION ne_ora.least(VARIADIC v anycompatiblearray) RETURNS anycompatible LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN pg_catalog.array_position(v, NULL) IS NOT NULL THEN NULL ELSE (SELECT pg_catalog.min(x) FROM pg_catalog.unnest(v) x) END $$;
CREATE OR REPLACE FUNCTION ne_ora.chr(n numeric) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.chr(n::int) $$;

-- text; Oracle gives NULL where the result is ''
CREATE OR REPLACE FUNCTION ne_ora.substr(s text, pos numeric, len numeric DEFAULT NULL) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE p int := pg_catalog.trunc(pos); n int := pg_catalog.length(s);
BEGIN
  IF s IS NULL OR pos IS NULL THEN RETURN NULL; END IF;
  IF p = 0 THEN p := 1; END IF;
  IF p < 0 THEN p := n + p + 1; END IF;
  IF p < 1 OR p > n THEN RETURN NULL; END IF;
  IF len IS NULL THEN RETURN NULLIF(pg_catalog.substr(s, p), ''); END IF;
  IF len < 1 THEN RETURN NULL; END IF;
  RETURN NULLIF(pg_catalog.substr(s, p, pg_catalog.trunc(len)::int), '');
END $$;
CREATE OR REPLACE FUNCTION ne_ora.instr(s text, sub text, pos numeric DEFAULT 1, occurrence numeric DEFAULT 1) RETURNS integer LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE p int := pg_catalog.trunc(pos); k int := pg_catalog.trunc(occurrence); n int := pg_catalog.length(s); m int := pg_catalog.length(sub); i int;
BEGIN
  IF s IS NULL OR sub IS NULL OR pos IS NULL OR occurrence IS NULL THEN RETURN NULL; END IF;
  IF p = 0 OR k < 1 THEN RETURN 0; END IF;
  IF p > 0 THEN
    i := p;
    WHILE i + m - 1 <= n LOOP
      IF pg_catalog.substr(s, i, m) = sub THEN k := k - 1; IF k = 0 THEN RETURN i; END IF; END IF;
      i := i + 1;
    END LOOP;
  ELSE
    i := n + p + 1;
    IF i + m - 1 > n THEN i := n - m + 1; END IF;
    WHILE i >= 1 LOOP
      IF pg_catalog.substr(s, i, m) = sub THEN k := k - 1; IF k = 0 THEN RETURN i; END IF; END IF;
      i := i - 1;
    END LOOP;
  END IF;
  RETURN 0;
END $$;
CREATE OR REPLACE FUNCTION ne_ora.lpad(s text, width numeric, pad text DEFAULT ' ') RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN width < 1 THEN NULL ELSE NULLIF(pg_catalog.lpad(s, pg_catalog.trunc(width)::int, pad), '') END $$;
CREATE OR REPLACE FUNCTION ne_ora.rpad(s text, width numeric, pad text DEFAULT ' ') RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN width < 1 THEN NULL ELSE NULLIF(pg_catalog.rpad(s, pg_catalog.trunc(width)::int, pad), '') END $$;
CREATE OR REPLACE FUNCTION ne_ora.ltrim(s text, chars text DEFAULT ' ') RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT NULLIF(pg_catalog.ltrim(s, chars), '') $$;
CREATE OR REPLACE FUNCTION ne_ora.rtrim(s text, chars text DEFAULT ' ') RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT NULLIF(pg_catalog.rtrim(s, chars), '') $$;
CREATE OR REPLACE FUNCTION ne_ora.trim(s text, chars text DEFAULT ' ') RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT NULLIF(pg_catalog.btrim(s, chars), '') $$;
CREATE OR REPLACE FUNCTION ne_ora.length(s text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.length(NULLIF(s, '')) $$;
CREATE OR REPLACE FUNCTION ne_ora.replace(s text, f text, t text DEFAULT NULL) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN s IS NULL THEN NULL WHEN f IS NULL OR f = '' THEN s
              ELSE NULLIF(pg_catalog.replace(s, f, COALESCE(t, '')), '') END $$;
CREATE OR REPLACE FUNCTION ne_ora.translate(s text, f text, t text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT NULLIF(pg_catalog.translate(s, f, t), '') $$;
)SQL";

// Text functions also take numbers (LPAD(CODIGO, 5, '0'), SUBSTR(CFOP, 1, 1)):
// the number is written as Oracle writes it first.
struct TextOverload {
    // Serves as both the function created and the function called. The generated body does not
    // call itself, because to_char returns text and so the inner call resolves to the text version
    // from the static script.
    const char* name;
    // Parameter names here are the ones restArgs passes on. The defaults repeat those of the text
    // version: the wrapper hands over every argument explicitly, so the text version's own default
    // never applies, and a different one here would make the result depend on whether the first
    // argument is a number or a string.
    const char* rest;      // further parameters, with their leading ", "
    // Same order and count as in rest, without types or defaults. An empty string in both fields
    // gives a function of one argument, as for length.
    const char* restArgs;  // their names, with their leading ", "
    // Return type of the text version that the wrapper calls, so instr and length give an integer
    // and the others text. PostgreSQL refuses to change the return type of an existing function
    // through CREATE OR REPLACE, so a new value here needs a DROP in databases that already have
    // the function.
    const char* result;
};

// Each row matches a text function of the same name in the static script, and its rules carry over
// to numbers. SUBSTR(12345, -2) first becomes '12345', then the negative position counts from the
// end, 5 - 2 + 1 = 4, and the result is '45'. Formatting affects lengths too: 12.50 is written
// '12,5', so LENGTH gives 4, and 0.5 is written ',5', which gives 2. A NULL number stays NULL all
// the way through.
const TextOverload textOverloads[] = {
    {"substr", ", pos numeric, len numeric DEFAULT NULL", ", pos, len", "text"},
    {"instr", ", sub text, pos numeric DEFAULT 1, occurrence numeric DEFAULT 1", ", sub, pos, occurrence", "integer"},
    {"lpad", ", width numeric, pad text DEFAULT ' '", ", width, pad", "text"},
    {"rpad", ", width numeric, pad text DEFAULT ' '", ", width, pad", "text"},
    {"ltrim", ", chars text DEFAULT ' '", ", chars", "text"},
    {"rtrim", ", chars text DEFAULT ' '", ", chars", "text"},
    {"trim", ", chars text DEFAULT ' '", ", chars", "text"},
    {"length", "", "", "integer"},
    {"replace", ", f text, t text DEFAULT NULL", ", f, t", "text"},
};

// One operator to create in ne_ora. The four strings are pasted unescaped into a DO block
// delimited by $$, so a quote or $$ in a row would end the surrounding literal early.
struct DateOperator {
    // Written twice into the script: quoted, to look the operator up in pg_operator, and bare, as
    // the name in CREATE OPERATOR.
    const char* op;
    // Type name that must be valid both as a regtype literal and as LEFTARG; 'double precision'
    // works in both places despite the space.
    const char* left;
    // Operand order is part of an operator's identity, so number + timestamp needs its own row
    // beside timestamp + number.
    const char* right;
    // Name without schema; the loop adds ne_ora. An overload taking exactly (left, right) must
    // already exist, since CREATE OPERATOR does not look for one reachable through casts.
    const char* function;
};

// Addition is listed with the number on either side, subtraction only with the timestamp on the
// left, so number - timestamp gets no operator here. Integer, numeric and double precision each
// have a row, so such operands match without a cast. Two timestamps 36 hours apart subtract to
// 129600 / 86400 = 1.5. A difference of one second is rounded to 0.0000115741 days, and adding
// that back still lands on the right second, because add_days rounds its result to timestamp(0).
const DateOperator dateOperators[] = {
    {"-", "timestamp", "timestamp", "days_between"},
    {"+", "timestamp", "double precision", "add_days"},
    {"+", "timestamp", "numeric", "add_days"},
    {"+", "timestamp", "integer", "add_days"},
    {"+", "double precision", "timestamp", "add_days"},
    {"+", "numeric", "timestamp", "add_days"},
    {"+", "integer", "timestamp", "add_days"},
    {"-", "timestamp", "double precision", "sub_days"},
    {"-", "timestamp", "numeric", "sub_days"},
    {"-", "timestamp", "integer", "sub_days"},
};

} // namespace

// Builds the script as text and runs nothing itself. The parts are appended in dependency order:
// static functions, number overloads that call them, operators bound to them, then the one-row
// DUAL tables. The script can be run again on an installed database: functions are replaced, while
// schemas, operators and tables are created only if absent. An edited function body therefore
// reaches existing databases, but an edited operator row does not if its name and operand types
// are already there.
std::string PostgresSupportDdl()
{
    // Goes in first because it creates the ne_ora schema and the to_char and text functions that
    // the overloads below refer to.
    std::string ddl = supportFunctions;
    // Nine rows times two types give 18 functions.
    for (const TextOverload& o : textOverloads) {
        // These two types have a ne_ora.to_char overload of their own. An integer argument needs
        // no third entry, since PostgreSQL casts it implicitly: LPAD(7, 3, '0') gives '007'.
        for (const char* type : {"numeric", "double precision"}) {
            // For lpad and numeric this yields ne_ora.lpad(s numeric, width numeric, pad text
            // DEFAULT ' ') with the body SELECT ne_ora.lpad(ne_ora.to_char(s), width, pad).
            // LPAD(12.5, 5, '0') thus pads '12,5' to '012,5'. The first parameter is called s in
            // each overload; CREATE OR REPLACE fails if an existing function's input parameter is
            // renamed.
            ddl += std::string("CREATE OR REPLACE FUNCTION ne_ora.") + o.name + "(s " + type + o.rest + ") RETURNS "
                 + o.result + " LANGUAGE sql IMMUTABLE AS $$ SELECT ne_ora." + o.name + "(ne_ora.to_char(s)"
                 + o.restArgs + ") $$;\n";
        }
    }
    // The operators need a DO block because CREATE OPERATOR has neither OR REPLACE nor IF NOT
    // EXISTS, so the existence test has to be written in PL/pgSQL, the default language of DO.
    ddl += "DO $$ BEGIN\n";
    // Emits one IF per row, so an installation that has some of the operators gains just the ones
    // it lacks.
    for (const DateOperator& o : dateOperators) {
        // The lookup uses schema, name and both operand types together. Name alone would not do:
        // once the first '-' row had created its operator, the three '-' rows for sub_days would
        // be skipped. Restricting it to ne_ora also matters, as pg_catalog has its own timestamp -
        // timestamp, which returns an interval. The regnamespace cast raises an error if the
        // schema does not exist, another reason for the static part to come first.
        ddl += std::string("  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_operator WHERE oprnamespace = 'ne_ora'::regnamespace"
                           " AND oprname = '")
             + o.op + "' AND oprleft = '" + o.left + "'::regtype AND oprright = '" + o.right
             + "'::regtype) THEN\n    CREATE OPERATOR ne_ora." + o.op + " (LEFTARG = " + o.left
             + ", RIGHTARG = " + o.right + ", FUNCTION = ne_ora." + o.function + ");\n  END IF;\n";
    }
    // Closes the dollar-quoted body opened before the loop; the IF blocks lie between the two and
    // run as a single statement.
    ddl += "END $$;\n";
    // DUAL must hold exactly one row, since SELECT ... FROM DUAL returns one result per row. The
    // NOT EXISTS test stops a second run from adding another. The table exists in two schemas, so
    // a reference qualified with either one finds it. The quotes keep the names in upper case;
    // unquoted, PostgreSQL would fold them to lower case and create a different table.
    ddl += R"SQL(CREATE TABLE IF NOT EXISTS ne_ora."DUAL" ("DUMMY" varchar(1));
INSERT INTO ne_ora."DUAL" ("DUMMY") SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM ne_ora."DUAL");
CREATE SCHEMA IF NOT EXISTS "VORNA";
CREATE TABLE IF NOT EXISTS "VORNA"."DUAL" ("DUMMY" varchar(1));
INSERT INTO "VORNA"."DUAL" ("DUMMY") SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM "VORNA"."DUAL");
)SQL";
    // The caller gets many statements in one string, including dollar-quoted bodies with
    // semicolons inside, so splitting it at each ';' would cut functions apart.
    return ddl;
}

} // namespace ne::data
