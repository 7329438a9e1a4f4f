#include "platform/data/sql/emitter.h"

#include "platform/data/name_index.h"

#include "platform/data/sql/types.h"
#include "platform/util/tdatetime.h"

#include <array>

namespace ne::data::sql {

namespace {

// Binding strength of what an expression is written as (higher binds tighter).
enum Precedence {
    PrecOr = 1,
    PrecAnd = 2,
    PrecNot = 3,
    PrecCompare = 4,
    PrecAdditive = 5,
    PrecMultiplicative = 6,
    PrecUnary = 7,
    PrecPrimary = 8,
};

struct FunctionName {
    const char16_t* house;
    const char* sqlite;
    const char* postgres;
};

// Oracle functions whose arguments pass through unchanged; the backend
// function keeps Oracle's behaviour (NULL for '', day numbers on SQLite ...).
constexpr std::array functionNames = {
    FunctionName{u"ABS", "abs", "abs"},
    FunctionName{u"ADD_MONTHS", "ne_add_months", "ne_ora.add_months"},
    FunctionName{u"ASCII", "unicode", "ascii"},
    FunctionName{u"AVG", "avg", "avg"},
    FunctionName{u"CEIL", "ne_ceil", "ceil"},
    FunctionName{u"CHR", "char", "ne_ora.chr"},
    FunctionName{u"COALESCE", "coalesce", "coalesce"},
    FunctionName{u"COUNT", "count", "count"},
    FunctionName{u"DENSE_RANK", "dense_rank", "dense_rank"},
    FunctionName{u"FIRST_VALUE", "first_value", "first_value"},
    FunctionName{u"FLOOR", "ne_floor", "floor"},
    FunctionName{u"GREATEST", "ne_greatest", "ne_ora.greatest"},
    FunctionName{u"INITCAP", "ne_initcap", "initcap"},
    FunctionName{u"INSTR", "ne_instr", "ne_ora.instr"},
    FunctionName{u"LAG", "lag", "lag"},
    FunctionName{u"LAST_DAY", "ne_last_day", "ne_ora.last_day"},
    FunctionName{u"LAST_VALUE", "last_value", "last_value"},
    FunctionName{u"LEAD", "lead", "lead"},
    FunctionName{u"LEAST", "ne_least", "ne_ora.least"},
    FunctionName{u"LENGTH", "length", "ne_ora.length"},
    FunctionName{u"LOWER", "ne_lower", "lower"},
    FunctionName{u"LPAD", "ne_lpad", "ne_ora.lpad"},
    FunctionName{u"LTRIM", "ne_ltrim", "ne_ora.ltrim"},
    FunctionName{u"MAX", "max", "max"},
    FunctionName{u"MIN", "min", "min"},
    FunctionName{u"MOD", "ne_mod", "ne_ora.mod"},
    FunctionName{u"MONTHS_BETWEEN", "ne_months_between", "ne_ora.months_between"},
    FunctionName{u"NULLIF", "nullif", "nullif"},
    FunctionName{u"NVL", "coalesce", "coalesce"},
    FunctionName{u"POWER", "ne_power", "power"},
    FunctionName{u"RANK", "rank", "rank"},
    FunctionName{u"REPLACE", "ne_replace", "ne_ora.replace"},
    FunctionName{u"ROUND", "ne_round", "ne_ora.round"},
    FunctionName{u"ROW_NUMBER", "row_number", "row_number"},
    FunctionName{u"RPAD", "ne_rpad", "ne_ora.rpad"},
    FunctionName{u"RTRIM", "ne_rtrim", "ne_ora.rtrim"},
    FunctionName{u"SIGN", "ne_sign", "sign"},
    FunctionName{u"SQRT", "ne_sqrt", "sqrt"},
    FunctionName{u"SUBSTR", "ne_substr", "ne_ora.substr"},
    FunctionName{u"SUM", "sum", "sum"},
    FunctionName{u"TO_CHAR", "ne_to_char", "ne_ora.to_char"},
    FunctionName{u"TO_DATE", "ne_to_date", "ne_ora.to_date"},
    FunctionName{u"TO_NUMBER", "ne_to_number", "ne_ora.to_number"},
    FunctionName{u"TRANSLATE", "ne_translate", "ne_ora.translate"},
    FunctionName{u"TRIM", "ne_trim", "ne_ora.trim"},
    FunctionName{u"TRUNC", "ne_trunc", "ne_ora.trunc"},
    FunctionName{u"UPPER", "ne_upper", "upper"},
};

const FunctionName* FindFunctionName(QStringView house)
{
    for (const FunctionName& f : functionNames) {
        if (house == QStringView(f.house))
            return &f;
    }
    return nullptr;
}

int PrecedenceOf(const Expr* e)
{
    switch (e->kind) {
    case ExprKind::Binary:
        if (e->text == u"OR")
            return PrecOr;
        if (e->text == u"AND")
            return PrecAnd;
        if (e->text == u"||")
            return PrecPrimary;  // written as a function call
        if (e->text == u"+" || e->text == u"-")
            return PrecAdditive;
        if (e->text == u"*" || e->text == u"/")
            return PrecMultiplicative;
        return PrecCompare;
    case ExprKind::Unary:
        if (e->text == u"NOT")
            return PrecNot;
        return e->text.isEmpty() ? PrecPrimary : PrecUnary;
    case ExprKind::IsNull:
    case ExprKind::Between:
    case ExprKind::InList:
    case ExprKind::InQuery:
    case ExprKind::Like:
        return PrecCompare;
    default:
        return PrecPrimary;
    }
}

void AppendQuoted(QString& out, QStringView text, QChar quote)
{
    out += quote;
    for (QChar c : text) {
        if (c == quote)
            out += quote;
        out += c;
    }
    out += quote;
}

// Operands of a chain a || b || c (also CONCAT(a, b)), left to right.
void CollectConcat(const Expr* e, std::vector<const Expr*>& operands)
{
    const bool isConcat = (e->kind == ExprKind::Binary && e->text == u"||")
                       || (e->kind == ExprKind::Call && e->text == u"CONCAT");
    if (!isConcat) {
        operands.push_back(e);
        return;
    }
    for (const Expr* arg : e->args)
        CollectConcat(arg, operands);
}

// DATE 'yyyy-mm-dd[ hh:mi:ss]' as a day number.
std::optional<double> DayNumber(const QString& text)
{
    QString iso = text.trimmed();
    if (iso.size() == 10)
        iso += QStringLiteral("T00:00:00");
    return TryISO8601ToDateTime(iso);
}

} // namespace

NestingGuard Emitter::Deeper()
{
    return NestingGuard(depth_, [this] { Refuse(TooDeepConstruct()); });
}

Emitter::Emitter(Dialect dialect, Statement& statement, QStringView statementText)
    : dialect_(dialect), statement_(statement), text_(statementText)
{
}

void Emitter::Refuse(const QString& construct) const
{
    throw SqlTranslationError(construct, text_);
}

// --- names ------------------------------------------------------------------

QString Emitter::Identifier(const Name& name) const
{
    QString out;
    AppendQuoted(out, name.text, u'"');
    return out;
}

QString Emitter::BareTableName(const NamePath& path) const
{
    if (path.size() == 1)
        return path[0].text;
    if (IsSqlite())
        return SqliteTableName(path[0].text, path[1].text);
    return path[0].text + u'.' + path[1].text;
}

QString Emitter::TableName(const NamePath& path) const
{
    if (path.size() == 1) {
        if (!IsSqlite() && !path[0].quoted && path[0].text == u"DUAL")
            return QStringLiteral("ne_ora.\"DUAL\"");
        return Identifier(path[0]);
    }
    if (IsSqlite())
        return Identifier(Name{SqliteTableName(path[0].text, path[1].text), true});
    return Identifier(path[0]) + u'.' + Identifier(path[1]);
}

QString Emitter::TableAlias(const NamePath& table, const Name* alias) const
{
    if (alias)
        return QStringLiteral(" AS ") + Identifier(*alias);
    if (IsSqlite() && table.size() == 2)
        return QStringLiteral(" AS ") + Identifier(table[1]);
    return {};
}

QString Emitter::SequenceKey(const NamePath& path) const
{
    QString key;
    for (const Name& part : path) {
        if (!key.isEmpty())
            key += u'.';
        key += part.text;
    }
    return key;
}

void Emitter::EmitColumn(const NamePath& path, QString& out) const
{
    // SCHEMA.TABLE.COLUMN: on SQLite the table carries its bare name as alias.
    std::size_t first = 0;
    if (path.size() == 3 && IsSqlite())
        first = 1;
    for (std::size_t i = first; i < path.size(); ++i) {
        if (i > first)
            out += u'.';
        out += Identifier(path[i]);
    }
}

// --- placeholders -------------------------------------------------------------

int Emitter::ParamPlaceholder(const QString& name)
{
    const QString key = name.toLower();
    const auto found = params_.constFind(key);
    if (found != params_.constEnd())
        return found.value();
    Placeholder p;
    p.source = Placeholder::Source::Param;
    p.name = name;
    p.foldedName = FoldName(name);
    statement_.placeholders.push_back(p);
    const int index = int(statement_.placeholders.size()) - 1;
    params_.insert(key, index);
    return index;
}

int Emitter::ClientPlaceholder(int clientCall)
{
    const auto found = clients_.constFind(clientCall);
    if (found != clients_.constEnd())
        return found.value();
    Placeholder p;
    p.source = Placeholder::Source::ClientValue;
    p.clientCall = clientCall;
    statement_.placeholders.push_back(p);
    const int index = int(statement_.placeholders.size()) - 1;
    clients_.insert(clientCall, index);
    return index;
}

void Emitter::EmitPlaceholder(int index, QString& out) const
{
    out += IsSqlite() ? u'?' : u'$';
    out += QString::number(index + 1);
}

// --- expressions ----------------------------------------------------------------

QString Emitter::Expression(const Expr* expr)
{
    QString out;
    Emit(expr, 0, out);
    return out;
}

void Emitter::EmitArgs(const std::vector<Expr*>& args, std::size_t from, QString& out)
{
    for (std::size_t i = from; i < args.size(); ++i) {
        if (i > from)
            out += QLatin1String(", ");
        Emit(args[i], 0, out);
    }
}

void Emitter::Emit(const Expr* e, int required, QString& out)
{
    const NestingGuard level = Deeper();
    const int precedence = PrecedenceOf(e);
    const bool parens = precedence < required;
    if (parens)
        out += u'(';
    switch (e->kind) {
    case ExprKind::Number:
        out += e->text;
        break;
    case ExprKind::String:
        AppendQuoted(out, e->text, u'\'');
        break;
    case ExprKind::Null:
        out += QLatin1String("NULL");
        break;
    case ExprKind::Param:
        EmitPlaceholder(ParamPlaceholder(e->text), out);
        break;
    case ExprKind::ClientValue:
        EmitClientValue(e, out);
        break;
    case ExprKind::Column:
        EmitColumn(e->path, out);
        break;
    case ExprKind::RowId:
    case ExprKind::Star:
        EmitRowIdOrStar(e, out);
        break;
    case ExprKind::Unary:
        EmitUnary(e, out);
        break;
    case ExprKind::Binary:
        EmitBinary(e, precedence, out);
        break;
    case ExprKind::IsNull:
    case ExprKind::Between:
    case ExprKind::InList:
    case ExprKind::InQuery:
    case ExprKind::Like:
        EmitPredicate(e, out);
        break;
    case ExprKind::Exists:
        out += QLatin1String("EXISTS (");
        EmitQuery(e->query, false, out);
        out += u')';
        break;
    case ExprKind::Subquery:
        out += u'(';
        EmitQuery(e->query, false, out);
        out += u')';
        break;
    case ExprKind::Tuple:
        out += u'(';
        EmitArgs(e->args, 0, out);
        out += u')';
        break;
    case ExprKind::Call:
        EmitCall(e, out);
        break;
    case ExprKind::Case:
        EmitCase(e, out);
        break;
    case ExprKind::Sequence:
        EmitSequence(e, out);
        break;
    case ExprKind::DateLiteral:
        EmitDateLiteral(e, out);
        break;
    case ExprKind::Cast:
        EmitCast(e, out);
        break;
    case ExprKind::Extract:
        EmitExtract(e, out);
        break;
    }
    if (parens)
        out += u')';
}

void Emitter::EmitClientValue(const Expr* e, QString& out)
{
    const ClientCall& call = statement_.clientCalls[e->index];
    if (ddlMode_) {
        if (call.function == u"SYSDATE") {
            out += IsSqlite() ? QLatin1String("(julianday('now', 'localtime') - 2415018.5)")
                              : QLatin1String("LOCALTIMESTAMP(0)");
            return;
        }
        Refuse(QStringLiteral("%1 em DDL").arg(call.function));
    }
    EmitPlaceholder(ClientPlaceholder(e->index), out);
    if (!IsSqlite()) {
        switch (call.result) {
        case ValueType::Date: out += QLatin1String("::timestamp(0)"); break;
        case ValueType::Text: out += QLatin1String("::text"); break;
        case ValueType::Number: out += QLatin1String("::numeric"); break;
        case ValueType::Unknown: break;
        }
    }
}

void Emitter::EmitRowIdOrStar(const Expr* e, QString& out) const
{
    if (!e->path.empty()) {
        EmitColumn(e->path.size() == 2 && IsSqlite() ? NamePath{e->path[1]} : e->path, out);
        out += u'.';
    }
    if (e->kind == ExprKind::Star)
        out += u'*';
    else
        out += IsSqlite() ? QLatin1String("rowid") : QLatin1String("ctid::text");
}

void Emitter::EmitUnary(const Expr* e, QString& out)
{
    if (e->text.isEmpty()) {
        out += u'(';
        Emit(e->args[0], 0, out);
        out += u')';
    } else if (e->text == u"NOT") {
        out += QLatin1String("NOT ");
        Emit(e->args[0], PrecNot, out);
    } else {
        out += e->text;
        const qsizetype operand = out.size();
        Emit(e->args[0], PrecUnary, out);
        // "- -1" written "--1" would start a comment.
        if (e->text == u"-" && out.size() > operand && out[operand] == u'-')
            out.insert(operand, u' ');
    }
}

void Emitter::EmitBinary(const Expr* e, int precedence, QString& out)
{
    const QString& op = e->text;
    if (op == u"||") {
        std::vector<const Expr*> operands;
        CollectConcat(e, operands);
        EmitConcat(operands, out);
        return;
    }
    if (op == u"/") {
        // Oracle division never truncates, whatever the operand types.
        if (IsSqlite()) {
            out += QLatin1String("1.0 * ");
            Emit(e->args[0], PrecMultiplicative, out);
        } else {
            Emit(e->args[0], PrecPrimary, out);
            out += QLatin1String("::numeric");
        }
        out += QLatin1String(" / ");
        Emit(e->args[1], PrecMultiplicative + 1, out);
        return;
    }
    const bool logical = op == u"AND" || op == u"OR";
    const int side = logical ? precedence : precedence == PrecCompare ? PrecAdditive : precedence;
    Emit(e->args[0], side, out);
    out += u' ';
    out += op;
    out += u' ';
    Emit(e->args[1], logical ? precedence : side + (precedence == PrecCompare ? 0 : 1), out);
}

void Emitter::EmitPredicate(const Expr* e, QString& out)
{
    Emit(e->args[0], PrecAdditive, out);
    const bool no = e->negated;
    switch (e->kind) {
    case ExprKind::IsNull:
        out += no ? QLatin1String(" IS NOT NULL") : QLatin1String(" IS NULL");
        break;
    case ExprKind::Between:
        out += no ? QLatin1String(" NOT BETWEEN ") : QLatin1String(" BETWEEN ");
        Emit(e->args[1], PrecAdditive, out);
        out += QLatin1String(" AND ");
        Emit(e->args[2], PrecAdditive, out);
        break;
    case ExprKind::InList:
        out += no ? QLatin1String(" NOT IN (") : QLatin1String(" IN (");
        EmitArgs(e->args, 1, out);
        out += u')';
        break;
    case ExprKind::InQuery:
        out += no ? QLatin1String(" NOT IN (") : QLatin1String(" IN (");
        EmitQuery(e->query, false, out);
        out += u')';
        break;
    case ExprKind::Like:
        out += no ? QLatin1String(" NOT LIKE ") : QLatin1String(" LIKE ");
        Emit(e->args[1], PrecAdditive, out);
        if (e->args.size() > 2) {
            out += QLatin1String(" ESCAPE ");
            Emit(e->args[2], PrecAdditive, out);
        }
        break;
    default:
        break;
    }
}

void Emitter::EmitCase(const Expr* e, QString& out)
{
    out += QLatin1String("CASE");
    std::size_t i = 0;
    if (e->caseHasSubject) {
        out += u' ';
        Emit(e->args[0], 0, out);
        i = 1;
    }
    const std::size_t pairsEnd = e->args.size() - (e->caseHasElse ? 1 : 0);
    for (; i < pairsEnd; i += 2) {
        out += QLatin1String(" WHEN ");
        Emit(e->args[i], 0, out);
        out += QLatin1String(" THEN ");
        Emit(e->args[i + 1], 0, out);
    }
    if (e->caseHasElse) {
        out += QLatin1String(" ELSE ");
        Emit(e->args.back(), 0, out);
    }
    out += QLatin1String(" END");
}

void Emitter::EmitSequence(const Expr* e, QString& out) const
{
    const bool next = e->text == u"NEXTVAL";
    if (IsSqlite()) {
        out += next ? QLatin1String("ne_nextval(") : QLatin1String("ne_currval(");
        AppendQuoted(out, SequenceKey(e->path), u'\'');
    } else {
        out += next ? QLatin1String("nextval(") : QLatin1String("currval(");
        QString name;
        for (const Name& part : e->path) {
            if (!name.isEmpty())
                name += u'.';
            name += Identifier(part);
        }
        AppendQuoted(out, name, u'\'');
    }
    out += u')';
}

void Emitter::EmitDateLiteral(const Expr* e, QString& out) const
{
    const auto day = DayNumber(e->text);
    if (!day)
        Refuse(QStringLiteral("literal de data '%1'").arg(e->text));
    if (IsSqlite()) {
        out += QString::number(*day, 'g', 17);
    } else {
        out += QLatin1String("TIMESTAMP ");
        AppendQuoted(out, DateTimeToISO8601(*day).replace(u'T', u' '), u'\'');
    }
}

void Emitter::EmitCast(const Expr* e, QString& out)
{
    const QString base = e->text.section(u'(', 0, 0);
    if (base == u"NUMBER" || base == u"INTEGER" || base == u"INT" || base == u"FLOAT" || base == u"DECIMAL"
        || base == u"NUMERIC") {
        out += IsSqlite() ? QLatin1String("ne_to_number(") : QLatin1String("ne_ora.to_number(");
    } else if (base == u"VARCHAR2" || base == u"VARCHAR" || base == u"CHAR" || base == u"NVARCHAR2"
               || base == u"CLOB") {
        out += IsSqlite() ? QLatin1String("ne_to_char(") : QLatin1String("ne_ora.to_char(");
    } else if (base == u"DATE") {
        out += IsSqlite() ? QLatin1String("ne_to_date(") : QLatin1String("ne_ora.to_date(");
    } else {
        Refuse(QStringLiteral("CAST para %1").arg(e->text));
    }
    Emit(e->args[0], 0, out);
    out += u')';
}

void Emitter::EmitExtract(const Expr* e, QString& out)
{
    if (e->text != u"YEAR" && e->text != u"MONTH" && e->text != u"DAY" && e->text != u"HOUR"
        && e->text != u"MINUTE" && e->text != u"SECOND")
        Refuse(QStringLiteral("EXTRACT(%1 FROM ...)").arg(e->text));
    if (IsSqlite())
        out += QLatin1String("ne_extract('") + e->text + QLatin1String("', ");
    else
        out += QLatin1String("EXTRACT(") + e->text + QLatin1String(" FROM ");
    Emit(e->args[0], 0, out);
    out += u')';
}

void Emitter::EmitConcat(const std::vector<const Expr*>& operands, QString& out)
{
    // NULL acts as '' and numbers read as Oracle writes them; an empty
    // result is NULL again.
    out += IsSqlite() ? QLatin1String("ne_concat(") : QLatin1String("ne_ora.concat(");
    bool first = true;
    for (const Expr* operand : operands) {
        if (!first)
            out += QLatin1String(", ");
        first = false;
        const ValueType type = TypeOf(operand).type;
        if (type == ValueType::Text) {
            Emit(operand, 0, out);
        } else if (IsSqlite() && type != ValueType::Date) {
            Emit(operand, 0, out);
        } else {
            out += IsSqlite() ? QLatin1String("ne_to_char(") : QLatin1String("ne_ora.to_char(");
            Emit(operand, 0, out);
            if (IsSqlite())
                out += QLatin1String(", 'DD/MM/YYYY'");
            out += u')';
        }
    }
    out += u')';
}

void Emitter::EmitDecode(const Expr* e, QString& out)
{
    // DECODE compares with NULL as an equal value.
    out += QLatin1String("CASE");
    const auto& a = e->args;
    std::size_t i = 1;
    for (; i + 1 < a.size(); i += 2) {
        out += QLatin1String(" WHEN ");
        Emit(a[0], PrecAdditive, out);
        if (a[i]->kind == ExprKind::Null) {
            out += QLatin1String(" IS NULL");
        } else {
            out += IsSqlite() ? QLatin1String(" IS ") : QLatin1String(" IS NOT DISTINCT FROM ");
            Emit(a[i], PrecAdditive, out);
        }
        out += QLatin1String(" THEN ");
        Emit(a[i + 1], 0, out);
    }
    if (i < a.size()) {
        out += QLatin1String(" ELSE ");
        Emit(a[i], 0, out);
    }
    out += QLatin1String(" END");
}

void Emitter::EmitCall(const Expr* e, QString& out)
{
    const QString& name = e->text;
    if (name == u"DECODE") {
        EmitDecode(e, out);
        return;
    }
    if (name == u"NVL2") {
        out += QLatin1String("CASE WHEN ");
        Emit(e->args[0], PrecAdditive, out);
        out += QLatin1String(" IS NOT NULL THEN ");
        Emit(e->args[1], 0, out);
        out += QLatin1String(" ELSE ");
        Emit(e->args[2], 0, out);
        out += QLatin1String(" END");
        return;
    }
    if (name == u"CONCAT") {
        std::vector<const Expr*> operands;
        CollectConcat(e, operands);
        EmitConcat(operands, out);
        return;
    }
    if (name == u"TO_CLOB") {
        Emit(e->args[0], 0, out);
        return;
    }
    const FunctionName* mapped = FindFunctionName(name);
    if (!mapped)
        Refuse(QStringLiteral("função %1").arg(name));
    out += QLatin1String(IsSqlite() ? mapped->sqlite : mapped->postgres);
    out += u'(';
    if (e->distinct)
        out += QLatin1String("DISTINCT ");
    EmitArgs(e->args, 0, out);
    // TO_CHAR(date) without a mask: the session's date format.
    if (IsSqlite() && name == u"TO_CHAR" && e->args.size() == 1
        && TypeOf(e->args[0]).type == ValueType::Date)
        out += QLatin1String(", 'DD/MM/YYYY'");
    out += u')';
    if (e->over) {
        out += QLatin1String(" OVER (");
        bool space = false;
        if (!e->over->partition.empty()) {
            out += QLatin1String("PARTITION BY ");
            EmitArgs(e->over->partition, 0, out);
            space = true;
        }
        if (e->over->order) {
            if (space)
                out += u' ';
            out += QLatin1String("ORDER BY ");
            EmitOrder(*e->over->order, out);
            space = true;
        }
        if (!e->over->frame.isEmpty()) {
            if (space)
                out += u' ';
            out += e->over->frame;
        }
        out += u')';
    }
}

void Emitter::EmitOrder(const std::vector<OrderItem>& items, QString& out)
{
    bool first = true;
    for (const OrderItem& item : items) {
        if (!first)
            out += QLatin1String(", ");
        first = false;
        Emit(item.expr, 0, out);
        if (item.descending)
            out += QLatin1String(" DESC");
        else if (item.explicitDirection)
            out += QLatin1String(" ASC");
        // Oracle sorts NULL last ascending and first descending; so does
        // PostgreSQL, SQLite does the opposite.
        int nulls = item.nulls;
        if (nulls == 0 && IsSqlite())
            nulls = item.descending ? 1 : 2;
        if (nulls == 1)
            out += QLatin1String(" NULLS FIRST");
        else if (nulls == 2 && (IsSqlite() || item.nulls == 2))
            out += QLatin1String(" NULLS LAST");
    }
}

// --- queries ------------------------------------------------------------------

QString Emitter::ItemName(const SelectItem& item, QStringView source, bool* quoted)
{
    if (item.hasAlias) {
        *quoted = item.alias.quoted;
        return item.alias.text;
    }
    const Expr* e = item.expr;
    if (e->kind == ExprKind::Column) {
        *quoted = e->path.back().quoted;
        return e->path.back().text;
    }
    *quoted = false;
    if (e->kind == ExprKind::RowId)
        return QStringLiteral("ROWID");
    // Oracle names an expression column after its text, upper-cased
    // outside quotes, without blanks.
    const QStringView written = source.mid(e->begin, e->end - e->begin);
    QString name;
    name.reserve(written.size());
    QChar quote;
    for (QChar c : written) {
        if (!quote.isNull()) {
            name += c;
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            name += c;
        } else if (!c.isSpace()) {
            name += c.toUpper();
        }
    }
    return name;
}

QString Emitter::TopQuery(const Query* query)
{
    QString out;
    EmitQuery(query, true, out);
    return out;
}

void Emitter::EmitSetOperand(const Query* q, QString& out)
{
    // SQLite takes no parenthesised branch: a branch that needs its own
    // ORDER BY, FETCH or set operation becomes a derived table.
    const bool wrap = !q->setOp.isEmpty() ? false
                    : (!q->orderBy.empty() || q->fetchFirst || q->offset || !q->with.empty());
    if (wrap) {
        out += QLatin1String("SELECT * FROM (");
        EmitQuery(q, false, out);
        out += QStringLiteral(") AS \"NE_Q%1\"").arg(++subqueryAliases_);
    } else {
        EmitQuery(q, false, out);
    }
}

void Emitter::EmitQuery(const Query* q, bool topLevel, QString& out)
{
    if (!q->with.empty()) {
        out += QLatin1String("WITH ");
        bool first = true;
        for (const auto& [name, sub] : q->with) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            out += Identifier(name) + QLatin1String(" AS (");
            EmitQuery(sub, false, out);
            out += u')';
        }
        out += u' ';
    }
    if (!q->setOp.isEmpty()) {
        const NestingGuard level = Deeper();
        if (!q->left->setOp.isEmpty())
            EmitQuery(q->left, topLevel, out);
        else if (!q->left->orderBy.empty() || q->left->fetchFirst || q->left->offset)
            EmitSetOperand(q->left, out);
        else
            EmitSelectCore(q->left, topLevel, out);
        out += u' ';
        out += q->setOp == u"MINUS" ? QStringLiteral("EXCEPT") : q->setOp;
        out += u' ';
        if (!q->right->setOp.isEmpty()) {
            out += QLatin1String("SELECT * FROM (");
            EmitQuery(q->right, false, out);
            out += QStringLiteral(") AS \"NE_Q%1\"").arg(++subqueryAliases_);
        } else {
            EmitSetOperand(q->right, out);
        }
    } else {
        EmitSelectCore(q, topLevel, out);
    }
    if (!q->orderBy.empty()) {
        out += QLatin1String(" ORDER BY ");
        EmitOrder(q->orderBy, out);
    }
    if (q->fetchFirst || q->offset) {
        out += QLatin1String(" LIMIT ");
        if (q->fetchFirst)
            Emit(q->fetchFirst, 0, out);
        else
            out += IsSqlite() ? QLatin1String("-1") : QLatin1String("ALL");
        if (q->offset) {
            out += QLatin1String(" OFFSET ");
            Emit(q->offset, 0, out);
        }
    }
    if (q->forUpdate && !IsSqlite()) {
        // SQLite: the write transaction already serialises writers.
        out += QLatin1String(" FOR UPDATE");
        if (q->noWait)
            out += QLatin1String(" NOWAIT");
    }
}

void Emitter::EmitSelectCore(const Query* q, bool topLevel, QString& out)
{
    (void)topLevel;
    out += q->distinct ? QLatin1String("SELECT DISTINCT ") : QLatin1String("SELECT ");
    bool first = true;
    for (const SelectItem& item : q->items) {
        if (!first)
            out += QLatin1String(", ");
        first = false;
        Emit(item.expr, 0, out);
        if (item.expr->kind != ExprKind::Star) {
            bool quoted = false;
            const QString name = ItemName(item, q->source, &quoted);
            out += QLatin1String(" AS ");
            AppendQuoted(out, name, u'"');
        }
    }
    out += QLatin1String(" FROM ");
    first = true;
    for (const FromItem* item : q->from) {
        if (!first)
            out += QLatin1String(", ");
        first = false;
        EmitFrom(item, out);
    }
    if (q->where) {
        out += QLatin1String(" WHERE ");
        Emit(q->where, 0, out);
    }
    if (!q->groupBy.empty()) {
        out += QLatin1String(" GROUP BY ");
        EmitArgs(q->groupBy, 0, out);
    }
    if (q->having) {
        out += QLatin1String(" HAVING ");
        Emit(q->having, 0, out);
    }
}

void Emitter::EmitFrom(const FromItem* item, QString& out)
{
    const NestingGuard level = Deeper();
    switch (item->kind) {
    case FromItem::Kind::Table:
        out += TableName(item->table);
        out += TableAlias(item->table, item->hasAlias ? &item->alias : nullptr);
        break;
    case FromItem::Kind::Subquery:
        out += u'(';
        EmitQuery(item->query, false, out);
        out += u')';
        if (item->hasAlias)
            out += QLatin1String(" AS ") + Identifier(item->alias);
        else
            out += QStringLiteral(" AS \"NE_Q%1\"").arg(++subqueryAliases_);
        break;
    case FromItem::Kind::TableFunction:
        out += Identifier(Name{statement_.tableCalls[item->tableCall].tableName, true});
        if (item->hasAlias)
            out += QLatin1String(" AS ") + Identifier(item->alias);
        break;
    case FromItem::Kind::Join:
        EmitFrom(item->left, out);
        out += u' ';
        out += item->joinType;
        out += u' ';
        if (item->right->kind == FromItem::Kind::Join) {
            out += u'(';
            EmitFrom(item->right, out);
            out += u')';
        } else {
            EmitFrom(item->right, out);
        }
        if (item->on) {
            out += QLatin1String(" ON ");
            Emit(item->on, 0, out);
        } else if (!item->usingColumns.empty()) {
            out += QLatin1String(" USING (");
            bool first = true;
            for (const Name& column : item->usingColumns) {
                if (!first)
                    out += QLatin1String(", ");
                first = false;
                out += Identifier(column);
            }
            out += u')';
        }
        break;
    }
}

std::vector<ColumnHint> Emitter::Hints(const Query* query) const
{
    const Query* core = query;
    while (!core->setOp.isEmpty())
        core = core->left;
    const TableScope scope = ScopeOf(core, [this](const NamePath& p) { return BareTableName(p); });
    std::vector<ColumnHint> hints;
    hints.reserve(core->items.size());
    for (const SelectItem& item : core->items) {
        ColumnHint hint;
        if (item.expr->kind == ExprKind::Star) {
            hint.star = true;
            hint.name = item.expr->path.empty() ? QStringLiteral("*") : item.expr->path.back().text;
            hints.push_back(hint);
            continue;
        }
        hint.name = ItemName(item, core->source, &hint.quoted);
        const TypeInfo type = TypeOf(item.expr);
        hint.type = type.type;
        if (type.type == ValueType::Unknown && type.param)
            hint.sourceParam = type.param->text;
        if (type.type == ValueType::Unknown && type.column) {
            const auto source = scope.Resolve(type.column->path);
            if (source) {
                hint.sourceTable = *source;
                hint.sourceColumn = type.column->path.back().text;
            }
        }
        hints.push_back(hint);
    }
    return hints;
}

} // namespace ne::data::sql
