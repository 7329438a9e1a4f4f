#include "platform/data/sql/translator.h"

#include "platform/data/sql/statement.h"
#include "platform/data/sql/tokenizer.h"

#include <QHash>

#include <unordered_map>

namespace ne::data::sql {

std::vector<QString> ParamNames(QStringView houseSql)
{
    const TokenizeResult tokens = Tokenize(houseSql);
    std::vector<QString> names;
    for (const Token& t : tokens.tokens) {
        if (t.kind != TokenKind::Param)
            continue;
        const QString name = ParamName(t, houseSql);
        bool known = false;
        for (const QString& seen : names) {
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

QString MaskSecrets(QStringView houseSql)
{
    const TokenizeResult tokens = Tokenize(houseSql);
    QString masked;
    int copied = 0;
    const auto& ts = tokens.tokens;
    for (std::size_t i = 0; i + 2 < ts.size(); ++i) {
        if (IsKeyword(ts[i], houseSql, "IDENTIFIED") && IsKeyword(ts[i + 1], houseSql, "BY")
            && ts[i + 2].kind != TokenKind::End) {
            masked += houseSql.mid(copied, ts[i + 2].begin - copied);
            masked += QLatin1String("***");
            copied = ts[i + 2].end;
        }
    }
    if (copied == 0)
        return houseSql.toString();
    masked += houseSql.mid(copied);
    return masked;
}

QString SqliteTableName(QStringView schema, QStringView table)
{
    return schema.toString() + QLatin1String("__") + table.toString();
}

namespace {

QString ErrorText(const QString& construct, const QString& statement)
{
    return QStringLiteral("Construção SQL não suportada: %1\nSQL: %2").arg(construct, statement);
}

} // namespace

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

struct Translator::Impl {
    Dialect dialect;
    const Catalog& catalog;
    std::unordered_map<QString, std::shared_ptr<const Statement>> cache;
};

Translator::Translator(Dialect dialect, const Catalog& catalog)
    : impl_(std::make_unique<Impl>(Impl{dialect, catalog, {}}))
{
}

Translator::~Translator() = default;

std::shared_ptr<const Statement> Translator::Translate(QStringView houseSql)
{
    const QString key = houseSql.toString();
    const auto found = impl_->cache.find(key);
    if (found != impl_->cache.end())
        return found->second;
    auto statement = TranslateStatement(impl_->dialect, impl_->catalog, houseSql);
    impl_->cache.emplace(key, statement);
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
