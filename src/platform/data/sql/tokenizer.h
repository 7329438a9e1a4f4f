#pragma once
// Tokens of house SQL. Comments are skipped (they never create parameters
// and never reach the backend); everything else keeps its place in the text
// so that errors can point at it.
#include <QString>
#include <QStringView>

#include <vector>

namespace ne::data::sql {

// How deep a statement may nest: parentheses open at once, and levels of an
// expression tree (each operator, call, CASE or sub-select one level). The
// parser and the emitters walk the tree recursively, so a deeper text is
// refused with a clear message instead of running out of stack.
constexpr int kMaxNesting = 256;
// The construct named when a tree is deeper than that.
QString TooDeepConstruct();

// One level deeper in `depth` while the guard lives; past kMaxNesting
// `refuse` is called instead (it throws).
class NestingGuard {
public:
    template <class Refuse>
    NestingGuard(int& depth, Refuse refuse) : depth_(depth)
    {
        if (depth_ >= kMaxNesting)
            refuse();
        ++depth_;
    }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& depth_;
};

enum class TokenKind {
    End,
    Identifier,        // NOME, nome (compared case-insensitively)
    QuotedIdentifier,  // "Razão Social"
    Number,            // 12, 1.5, .5, 1e3
    String,            // 'it''s' (also N'...')
    Param,             // :name, :1
    MacroArg,          // $1 (only inside SQL macro templates)
    Operator,          // ( ) , . ; + - * / || = <> != ^= < > <= >= => := @ %
    LiteralColon,      // :: (a ':' that is no parameter)
};

struct Token {
    TokenKind kind = TokenKind::End;
    int begin = 0;  // offsets into the source text
    int end = 0;

    QStringView Raw(QStringView source) const { return source.mid(begin, end - begin); }
};

struct TokenizeResult {
    std::vector<Token> tokens;  // always ends with an End token
    QString error;              // empty when the text is well formed
    int errorPos = -1;
};

// Lenient: an unterminated literal or comment runs to the end of the text and
// is reported in `error` (ParamNames still works on such a text); so are
// parentheses nested deeper than kMaxNesting.
TokenizeResult Tokenize(QStringView source, bool macroArgs = false);

// Text of a token as a value.
QString IdentifierName(const Token& token, QStringView source);  // upper case unless quoted
QString StringValue(const Token& token, QStringView source);     // quotes removed, '' -> '
QString ParamName(const Token& token, QStringView source);       // without the ':'

// True for an Identifier token equal (case-insensitively) to the ASCII keyword.
bool IsKeyword(const Token& token, QStringView source, const char* keyword);
// True for an Operator token with exactly this text.
bool IsOperator(const Token& token, QStringView source, const char* op);

} // namespace ne::data::sql
