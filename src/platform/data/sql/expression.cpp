#include "platform/data/sql/expression.h"

#include "platform/data/sql/parser.h"

#include <QDateTime>

#include <algorithm>

namespace ne::data::sql {

namespace {

// Knows no schema and no package function: only the built-in functions and
// the clock words are names the parser resolves by itself.
class NoCatalog : public Catalog {
public:
    bool IsSchema(QStringView) const override { return false; }
    FunctionInfo Function(const QString&) const override { return {}; }
};

enum class ListKind { Single, Expressions, SelectItems };

class Rewriter {
public:
    Rewriter(QStringView text, const ExpressionNames& names) : text_(text), names_(names) {}

    QString Rewrite(ListKind kind)
    {
        TokenizeResult tokens = Tokenize(text_);
        if (!tokens.error.isEmpty())
            throw ExpressionRefused(tokens.error);
        RefuseComments(tokens.tokens);
        const NoCatalog catalog;
        Arena arena;
        std::vector<ClientCall> clientCalls;
        std::vector<TableCall> tableCalls;
        ParseContext context{catalog, arena, text_, &clientCalls, &tableCalls};
        Parser parser(context, text_, std::move(tokens.tokens));
        try {
            do {
                Check(parser.ParseExpr());
                if (kind == ListKind::SelectItems && (parser.AcceptKeyword("AS") || AtAlias(parser)))
                    parser.ParseName();
            } while (kind != ListKind::Single && parser.AcceptOperator(","));
            if (parser.AtOperator(";"))
                throw ExpressionRefused(QStringLiteral("Separador de instruções (;) não é permitido."));
            if (!parser.AtEnd())
                parser.SyntaxError(QStringLiteral("fim da expressão"));
        } catch (const SqlTranslationError& error) {
            throw ExpressionRefused(error.construct());
        }
        return Assemble();
    }

private:
    bool AtAlias(const Parser& parser) const
    {
        const Token& t = parser.Peek();
        return t.kind == TokenKind::QuotedIdentifier
            || (t.kind == TokenKind::Identifier && !IsReservedWord(IdentifierName(t, text_)));
    }

    // The tokenizer skips comments; what lies between two tokens must be blank.
    void RefuseComments(const std::vector<Token>& tokens) const
    {
        int after = 0;
        for (const Token& token : tokens) {
            if (!text_.mid(after, token.begin - after).trimmed().isEmpty())
                throw ExpressionRefused(QStringLiteral("Comentários não são permitidos."));
            after = token.end;
        }
    }

    QString Source(const Expr* e) const { return text_.mid(e->begin, e->end - e->begin).toString(); }

    void Replace(const Expr* e, const QString& by) { replacements_.push_back({e->begin, e->end, by}); }

    void Bind(const Expr* e, const QVariant& value) { Replace(e, names_.bind(value)); }

    void Column(const Expr* e, const NamePath& path)
    {
        const std::optional<QString> column = names_.column(path);
        if (!column)
            throw ExpressionRefused(QStringLiteral("O nome %1 não é uma coluna da consulta.").arg(Source(e)));
        Replace(e, *column);
    }

    void Check(const Expr* e)
    {
        switch (e->kind) {
        case ExprKind::Number:
            Bind(e, e->text.toDouble());
            return;
        case ExprKind::String:
            Bind(e, e->text);
            return;
        case ExprKind::DateLiteral: {
            const QString iso = e->text.trimmed();
            const QDateTime date = iso.size() == 10 ? QDateTime(QDate::fromString(iso, Qt::ISODate), QTime(0, 0))
                                                    : QDateTime::fromString(iso, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!date.isValid())
                throw ExpressionRefused(QStringLiteral("Data inválida: %1").arg(Source(e)));
            Bind(e, date);
            return;
        }
        case ExprKind::Column:
            Column(e, e->path);
            return;
        case ExprKind::RowId: {
            NamePath path = e->path;
            path.push_back(Name{QStringLiteral("ROWID"), false});
            Column(e, path);
            return;
        }
        case ExprKind::Param:
            throw ExpressionRefused(QStringLiteral("Parâmetros não são permitidos: %1").arg(Source(e)));
        case ExprKind::Subquery:
        case ExprKind::InQuery:
        case ExprKind::Exists:
            throw ExpressionRefused(QStringLiteral("Subconsultas não são permitidas: %1").arg(Source(e)));
        case ExprKind::Sequence:
            throw ExpressionRefused(QStringLiteral("Sequências não são permitidas: %1").arg(Source(e)));
        case ExprKind::Star:
            throw ExpressionRefused(QStringLiteral("\"*\" não é permitido."));
        case ExprKind::Null:
        case ExprKind::ClientValue:  // SYSDATE, USER, UID: no other function is known here
            return;
        case ExprKind::Unary:
        case ExprKind::Binary:
        case ExprKind::IsNull:
        case ExprKind::Between:
        case ExprKind::InList:
        case ExprKind::Like:
        case ExprKind::Call:
        case ExprKind::Case:
        case ExprKind::Tuple:
        case ExprKind::Cast:
        case ExprKind::Extract:
            break;
        }
        for (const Expr* arg : e->args)
            Check(arg);
        if (e->over) {
            for (const Expr* part : e->over->partition)
                Check(part);
            if (e->over->order)
                for (const OrderItem& item : *e->over->order)
                    Check(item.expr);
        }
    }

    QString Assemble()
    {
        std::sort(replacements_.begin(), replacements_.end(),
                  [](const Replacement& a, const Replacement& b) { return a.begin < b.begin; });
        QString out;
        int copied = 0;
        for (const Replacement& r : replacements_) {
            out += text_.mid(copied, r.begin - copied);
            out += r.text;
            copied = r.end;
        }
        out += text_.mid(copied);
        return out.trimmed();
    }

    struct Replacement {
        int begin;
        int end;
        QString text;
    };
    QStringView text_;
    const ExpressionNames& names_;
    std::vector<Replacement> replacements_;
};

} // namespace

QString RewriteExpression(QStringView text, const ExpressionNames& names)
{
    return Rewriter(text, names).Rewrite(ListKind::Single);
}

QString RewriteExpressionList(QStringView text, const ExpressionNames& names)
{
    return Rewriter(text, names).Rewrite(ListKind::Expressions);
}

QString RewriteSelectList(QStringView text, const ExpressionNames& names)
{
    return Rewriter(text, names).Rewrite(ListKind::SelectItems);
}

} // namespace ne::data::sql
