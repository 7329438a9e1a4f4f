/*
 * Rewrites the ordering at the end of a query's SQL text, then reopens the query. Two strategies
 * share the marker lines: one works on the list of lines and cuts at the last ordering marker, the
 * other works on the whole text and cuts at the first. Both check the column name before closing
 * the query, so a refused name leaves the query with its old text.
 */
#include "forms/sql_markers.h"

#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"

namespace ne::forms {

QString CampoEntreAspas(const QString& fieldName)
{
    QString quoted = fieldName;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString ColunaDaConsulta(const data::Query& query, const QString& fieldName)
{
    if (!query.FindField(fieldName))
        throw data::DataError(QStringLiteral("A consulta não tem a coluna '%1' para ordenar.").arg(fieldName));
    return CampoEntreAspas(fieldName);
}

int UltimaLinhaCom(const QStringList& lines, const QString& marker)
{
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (lines[i].contains(marker))
            return i;
    return -1;
}

void OrdenaPorLinhas(data::Query& query, const QString& fieldName, MarcadorWhere quando, const QString& direcao)
{
    ui::WaitCursor wait;
    QStringList lines = query.SQL().Lines();
    const int ordem = UltimaLinhaCom(lines, kMarcadorOrderBy);
    const bool cortou = ordem > 0;
    if (cortou)
        lines = lines.mid(0, ordem);
    const bool addWhere = quando == MarcadorWhere::SeAusente ? UltimaLinhaCom(lines, kMarcadorWhere) < 0 : !cortou;
    if (addWhere)
        lines << kMarcadorWhere;
    QString orderBy = QStringLiteral("ORDER BY ") + ColunaDaConsulta(query, fieldName);
    if (!direcao.isEmpty())
        orderBy += u' ' + direcao;
    lines << kMarcadorOrderBy << orderBy;
    query.Close();
    query.SQL().Assign(lines);
    query.Open();
}

QString OrdenaPorMarcador(data::Query& query, const QString& fieldName, bool alternaDirecao)
{
    ui::WaitCursor wait;
    const QString quoted = ColunaDaConsulta(query, fieldName);
    QString text = query.SQL().Text();
    QString direcao;
    if (alternaDirecao) {
        direcao = text.contains(QStringLiteral("ORDER BY ") + quoted + QStringLiteral(" ASC /* ORDER ASC */"))
                      ? QStringLiteral(" DESC /* ORDER DESC */")
                      : QStringLiteral(" ASC /* ORDER ASC */");
    }
    const int marker = text.indexOf(kMarcadorOrderBy);
    if (marker >= 0)
        text = text.left(marker);
    else
        text = QStringLiteral("SELECT * FROM (") + text + QStringLiteral(") X");
    QStringList lines = text.split(u'\n');
    // Cutting before the marker leaves the preceding line break, which splits into a blank last
    // line. Without this removal each click would add another blank line.
    if (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    lines << kMarcadorOrderBy << QStringLiteral("ORDER BY ") + quoted + direcao;
    query.Close();
    query.SQL().Assign(lines);
    query.Open();
    return quoted;
}

} // namespace ne::forms
