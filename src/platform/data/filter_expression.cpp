/*
 * Turns filter text into a tree of conditions that can be tested against one record after another.
 * Tokenize cuts the text into tokens, and Parser works down from "or" through "and" and "not" to
 * single comparisons, building Logic and Comparison nodes on the way back. Evaluate walks that
 * tree and fetches field values through the lookup it is handed, so the tree holds no record data
 * and can be reused. Syntax errors throw while parsing; during evaluation, a value that cannot be
 * read as a date where one is needed just makes its comparison false.
 */
#include "platform/data/filter_expression.h"

#include "platform/util/format.h"
#include "platform/util/strings.h"
#include "platform/util/tdatetime.h"

namespace ne::data {

namespace {

enum class TokenType { End, Name, Text, Number, Null, And, Or, Not, Is, Open, Close, Compare };

struct Token {
    TokenType type = TokenType::End;
    QString text;
};

// Scans from left to right, with i at the next unread character. An End token closes the list even
// for an empty text, so the parser can look at its current token without a bounds check.
std::vector<Token> Tokenize(const QString& source)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = source.size();
    auto fail = [&] { throw DataError(QStringLiteral("Filtro inválido: %1").arg(source)); };
    while (i < n) {
        const QChar c = source[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') {
            QString text;
            ++i;
            for (;;) {
                if (i >= n)
                    fail();
                if (source[i] == u'\'') {
                    // Two quotes in a row stand for one quote inside the text: 'D''Agua' yields
                    // D'Agua. A single quote ends the text, and running out of input before it is
                    // an error.
                    if (i + 1 < n && source[i + 1] == u'\'') {
                        text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += source[i++];
            }
            tokens.push_back({TokenType::Text, text});
        } else if (c == u'[') {
            const qsizetype end = source.indexOf(u']', i);
            if (end < 0)
                fail();
            // Bracketed names bypass the keyword test below, so [and] is a field name, and they
            // may contain spaces.
            tokens.push_back({TokenType::Name, source.mid(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c == u'(' || c == u')') {
            tokens.push_back({c == u'(' ? TokenType::Open : TokenType::Close, QString(c)});
            ++i;
        } else if (c == u'=' || c == u'<' || c == u'>') {
            QString op(c);
            if (i + 1 < n && (source[i + 1] == u'=' || (c == u'<' && source[i + 1] == u'>')))
                op += source[++i];
            ++i;
            tokens.push_back({TokenType::Compare, op});
        } else if (c.isDigit() || ((c == u'-' || c == u'.') && i + 1 < n && source[i + 1].isDigit())) {
            // A minus or dot starts a number only directly before a digit: "-5" and ".5" are
            // numbers, "-.5" is refused. Dots are taken loosely, so "1.2.3" becomes one token that
            // ParseOperand rejects later.
            qsizetype start = i++;
            while (i < n && (source[i].isDigit() || source[i] == u'.'))
                ++i;
            tokens.push_back({TokenType::Number, source.mid(start, i - start)});
        } else if (c.isLetter() || c == u'_') {
            qsizetype start = i;
            while (i < n && (source[i].isLetterOrNumber() || source[i] == u'_' || source[i] == u'.'))
                ++i;
            const QString word = source.mid(start, i - start);
            // Keywords match in any case, but the token keeps the word as written, so a field name
            // reaches the lookup unchanged.
            const QString upper = word.toUpper();
            TokenType type = TokenType::Name;
            if (upper == u"AND")
                type = TokenType::And;
            else if (upper == u"OR")
                type = TokenType::Or;
            else if (upper == u"NOT")
                type = TokenType::Not;
            else if (upper == u"NULL")
                type = TokenType::Null;
            else if (upper == u"IS")
                type = TokenType::Is;
            tokens.push_back({type, word});
        } else {
            fail();
        }
    }
    tokens.push_back({TokenType::End, {}});
    return tokens;
}

// An operand: a literal or a field; the field's type decides how literals compare.
struct Operand {
    // The kind tells which member counts: text holds a field's name or a quoted literal, number a
    // numeric literal, and Null uses neither.
    enum class Kind { Field, Text, Number, Null } kind = Kind::Null;
    QString text;
    double number = 0;
};

// An operand's value for one record. literalText is set only for quoted literals, so a * at the
// end of a field's own value is not taken as a prefix pattern.
struct Resolved {
    QVariant value;
    FieldType type = FieldType::Unknown;
    bool literalText = false;
};

Resolved Resolve(const Operand& operand, const FilterExpression::FieldLookup& lookup)
{
    switch (operand.kind) {
    case Operand::Kind::Field: {
        Resolved r;
        // The lookup returns the value and also writes the field's type into r.type, which Compare
        // uses to choose how to compare.
        r.value = lookup(operand.text, r.type);
        return r;
    }
    case Operand::Kind::Text:
        return {operand.text, FieldType::String, true};
    case Operand::Kind::Number:
        return {operand.number, FieldType::Float, false};
    case Operand::Kind::Null:
        return {};
    }
    return {};
}

// A date from a date value or a text in the user's format (dd/mm/yyyy).
bool AsDate(const Resolved& r, double& out)
{
    if (r.value.typeId() == QMetaType::QDateTime) {
        out = DateTimeFromQDateTime(r.value.toDateTime());
        return true;
    }
    TDateTime parsed = 0;
    if (r.value.typeId() == QMetaType::QString && TryStrToDateTime(r.value.toString(), parsed)) {
        out = parsed;
        return true;
    }
    // Anything else must read as a number, taken as a TDateTime: whole days with the time as the
    // fraction, so 1.5 is half a day after 1.
    bool ok = false;
    out = r.value.toDouble(&ok);
    return ok;
}

// < 0, 0, > 0; `comparable` false when the two cannot be compared.
int Compare(const Resolved& a, const Resolved& b, FilterOptions options, bool& comparable, bool& prefixMatch)
{
    comparable = true;
    prefixMatch = false;
    // One date side is enough to compare both as dates, and this goes before the numeric test. A
    // date field against '05/03/2024' is thus ordered by calendar, not by characters.
    if (IsDateType(a.type) || IsDateType(b.type)) {
        double x = 0, y = 0;
        if (!AsDate(a, x) || !AsDate(b, y)) {
            comparable = false;
            return 0;
        }
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // One numeric side makes both compare as numbers if both convert: a text field holding "007"
    // equals the literal 7. If either does not convert, the comparison falls through to text.
    if (IsNumericType(a.type) || IsNumericType(b.type)) {
        bool okA = false, okB = false;
        const double x = a.value.toDouble(&okA);
        const double y = b.value.toDouble(&okB);
        if (okA && okB)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    QString x = a.value.toString();
    QString y = b.value.toString();
    const Qt::CaseSensitivity cs = (options & foCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Only the right side can be a pattern: 'AB*' matches "ABC". The result 1 means just "no
    // match" and carries no order, which prefixMatch tells the caller. With foNoPartialCompare the
    // * is an ordinary character.
    if (!(options & foNoPartialCompare) && b.literalText && y.endsWith(u'*')) {
        prefixMatch = true;
        return x.startsWith(y.chopped(1), cs) ? 0 : 1;
    }
    return x.compare(y, cs);
}

class Node : public FilterExpression {};

// Joins conditions with plain true/false logic; there is no "unknown" as in SQL, so "not (a < 5)"
// is true when a is null. Not uses left_ only and has a null right_. And and Or skip the right
// side once the left decides.
class Logic final : public Node {
public:
    enum class Op { And, Or, Not };
    Logic(Op op, std::shared_ptr<FilterExpression> left, std::shared_ptr<FilterExpression> right)
        : op_(op), left_(std::move(left)), right_(std::move(right))
    {
    }
    bool Evaluate(const FieldLookup& field, FilterOptions options) const override
    {
        switch (op_) {
        case Op::Not:
            return !left_->Evaluate(field, options);
        case Op::And:
            return left_->Evaluate(field, options) && right_->Evaluate(field, options);
        case Op::Or:
            return left_->Evaluate(field, options) || right_->Evaluate(field, options);
        }
        return false;
    }

private:
    Op op_;
    std::shared_ptr<FilterExpression> left_, right_;
};

class Comparison final : public Node {
public:
    Comparison(Operand left, QString op, Operand right) : left_(std::move(left)), op_(std::move(op)), right_(std::move(right)) {}

    bool Evaluate(const FieldLookup& field, FilterOptions options) const override
    {
        const Resolved a = Resolve(left_, field);
        const Resolved b = Resolve(right_, field);
        const bool nullA = IsNullValue(a.value);
        const bool nullB = IsNullValue(b.value);
        // "campo = null" asks whether the field is empty, as users write it.
        if (nullA || nullB) {
            // With a null on either side only these two operators can be true: "=" when both are
            // null, "<>" when exactly one is. So "a <> 5" holds for a record where a is null,
            // unlike in SQL.
            if (op_ == u"=")
                return nullA && nullB;
            if (op_ == u"<>")
                return nullA != nullB;
            return false;
        }
        bool comparable = true, prefix = false;
        const int c = Compare(a, b, options, comparable, prefix);
        // Applies to every operator, so "<>" is false as well when a side cannot be read as a
        // date.
        if (!comparable)
            return false;
        if (op_ == u"=")
            return c == 0;
        if (op_ == u"<>")
            return c != 0;
        // A prefix pattern has no order, so only "=" and "<>" can succeed with it.
        if (prefix)
            return false;
        if (op_ == u"<")
            return c < 0;
        if (op_ == u">")
            return c > 0;
        if (op_ == u"<=")
            return c <= 0;
        return c >= 0;
    }

private:
    Operand left_;
    QString op_;
    Operand right_;
};

// Recursive descent with one method for each level of precedence: "a = 1 or b = 2 and c = 3"
// groups as a = 1 or (b = 2 and c = 3). Each method starts at the current token and leaves
// position_ just after what it used.
class Parser {
public:
    explicit Parser(const QString& text) : text_(text), tokens_(Tokenize(text)) {}

    std::shared_ptr<FilterExpression> Parse()
    {
        auto expression = ParseOr();
        // Tokens left after a complete condition mean a malformed filter, such as "a = 1 b = 2".
        if (Peek().type != TokenType::End)
            Fail();
        return expression;
    }

private:
    [[noreturn]] void Fail() const { throw DataError(QStringLiteral("Filtro inválido: %1").arg(text_)); }
    const Token& Peek() const { return tokens_[position_]; }
    // Returns the current token and moves on, except at End, where it stays; repeated calls at the
    // end of the input therefore remain within the list.
    Token Take() { return tokens_[position_ < tokens_.size() - 1 ? position_++ : position_]; }

    std::shared_ptr<FilterExpression> ParseOr()
    {
        auto left = ParseAnd();
        while (Peek().type == TokenType::Or) {
            Take();
            // The tree so far becomes the left side, so a chain of "or" is evaluated in the order
            // written.
            left = std::make_shared<Logic>(Logic::Op::Or, left, ParseAnd());
        }
        return left;
    }

    std::shared_ptr<FilterExpression> ParseAnd()
    {
        auto left = ParseNot();
        while (Peek().type == TokenType::And) {
            Take();
            left = std::make_shared<Logic>(Logic::Op::And, left, ParseNot());
        }
        return left;
    }

    std::shared_ptr<FilterExpression> ParseNot()
    {
        if (Peek().type == TokenType::Not) {
            Take();
            // Calls itself rather than ParseOr, so "not" covers only the next condition: "not a =
            // 1 and b = 2" negates just the first. It also allows "not not".
            return std::make_shared<Logic>(Logic::Op::Not, ParseNot(), nullptr);
        }
        if (Peek().type == TokenType::Open) {
            Take();
            // Parentheses restart at the lowest precedence and enclose whole conditions, not
            // operands: "(a) = 1" is refused.
            auto inner = ParseOr();
            if (Take().type != TokenType::Close)
                Fail();
            return inner;
        }
        const Operand left = ParseOperand();
        if (Peek().type == TokenType::Is) {
            Take();
            const bool negated = Peek().type == TokenType::Not;
            if (negated)
                Take();
            if (Take().type != TokenType::Null)
                Fail();
            // "is null" becomes a comparison with a Null operand, so it follows the same null
            // rules as "= null" and needs no node of its own.
            return std::make_shared<Comparison>(left, negated ? QStringLiteral("<>") : QStringLiteral("="), Operand{});
        }
        const Token op = Take();
        if (op.type != TokenType::Compare)
            Fail();
        return std::make_shared<Comparison>(left, op.text, ParseOperand());
    }

    Operand ParseOperand()
    {
        const Token token = Take();
        Operand operand;
        switch (token.type) {
        case TokenType::Name:
            operand.kind = Operand::Kind::Field;
            operand.text = token.text;
            break;
        case TokenType::Text:
            operand.kind = Operand::Kind::Text;
            operand.text = token.text;
            break;
        case TokenType::Number: {
            bool ok = false;
            operand.kind = Operand::Kind::Number;
            operand.number = token.text.toDouble(&ok);
            if (!ok)
                Fail();
            break;
        }
        case TokenType::Null:
            operand.kind = Operand::Kind::Null;
            break;
        default:
            // An empty filter also fails here, because its End token is no operand.
            Fail();
        }
        return operand;
    }

    QString text_;
    std::vector<Token> tokens_;
    size_t position_ = 0;
};

}  // namespace

std::shared_ptr<FilterExpression> FilterExpression::Parse(const QString& text) { return Parser(text).Parse(); }

}  // namespace ne::data
