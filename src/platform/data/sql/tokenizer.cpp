#include "platform/data/sql/tokenizer.h"

namespace ne::data::sql {

namespace {

bool IsIdentifierStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool IsIdentifierPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Moves past the closing quote (a doubled quote stands for one); false when
// the text ends first.
bool SkipQuoted(QStringView s, int& i, QChar quote)
{
    const int n = int(s.size());
    while (i < n) {
        if (s[i] == quote) {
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
    auto fail = [&](const QString& message, int pos) {
        if (result.error.isEmpty()) {
            result.error = message;
            result.errorPos = pos;
        }
    };
    int i = 0;
    int openParentheses = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c == u'-' && next == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && next == u'*') {
            const int start = i;
            i += 2;
            while (i + 1 < n && !(s[i] == u'*' && s[i + 1] == u'/'))
                ++i;
            if (i + 1 >= n) {
                fail(QStringLiteral("comentário não terminado"), start);
                i = n;
            } else {
                i += 2;
            }
            continue;
        }
        Token t;
        t.begin = i;
        if (c == u'\'' || ((c == u'N' || c == u'n') && next == u'\'')) {
            t.kind = TokenKind::String;
            i += c == u'\'' ? 1 : 2;
            if (!SkipQuoted(s, i, u'\''))
                fail(QStringLiteral("literal de texto não terminado"), t.begin);
        } else if (c == u'"') {
            t.kind = TokenKind::QuotedIdentifier;
            ++i;
            if (!SkipQuoted(s, i, u'"'))
                fail(QStringLiteral("identificador entre aspas não terminado"), t.begin);
        } else if (IsIdentifierStart(c)) {
            t.kind = TokenKind::Identifier;
            while (i < n && IsIdentifierPart(s[i]))
                ++i;
        } else if (IsDigit(c) || (c == u'.' && IsDigit(next))) {
            t.kind = TokenKind::Number;
            while (i < n && IsDigit(s[i]))
                ++i;
            if (i < n && s[i] == u'.' && !(i + 1 < n && s[i + 1] == u'.')) {
                ++i;
                while (i < n && IsDigit(s[i]))
                    ++i;
            }
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                int j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                if (j < n && IsDigit(s[j])) {
                    i = j;
                    while (i < n && IsDigit(s[i]))
                        ++i;
                }
            }
        } else if (c == u':') {
            if (next == u':') {
                t.kind = TokenKind::LiteralColon;
                i += 2;
            } else if (next == u'=') {
                t.kind = TokenKind::Operator;
                i += 2;
            } else if (i + 1 < n && IsIdentifierPart(next)) {
                t.kind = TokenKind::Param;
                ++i;
                while (i < n && IsIdentifierPart(s[i]))
                    ++i;
            } else {
                t.kind = TokenKind::Operator;
                ++i;
            }
        } else if (macroArgs && c == u'$' && IsDigit(next)) {
            t.kind = TokenKind::MacroArg;
            ++i;
            while (i < n && IsDigit(s[i]))
                ++i;
        } else {
            t.kind = TokenKind::Operator;
            static const char* const twoCharOperators[] = {"||", "<=", ">=", "<>", "!=", "^=", "=>"};
            bool two = false;
            for (const char* op : twoCharOperators) {
                if (c == QLatin1Char(op[0]) && next == QLatin1Char(op[1])) {
                    two = true;
                    break;
                }
            }
            if (two) {
                i += 2;
            } else {
                static const QStringView single = u"(),.;+-*/=<>@%";
                if (!single.contains(c))
                    fail(QStringLiteral("caractere inesperado"), i);
                if (c == u'(' && ++openParentheses > kMaxNesting)
                    fail(QStringLiteral("parênteses aninhados em mais de %1 níveis").arg(kMaxNesting), i);
                else if (c == u')' && openParentheses > 0)
                    --openParentheses;
                ++i;
            }
        }
        t.end = i;
        result.tokens.push_back(t);
    }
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
    if (token.kind != TokenKind::Identifier)
        return false;
    const QStringView raw = token.Raw(source);
    qsizetype k = 0;
    for (; keyword[k]; ++k) {
        if (k >= raw.size())
            return false;
        const char16_t c = raw[k].unicode();
        const char16_t upper = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        if (upper != char16_t(keyword[k]))
            return false;
    }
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
