// The SQLite side of the dialect: user functions with Oracle's behaviour
// (dates are day numbers, '' is NULL, numbers read as Oracle writes them).
#include "platform/data/dialect.h"
#include "platform/data/sql/oracle_format.h"
#include "platform/util/tdatetime.h"

#include <sqlite3.h>

#include <QHash>

#include <cmath>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace ne::data {

const char* DialectName(Dialect dialect)
{
    return dialect == Dialect::SQLite ? "SQLite" : "PostgreSQL";
}

namespace {

using sql::OracleNumberText;

bool IsNull(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

bool IsNumeric(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

QString Text(sqlite3_value* v)
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(data, sqlite3_value_bytes(v));
}

// A value as Oracle reads it as text (numbers: "1,5").
QString AsText(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return OracleNumberText(sqlite3_value_double(v));
    default:
        return Text(v);
    }
}

void ResultText(sqlite3_context* ctx, const QString& text)
{
    if (text.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void ResultNumber(sqlite3_context* ctx, double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e15)
        sqlite3_result_int64(ctx, sqlite3_int64(value));
    else
        sqlite3_result_double(ctx, value);
}

void Error(sqlite3_context* ctx, const QString& message)
{
    const QByteArray utf8 = message.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

// A numeric argument (texts are read as Oracle reads them); false after
// reporting the error.
bool Number(sqlite3_context* ctx, sqlite3_value* v, double& out)
{
    if (IsNumeric(v)) {
        out = sqlite3_value_double(v);
        return true;
    }
    const auto parsed = sql::ParseOracleNumber(Text(v));
    if (!parsed) {
        Error(ctx, QStringLiteral("ORA-01722: número inválido: '%1'").arg(Text(v)));
        return false;
    }
    out = *parsed;
    return true;
}

bool AnyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (IsNull(argv[i]))
            return true;
    }
    return false;
}

// Oracle's rule for most functions: a null argument gives a null result.
bool NullGivesNull(sqlite3_context* ctx, sqlite3_value* v)
{
    if (!IsNull(v))
        return false;
    sqlite3_result_null(ctx);
    return true;
}

bool NullGivesNull(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (!AnyNull(argc, argv))
        return false;
    sqlite3_result_null(ctx);
    return true;
}

// --- conversions ----------------------------------------------------------------

void ToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (argc == 1) {
        ResultText(ctx, AsText(argv[0]));
        return;
    }
    const QString mask = Text(argv[1]);
    double value = 0;
    if (!Number(ctx, argv[0], value))
        return;
    ResultText(ctx, sql::IsNumberMask(mask) ? sql::FormatNumber(value, mask) : sql::FormatDate(value, mask));
}

void ToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (NullGivesNull(ctx, argv[0]))
        return;
    if (IsNumeric(argv[0])) {
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
        return;
    }
    const QString text = Text(argv[0]);
    const QString mask = argc > 1 ? Text(argv[1]) : QStringLiteral("DD/MM/YYYY HH24:MI:SS");
    const auto day = sql::ParseDate(text, mask);
    if (!day) {
        Error(ctx, QStringLiteral("ORA-01858: '%1' não é uma data no formato '%2'").arg(text, mask));
        return;
    }
    sqlite3_result_double(ctx, *day);
}

void ToNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (NullGivesNull(ctx, argv[0]))
        return;
    if (argc > 1 && !IsNumeric(argv[0])) {
        const auto value = sql::ParseMaskedNumber(Text(argv[0]), Text(argv[1]));
        if (!value) {
            Error(ctx, QStringLiteral("ORA-01722: número inválido: '%1'").arg(Text(argv[0])));
            return;
        }
        ResultNumber(ctx, *value);
        return;
    }
    double value = 0;
    if (Number(ctx, argv[0], value))
        ResultNumber(ctx, value);
}

void Concat(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    QString out;
    for (int i = 0; i < argc; ++i) {
        if (!IsNull(argv[i]))
            out += AsText(argv[i]);
    }
    ResultText(ctx, out);
}

// --- numbers and dates ------------------------------------------------------------

void RoundOrTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool round)
{
    if (NullGivesNull(ctx, argc, argv))
        return;
    double value = 0;
    if (!Number(ctx, argv[0], value))
        return;
    if (argc > 1 && !IsNumeric(argv[1])) {
        // TRUNC(date, 'MM'): a unit, so the first argument is a date.
        const QString unit = Text(argv[1]);
        if (!round) {
            const auto day = sql::TruncDate(value, unit);
            if (!day) {
                Error(ctx, QStringLiteral("ORA-01898: unidade de data desconhecida '%1'").arg(unit));
                return;
            }
            sqlite3_result_double(ctx, *day);
            return;
        }
        // ROUND(date, unit): only the day is used here.
        if (unit.compare(u"DD", Qt::CaseInsensitive) != 0) {
            Error(ctx, QStringLiteral("ROUND de data com unidade '%1'").arg(unit));
            return;
        }
        sqlite3_result_double(ctx, std::floor(value + 0.5));
        return;
    }
    const int places = argc > 1 ? int(sqlite3_value_double(argv[1])) : 0;
    const double result = round ? sql::RoundNumber(value, places) : sql::TruncNumber(value, places);
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT && places <= 0 && !round && argc == 1)
        sqlite3_result_double(ctx, result);  // TRUNC(date) stays a day number
    else
        ResultNumber(ctx, result);
}

void Trunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    RoundOrTrunc(ctx, argc, argv, false);
}

void Round(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    RoundOrTrunc(ctx, argc, argv, true);
}

template <double (*F)(double)>
void Unary(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    double value = 0;
    if (NullGivesNull(ctx, argv[0]))
        return;
    if (Number(ctx, argv[0], value))
        ResultNumber(ctx, F(value));
}

double Sign(double v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

void Power(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    double a = 0, b = 0;
    if (NullGivesNull(ctx, argc, argv))
        return;
    if (Number(ctx, argv[0], a) && Number(ctx, argv[1], b))
        ResultNumber(ctx, std::pow(a, b));
}

void Mod(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    double a = 0, b = 0;
    if (NullGivesNull(ctx, argc, argv))
        return;
    if (!Number(ctx, argv[0], a) || !Number(ctx, argv[1], b))
        return;
    // MOD(a, 0) is a; the sign follows a.
    ResultNumber(ctx, b == 0 ? a : a - b * std::trunc(a / b));
}

void Extreme(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool greatest)
{
    if (NullGivesNull(ctx, argc, argv))
        return;
    int best = 0;
    for (int i = 1; i < argc; ++i) {
        bool better = false;
        if (IsNumeric(argv[i]) && IsNumeric(argv[best])) {
            const double a = sqlite3_value_double(argv[i]), b = sqlite3_value_double(argv[best]);
            better = greatest ? a > b : a < b;
        } else {
            const int c = QString::compare(AsText(argv[i]), AsText(argv[best]));
            better = greatest ? c > 0 : c < 0;
        }
        if (better)
            best = i;
    }
    sqlite3_result_value(ctx, argv[best]);
}

void Greatest(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    Extreme(ctx, argc, argv, true);
}

void Least(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    Extreme(ctx, argc, argv, false);
}

bool IsLastDayOfMonth(double day)
{
    const DateParts p = DecodeDateTime(day);
    return p.day == DaysInMonth(p.year, p.month);
}

// The last day of the month of `day`, at the time of `timeFrom`.
double LastDayKeepingTime(double day, double timeFrom)
{
    const DateParts p = DecodeDateTime(day);
    return EncodeDate(p.year, p.month, DaysInMonth(p.year, p.month)) + TimeOf(timeFrom);
}

void AddMonths(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    double day = 0, months = 0;
    if (NullGivesNull(ctx, argc, argv))
        return;
    if (!Number(ctx, argv[0], day) || !Number(ctx, argv[1], months))
        return;
    double result = IncMonth(day, int(std::trunc(months)));
    // The last day of a month goes to the last day of the other month.
    if (IsLastDayOfMonth(day))
        result = LastDayKeepingTime(result, day);
    sqlite3_result_double(ctx, result);
}

void LastDay(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    double day = 0;
    if (NullGivesNull(ctx, argv[0]))
        return;
    if (!Number(ctx, argv[0], day))
        return;
    sqlite3_result_double(ctx, LastDayKeepingTime(day, day));
}

void MonthsBetween(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    double a = 0, b = 0;
    if (NullGivesNull(ctx, argc, argv))
        return;
    if (!Number(ctx, argv[0], a) || !Number(ctx, argv[1], b))
        return;
    const DateParts pa = DecodeDateTime(a), pb = DecodeDateTime(b);
    double months = (pa.year - pb.year) * 12.0 + (pa.month - pb.month);
    if (!(pa.day == pb.day || (IsLastDayOfMonth(a) && IsLastDayOfMonth(b))))
        months += ((pa.day - pb.day) + (TimeOf(a) - TimeOf(b))) / 31.0;
    ResultNumber(ctx, months);
}

void Extract(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    double day = 0;
    if (NullGivesNull(ctx, argv[1]))
        return;
    if (!Number(ctx, argv[1], day))
        return;
    const DateParts p = DecodeDateTime(day);
    const QString field = Text(argv[0]);
    const int value = field == u"YEAR" ? p.year : field == u"MONTH" ? p.month : field == u"DAY" ? p.day
                    : field == u"HOUR" ? p.hour : field == u"MINUTE" ? p.minute : p.second;
    sqlite3_result_int(ctx, value);
}

// --- text ---------------------------------------------------------------------

// SUBSTR position: 0 is 1, negative counts from the end.
void Substr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (NullGivesNull(ctx, argc, argv))
        return;
    const QString s = AsText(argv[0]);
    double posValue = 0, lengthValue = 0;
    if (!Number(ctx, argv[1], posValue) || (argc > 2 && !Number(ctx, argv[2], lengthValue)))
        return;
    qsizetype pos = qsizetype(std::trunc(posValue));
    if (pos == 0)
        pos = 1;
    if (pos < 0)
        pos = s.size() + pos + 1;
    if (pos < 1 || pos > s.size() || (argc > 2 && lengthValue < 1)) {
        sqlite3_result_null(ctx);
        return;
    }
    ResultText(ctx, argc > 2 ? s.mid(pos - 1, qsizetype(std::trunc(lengthValue))) : s.mid(pos - 1));
}

void Instr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (NullGivesNull(ctx, argc, argv))
        return;
    const QString s = AsText(argv[0]), sub = AsText(argv[1]);
    double posValue = 1, occurrenceValue = 1;
    if ((argc > 2 && !Number(ctx, argv[2], posValue)) || (argc > 3 && !Number(ctx, argv[3], occurrenceValue)))
        return;
    const qsizetype pos = qsizetype(std::trunc(posValue));
    int occurrence = int(occurrenceValue);
    if (pos == 0 || occurrence < 1) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    qsizetype found = -1;
    if (pos > 0) {
        qsizetype from = pos - 1;
        while (occurrence-- > 0) {
            found = s.indexOf(sub, from);
            if (found < 0)
                break;
            from = found + 1;
        }
    } else {
        qsizetype from = s.size() + pos;
        while (occurrence-- > 0 && from >= 0) {
            found = s.lastIndexOf(sub, from);
            if (found < 0)
                break;
            from = found - 1;
        }
    }
    sqlite3_result_int64(ctx, found < 0 ? 0 : found + 1);
}

void Pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left)
{
    if (NullGivesNull(ctx, argc, argv))
        return;
    double widthValue = 0;
    if (!Number(ctx, argv[1], widthValue))
        return;
    const qsizetype width = qsizetype(std::trunc(widthValue));
    const QString s = AsText(argv[0]);
    const QString pad = argc > 2 ? AsText(argv[2]) : QStringLiteral(" ");
    if (width < 1 || pad.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    if (s.size() >= width) {
        ResultText(ctx, s.left(width));
        return;
    }
    QString fill;
    while (fill.size() < width - s.size())
        fill += pad;
    fill.truncate(width - s.size());
    ResultText(ctx, left ? fill + s : s + fill);
}

void Lpad(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    Pad(ctx, argc, argv, true);
}

void Rpad(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    Pad(ctx, argc, argv, false);
}

void TrimSides(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool leading, bool trailing)
{
    if (NullGivesNull(ctx, argc, argv))
        return;
    const QString s = AsText(argv[0]);
    const QString set = argc > 1 ? AsText(argv[1]) : QStringLiteral(" ");
    qsizetype begin = 0, end = s.size();
    while (leading && begin < end && set.contains(s[begin]))
        ++begin;
    while (trailing && end > begin && set.contains(s[end - 1]))
        --end;
    ResultText(ctx, s.mid(begin, end - begin));
}

void Ltrim(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    TrimSides(ctx, argc, argv, true, false);
}

void Rtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    TrimSides(ctx, argc, argv, false, true);
}

void Trim(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    TrimSides(ctx, argc, argv, true, true);
}

void Replace(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (NullGivesNull(ctx, argv[0]))
        return;
    QString s = AsText(argv[0]);
    if (!IsNull(argv[1])) {
        const QString to = argc > 2 && !IsNull(argv[2]) ? AsText(argv[2]) : QString();
        s.replace(AsText(argv[1]), to);
    }
    ResultText(ctx, s);
}

void Translate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (NullGivesNull(ctx, argc, argv))
        return;
    const QString s = AsText(argv[0]), from = AsText(argv[1]), to = AsText(argv[2]);
    QString out;
    for (QChar c : s) {
        const qsizetype k = from.indexOf(c);
        if (k < 0)
            out += c;
        else if (k < to.size())
            out += to[k];
    }
    ResultText(ctx, out);
}

// SQLite's own upper/lower know ASCII only.
void Upper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (IsNull(argv[0]))
        sqlite3_result_null(ctx);
    else
        ResultText(ctx, AsText(argv[0]).toUpper());
}

void Lower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (IsNull(argv[0]))
        sqlite3_result_null(ctx);
    else
        ResultText(ctx, AsText(argv[0]).toLower());
}

void Initcap(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (NullGivesNull(ctx, argv[0]))
        return;
    QString s = AsText(argv[0]).toLower();
    bool start = true;
    for (QChar& c : s) {
        if (c.isLetterOrNumber()) {
            if (start)
                c = c.toUpper();
            start = false;
        } else {
            start = true;
        }
    }
    ResultText(ctx, s);
}

// --- sequences --------------------------------------------------------------------

// Per connection: the last value each sequence gave (CURRVAL), and the
// step that draws a value, prepared once: a key drawn for every row written
// should not parse the same statement each time.
struct SequenceState {
    QHash<QString, sqlite3_int64> current;
    sqlite3_stmt* next = nullptr;
    ~SequenceState() { sqlite3_finalize(next); }
};

// The sequences' state of each open connection, so that the connection can
// let go of its prepared step before it closes.
std::unordered_map<sqlite3*, SequenceState*>& SequenceStates()
{
    static std::unordered_map<sqlite3*, SequenceState*> states;
    return states;
}

std::mutex& SequenceStatesMutex()
{
    static std::mutex mutex;
    return mutex;
}

void NextVal(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* state = static_cast<SequenceState*>(sqlite3_user_data(ctx));
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const QString name = Text(argv[0]);
    const QByteArray key = name.toUtf8();
    const char* sql = "UPDATE NE_SEQUENCES SET NEXT_VALUE = NEXT_VALUE + INCREMENT_BY WHERE NAME = ?1 "
                      "RETURNING NEXT_VALUE - INCREMENT_BY";
    if (!state->next && sqlite3_prepare_v2(db, sql, -1, &state->next, nullptr) != SQLITE_OK) {
        sqlite3_finalize(state->next);
        state->next = nullptr;
        Error(ctx, QStringLiteral("sequências indisponíveis: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
        return;
    }
    sqlite3_stmt* stmt = state->next;
    sqlite3_bind_text(stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const sqlite3_int64 value = sqlite3_column_int64(stmt, 0);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        state->current.insert(name, value);
        sqlite3_result_int64(ctx, value);
        return;
    }
    const QString error = rc == SQLITE_DONE ? QStringLiteral("ORA-02289: a sequência %1 não existe").arg(name)
                                            : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    Error(ctx, error);
}

void CurrVal(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* state = static_cast<SequenceState*>(sqlite3_user_data(ctx));
    const QString name = Text(argv[0]);
    const auto found = state->current.constFind(name);
    if (found == state->current.constEnd()) {
        Error(ctx, QStringLiteral("ORA-08002: a sequência %1.CURRVAL ainda não foi definida nesta sessão").arg(name));
        return;
    }
    sqlite3_result_int64(ctx, found.value());
}

using Function = void (*)(sqlite3_context*, int, sqlite3_value**);

struct Registration {
    const char* name;
    int minArgs;
    int maxArgs;  // -1: any number
    Function function;
    bool deterministic;
};

const Registration registrations[] = {
    {"ne_to_char", 1, 2, ToChar, true},
    {"ne_to_date", 1, 2, ToDate, false},  // a missing year is the current one
    {"ne_to_number", 1, 2, ToNumber, true},
    {"ne_concat", -1, -1, Concat, true},
    {"ne_trunc", 1, 2, Trunc, true},
    {"ne_round", 1, 2, Round, true},
    {"ne_ceil", 1, 1, Unary<std::ceil>, true},
    {"ne_floor", 1, 1, Unary<std::floor>, true},
    {"ne_sqrt", 1, 1, Unary<std::sqrt>, true},
    {"ne_sign", 1, 1, Unary<Sign>, true},
    {"ne_power", 2, 2, Power, true},
    {"ne_mod", 2, 2, Mod, true},
    {"ne_greatest", -1, -1, Greatest, true},
    {"ne_least", -1, -1, Least, true},
    {"ne_add_months", 2, 2, AddMonths, true},
    {"ne_last_day", 1, 1, LastDay, true},
    {"ne_months_between", 2, 2, MonthsBetween, true},
    {"ne_extract", 2, 2, Extract, true},
    {"ne_substr", 2, 3, Substr, true},
    {"ne_instr", 2, 4, Instr, true},
    {"ne_lpad", 2, 3, Lpad, true},
    {"ne_rpad", 2, 3, Rpad, true},
    {"ne_ltrim", 1, 2, Ltrim, true},
    {"ne_rtrim", 1, 2, Rtrim, true},
    {"ne_trim", 1, 2, Trim, true},
    {"ne_replace", 2, 3, Replace, true},
    {"ne_translate", 3, 3, Translate, true},
    {"ne_initcap", 1, 1, Initcap, true},
    {"ne_upper", 1, 1, Upper, true},
    {"ne_lower", 1, 1, Lower, true},
};

void Check(sqlite3* db, int rc, const char* what)
{
    if (rc != SQLITE_OK)
        throw std::runtime_error(std::string("SQLite: não foi possível registrar ") + what + ": "
                                 + sqlite3_errmsg(db));
}

} // namespace

void InstallSqliteFunctions(sqlite3* db)
{
    for (const Registration& r : registrations) {
        const int flags = SQLITE_UTF8 | (r.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (r.minArgs < 0) {
            Check(db, sqlite3_create_function_v2(db, r.name, -1, flags, nullptr, r.function, nullptr, nullptr, nullptr),
                  r.name);
            continue;
        }
        for (int n = r.minArgs; n <= r.maxArgs; ++n)
            Check(db, sqlite3_create_function_v2(db, r.name, n, flags, nullptr, r.function, nullptr, nullptr, nullptr),
                  r.name);
    }
    auto* state = new SequenceState;
    {
        std::lock_guard lock(SequenceStatesMutex());
        SequenceStates()[db] = state;
    }
    auto destroy = [](void* p) {
        auto* state = static_cast<SequenceState*>(p);
        {
            std::lock_guard lock(SequenceStatesMutex());
            auto& states = SequenceStates();
            for (auto it = states.begin(); it != states.end(); ++it)
                if (it->second == state) {
                    states.erase(it);
                    break;
                }
        }
        delete state;
    };
    // The state lives as long as the connection: the last function dropped frees it.
    Check(db, sqlite3_create_function_v2(db, "ne_currval", 1, SQLITE_UTF8, state, CurrVal, nullptr, nullptr, nullptr),
          "ne_currval");
    Check(db, sqlite3_create_function_v2(db, "ne_nextval", 1, SQLITE_UTF8, state, NextVal, nullptr, nullptr, destroy),
          "ne_nextval");
    // Oracle compares LIKE patterns with case.
    Check(db, sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr), "LIKE");
}

void ReleaseSqliteFunctions(sqlite3* db)
{
    // Only the prepared step goes here: a cursor still open may need
    // CURRVAL, and the state itself goes with the connection.
    std::lock_guard lock(SequenceStatesMutex());
    const auto found = SequenceStates().find(db);
    if (found == SequenceStates().end())
        return;
    sqlite3_finalize(found->second->next);
    found->second->next = nullptr;
}

std::string SqliteSupportDdl()
{
    return R"(CREATE TABLE IF NOT EXISTS "DUAL" ("DUMMY" VARCHAR2(1));
INSERT INTO "DUAL" ("DUMMY") SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM "DUAL");
CREATE TABLE IF NOT EXISTS "VORNA__DUAL" ("DUMMY" VARCHAR2(1));
INSERT INTO "VORNA__DUAL" ("DUMMY") SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM "VORNA__DUAL");
CREATE TABLE IF NOT EXISTS NE_SEQUENCES (NAME TEXT PRIMARY KEY, NEXT_VALUE INTEGER NOT NULL, INCREMENT_BY INTEGER NOT NULL DEFAULT 1);
)";
}

} // namespace ne::data
