/*
 * Keeps translated statements by text and prepares house SQL for parameter lists and error
 * messages. Translator::Translate looks the text up in its own cache and hands a miss to
 * TranslateStatement. ParamNames and MaskSecrets need no statement tree: they work on the tokens
 * of Tokenize and ignore its error, so they also take malformed text. SqlTranslationError passes
 * its statement through MaskSecrets before storing or showing it. The ParamNames cache is shared
 * by the whole process under a mutex, while each Translator's cache has no lock.
 */
#include "platform/data/sql/translator.h"

#include "platform/data/connection_string.h"

#include "platform/data/sql/statement.h"
#include "platform/data/sql/tokenizer.h"

#include <QHash>
#include <QMutex>

#include <unordered_map>

namespace ne::data::sql {

namespace {

std::vector<QString> ReadParamNames(QStringView houseSql)
{
    const TokenizeResult tokens = Tokenize(houseSql);
    std::vector<QString> names;
    for (const Token& t : tokens.tokens) {
        if (t.kind != TokenKind::Param)
            continue;
        const QString name = ParamName(t, houseSql);
        bool known = false;
        for (const QString& seen : names) {
            // ":Id" followed by ":ID" gives one entry, spelled "Id" as first met.
            if (seen.compare(name, Qt::CaseInsensitive) == 0) {
                known = true;
                break;
            }
        }
        if (!known)
            names.push_back(name);
    }
    return names;
}

} // namespace

std::vector<QString> ParamNames(QStringView houseSql)
{
    // Forms and updates bind the same few texts over and over (an item's
    // save, a header's totals): each text is read once. The cache is bounded
    // by starting again, as texts that differ every time would fill it.
    constexpr qsizetype kMostTexts = 4096;
    static QMutex mutex;
    static QHash<QString, std::vector<QString>> known;
    const QString text = houseSql.toString();
    {
        // The result is copied out before the lock is released, so a clear() from another thread
        // can't pull it away.
        const QMutexLocker lock(&mutex);
        if (const auto found = known.constFind(text); found != known.cend())
            return *found;
    }
    // Read without holding the lock. Two threads may miss on the same text and both read it, which
    // is harmless as they insert equal lists.
    std::vector<QString> names = ReadParamNames(houseSql);
    const QMutexLocker lock(&mutex);
    if (known.size() >= kMostTexts)
        known.clear();
    known.insert(text, names);
    return names;
}

namespace {

bool SaysPassword(QStringView text)
{
    // A match anywhere in the text counts, so a column such as NOVA_SENHA_WEB says password too.
    for (const char* word : {"PASSWORD", "SENHA", "PWD"})
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// A column, parameter-row name or key that says it holds a password:
// SENHA = '...', '*BDE*PASSWORD', '...'.
bool NamesPassword(const Token& token, QStringView sql)
{
    const bool nameLike = token.kind == TokenKind::Identifier || token.kind == TokenKind::QuotedIdentifier ||
                          token.kind == TokenKind::String;
    return nameLike && SaysPassword(token.Raw(sql));
}

bool IsValue(const Token& token)
{
    // Parameters are left out: in SENHA = :s the text shows only the parameter's name, not its
    // value.
    return token.kind == TokenKind::String || token.kind == TokenKind::Number;
}

// The tokens of the groups of a parenthesised list at `open` (its '('), one
// group per top-level comma: [first, last) token indices.
std::vector<std::pair<std::size_t, std::size_t>> ListItems(const std::vector<Token>& ts, QStringView sql,
                                                           std::size_t open)
{
    std::vector<std::pair<std::size_t, std::size_t>> items;
    int depth = 0;
    std::size_t first = open + 1;
    // The opening parenthesis itself raises depth to 1, and only commas at that depth split: (A,
    // F(B, C)) gives the two items A and F(B, C).
    for (std::size_t i = open; i < ts.size() && ts[i].kind != TokenKind::End; ++i) {
        if (IsOperator(ts[i], sql, "("))
            ++depth;
        else if (IsOperator(ts[i], sql, ")") && --depth == 0) {
            items.emplace_back(first, i);
            break;
        } else if (depth == 1 && IsOperator(ts[i], sql, ",")) {
            items.emplace_back(first, i);
            first = i + 1;
        }
    }
    return items;
}

// INSERT ... (COLUNA, SENHA) VALUES ('a', 'b'): the values in the place of a
// password column.
void MarkInsertedPasswords(const std::vector<Token>& ts, QStringView sql, std::vector<bool>& secret)
{
    for (std::size_t v = 1; v + 1 < ts.size(); ++v) {
        // Without a column list, as in INSERT INTO T VALUES (...), no ")" stands before VALUES and
        // there are no names to pair with.
        if (!IsKeyword(ts[v], sql, "VALUES") || !IsOperator(ts[v - 1], sql, ")") ||
            !IsOperator(ts[v + 1], sql, "("))
            continue;
        std::size_t open = v - 1;
        // Walks back from the ")" before VALUES to its own "(", counting nested pairs on the way.
        for (int depth = 0;; --open) {
            if (IsOperator(ts[open], sql, ")"))
                ++depth;
            else if (IsOperator(ts[open], sql, "(") && --depth == 0)
                break;
            // open is unsigned, so the walk must stop at 0 before the next step would wrap it
            // round.
            if (open == 0)
                return;
        }
        const auto columns = ListItems(ts, sql, open);
        const auto values = ListItems(ts, sql, v + 1);
        // Columns and values pair by position, up to the shorter list. With (NOME, SENHA) VALUES
        // ('a', 'b'), k = 1 finds SENHA and marks 'b'.
        for (std::size_t k = 0; k < columns.size() && k < values.size(); ++k) {
            bool passwordColumn = false;
            for (std::size_t c = columns[k].first; c < columns[k].second; ++c)
                passwordColumn = passwordColumn || NamesPassword(ts[c], sql);
            // Each literal inside the item is marked, so F('x', 1) in a password place hides both
            // 'x' and 1.
            for (std::size_t i = values[k].first; passwordColumn && i < values[k].second; ++i)
                secret[i] = secret[i] || IsValue(ts[i]);
        }
    }
}

} // namespace

QString MaskSecrets(QStringView houseSql)
{
    const std::vector<Token> ts = Tokenize(houseSql).tokens;
    std::vector<bool> secret(ts.size(), false);
    for (std::size_t i = 0; i < ts.size(); ++i) {
        // Whatever token follows IDENTIFIED BY is taken, as a password may stand there as a bare
        // or quoted identifier.
        const bool afterIdentifiedBy =
            i >= 2 && IsKeyword(ts[i - 2], houseSql, "IDENTIFIED") && IsKeyword(ts[i - 1], houseSql, "BY");
        const bool valueOfPasswordName =
            i >= 2 && IsValue(ts[i]) && NamesPassword(ts[i - 2], houseSql) &&
            (IsOperator(ts[i - 1], houseSql, "=") || IsOperator(ts[i - 1], houseSql, ":=") ||
             IsOperator(ts[i - 1], houseSql, "=>") || IsOperator(ts[i - 1], houseSql, "<>") ||
             IsOperator(ts[i - 1], houseSql, "!=") ||
             (ts[i - 2].kind == TokenKind::String && IsOperator(ts[i - 1], houseSql, ",")));
        // End is left out, or a text that stops after IDENTIFIED BY would gain a *** that replaces
        // nothing.
        secret[i] = ts[i].kind != TokenKind::End && (afterIdentifiedBy || valueOfPasswordName);
    }
    // Must run after the loop above, which assigns every flag and would wipe these marks; this
    // call only adds to them.
    MarkInsertedPasswords(ts, houseSql, secret);

    QString masked;
    int copied = 0;
    for (std::size_t i = 0; i < ts.size(); ++i) {
        QString replacement;
        if (secret[i]) {
            replacement = QStringLiteral("***");
        } else if (ts[i].kind == TokenKind::String &&
                   (SaysPassword(ts[i].Raw(houseSql)) || ts[i].Raw(houseSql).contains(u"://"))) {
            // A connection string written into the statement.
            const QString value = StringValue(ts[i], houseSql);
            const QString shown = MaskConnectionString(value);
            // Nothing was masked, so the literal is left as written and goes out with the next
            // stretch of copied text.
            if (shown == value)
                continue;
            // StringValue undid the doubled quotes, so they are doubled again to keep the shown
            // text a valid literal.
            replacement = u'\'' + QString(shown).replace(u'\'', QStringLiteral("''")) + u'\'';
        } else {
            continue;
        }
        // copied is the end of the last replaced token; the text between it and this token goes
        // over unchanged, which keeps the layout of the statement.
        masked += houseSql.mid(copied, ts[i].begin - copied);
        masked += replacement;
        copied = ts[i].end;
    }
    // A replaced token never ends at offset 0, so 0 here means that nothing was replaced.
    if (copied == 0)
        return houseSql.toString();
    masked += houseSql.mid(copied);
    return masked;
}

QString LinkedSchema(QStringView schema, QStringView link)
{
    return schema.toString().toUpper() + u'@' + link.toString().toUpper();
}

QString SqliteTableName(QStringView schema, QStringView table)
{
    // Unlike LinkedSchema this doesn't change case, so callers must pass both names in the case
    // the table has.
    return schema.toString() + QLatin1String("__") + table.toString();
}

namespace {

QString ErrorText(const QString& construct, const QString& statement)
{
    return QStringLiteral("Construção SQL não suportada: %1\nSQL: %2").arg(construct, statement);
}

} // namespace

// The base class is built before the members, so the text is masked once for what() and again for
// statement().
SqlTranslationError::SqlTranslationError(const QString& construct, QStringView houseSql)
    : std::runtime_error(ErrorText(construct, MaskSecrets(houseSql)).toStdString()),
      construct_(construct),
      statement_(MaskSecrets(houseSql))
{
}

std::shared_ptr<const Statement> TranslateUncached(Dialect dialect, const Catalog& catalog,
                                                   QStringView houseSql)
{
    return TranslateStatement(dialect, catalog, houseSql);
}

// The cache key is the text alone, which suffices because dialect and catalog are fixed for the
// life of a Translator. The catalog is held by reference and must outlive it.
struct Translator::Impl {
    Dialect dialect;
    const Catalog& catalog;
    std::unordered_map<QString, std::shared_ptr<const Statement>> cache;
};

Translator::Translator(Dialect dialect, const Catalog& catalog)
    : impl_(std::make_unique<Impl>(Impl{dialect, catalog, {}}))
{
}

// Defaulted here, where Impl is complete, because unique_ptr needs the full type to delete it.
Translator::~Translator() = default;

std::shared_ptr<const Statement> Translator::Translate(QStringView houseSql) { return Translate(houseSql.toString()); }

std::shared_ptr<const Statement> Translator::Translate(const QString& houseSql)
{
    const auto found = impl_->cache.find(houseSql);
    if (found != impl_->cache.end())
        return found->second;
    // If this throws, nothing is cached, and the same text is translated afresh on the next call.
    auto statement = TranslateStatement(impl_->dialect, impl_->catalog, houseSql);
    impl_->cache.emplace(houseSql, statement);
    // The caller shares ownership with the cache, so a statement in use survives ClearCache.
    // Repeated calls with one text return the same object, including its mutable boundAt.
    return statement;
}

Dialect Translator::dialect() const
{
    return impl_->dialect;
}

void Translator::ClearCache()
{
    impl_->cache.clear();
}

std::size_t Translator::CacheSize() const
{
    return impl_->cache.size();
}

} // namespace ne::data::sql
