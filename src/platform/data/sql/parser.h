#pragma once
// Recursive-descent parser of the house SQL subset: expressions with
// Oracle's precedence, queries, and the token cursor the statement parser
// uses. Function names are resolved while parsing: client-evaluated calls
// become ClientValue nodes, SQL macros are expanded in place, TABLE(fn(..))
// becomes a table call.
#include "platform/data/sql/ast.h"
#include "platform/data/sql/tokenizer.h"

namespace ne::data::sql {

struct ParseContext {
    const Catalog& catalog;
    Arena& arena;
    QStringView statementText;  // the whole house statement, for error messages
    std::vector<ClientCall>* clientCalls = nullptr;
    std::vector<TableCall>* tableCalls = nullptr;
    int macroDepth = 0;
    // Prefix operators and CASE being read inside each other (parentheses are
    // bounded by the tokenizer).
    int nesting = 0;
};

class Parser {
public:
    // `macroArgs`: the argument trees that $1..$n stand for (SQL macros).
    Parser(ParseContext& context, QStringView source, std::vector<Token> tokens,
           const std::vector<Expr*>* macroArgs = nullptr);

    // --- cursor
    const Token& Peek(int ahead = 0) const;
    const Token& Next();
    bool AtEnd() const { return Peek().kind == TokenKind::End; }
    bool AtKeyword(const char* keyword, int ahead = 0) const;
    bool AcceptKeyword(const char* keyword);
    void ExpectKeyword(const char* keyword);
    bool AtOperator(const char* op, int ahead = 0) const;
    bool AcceptOperator(const char* op);
    void ExpectOperator(const char* op);
    void ExpectEnd();
    int Position() const { return position_; }
    void Rewind(int position) { position_ = position; }
    QString TokenText(const Token& token) const { return token.Raw(source_).toString(); }
    QStringView Source() const { return source_; }

    // --- errors: a construct we refuse, or text we cannot read
    [[noreturn]] void Refuse(const QString& construct) const;
    [[noreturn]] void SyntaxError(const QString& expected) const;

    // --- pieces
    Name ParseName();
    NamePath ParseNamePath();  // a.b.c
    // After schema.name: "@LINK" of a declared link moves the name to the
    // link's schema (LinkedSchema); an undeclared link is refused. No "@":
    // nothing changes. Returns the link, empty when none.
    QString ParseLink(NamePath& path);
    bool AtName() const;
    Expr* ParseExpr();
    Query* ParseQuery();       // SELECT ... [UNION ...] [ORDER BY] [FETCH FIRST]
    bool AtQueryStart(int ahead = 0) const;
    // Argument of a client-evaluated call or a block step.
    CallArg ToCallArg(const Expr* expr, const QString& function) const;
    int AddClientCall(ClientCall call);

private:
    Expr* ParseOr();
    Expr* ParseAnd();
    Expr* ParseNot();
    Expr* ParseComparison();
    Expr* ParseAdditive();
    Expr* ParseMultiplicative();
    Expr* ParseUnary();
    Expr* ParsePrimary();
    Expr* ParseNameExpression(int begin);
    Expr* ParseKeywordExpression(int begin);
    Expr* ParseCast(int begin);
    Expr* ParseClientValue(const QString& word, int begin);
    Expr* ParseCall(const NamePath& path, int begin);
    Expr* ParseBuiltinCall(const QString& name, int begin);
    Expr* ExpandMacro(const QString& name, const QString& macro, const std::vector<Expr*>& args, int begin);
    Expr* ParseCase(int begin);
    Window* ParseOver();
    std::vector<OrderItem> ParseOrderList();
    Query* ParseSetOperand();
    Query* ParseSelectCore();
    void ParseSelectList(Query* query);
    FromItem* ParseFromItem();
    FromItem* ParseTableReference();
    void ParseAliasOf(FromItem* item);
    std::vector<Expr*> ParseArgumentList();
    Expr* NewExpr(ExprKind kind, int begin);
    // Sets the node's end and depth; refuses a tree deeper than kMaxNesting.
    Expr* Finish(Expr* expr) const;
    void CheckDepth(int depth) const;
    // The query's depth from its parts (each already measured).
    void MeasureQuery(Query* query) const;
    // One level of prefix operator or CASE for the life of the guard.
    NestingGuard Deeper();

    ParseContext& context_;
    QStringView source_;
    std::vector<Token> tokens_;
    int position_ = 0;
    const std::vector<Expr*>* macroArgs_;
};

// Words that end an expression or a select list item where an alias could
// otherwise stand.
bool IsReservedWord(QStringView upperWord);

} // namespace ne::data::sql
