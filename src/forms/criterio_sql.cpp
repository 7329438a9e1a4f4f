#include "forms/criterio_sql.h"

#include "forms/sql_markers.h"

#include "platform/data/database.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/data/sql/tokenizer.h"

#include <QDate>
#include <QDateTime>

namespace ne::forms {

namespace sql = data::sql;

QString ValoresCriterio::Adiciona(const QVariant& valor)
{
    const QString nome = QStringLiteral("NE_FLT_%1").arg(valores_.size() + 1);
    valores_.push_back({nome, valor});
    return u':' + nome;
}

void ValoresCriterio::AplicaEm(data::Params& params) const
{
    for (const Valor& v : valores_) {
        data::Param* param = params.FindParam(v.nome);
        if (!param)
            continue;
        switch (v.valor.typeId()) {
        case QMetaType::QDateTime: param->SetAsDateTime(v.valor.toDateTime()); break;
        case QMetaType::Double: param->SetAsFloat(v.valor.toDouble()); break;
        default: param->SetAsString(v.valor.toString()); break;
        }
    }
}

void ValoresCriterio::AplicaEm(data::Query& query) const
{
    AplicaEm(query.GetParams());
}

QString CampoVerificado(const data::DataSet& dataSet, QString campo)
{
    campo = campo.trimmed();
    if (campo.size() >= 2 && campo.startsWith(u'"') && campo.endsWith(u'"'))
        campo = campo.mid(1, campo.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const QString& nome = dataSet.Fields(i).FieldName();
        if (nome.compare(campo, Qt::CaseInsensitive) == 0)
            return CampoEntreAspas(nome);
    }
    throw CriterioInvalido(QStringLiteral("O campo %1 não existe na consulta.").arg(campo));
}

QString EscapaLike(const QString& texto)
{
    QString escapado;
    escapado.reserve(texto.size());
    for (QChar c : texto) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escapado += u'\\';
        escapado += c;
    }
    return escapado;
}

namespace {

bool EhPalavraPermitida(const QString& upper)
{
    static const QStringList kPalavras = {QStringLiteral("AND"),  QStringLiteral("OR"),     QStringLiteral("NOT"),
                                          QStringLiteral("LIKE"), QStringLiteral("ESCAPE"), QStringLiteral("BETWEEN"),
                                          QStringLiteral("IN"),   QStringLiteral("IS"),     QStringLiteral("NULL")};
    return kPalavras.contains(upper);
}

bool EhFuncaoPermitida(const QString& upper)
{
    static const QStringList kFuncoes = {QStringLiteral("UPPER"), QStringLiteral("LOWER"),  QStringLiteral("TRIM"),
                                         QStringLiteral("NVL"),   QStringLiteral("SUBSTR"), QStringLiteral("TRUNC")};
    return kFuncoes.contains(upper);
}

bool EhSinalPermitido(QStringView op)
{
    static const QStringList kSinais = {
        QStringLiteral("("), QStringLiteral(")"),  QStringLiteral(","),  QStringLiteral("="),  QStringLiteral("<>"),
        QStringLiteral("!="), QStringLiteral("<"), QStringLiteral(">"),  QStringLiteral("<="), QStringLiteral(">="),
        QStringLiteral("+"), QStringLiteral("-"),  QStringLiteral("*"),  QStringLiteral("/"),  QStringLiteral("||")};
    return kSinais.contains(op.toString());
}

QDateTime DataDoTexto(const QString& texto)
{
    for (const char* formato : {"dd/MM/yyyy", "dd-MM-yyyy", "d/M/yyyy", "d-M-yyyy"}) {
        const QDate data = QDate::fromString(texto.trimmed(), QString::fromLatin1(formato));
        if (data.isValid())
            return QDateTime(data, QTime(0, 0));
    }
    throw CriterioInvalido(QStringLiteral("Data inválida: %1").arg(texto));
}

} // namespace

QString ParametrizaCriterio(const QString& criterio, const data::DataSet& dataSet, ValoresCriterio& valores)
{
    const sql::TokenizeResult tokens = sql::Tokenize(criterio);
    if (!tokens.error.isEmpty())
        throw CriterioInvalido(tokens.error);
    const std::vector<sql::Token>& t = tokens.tokens;
    QString saida;
    int depois = 0;  // end of the previous token
    auto refusa = [&](const sql::Token& token) {
        throw CriterioInvalido(
            QStringLiteral("O critério não pode conter \"%1\".").arg(token.Raw(criterio).toString()));
    };
    for (size_t i = 0; i < t.size() && t[i].kind != sql::TokenKind::End; ++i) {
        const sql::Token& token = t[i];
        // Only blanks between tokens: a comment would hide part of the text.
        if (!QStringView(criterio).mid(depois, token.begin - depois).trimmed().isEmpty())
            throw CriterioInvalido(QStringLiteral("O critério não pode conter comentários."));
        depois = token.end;
        if (!saida.isEmpty())
            saida += u' ';
        switch (token.kind) {
        case sql::TokenKind::String:
            saida += valores.Adiciona(sql::StringValue(token, criterio));
            break;
        case sql::TokenKind::Number:
            saida += valores.Adiciona(token.Raw(criterio).toString().toDouble());
            break;
        case sql::TokenKind::QuotedIdentifier:
            saida += CampoVerificado(dataSet, token.Raw(criterio).toString());
            break;
        case sql::TokenKind::Identifier: {
            const QString upper = sql::IdentifierName(token, criterio);
            const bool chamada = i + 1 < t.size() && sql::IsOperator(t[i + 1], criterio, "(");
            if (chamada && upper == QStringLiteral("TO_DATE")) {
                // TO_DATE('05/03/2024', 'DD-MM-YYYY'): the date itself is bound.
                if (i + 5 < t.size() && t[i + 2].kind == sql::TokenKind::String &&
                    sql::IsOperator(t[i + 3], criterio, ",") && t[i + 4].kind == sql::TokenKind::String &&
                    sql::IsOperator(t[i + 5], criterio, ")")) {
                    saida += valores.Adiciona(DataDoTexto(sql::StringValue(t[i + 2], criterio)));
                    depois = t[i + 5].end;
                    i += 5;
                    break;
                }
                refusa(token);
            }
            if (EhPalavraPermitida(upper) || (chamada && EhFuncaoPermitida(upper)))
                saida += upper;
            else if (!chamada && dataSet.FindField(upper))
                saida += CampoVerificado(dataSet, upper);
            else
                refusa(token);
            break;
        }
        case sql::TokenKind::Operator:
            if (!EhSinalPermitido(token.Raw(criterio)))
                refusa(token);
            saida += token.Raw(criterio);
            break;
        default:
            refusa(token);
        }
    }
    if (!QStringView(criterio).mid(depois).trimmed().isEmpty())
        throw CriterioInvalido(QStringLiteral("O critério não pode conter comentários."));
    return saida;
}

} // namespace ne::forms
