/*
 * Writes one changed record of a dataset with the statement kept for that kind of change. The
 * short Apply takes the current record and the database from the query and hands them to the full
 * one, which binds each parameter by its name and checks that a row was reached.
 */
#include "platform/data/updatesql.h"

#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/data/sql/translator.h"
#include "platform/util/strings.h"

namespace ne::data {

UpdateSql::UpdateSql(QObject* owner) : QObject(owner) {}

QStringList& UpdateSql::SQL(UpdateKind kind)
{
    switch (kind) {
    case UpdateKind::Insert:
        return insertSql_;
    case UpdateKind::Delete:
        return deleteSql_;
    case UpdateKind::Modify:
        break;
    }
    return modifySql_;
}

bool UpdateSql::IsOnlyComments(const QString& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (sql[i].isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == u"--") {
            const qsizetype end = sql.indexOf(u'\n', i);
            // A line comment without a line break after it runs to the end of the text.
            i = end < 0 ? n : end + 1;
        } else if (sql.mid(i, 2) == u"/*") {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            return false;
        }
    }
    return true;
}

void UpdateSql::Apply(UpdateKind kind, const Record& record, Database& database)
{
    const QString text = SQL(kind).join(u'\n');
    if (IsOnlyComments(text))
        return;
    if (!dataSet_)
        throw DataError(QStringLiteral("Objeto de atualização sem conjunto de dados"));
    // Parameters named after fields take the new values; OLD_<field> the
    // values read from the database, which find the row to change.
    Params params;
    for (const QString& name : sql::ParamNames(text)) {
        // A field really named OLD_X wins over the prefix: OLD_PRECO means the old value of PRECO
        // only when no field is called OLD_PRECO.
        const bool old = StartsText(u"OLD_", name) && !dataSet_->FindField(name);
        const QString fieldName = old ? name.mid(4) : name;
        const Field* field = dataSet_->FindField(fieldName);
        if (!field)
            throw DataError(QStringLiteral("Parâmetro '%1' da atualização não corresponde a nenhum campo").arg(name));
        Param& param = params.CreateParam(field->DataType(), name);
        param.SetValue(dataSet_->RecordValue(record, *field, old));
    }
    const long long rows = database.ExecSQL(text, params);
    // A change that reaches no row was lost (someone else removed or changed
    // the key): say so instead of reporting success.
    if (rows == 0 && database.Translate(text)->kind == sql::StatementKind::Dml)
        throw DatabaseError(QStringLiteral("Falha na atualização: nenhum registro foi afetado"),
                            database.Translate(text)->shownSql);
}

void UpdateSql::Apply(UpdateKind kind)
{
    // The pointer turns null when the dataset is destroyed, and a dataset that is not a Query
    // fails the cast; both end in the error below.
    auto* query = qobject_cast<Query*>(dataSet_.data());
    if (!query)
        throw DataError(QStringLiteral("Objeto de atualização sem consulta"));
    const Record* record = query->CurrentRecord();
    if (!record)
        throw DataError(QStringLiteral("Não há registro atual para atualizar"));
    Apply(kind, *record, query->GetDatabase());
}

}  // namespace ne::data
