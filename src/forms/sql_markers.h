#pragma once
// The browse and lookup forms filter and sort by editing their query's SQL
// text between two marker lines: the WHERE block after "/* Clausula WHERE */"
// and the ordering after "/* Clausula ORDER BY */". Field names come from the
// query's own columns and are always written between double quotes (a quote
// inside doubled), so a column name never reads as SQL.
#include <QString>
#include <QStringList>

namespace ne::data {
class Query;
}

namespace ne::forms {

inline const QString kMarcadorWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString kMarcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");

// "NAME" for NAME, a double quote inside doubled.
QString CampoEntreAspas(const QString& fieldName);

// The quoted name of one of the query's own columns, the only names an
// ordering puts into its text; any other name is refused (DataError).
QString ColunaDaConsulta(const data::Query& query, const QString& fieldName);

// Index of the last line containing `marker`, -1 when none.
int UltimaLinhaCom(const QStringList& lines, const QString& marker);

// When the line-based title click adds a WHERE marker before the ordering.
enum class MarcadorWhere {
    SeAusente,     // the SQL text holds no WHERE marker (newer browse base)
    SemOrdenacao,  // no ordering line was cut off (edit and consult bases)
};
// The title click of the newer bases: cut the last ordering block (unless it
// starts the text), add the WHERE marker as `quando` says, then the ordering
// marker and "ORDER BY "field"" plus " " + direction when one is given; the
// query is reopened with its parameters.
void OrdenaPorLinhas(data::Query& query, const QString& fieldName, MarcadorWhere quando,
                     const QString& direcao = {});

// The title click of the older browse base. The text is cut at its ordering
// marker (or wrapped once as "SELECT * FROM (" ... ") X"), then ordered by the
// field; with `alternaDirecao` a second click on the same field orders
// descending and the next one ascending again. Returns the quoted field.
QString OrdenaPorMarcador(data::Query& query, const QString& fieldName, bool alternaDirecao);

} // namespace ne::forms
