/*
 * Turns the tokens of an Oracle query into a tree of Expr, Query and FromItem nodes by recursive
 * descent, one method per precedence level, each calling the next tighter one. The methods share
 * the cursor position_, read through Peek and Next, and Finish or MeasureQuery completes a node
 * once its children are known. Work for the client does not stay in the tree as a call: it goes to
 * lists in the shared ParseContext, and the node holds an index. A macro is expanded by a second
 * Parser over the same context. Constructs that cannot be carried over are refused by an
 * exception.
 */
#include "platform/data/sql/parser.h"

#include <algorithm>
#include <array>

namespace ne::data::sql {

namespace {

// Words that cannot be an alias written without AS. In "FROM t WHERE x = 1" the word after t must
// stay a clause keyword, so WHERE has to be listed here. Entries are upper case because
// IsReservedWord compares exactly.
constexpr std::array reservedWords = {
    u"AND", u"AS", u"ASC", u"BETWEEN", u"BY", u"CONNECT", u"CROSS", u"DESC", u"ELSE", u"END",
    u"ESCAPE", u"EXCEPT", u"FETCH", u"FOR", u"FROM", u"FULL", u"GROUP", u"HAVING", u"IN",
    u"INNER", u"INTERSECT", u"INTO", u"IS", u"JOIN", u"LEFT", u"LIKE", u"LIMIT", u"MINUS",
    u"NATURAL", u"NOT", u"NULLS", u"OFFSET", u"ON", u"OR", u"ORDER", u"OUTER", u"PARTITION",
    u"RETURNING", u"RIGHT", u"SELECT", u"SET", u"START", u"THEN", u"UNION", u"USING",
    u"VALUES", u"WHEN", u"WHERE", u"WITH",
};

// Joins the parts with dots into the key used for catalog lookups and messages: the parts A, B and
// C give "A.B.C". The quoted flag of each part is lost, so callers that care about quoting test
// the path itself.
QString JoinPath(const NamePath& path)
{
    QString name;
    for (const Name& part : path) {
        if (!name.isEmpty())
            name += u'.';
        name += part.text;
    }
    return name;
}

// Decides whether two calls of the same function may share one entry in the client call list. The
// order of the arguments counts, and two empty lists are equal.
bool SameArgs(const std::vector<CallArg>& a, const std::vector<CallArg>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].argName != b[i].argName)
            return false;
        switch (a[i].kind) {
        case CallArg::Kind::Param:
            // Parameter names differing only in case are the same parameter, so F(:id) and F(:ID)
            // share an entry.
            if (a[i].param.compare(b[i].param, Qt::CaseInsensitive) != 0)
                return false;
            break;
        case CallArg::Kind::Literal:
            // The null state is compared apart from the value, so a NULL argument and a non-null
            // one are kept as different calls.
            if (a[i].literal.isNull() != b[i].literal.isNull() || a[i].literal != b[i].literal)
                return false;
            break;
        case CallArg::Kind::ClientCall:
            // Comparing indexes is enough for nested calls: AddClientCall has already merged equal
            // ones, so the same call has the same index.
            if (a[i].clientCall != b[i].clientCall)
                return false;
            break;
        }
    }
    return true;
}

// Built-in functions: name, fewest and most arguments (-1: any number).
struct Builtin {
    const char16_t* name;
    // Both limits are inclusive. COUNT(*) meets its 1 to 1 range because the star is stored as an
    // argument.
    int minArgs;
    int maxArgs;
};

// Looked up by exact upper-case name, and only for a single unquoted name. A name found here is
// taken before the catalog is asked, so adding an entry hides a catalog function of the same plain
// name.
constexpr std::array builtins = {
    Builtin{u"ABS", 1, 1},        Builtin{u"ADD_MONTHS", 2, 2}, Builtin{u"ASCII", 1, 1},
    Builtin{u"AVG", 1, 1},        Builtin{u"CEIL", 1, 1},       Builtin{u"CHR", 1, 1},
    Builtin{u"COALESCE", 1, -1},  Builtin{u"CONCAT", 2, 2},     Builtin{u"COUNT", 1, 1},
    Builtin{u"DECODE", 3, -1},    Builtin{u"DENSE_RANK", 0, 0}, Builtin{u"FIRST_VALUE", 1, 1},
    Builtin{u"FLOOR", 1, 1},      Builtin{u"GREATEST", 1, -1},  Builtin{u"INITCAP", 1, 1},
    Builtin{u"INSTR", 2, 4},      Builtin{u"LAG", 1, 3},        Builtin{u"LAST_DAY", 1, 1},
    Builtin{u"LAST_VALUE", 1, 1}, Builtin{u"LEAD", 1, 3},       Builtin{u"LEAST", 1, -1},
    Builtin{u"LENGTH", 1, 1},     Builtin{u"LOWER", 1, 1},      Builtin{u"LPAD", 2, 3},
    Builtin{u"LTRIM", 1, 2},      Builtin{u"MAX", 1, 1},        Builtin{u"MIN", 1, 1},
    Builtin{u"MOD", 2, 2},        Builtin{u"MONTHS_BETWEEN", 2, 2}, Builtin{u"NULLIF", 2, 2},
    Builtin{u"NVL", 2, 2},        Builtin{u"NVL2", 3, 3},       Builtin{u"POWER", 2, 2},
    Builtin{u"RANK", 0, 0},       Builtin{u"REPLACE", 2, 3},    Builtin{u"ROUND", 1, 2},
    Builtin{u"ROW_NUMBER", 0, 0}, Builtin{u"RPAD", 2, 3},       Builtin{u"RTRIM", 1, 2},
    Builtin{u"SIGN", 1, 1},       Builtin{u"SQRT", 1, 1},       Builtin{u"SUBSTR", 2, 3},
    Builtin{u"SUM", 1, 1},        Builtin{u"TO_CHAR", 1, 2},    Builtin{u"TO_CLOB", 1, 1},
    Builtin{u"TO_DATE", 1, 2},    Builtin{u"TO_NUMBER", 1, 2},  Builtin{u"TRANSLATE", 3, 3},
    Builtin{u"TRIM", 1, 1},       Builtin{u"TRUNC", 1, 2},      Builtin{u"UPPER", 1, 1},
};

const Builtin* FindBuiltin(QStringView name)
{
    for (const Builtin& b : builtins) {
        if (name == QStringView(b.name))
            return &b;
    }
    return nullptr;
}

// The clock words that ParseClientValue folds into a single SYSDATE call.
bool IsClockWord(QStringView word)
{
    return word == u"SYSDATE" || word == u"CURRENT_DATE" || word == u"SYSTIMESTAMP"
        || word == u"CURRENT_TIMESTAMP" || word == u"LOCALTIMESTAMP";
}

// Gives 0 for an empty list, which is what makes a node without children end up with depth 1 in
// Finish.
int DeepestOf(const std::vector<Expr*>& exprs)
{
    int depth = 0;
    for (const Expr* e : exprs)
        depth = std::max(depth, e->depth);
    return depth;
}

int DeepestOf(const std::vector<OrderItem>& items)
{
    int depth = 0;
    for (const OrderItem& item : items)
        depth = std::max(depth, item.expr->depth);
    return depth;
}

} // namespace

// Expects the word in upper case already; a lower-case word is reported as not reserved.
bool IsReservedWord(QStringView upperWord)
{
    return std::find(reservedWords.begin(), reservedWords.end(), upperWord) != reservedWords.end();
}

// The context is held by reference and outlives the parser. macroArgs is null for a statement; for
// a macro body it points to the caller's argument list, which has to stay alive while the body is
// parsed.
Parser::Parser(ParseContext& context, QStringView source, std::vector<Token> tokens,
               const std::vector<Expr*>* macroArgs)
    : context_(context), source_(source), tokens_(std::move(tokens)), macroArgs_(macroArgs)
{
}

// --- cursor ---------------------------------------------------------------

const Token& Parser::Peek(int ahead) const
{
    // Looking past the end gives the last token again, so lookahead needs no bounds check in the
    // callers. This needs a list of at least one token, with End as the last: on an empty list
    // size() - 1 would wrap around.
    const std::size_t i = std::min<std::size_t>(position_ + ahead, tokens_.size() - 1);
    return tokens_[i];
}

// Returns the token under the cursor and steps over it, except at End, where the cursor stays. The
// reference remains good after the step because tokens_ does not change during parsing; several
// methods read a token they have already passed.
const Token& Parser::Next()
{
    const Token& t = Peek();
    if (t.kind != TokenKind::End)
        ++position_;
    return t;
}

bool Parser::AtKeyword(const char* keyword, int ahead) const
{
    return IsKeyword(Peek(ahead), source_, keyword);
}

// Consumes the keyword only when it is there. On false the cursor has not moved, so the Accept
// calls can be chained as alternatives.
bool Parser::AcceptKeyword(const char* keyword)
{
    if (!AtKeyword(keyword))
        return false;
    Next();
    return true;
}

void Parser::ExpectKeyword(const char* keyword)
{
    if (!AcceptKeyword(keyword))
        SyntaxError(QString::fromLatin1(keyword));
}

bool Parser::AtOperator(const char* op, int ahead) const
{
    return IsOperator(Peek(ahead), source_, op);
}

bool Parser::AcceptOperator(const char* op)
{
    if (!AtOperator(op))
        return false;
    Next();
    return true;
}

void Parser::ExpectOperator(const char* op)
{
    if (!AcceptOperator(op))
        SyntaxError(QStringLiteral("'%1'").arg(QString::fromLatin1(op)));
}

// Allows one closing semicolon; a second one, or a further statement after it, is a syntax error.
void Parser::ExpectEnd()
{
    AcceptOperator(";");
    if (!AtEnd())
        SyntaxError(QStringLiteral("fim da instrução"));
}

// Every refusal ends here and throws with the whole statement text attached. Control does not come
// back, so callers go on after it without a return.
void Parser::Refuse(const QString& construct) const
{
    throw SqlTranslationError(construct, context_.statementText);
}

// Reports the token under the cursor as the one found, so it has to be called before that token is
// consumed for the message to point at it.
void Parser::SyntaxError(const QString& expected) const
{
    const Token& t = Peek();
    const QString found = t.kind == TokenKind::End ? QStringLiteral("fim do texto")
                                                   : QStringLiteral("'%1'").arg(TokenText(t));
    QString construct = QStringLiteral("sintaxe: esperado %1, encontrado %2").arg(expected, found);
    // Inside a macro the offending token is not in the statement the user wrote, so the text of
    // the macro is added to the message.
    if (context_.macroDepth > 0)
        construct += QStringLiteral(" (na expansão de: %1)").arg(source_.toString());
    Refuse(construct);
}

// --- names ----------------------------------------------------------------

bool Parser::AtName() const
{
    const Token& t = Peek();
    return t.kind == TokenKind::QuotedIdentifier || t.kind == TokenKind::Identifier;
}

// Accepts any identifier token, reserved or not. Where a reserved word must end a construct
// instead, as with an implied alias, the caller tests IsReservedWord first.
Name Parser::ParseName()
{
    const Token& t = Peek();
    if (t.kind != TokenKind::Identifier && t.kind != TokenKind::QuotedIdentifier)
        SyntaxError(QStringLiteral("um nome"));
    Next();
    return Name{IdentifierName(t, source_), t.kind == TokenKind::QuotedIdentifier};
}

// Reads an optional "@link" after a name and folds it into the schema part of the path, so later
// stages see an ordinary schema.name. Without "@" the path is untouched and the result is empty.
// The link has to be declared in the catalog.
QString Parser::ParseLink(NamePath& path)
{
    if (!AtOperator("@"))
        return {};
    Next();
    const Name link = ParseName();
    if (!context_.catalog.IsDatabaseLink(link.text))
        Refuse(QStringLiteral("database link @%1 não declarado").arg(link.text));
    // The link is carried by the schema part, so a bare name@link has nowhere to put it and is
    // refused.
    if (path.size() < 2)
        SyntaxError(QStringLiteral("esquema.nome@%1").arg(link.text));
    // The schema is the part before the last: in ESQ.TAB it is index 0. A caller has to remove any
    // suffix such as NEXTVAL first, or the object name would be rewritten in its place.
    Name& schema = path[path.size() - 2];
    schema.text = LinkedSchema(schema.text, link.text);
    schema.quoted = false;
    return link.text;
}

NamePath Parser::ParseNamePath()
{
    NamePath path;
    path.push_back(ParseName());
    // Stops before ".*" so that ParseNameExpression can tell t.* from a column. A dot at the very
    // end of the text is left unread too.
    while (AtOperator(".") && Peek(1).kind != TokenKind::End && !IsOperator(Peek(1), source_, "*")) {
        Next();
        path.push_back(ParseName());
    }
    return path;
}

// --- expressions ----------------------------------------------------------

Expr* Parser::NewExpr(ExprKind kind, int begin)
{
    Expr* e = context_.arena.NewExpr();
    e->kind = kind;
    e->begin = begin;
    e->end = begin;
    return e;
}

// Completes a node: its span ends at the last token consumed, and its depth is one more than that
// of its deepest child, wherever that child hangs (args, subquery or window). It has to run after
// the children are attached and the closing token is read, or both values come out too small.
Expr* Parser::Finish(Expr* expr) const
{
    if (position_ > 0)
        expr->end = tokens_[position_ - 1].end;
    int below = DeepestOf(expr->args);
    if (expr->query)
        below = std::max(below, expr->query->depth);
    if (expr->over) {
        below = std::max(below, DeepestOf(expr->over->partition));
        if (expr->over->order)
            below = std::max(below, DeepestOf(*expr->over->order));
    }
    // In a + b * c the columns have depth 1, the product 2 and the sum 3.
    expr->depth = below + 1;
    CheckDepth(expr->depth);
    return expr;
}

// Limits the height of the finished tree. A chain such as a + b + c + ... is built by a loop
// without recursing, yet each operator adds a level that later recursive walks have to descend.
void Parser::CheckDepth(int depth) const
{
    if (depth > kMaxNesting)
        Refuse(TooDeepConstruct());
}

// Counts recursion while it is still going on. NOT NOT NOT ... finishes its first node only after
// the innermost operand is read, so the check in Finish would come too late. The count lives in
// the context, so a macro body adds to that of its caller. The caller keeps the guard in a local
// for as long as it recurses.
NestingGuard Parser::Deeper()
{
    return NestingGuard(context_.nesting, [this] { Refuse(TooDeepConstruct()); });
}

// Sets the depth of a query from its parts. A plain SELECT adds no level of its own; the
// expression or FROM item around it does. A query has to be measured again when clauses are added,
// which is why ParseQuery calls this after ParseSelectCore already did.
void Parser::MeasureQuery(Query* q) const
{
    int depth = 0;
    // Each set operator adds a level on the left: with branches of depth 1, A UNION B has depth 2
    // and A UNION B UNION C has depth 3.
    if (!q->setOp.isEmpty())
        depth = std::max(q->left->depth, q->right->depth) + 1;
    for (const SelectItem& item : q->items)
        depth = std::max(depth, item.expr->depth);
    for (const FromItem* from : q->from)
        depth = std::max(depth, from->depth);
    for (const Expr* e : {q->where, q->having, q->offset, q->fetchFirst})
        if (e)
            depth = std::max(depth, e->depth);
    depth = std::max({depth, DeepestOf(q->groupBy), DeepestOf(q->orderBy)});
    for (const auto& [name, sub] : q->with)
        depth = std::max(depth, sub->depth);
    q->depth = depth;
    CheckDepth(depth);
}

Expr* Parser::ParseExpr()
{
    return ParseOr();
}

// Loosest level. As the operands come from ParseAnd, a OR b AND c groups as a OR (b AND c), and
// the loop makes a OR b OR c lean left.
Expr* Parser::ParseOr()
{
    Expr* left = ParseAnd();
    while (AtKeyword("OR")) {
        Next();
        Expr* e = NewExpr(ExprKind::Binary, left->begin);
        e->text = QStringLiteral("OR");
        e->args = {left, ParseAnd()};
        left = Finish(e);
    }
    return left;
}

Expr* Parser::ParseAnd()
{
    Expr* left = ParseNot();
    while (AtKeyword("AND")) {
        Next();
        Expr* e = NewExpr(ExprKind::Binary, left->begin);
        e->text = QStringLiteral("AND");
        e->args = {left, ParseNot()};
        left = Finish(e);
    }
    return left;
}

// NOT takes a whole comparison: NOT a = b is NOT (a = b). It calls itself for repeated NOTs, hence
// the nesting guard.
Expr* Parser::ParseNot()
{
    if (AtKeyword("NOT")) {
        const NestingGuard level = Deeper();
        const int begin = Next().begin;
        Expr* e = NewExpr(ExprKind::Unary, begin);
        e->text = QStringLiteral("NOT");
        e->args = {ParseNot()};
        return Finish(e);
    }
    return ParseComparison();
}

// Reads at most one comparison or predicate after the left operand; comparisons do not chain, so
// in a = b = c the second "=" is left for the caller. Without a predicate the operand is returned
// as it is.
Expr* Parser::ParseComparison()
{
    Expr* left = ParseAdditive();
    static const char* const comparisons[] = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
    for (const char* op : comparisons) {
        if (AtOperator(op)) {
            Next();
            if (AtKeyword("ANY") || AtKeyword("SOME") || AtKeyword("ALL"))
                Refuse(QStringLiteral("comparação com ANY/SOME/ALL"));
            Expr* e = NewExpr(ExprKind::Binary, left->begin);
            const QString text = QString::fromLatin1(op);
            // The three spellings of "not equal" become "<>", so later stages handle a single
            // form.
            e->text = (text == u"!=" || text == u"^=") ? QStringLiteral("<>") : text;
            e->args = {left, ParseAdditive()};
            return Finish(e);
        }
    }
    if (AtKeyword("IS")) {
        Next();
        Expr* e = NewExpr(ExprKind::IsNull, left->begin);
        e->negated = AcceptKeyword("NOT");
        ExpectKeyword("NULL");
        e->args = {left};
        return Finish(e);
    }
    // NOT is read ahead because NOT BETWEEN, NOT LIKE and NOT IN show their kind only in the next
    // word. The mark lets the cursor go back when none of them follows.
    const int mark = position_;
    const bool negated = AcceptKeyword("NOT");
    if (AcceptKeyword("BETWEEN")) {
        Expr* e = NewExpr(ExprKind::Between, left->begin);
        e->negated = negated;
        // The bounds are read below the AND level. With ParseExpr, the AND in "x BETWEEN 1 AND 5"
        // would be taken as a logical operator and the upper bound would be missing.
        Expr* low = ParseAdditive();
        ExpectKeyword("AND");
        e->args = {left, low, ParseAdditive()};
        return Finish(e);
    }
    if (AcceptKeyword("LIKE")) {
        Expr* e = NewExpr(ExprKind::Like, left->begin);
        e->negated = negated;
        // args holds the value and the pattern, and a third entry only when ESCAPE is written.
        e->args = {left, ParseAdditive()};
        if (AcceptKeyword("ESCAPE"))
            e->args.push_back(ParseAdditive());
        return Finish(e);
    }
    if (AcceptKeyword("IN")) {
        ExpectOperator("(");
        // Both forms start with "IN (", so the choice is made by looking at what follows the
        // parenthesis. A query goes into e->query, a list into args.
        if (AtQueryStart()) {
            Expr* e = NewExpr(ExprKind::InQuery, left->begin);
            e->negated = negated;
            e->args = {left};
            e->query = ParseQuery();
            ExpectOperator(")");
            return Finish(e);
        }
        Expr* e = NewExpr(ExprKind::InList, left->begin);
        e->negated = negated;
        // args[0] is the value tested and the rest are the candidates: x IN (1, 2) gives x, 1, 2.
        e->args = {left};
        do {
            e->args.push_back(ParseExpr());
        } while (AcceptOperator(","));
        ExpectOperator(")");
        return Finish(e);
    }
    // The NOT belongs to something else, so it is given back for the caller to see.
    if (negated)
        Rewind(mark);
    return left;
}

// "||" has the same rank as "+" and "-", and all three lean left: 10 - 3 - 2 is (10 - 3) - 2, and
// a || b + c is (a || b) + c.
Expr* Parser::ParseAdditive()
{
    Expr* left = ParseMultiplicative();
    for (;;) {
        const char* op = AtOperator("+") ? "+" : AtOperator("-") ? "-" : AtOperator("||") ? "||" : nullptr;
        if (!op)
            return left;
        Next();
        Expr* e = NewExpr(ExprKind::Binary, left->begin);
        e->text = QString::fromLatin1(op);
        e->args = {left, ParseMultiplicative()};
        left = Finish(e);
    }
}

Expr* Parser::ParseMultiplicative()
{
    Expr* left = ParseUnary();
    for (;;) {
        const char* op = AtOperator("*") ? "*" : AtOperator("/") ? "/" : nullptr;
        if (!op)
            return left;
        Next();
        Expr* e = NewExpr(ExprKind::Binary, left->begin);
        e->text = QString::fromLatin1(op);
        e->args = {left, ParseUnary()};
        left = Finish(e);
    }
}

// A sign binds tighter than "*", so -a * b is (-a) * b. Signs may be repeated, each one a level of
// recursion under the guard.
Expr* Parser::ParseUnary()
{
    if (AtOperator("-") || AtOperator("+")) {
        const NestingGuard level = Deeper();
        const Token& t = Next();
        Expr* e = NewExpr(ExprKind::Unary, t.begin);
        e->text = TokenText(t);
        e->args = {ParseUnary()};
        return Finish(e);
    }
    if (AtKeyword("PRIOR"))
        Refuse(QStringLiteral("PRIOR (consulta hierárquica)"));
    return ParsePrimary();
}

// Looks through a run of opening parentheses for SELECT or WITH without moving the cursor, so
// "((SELECT" counts as a query and "((a" does not.
bool Parser::AtQueryStart(int ahead) const
{
    int k = ahead;
    while (IsOperator(Peek(k), source_, "("))
        ++k;
    return AtKeyword("SELECT", k) || AtKeyword("WITH", k);
}

// Tightest level: literals, parameters, parenthesised forms and names. The token t is still used
// after Next, which is allowed because the token list stays as it is.
Expr* Parser::ParsePrimary()
{
    const Token& t = Peek();
    const int begin = t.begin;
    switch (t.kind) {
    case TokenKind::Number: {
        Next();
        Expr* e = NewExpr(ExprKind::Number, begin);
        e->text = TokenText(t);
        return Finish(e);
    }
    case TokenKind::String: {
        Next();
        const QString value = StringValue(t, source_);
        // Oracle treats '' as NULL, so an empty string literal becomes a Null node here and later
        // stages need no special case.
        Expr* e = NewExpr(value.isEmpty() ? ExprKind::Null : ExprKind::String, begin);
        e->text = value;
        return Finish(e);
    }
    case TokenKind::Param: {
        Next();
        Expr* e = NewExpr(ExprKind::Param, begin);
        e->text = ParamName(t, source_);
        return Finish(e);
    }
    case TokenKind::MacroArg: {
        Next();
        // The digits after the marker character count from 1, the list from 0: argument 2 is index
        // 1. Digits that do not parse give 0 and so index -1, which the range check refuses.
        const int index = TokenText(t).mid(1).toInt() - 1;
        if (!macroArgs_ || index < 0 || index >= int(macroArgs_->size()))
            SyntaxError(QStringLiteral("argumento da macro dentro do número de argumentos"));
        // Returns the caller's own node, not a copy. A macro that uses an argument twice has the
        // same node at two places in the tree, so changing it in one place changes both. Finish is
        // not called, as it would replace the node's span with a position in the macro text.
        return (*macroArgs_)[index];
    }
    case TokenKind::LiteralColon:
        Refuse(QStringLiteral("'::' fora de comentário"));
    case TokenKind::Operator:
        if (AtOperator("(")) {
            Next();
            // A parenthesis opens a scalar subquery, a tuple or plain grouping. Grouping makes no
            // node: the shape of the tree already says what belongs together.
            if (AtQueryStart()) {
                Expr* e = NewExpr(ExprKind::Subquery, begin);
                e->query = ParseQuery();
                ExpectOperator(")");
                return Finish(e);
            }
            Expr* first = ParseExpr();
            if (AtOperator("+") && AtOperator(")", 1))
                Refuse(QStringLiteral("junção externa (+)"));
            if (AtOperator(",")) {
                Expr* e = NewExpr(ExprKind::Tuple, begin);
                e->args = {first};
                while (AcceptOperator(","))
                    e->args.push_back(ParseExpr());
                ExpectOperator(")");
                return Finish(e);
            }
            ExpectOperator(")");
            // Keep the parenthesis in the span so that generated names read
            // as written.
            return first;
        }
        SyntaxError(QStringLiteral("uma expressão"));
    case TokenKind::Identifier:
    case TokenKind::QuotedIdentifier:
        return ParseNameExpression(begin);
    case TokenKind::End:
        break;
    }
    SyntaxError(QStringLiteral("uma expressão"));
}

// Tells apart everything that starts with a name. The order of the tests matters: special words
// come first, then forms known by the tokens after the name, and what nothing else claims becomes
// a Column. Quoted names skip the special words, so "SYSDATE" in double quotes is a column.
Expr* Parser::ParseNameExpression(int begin)
{
    if (Peek().kind == TokenKind::Identifier) {
        if (Expr* keyword = ParseKeywordExpression(begin))
            return keyword;
    }
    NamePath path = ParseNamePath();
    if (AtOperator(".") && IsOperator(Peek(1), source_, "*")) {
        Next();
        Next();
        Expr* e = NewExpr(ExprKind::Star, begin);
        e->path = std::move(path);
        return Finish(e);
    }
    const Name& last = path.back();
    if (path.size() >= 2 && !last.quoted && (last.text == u"NEXTVAL" || last.text == u"CURRVAL")) {
        Expr* e = NewExpr(ExprKind::Sequence, begin);
        e->text = last.text;
        // NEXTVAL is removed before the link is read. In ESQ.SEQ.NEXTVAL@L this leaves ESQ, SEQ,
        // so ParseLink rewrites ESQ and not SEQ.
        path.pop_back();
        ParseLink(path);
        e->path = std::move(path);
        return Finish(e);
    }
    // Tested before the call below, which would otherwise take the (+) of an outer join for an
    // argument list.
    if (AtOperator("(") && AtOperator("+", 1) && AtOperator(")", 2))
        Refuse(QStringLiteral("junção externa (+)"));
    if (AtOperator("("))
        return ParseCall(path, begin);
    if (!last.quoted && last.text == u"ROWID") {
        Expr* e = NewExpr(ExprKind::RowId, begin);
        path.pop_back();
        e->path = std::move(path);
        return Finish(e);
    }
    if (path.size() == 1 && !path[0].quoted) {
        if (Expr* clientValue = ParseClientValue(path[0].text, begin))
            return clientValue;
    }
    // schema.function or schema.package.function without parentheses
    if (path.size() >= 2 && !path[0].quoted && context_.catalog.IsSchema(path[0].text)) {
        const FunctionInfo info = context_.catalog.Function(JoinPath(path));
        // With a known schema in front, two parts are taken as a call even when the catalog has no
        // such function, so ParseCall refuses the name instead of passing it on as a column. With
        // three or more parts an unknown name falls through, as it can be schema.table.column.
        if (info.kind != FunctionInfo::Kind::None || path.size() == 2)
            return ParseCall(path, begin);  // no arguments follow
    }
    Expr* e = NewExpr(ExprKind::Column, begin);
    e->path = std::move(path);
    return Finish(e);
}

// NULL, CASE, EXISTS (...), DATE '...', CAST and EXTRACT; nullptr when the
// identifier is none of them. Oracle constructs the translator cannot
// carry are refused by name.
Expr* Parser::ParseKeywordExpression(int begin)
{
    const QString word = IdentifierName(Peek(), source_);
    if (word == u"NULL") {
        Next();
        return Finish(NewExpr(ExprKind::Null, begin));
    }
    if (word == u"ROWNUM")
        Refuse(QStringLiteral("ROWNUM (use FETCH FIRST n ROWS ONLY)"));
    // LEVEL followed by a dot is read as the first part of a path, such as a table alias, and is
    // let through.
    if (word == u"LEVEL" && !AtOperator(".", 1))
        Refuse(QStringLiteral("LEVEL (consulta hierárquica)"));
    if (word == u"CASE") {
        Next();
        return ParseCase(begin);
    }
    if (word == u"EXISTS" && AtOperator("(", 1)) {
        Next();
        ExpectOperator("(");
        Expr* e = NewExpr(ExprKind::Exists, begin);
        e->query = ParseQuery();
        ExpectOperator(")");
        return Finish(e);
    }
    // DATE and TIMESTAMP start a literal only before a string, so a column with such a name can
    // still be read.
    if ((word == u"DATE" || word == u"TIMESTAMP") && Peek(1).kind == TokenKind::String) {
        Next();
        Expr* e = NewExpr(ExprKind::DateLiteral, begin);
        e->text = StringValue(Next(), source_);
        return Finish(e);
    }
    if (word == u"CAST" && AtOperator("(", 1))
        return ParseCast(begin);
    if (word == u"EXTRACT" && AtOperator("(", 1)) {
        // Passes the word and its parenthesis, both already checked. The field name is kept in
        // text and the value it is taken from in args[0].
        Next();
        Next();
        Expr* e = NewExpr(ExprKind::Extract, begin);
        e->text = ParseName().text;
        ExpectKeyword("FROM");
        e->args = {ParseExpr()};
        ExpectOperator(")");
        return Finish(e);
    }
    return nullptr;
}

// CAST(expr AS TYPE[(precision[, scale])])
Expr* Parser::ParseCast(int begin)
{
    Next();
    Next();
    Expr* e = NewExpr(ExprKind::Cast, begin);
    e->args = {ParseExpr()};
    ExpectKeyword("AS");
    e->text = ParseName().text;
    if (AcceptOperator("(")) {
        // The type is put together again without blanks: NUMBER ( 10 , 2 ) gives "NUMBER(10,2)".
        e->text += u'(' + TokenText(Next());
        while (AcceptOperator(","))
            e->text += u',' + TokenText(Next());
        ExpectOperator(")");
        e->text += u')';
    }
    ExpectOperator(")");
    return Finish(e);
}

// SYSDATE and its kin, USER and UID: values the client binds to the
// statement; nullptr for any other word.
Expr* Parser::ParseClientValue(const QString& word, int begin)
{
    if (!IsClockWord(word) && word != u"USER" && word != u"UID")
        return nullptr;
    ClientCall call;
    // All clock words are recorded as SYSDATE, so SYSDATE and CURRENT_DATE in one statement share
    // a single entry and a single index.
    call.function = IsClockWord(word) ? QStringLiteral("SYSDATE") : word;
    call.result = word == u"UID" ? ValueType::Number : word == u"USER" ? ValueType::Text : ValueType::Date;
    Expr* e = NewExpr(ExprKind::ClientValue, begin);
    e->valueType = call.result;
    e->index = AddClientCall(std::move(call));
    return Finish(e);
}

// Without an opening parenthesis it consumes nothing and returns no arguments. This lets ParseCall
// serve functions written without parentheses; "()" gives the same empty list.
std::vector<Expr*> Parser::ParseArgumentList()
{
    std::vector<Expr*> args;
    if (!AcceptOperator("("))
        return args;
    if (AcceptOperator(")"))
        return args;
    do {
        args.push_back(ParseExpr());
    } while (AcceptOperator(","));
    ExpectOperator(")");
    return args;
}

// Resolves a function name in order: built-in, macro, then a function evaluated by the client.
// Only the built-in stays a Call node. Unknown names and table functions outside FROM are refused.
Expr* Parser::ParseCall(const NamePath& path, int begin)
{
    const QString name = JoinPath(path);
    if (path.size() == 1 && !path[0].quoted && FindBuiltin(name))
        return ParseBuiltinCall(name, begin);

    const FunctionInfo info = context_.catalog.Function(name);
    if (info.kind == FunctionInfo::Kind::None) {
        if (path.size() == 1 && (name == u"USERENV" || name == u"SYS_CONTEXT"))
            Refuse(QStringLiteral("função %1").arg(name));
        Refuse(QStringLiteral("função desconhecida %1").arg(name));
    }
    if (info.kind == FunctionInfo::Kind::TableFunction)
        Refuse(QStringLiteral("função de tabela %1 fora de FROM TABLE(...)").arg(name));
    const std::vector<Expr*> args = ParseArgumentList();
    if (info.kind == FunctionInfo::Kind::SqlMacro)
        return ExpandMacro(name, info.macro, args, begin);

    ClientCall call;
    call.function = name;
    call.result = info.result;
    // Arguments are parsed and recorded before the call itself, so nested calls have lower
    // indexes. In an empty list, F(SYSDATE) puts SYSDATE at 0 and F at 1.
    for (const Expr* arg : args)
        call.args.push_back(ToCallArg(arg, name));
    Expr* e = NewExpr(ExprKind::ClientValue, begin);
    e->valueType = call.result;
    e->index = AddClientCall(std::move(call));
    return Finish(e);
}

// Parses the macro body with a parser of its own over the same context, so client calls found in
// the body join the same lists. The arguments are already parsed nodes, which the body refers to
// by number; they are not pasted in as text.
Expr* Parser::ExpandMacro(const QString& name, const QString& macro, const std::vector<Expr*>& args,
                          int begin)
{
    // The limit stops a macro that calls itself, directly or through another. Sixteen expansions
    // may be open at once, and the next is refused.
    if (context_.macroDepth >= 16)
        Refuse(QStringLiteral("macro %1 expandida recursivamente").arg(name));
    TokenizeResult tokens = Tokenize(macro, true);
    if (!tokens.error.isEmpty())
        Refuse(QStringLiteral("macro %1: %2").arg(name, tokens.error));
    ++context_.macroDepth;
    Parser inner(context_, macro, std::move(tokens.tokens), &args);
    Expr* expansion = inner.ParseExpr();
    // The body has to be a single expression; tokens left over are an error, not ignored.
    if (!inner.AtEnd())
        inner.SyntaxError(QStringLiteral("fim da macro %1").arg(name));
    --context_.macroDepth;
    // The expansion stands where the call was written.
    Expr* e = NewExpr(ExprKind::Unary, begin);
    e->text = QString();  // a parenthesis: keeps the expansion whole inside any operator
    e->args = {expansion};
    return Finish(e);
}

// Reads the arguments and the clauses that may follow the closing parenthesis. TRIM has a syntax
// of its own and returns early, before the argument count is checked.
Expr* Parser::ParseBuiltinCall(const QString& name, int begin)
{
    const Builtin* builtin = FindBuiltin(name);
    ExpectOperator("(");
    Expr* e = NewExpr(ExprKind::Call, begin);
    e->text = name;
    if (name == u"TRIM") {
        // TRIM([LEADING|TRAILING|BOTH] [set] FROM x) -> LTRIM/RTRIM/TRIM(x, set)
        QString side;
        if (AtKeyword("LEADING") || AtKeyword("TRAILING") || AtKeyword("BOTH"))
            side = IdentifierName(Next(), source_);
        // The set of characters may be left out after a side word: TRIM(BOTH FROM x). Then first
        // stays null and only x becomes an argument.
        Expr* first = (AtKeyword("FROM") && !side.isEmpty()) ? nullptr : ParseExpr();
        if (AcceptKeyword("FROM")) {
            Expr* subject = ParseExpr();
            // TRIM(LEADING '0' FROM x) becomes LTRIM with args x, '0', and TRIM('0' FROM x)
            // becomes TRIM with args x, '0'. The subject comes first, the reverse of the written
            // order.
            e->text = side == u"LEADING" ? QStringLiteral("LTRIM")
                    : side == u"TRAILING" ? QStringLiteral("RTRIM") : QStringLiteral("TRIM");
            e->args = {subject};
            if (first)
                e->args.push_back(first);
        } else {
            // A side word makes sense only with FROM, so TRIM(LEADING x) is a syntax error.
            if (!side.isEmpty())
                SyntaxError(QStringLiteral("FROM"));
            e->args = {first};
        }
        ExpectOperator(")");
        return Finish(e);
    }
    if (AtOperator("*") && name == u"COUNT") {
        Next();
        e->args = {Finish(NewExpr(ExprKind::Star, begin))};
    } else if (!AtOperator(")")) {
        // ALL is the default and is read without being recorded; only DISTINCT, or its synonym
        // UNIQUE, sets the flag.
        if (AcceptKeyword("DISTINCT") || AcceptKeyword("UNIQUE"))
            e->distinct = true;
        else
            AcceptKeyword("ALL");
        do {
            e->args.push_back(ParseExpr());
        } while (AcceptOperator(","));
    }
    ExpectOperator(")");
    const int count = int(e->args.size());
    // A negative maxArgs switches the upper check off, so COALESCE takes one argument or more.
    if (count < builtin->minArgs || (builtin->maxArgs >= 0 && count > builtin->maxArgs))
        Refuse(QStringLiteral("%1 com %2 argumento(s)").arg(name).arg(count));
    if (AtKeyword("WITHIN"))
        Refuse(QStringLiteral("%1 WITHIN GROUP").arg(name));
    if (AtKeyword("KEEP"))
        Refuse(QStringLiteral("%1 KEEP (DENSE_RANK ...)").arg(name));
    // OVER is optional for an aggregate such as SUM, which works with or without a window. The
    // ranking and offset functions named below have no meaning without one, so its absence is an
    // error.
    if (AtKeyword("OVER"))
        e->over = ParseOver();
    else if (name == u"ROW_NUMBER" || name == u"RANK" || name == u"DENSE_RANK" || name == u"LAG"
             || name == u"LEAD" || name == u"FIRST_VALUE" || name == u"LAST_VALUE")
        SyntaxError(QStringLiteral("OVER (...)"));
    return Finish(e);
}

Window* Parser::ParseOver()
{
    ExpectKeyword("OVER");
    ExpectOperator("(");
    Window* w = context_.arena.NewWindow();
    if (AcceptKeyword("PARTITION")) {
        ExpectKeyword("BY");
        do {
            w->partition.push_back(ParseExpr());
        } while (AcceptOperator(","));
    }
    if (AtKeyword("ORDER")) {
        Next();
        ExpectKeyword("BY");
        // order stays null when the window has no ORDER BY, and Finish tests for that before it
        // measures the list.
        w->order = context_.arena.NewOrder();
        *w->order = ParseOrderList();
    }
    if (AtKeyword("ROWS") || AtKeyword("RANGE")) {
        // The frame is written alike on every backend: keep its words.
        while (!AtOperator(")") && !AtEnd()) {
            const Token& t = Next();
            // Only words and numbers are accepted in a frame, as it is kept as text; a parameter
            // or an operator could not be translated from there. The words are joined by single
            // blanks, as in "ROWS BETWEEN 1 PRECEDING AND CURRENT ROW".
            if (t.kind != TokenKind::Identifier && t.kind != TokenKind::Number)
                SyntaxError(QStringLiteral("cláusula ROWS/RANGE"));
            if (!w->frame.isEmpty())
                w->frame += u' ';
            w->frame += t.kind == TokenKind::Identifier ? IdentifierName(t, source_) : TokenText(t);
        }
    }
    ExpectOperator(")");
    return w;
}

// Stores the parts flat in args: the subject if there is one, the WHEN and THEN pairs, then ELSE.
// CASE x WHEN 1 THEN 'a' ELSE 'b' END gives x, 1, 'a', 'b'. The two flags are needed to read the
// list back: three entries can be a subject with one pair or one pair with an ELSE.
Expr* Parser::ParseCase(int begin)
{
    const NestingGuard level = Deeper();
    Expr* e = NewExpr(ExprKind::Case, begin);
    if (!AtKeyword("WHEN")) {
        e->caseHasSubject = true;
        e->args.push_back(ParseExpr());
    }
    if (!AtKeyword("WHEN"))
        SyntaxError(QStringLiteral("WHEN"));
    while (AcceptKeyword("WHEN")) {
        e->args.push_back(ParseExpr());
        ExpectKeyword("THEN");
        e->args.push_back(ParseExpr());
    }
    if (AcceptKeyword("ELSE")) {
        e->caseHasElse = true;
        e->args.push_back(ParseExpr());
    }
    ExpectKeyword("END");
    return Finish(e);
}

std::vector<OrderItem> Parser::ParseOrderList()
{
    std::vector<OrderItem> items;
    do {
        OrderItem item;
        item.expr = ParseExpr();
        if (AcceptKeyword("ASC")) {
            // Records that a direction was written, which tells "ORDER BY a ASC" from plain "ORDER
            // BY a"; both leave descending unset.
            item.explicitDirection = true;
        } else if (AcceptKeyword("DESC")) {
            item.explicitDirection = true;
            item.descending = true;
        }
        if (AcceptKeyword("NULLS")) {
            if (AcceptKeyword("FIRST"))
                item.nulls = 1;
            else {
                ExpectKeyword("LAST");
                item.nulls = 2;
            }
        }
        items.push_back(item);
    } while (AcceptOperator(","));
    return items;
}

// Converts an argument into a form the client can evaluate without the database: a parameter, a
// literal or another client call. Anything that depends on a row or needs calculation, such as a
// column or a sum, is refused with its text.
CallArg Parser::ToCallArg(const Expr* expr, const QString& function) const
{
    CallArg arg;
    const Expr* e = expr;
    bool negative = false;
    // Strips signs and the empty-text Unary that ExpandMacro puts around an expansion, so a macro
    // that yields a literal is still accepted. Two minus signs cancel: - -5 is 5.
    while (e->kind == ExprKind::Unary && (e->text == u"-" || e->text == u"+" || e->text.isEmpty())) {
        if (e->text == u"-")
            negative = !negative;
        e = e->args[0];
    }
    switch (e->kind) {
    case ExprKind::Param:
        // A sign can be applied here to a number only. For a parameter, a string or a client call
        // the value is not known yet, so a minus leads to the refusal below.
        if (!negative) {
            arg.kind = CallArg::Kind::Param;
            arg.param = e->text;
            return arg;
        }
        break;
    case ExprKind::Number: {
        arg.kind = CallArg::Kind::Literal;
        bool isInteger = false;
        // Whole numbers stay integers. Text with a decimal part, or too large for 64 bits, fails
        // this conversion and is stored as a double.
        const qlonglong integer = e->text.toLongLong(&isInteger);
        if (isInteger)
            arg.literal = negative ? -integer : integer;
        else
            arg.literal = negative ? -e->text.toDouble() : e->text.toDouble();
        return arg;
    }
    case ExprKind::String:
        if (!negative) {
            arg.kind = CallArg::Kind::Literal;
            arg.literal = e->text;
            return arg;
        }
        break;
    // A sign does not matter here, as -NULL is NULL. The literal is left unset to stand for it.
    case ExprKind::Null:
        arg.kind = CallArg::Kind::Literal;
        return arg;
    case ExprKind::ClientValue:
        if (!negative) {
            arg.kind = CallArg::Kind::ClientCall;
            arg.clientCall = e->index;
            return arg;
        }
        break;
    default:
        break;
    }
    Refuse(QStringLiteral("argumento de %1 que não é parâmetro, literal nem função avaliada no cliente: %2")
               .arg(function, context_.statementText.mid(expr->begin, expr->end - expr->begin)));
}

// Returns the index of an equal call if there is one, else appends. Nodes keep these indexes, so
// entries must not be removed or reordered afterwards.
int Parser::AddClientCall(ClientCall call)
{
    auto& calls = *context_.clientCalls;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].function == call.function && SameArgs(calls[i].args, call.args))
            return int(i);
    }
    calls.push_back(std::move(call));
    return int(calls.size()) - 1;
}

// --- queries --------------------------------------------------------------

Query* Parser::ParseQuery()
{
    // Held aside until the end, because the query that receives the WITH list is known only after
    // the set operators have been read.
    std::vector<std::pair<Name, Query*>> with;
    if (AcceptKeyword("WITH")) {
        do {
            Name name = ParseName();
            ExpectKeyword("AS");
            ExpectOperator("(");
            Query* q = ParseQuery();
            ExpectOperator(")");
            with.emplace_back(std::move(name), q);
        } while (AcceptOperator(","));
    }
    // Set operators have equal rank and lean left: A UNION B INTERSECT C is (A UNION B) INTERSECT
    // C. Each round wraps the result so far as the left side of a new query.
    Query* left = ParseSetOperand();
    for (;;) {
        QString op;
        if (AcceptKeyword("UNION"))
            op = AcceptKeyword("ALL") ? QStringLiteral("UNION ALL") : QStringLiteral("UNION");
        else if (AcceptKeyword("MINUS") || AcceptKeyword("EXCEPT"))
            op = QStringLiteral("MINUS");
        else if (AcceptKeyword("INTERSECT"))
            op = QStringLiteral("INTERSECT");
        else
            break;
        Query* set = context_.arena.NewQuery();
        set->setOp = op;
        set->left = left;
        set->right = ParseSetOperand();
        // Measured at once, because the next round reads the depth of its left side.
        MeasureQuery(set);
        left = set;
    }
    // After a set operator, left is the combined query, so ORDER BY and the clauses below apply to
    // the whole result and not to the last branch.
    if (AtKeyword("ORDER")) {
        Next();
        ExpectKeyword("BY");
        left->orderBy = ParseOrderList();
    }
    if (AcceptKeyword("OFFSET")) {
        left->offset = ParseAdditive();
        if (!AcceptKeyword("ROWS"))
            ExpectKeyword("ROW");
    }
    if (AcceptKeyword("FETCH")) {
        if (!AcceptKeyword("FIRST"))
            ExpectKeyword("NEXT");
        left->fetchFirst = ParseAdditive();
        if (AtKeyword("PERCENT"))
            Refuse(QStringLiteral("FETCH FIRST n PERCENT"));
        if (!AcceptKeyword("ROWS"))
            ExpectKeyword("ROW");
        if (AtKeyword("WITH"))
            Refuse(QStringLiteral("FETCH FIRST ... WITH TIES"));
        ExpectKeyword("ONLY");
    }
    if (AtKeyword("FOR") && AtKeyword("UPDATE", 1)) {
        Next();
        Next();
        left->forUpdate = true;
        // The columns after OF are checked for syntax and then dropped; only the fact that the
        // query locks is kept.
        if (AcceptKeyword("OF")) {
            do {
                ParseNamePath();
            } while (AcceptOperator(","));
        }
        if (AcceptKeyword("NOWAIT"))
            left->noWait = true;
        else if (AtKeyword("WAIT") || AtKeyword("SKIP"))
            Refuse(QStringLiteral("FOR UPDATE WAIT/SKIP LOCKED"));
    }
    left->with = std::move(with);
    MeasureQuery(left);
    return left;
}

// A parenthesised query is parsed whole, which keeps the grouping in A MINUS (B UNION C). Without
// the parenthesis a single SELECT is read, so the operator after it is left to the loop in
// ParseQuery.
Query* Parser::ParseSetOperand()
{
    if (AtOperator("(") && AtQueryStart(1)) {
        Next();
        Query* q = ParseQuery();
        ExpectOperator(")");
        return q;
    }
    return ParseSelectCore();
}

// Reads one SELECT up to HAVING, in fixed clause order; FROM is required. ORDER BY and what
// follows it are left to ParseQuery, since they may belong to a set operation.
Query* Parser::ParseSelectCore()
{
    ExpectKeyword("SELECT");
    Query* q = context_.arena.NewQuery();
    // Positions inside the query count in this parser's text, which in a macro is the macro body
    // and not the statement.
    q->source = source_;
    if (AcceptKeyword("DISTINCT") || AcceptKeyword("UNIQUE"))
        q->distinct = true;
    else
        AcceptKeyword("ALL");
    ParseSelectList(q);
    if (AtKeyword("INTO"))
        Refuse(QStringLiteral("SELECT ... INTO"));
    ExpectKeyword("FROM");
    do {
        q->from.push_back(ParseFromItem());
    } while (AcceptOperator(","));
    if (AcceptKeyword("WHERE"))
        q->where = ParseExpr();
    if (AtKeyword("CONNECT") || (AtKeyword("START") && AtKeyword("WITH", 1)))
        Refuse(QStringLiteral("CONNECT BY / START WITH"));
    if (AtKeyword("GROUP")) {
        Next();
        ExpectKeyword("BY");
        do {
            q->groupBy.push_back(ParseExpr());
        } while (AcceptOperator(","));
    }
    if (AcceptKeyword("HAVING"))
        q->having = ParseExpr();
    if (AtKeyword("MODEL") || AtKeyword("PIVOT") || AtKeyword("UNPIVOT"))
        Refuse(IdentifierName(Peek(), source_));
    MeasureQuery(q);
    return q;
}

// Reads "*" here, while t.* comes through ParseExpr. A name right after an expression is its alias
// unless it is reserved, so in "SELECT a FROM t" the word FROM ends the list.
void Parser::ParseSelectList(Query* query)
{
    do {
        SelectItem item;
        if (AtOperator("*")) {
            const int begin = Next().begin;
            item.expr = Finish(NewExpr(ExprKind::Star, begin));
        } else {
            item.expr = ParseExpr();
            if (AcceptKeyword("AS")) {
                item.alias = ParseName();
                item.hasAlias = true;
            } else if (Peek().kind == TokenKind::QuotedIdentifier
                       || (Peek().kind == TokenKind::Identifier
                           && !IsReservedWord(IdentifierName(Peek(), source_)))) {
                item.alias = ParseName();
                item.hasAlias = true;
            }
        }
        query->items.push_back(std::move(item));
    } while (AcceptOperator(","));
}

// Same rule as for select items: after AS any name will do, without AS a reserved word is left
// alone. In "FROM a LEFT JOIN b" this keeps LEFT from becoming the alias of a.
void Parser::ParseAliasOf(FromItem* item)
{
    if (AcceptKeyword("AS")) {
        item->alias = ParseName();
        item->hasAlias = true;
        return;
    }
    const Token& t = Peek();
    if (t.kind == TokenKind::QuotedIdentifier
        || (t.kind == TokenKind::Identifier && !IsReservedWord(IdentifierName(t, source_)))) {
        item->alias = ParseName();
        item->hasAlias = true;
    }
}

// Reads one operand of a join: a parenthesised join, a subquery, TABLE(function(...)) or a plain
// table. Joins between operands are left to ParseFromItem.
FromItem* Parser::ParseTableReference()
{
    FromItem* item = context_.arena.NewFrom();
    if (AtOperator("(")) {
        Next();
        if (!AtQueryStart()) {
            // a parenthesised join
            FromItem* inner = ParseFromItem();
            ExpectOperator(")");
            return inner;
        }
        item->kind = FromItem::Kind::Subquery;
        item->query = ParseQuery();
        // FROM items do not go through Finish, so the level added by the subquery is counted and
        // checked here.
        item->depth = item->query->depth + 1;
        CheckDepth(item->depth);
        ExpectOperator(")");
        ParseAliasOf(item);
        return item;
    }
    if (AtKeyword("TABLE") && AtOperator("(", 1)) {
        Next();
        Next();
        const NamePath path = ParseNamePath();
        const QString name = JoinPath(path);
        const FunctionInfo info = context_.catalog.Function(name);
        if (info.kind != FunctionInfo::Kind::TableFunction)
            Refuse(QStringLiteral("TABLE(%1): não é função de tabela conhecida").arg(name));
        TableCall call;
        call.function = name;
        for (const Expr* arg : ParseArgumentList())
            call.args.push_back(ToCallArg(arg, name));
        // Closes TABLE( itself; the parenthesis of the function's arguments was read by
        // ParseArgumentList.
        ExpectOperator(")");
        auto& calls = *context_.tableCalls;
        // The number makes the name unique within the statement, as table calls are not merged:
        // the same function used twice gets two names. It counts from 1, so the first call of F is
        // NE_TF_F_1 while its tableCall index is 0.
        call.tableName = QStringLiteral("NE_TF_%1_%2").arg(path.back().text).arg(calls.size() + 1);
        calls.push_back(std::move(call));
        item->kind = FromItem::Kind::TableFunction;
        item->tableCall = int(calls.size()) - 1;
        ParseAliasOf(item);
        return item;
    }
    item->kind = FromItem::Kind::Table;
    item->table = ParseNamePath();
    if (item->table.size() > 2)
        SyntaxError(QStringLiteral("esquema.tabela"));
    ParseLink(item->table);
    if (AtKeyword("PARTITION") || AtKeyword("SAMPLE"))
        Refuse(IdentifierName(Peek(), source_));
    ParseAliasOf(item);
    return item;
}

// Builds joins leaning left: a JOIN b ON ... JOIN c ON ... has (a JOIN b) as the left side of the
// second join. It returns at the first word that starts no join, such as WHERE or a comma.
FromItem* Parser::ParseFromItem()
{
    FromItem* left = ParseTableReference();
    for (;;) {
        QString type;
        const int mark = position_;
        // The comma expression makes JOIN compulsory once INNER has been consumed, while a plain
        // JOIN passes on the first test.
        if (AcceptKeyword("JOIN") || (AcceptKeyword("INNER") && (ExpectKeyword("JOIN"), true))) {
            type = QStringLiteral("JOIN");
        } else if (AtKeyword("LEFT") || AtKeyword("RIGHT") || AtKeyword("FULL")) {
            // OUTER is read and dropped, so LEFT JOIN and LEFT OUTER JOIN both give "LEFT JOIN".
            type = IdentifierName(Next(), source_) + QStringLiteral(" JOIN");
            AcceptKeyword("OUTER");
            ExpectKeyword("JOIN");
        } else if (AcceptKeyword("CROSS")) {
            ExpectKeyword("JOIN");
            type = QStringLiteral("CROSS JOIN");
        } else if (AcceptKeyword("NATURAL")) {
            ExpectKeyword("JOIN");
            type = QStringLiteral("NATURAL JOIN");
        } else {
            Rewind(mark);
            return left;
        }
        FromItem* join = context_.arena.NewFrom();
        join->kind = FromItem::Kind::Join;
        join->joinType = type;
        join->left = left;
        // The right side is a single table reference, not a further chain, so the ON or USING that
        // follows belongs to this join.
        join->right = ParseTableReference();
        // CROSS and NATURAL joins take no condition; the others need either USING or ON.
        if (type != u"CROSS JOIN" && type != u"NATURAL JOIN") {
            if (AcceptKeyword("USING")) {
                ExpectOperator("(");
                do {
                    join->usingColumns.push_back(ParseName());
                } while (AcceptOperator(","));
                ExpectOperator(")");
            } else {
                ExpectKeyword("ON");
                join->on = ParseExpr();
            }
        }
        // Each join adds a level, so a long chain of joins reaches the same limit as a deep
        // expression. A join without ON counts 0 for the condition.
        join->depth = std::max({join->left->depth, join->right->depth, join->on ? join->on->depth : 0}) + 1;
        CheckDepth(join->depth);
        left = join;
    }
}

} // namespace ne::data::sql
