/*
 * Rewrites filter criteria and expression lists so that field names are matched against a dataset
 * and values travel as NE_FLT_n parameters. A ValoresCriterio is built from the SQL in use,
 * collects values while the rewriting functions run, and is finally applied to the query that
 * holds the resulting SQL. Text that the rewriter refuses ends in CriterioInvalido.
 */
#include "forms/criterio_sql.h"

#include "forms/sql_markers.h"

#include "platform/data/database.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/data/sql/expression.h"
#include "platform/data/sql/translator.h"

#include <QRegularExpression>

#include <algorithm>

namespace ne::forms {

namespace sql = data::sql;

ValoresCriterio::ValoresCriterio(const QString& sqlEmUso)
{
    // Numbering goes on past the highest number in use, so that new markers do not collide:
    // NE_FLT_2 and NE_FLT_5 in the SQL take `primeiro_` past 5.
    static const QRegularExpression kNome(QStringLiteral("^NE_FLT_(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString& nome : sql::ParamNames(sqlEmUso))
        if (const QRegularExpressionMatch numero = kNome.match(nome); numero.hasMatch())
            primeiro_ = std::max(primeiro_, numero.captured(1).toInt() + 1);
}

QString ValoresCriterio::Adiciona(const QVariant& valor)
{
    // The count is read before the push: with `primeiro_` at 6 and two values stored, the name is
    // NE_FLT_8. It is stored without the colon that the SQL text needs.
    const QString nome = QStringLiteral("NE_FLT_%1").arg(primeiro_ + int(valores_.size()));
    valores_.push_back({nome, valor});
    return u':' + nome;
}

void ValoresCriterio::AplicaEm(data::Params& params) const
{
    for (const Valor& v : valores_) {
        data::Param* param = params.FindParam(v.nome);
        // A value whose marker is not among the parameters is skipped silently, so the SQL must be
        // in place before this call.
        if (!param)
            continue;
        switch (v.valor.typeId()) {
        case QMetaType::QDateTime: param->SetAsDateTime(v.valor.toDateTime()); break;
        case QMetaType::Double: param->SetAsFloat(v.valor.toDouble()); break;
        // Integers and dates without a time go as text too.
        default: param->SetAsString(v.valor.toString()); break;
        }
    }
}

void ValoresCriterio::AplicaEm(data::Query& query) const
{
    AplicaEm(query.GetParams());
}

namespace {

// The field of `dataSet` named `campo` (case-insensitively, with or without
// double quotes).
const data::Field* CampoDaConsulta(const data::DataSet& dataSet, QString campo)
{
    campo = campo.trimmed();
    // Takes off the quotes and undoes doubled ones: "a""b" becomes a"b.
    if (campo.size() >= 2 && campo.startsWith(u'"') && campo.endsWith(u'"'))
        campo = campo.mid(1, campo.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (dataSet.Fields(i).FieldName().compare(campo, Qt::CaseInsensitive) == 0)
            return &dataSet.Fields(i);
    return nullptr;
}

using Reescrita = QString (*)(QStringView, const sql::ExpressionNames&);

QString Parametriza(Reescrita reescreve, const QString& texto, const data::DataSet& dataSet,
                    ValoresCriterio& valores)
{
    sql::ExpressionNames nomes;
    nomes.column = [&dataSet](const sql::NamePath& path) -> std::optional<QString> {
        // A path of several parts, such as t.campo, is not looked up; nullopt leaves it to the
        // rewriter.
        const data::Field* field = path.size() == 1 ? CampoDaConsulta(dataSet, path[0].text) : nullptr;
        if (!field)
            return std::nullopt;
        return CampoEntreAspas(field->FieldName());
    };
    nomes.bind = [&valores](const QVariant& valor) { return valores.Adiciona(valor); };
    try {
        return reescreve(texto, nomes);
    } catch (const sql::ExpressionRefused& recusa) {
        throw CriterioInvalido(recusa.Message());
    }
}

} // namespace

QString CampoVerificado(const data::DataSet& dataSet, QString campo)
{
    // The result carries the dataset's spelling of the name, not the caller's.
    if (const data::Field* field = CampoDaConsulta(dataSet, campo))
        return CampoEntreAspas(field->FieldName());
    throw CriterioInvalido(QStringLiteral("O campo %1 não existe na consulta.").arg(campo.trimmed()));
}

QString EscapaLike(const QString& texto)
{
    QString escapado;
    escapado.reserve(texto.size());
    for (QChar c : texto) {
        // 10%_ becomes 10\%\_, which matches literally provided that the LIKE takes the backslash
        // as its escape character.
        if (c == u'\\' || c == u'%' || c == u'_')
            escapado += u'\\';
        escapado += c;
    }
    return escapado;
}

QString ParametrizaCriterio(const QString& criterio, const data::DataSet& dataSet, ValoresCriterio& valores)
{
    return Parametriza(sql::RewriteExpression, criterio, dataSet, valores);
}

QString ParametrizaLista(const QString& lista, const data::DataSet& dataSet, ValoresCriterio& valores)
{
    return Parametriza(sql::RewriteExpressionList, lista, dataSet, valores);
}

} // namespace ne::forms
