/*
 * Cuts house SQL into tokens that hold a kind and two offsets, not a copy of the text. Tokenize
 * walks the source once from left to right; the first character or two of each token choose the
 * scan helper, which moves the shared index i past what it takes. Problems don't stop the walk:
 * Fail notes the first one and the rest is still cut, so the list always closes with End. The
 * functions at the bottom read a token back as a name, a value or a match, and must be given the
 * same source it was cut from.
 */
#include "platform/data/sql/tokenizer.h"

namespace ne::data::sql {

namespace {

bool IsIdentifierStart(QChar c)
{
    // isLetter is not limited to ASCII, so an accented name such as RAZÃO is one identifier
    // without quotes.
    return c.isLetter() || c == u'_';
}

bool IsIdentifierPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

bool IsDigit(QChar c)
{
    // ASCII only, unlike QChar::isDigit, so digits of other scripts don't start a number.
    return c >= u'0' && c <= u'9';
}

// Moves past the closing quote (a doubled quote stands for one); false when
// the text ends first.
bool SkipQuoted(QStringView s, int& i, QChar quote)
{
    // The caller has already moved i past the opening quote; otherwise that quote would be taken
    // for the closing one.
    const int n = int(s.size());
    while (i < n) {
        if (s[i] == quote) {
            // In 'it''s' the quote after "it" has another behind it, so both are skipped and the
            // scan goes on to the last quote.
            if (i + 1 < n && s[i + 1] == quote) {
                i += 2;
                continue;
            }
            ++i;
            return true;
        }
        ++i;
    }
    return false;
}

// The first error is the one reported.
void Fail(TokenizeResult& result, const QString& message, int pos)
{
    if (result.error.isEmpty()) {
        result.error = message;
        result.errorPos = pos;
    }
}

// Moves past a "--" or "/* */" comment at i; false when none starts there.
bool SkipComment(QStringView s, int& i, TokenizeResult& result)
{
    const int n = int(s.size());
    const QChar next = i + 1 < n ? s[i + 1] : QChar();
    if (s[i] == u'-' && next == u'-') {
        // The line break itself is left in place; the main loop skips it as a space.
        while (i < n && s[i] != u'\n')
            ++i;
        return true;
    }
    if (s[i] != u'/' || next != u'*')
        return false;
    const int start = i;
    i += 2;
    while (i + 1 < n && !(s[i] == u'*' && s[i + 1] == u'/'))
        ++i;
    if (i + 1 >= n) {
        Fail(result, QStringLiteral("comentário não terminado"), start);
        i = n;
    } else {
        i += 2;
    }
    return true;
}

void SkipDigits(QStringView s, int& i)
{
    while (i < int(s.size()) && IsDigit(s[i]))
        ++i;
}

// Digits, an optional fraction (not the ".." of a range) and exponent.
void ScanNumber(QStringView s, int& i)
{
    const int n = int(s.size());
    SkipDigits(s, i);
    // In "1..N" the number ends at 1 and both dots are left for the operator scan.
    if (i < n && s[i] == u'.' && !(i + 1 < n && s[i + 1] == u'.')) {
        ++i;
        SkipDigits(s, i);
    }
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        // j looks ahead and i follows only once a digit is found: "1e+3" is one number, while
        // "12em" gives the number 12 and the identifier em.
        int j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            ++j;
        if (j < n && IsDigit(s[j])) {
            i = j;
            SkipDigits(s, i);
        }
    }
}

// "::", ":=", a ":NAME" parameter or a lone colon.
TokenKind ScanColon(QStringView s, int& i)
{
    const int n = int(s.size());
    const QChar next = i + 1 < n ? s[i + 1] : QChar();
    // Tested before the parameter case, so "::name" gives a literal colon and an identifier, not a
    // parameter.
    if (next == u':') {
        i += 2;
        return TokenKind::LiteralColon;
    }
    if (next == u'=') {
        i += 2;
        return TokenKind::Operator;
    }
    ++i;
    // Any identifier character may come first here, digits included, which is how ":1" becomes a
    // parameter.
    if (i < n && IsIdentifierPart(next)) {
        while (i < n && IsIdentifierPart(s[i]))
            ++i;
        return TokenKind::Param;
    }
    return TokenKind::Operator;
}

// A one- or two-character operator; parentheses are counted so that a
// statement nested past the limit is refused before it is parsed.
void ScanOperator(QStringView s, int& i, int& openParentheses, TokenizeResult& result)
{
    const QChar c = s[i];
    const QChar next = i + 1 < int(s.size()) ? s[i + 1] : QChar();
    static const char* const twoCharOperators[] = {"||", "<=", ">=", "<>", "!=", "^=", "=>"};
    // Pairs are tried before single characters, or "<=" would come out as "<" and "=". The pair
    // ":=" is absent because ScanColon takes it.
    for (const char* op : twoCharOperators) {
        if (c == QLatin1Char(op[0]) && next == QLatin1Char(op[1])) {
            i += 2;
            return;
        }
    }
    static const QStringView single = u"(),.;+-*/=<>@%";
    // An unknown character is reported but still becomes a one-character token, so i moves on and
    // the main loop ends.
    if (!single.contains(c))
        Fail(result, QStringLiteral("caractere inesperado"), i);
    if (c == u'(' && ++openParentheses > kMaxNesting)
        Fail(result, QStringLiteral("parênteses aninhados em mais de %1 níveis").arg(kMaxNesting), i);
    else if (c == u')' && openParentheses > 0)
        --openParentheses;
    ++i;
}

} // namespace

QString TooDeepConstruct()
{
    return QStringLiteral("expressão aninhada em mais de %1 níveis").arg(kMaxNesting);
}

TokenizeResult Tokenize(QStringView s, bool macroArgs)
{
    TokenizeResult result;
    result.tokens.reserve(s.size() / 4 + 2);
    const int n = int(s.size());
    int i = 0;
    int openParentheses = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (SkipComment(s, i, result))
            continue;
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        Token t;
        t.begin = i;
        // Has to come before the identifier test, which would otherwise take the N of N'...' as a
        // name of its own.
        if (c == u'\'' || ((c == u'N' || c == u'n') && next == u'\'')) {
            t.kind = TokenKind::String;
            i += c == u'\'' ? 1 : 2;
            if (!SkipQuoted(s, i, u'\''))
                Fail(result, QStringLiteral("literal de texto não terminado"), t.begin);
        } else if (c == u'"') {
            t.kind = TokenKind::QuotedIdentifier;
            ++i;
            if (!SkipQuoted(s, i, u'"'))
                Fail(result, QStringLiteral("identificador entre aspas não terminado"), t.begin);
        } else if (IsIdentifierStart(c)) {
            t.kind = TokenKind::Identifier;
            while (i < n && IsIdentifierPart(s[i]))
                ++i;
        } else if (IsDigit(c) || (c == u'.' && IsDigit(next))) {
            t.kind = TokenKind::Number;
            ScanNumber(s, i);
        } else if (c == u':') {
            t.kind = ScanColon(s, i);
        } else if (macroArgs && c == u'$' && IsDigit(next)) {
            // '$' can't start an identifier, so outside macro templates "$1" reaches ScanOperator
            // and is reported; in "A$1" it is part of the name in both modes.
            t.kind = TokenKind::MacroArg;
            ++i;
            SkipDigits(s, i);
        } else {
            t.kind = TokenKind::Operator;
            ScanOperator(s, i, openParentheses, result);
        }
        t.end = i;
        result.tokens.push_back(t);
    }
    // An empty token at the end of the text, so a reader looking for the next token finds End
    // instead of running off the vector.
    Token end;
    end.kind = TokenKind::End;
    end.begin = end.end = n;
    result.tokens.push_back(end);
    return result;
}

QString IdentifierName(const Token& token, QStringView source)
{
    const QStringView raw = token.Raw(source);
    if (token.kind == TokenKind::QuotedIdentifier) {
        QString name = raw.mid(1, raw.size() >= 2 ? raw.size() - 2 : 0).toString();
        name.replace(QLatin1String("\"\""), QLatin1String("\""));
        return name;
    }
    return raw.toString().toUpper();
}

QString StringValue(const Token& token, QStringView source)
{
    QStringView raw = token.Raw(source);
    if (!raw.isEmpty() && raw[0] != u'\'')
        raw = raw.mid(1);  // N'...'
    // A lone quote is both first and last character, hence the size test. An unterminated 'abc has
    // no closing quote to drop and gives abc.
    const bool closed = raw.size() >= 2 && raw.endsWith(u'\'');
    QString value = raw.mid(1, closed ? raw.size() - 2 : raw.size() - 1).toString();
    value.replace(QLatin1String("''"), QLatin1String("'"));
    return value;
}

QString ParamName(const Token& token, QStringView source)
{
    return token.Raw(source).mid(1).toString();
}

bool IsKeyword(const Token& token, QStringView source, const char* keyword)
{
    // A quoted "VALUES" is a name and never matches a keyword.
    if (token.kind != TokenKind::Identifier)
        return false;
    const QStringView raw = token.Raw(source);
    qsizetype k = 0;
    for (; keyword[k]; ++k) {
        if (k >= raw.size())
            return false;
        const char16_t c = raw[k].unicode();
        // Only the token's side is folded, so callers must pass the keyword in upper case; a
        // lower-case one never matches.
        const char16_t upper = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        if (upper != char16_t(keyword[k]))
            return false;
    }
    // The whole token must be used up: SETS starts with SET but is not that keyword.
    return k == raw.size();
}

bool IsOperator(const Token& token, QStringView source, const char* op)
{
    if (token.kind != TokenKind::Operator)
        return false;
    const QStringView raw = token.Raw(source);
    qsizetype k = 0;
    for (; op[k]; ++k) {
        if (k >= raw.size() || raw[k] != QLatin1Char(op[k]))
            return false;
    }
    return k == raw.size();
}

} // namespace ne::data::sql
