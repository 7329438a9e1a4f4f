/*
 * Runs the payables' reads on the data module's database alias and looks up the connection of that
 * same alias for transactions. Linhas copies a whole result into memory, and ParaBanco wraps a
 * Decimal in a QVariant without passing through double.
 */
#include "payables/consulta_pagar.h"

#include "core/data_module.h"
#include "platform/data/database.h"
#include "platform/data/query.h"

namespace ne::payables {

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("contas a pagar"));
}

std::vector<std::vector<QVariant>> Linhas(const QString& sql, Valores valores)
{
    data::Query query;
    query.SetDatabaseName(core::AliasBanco());
    query.SQL().SetText(sql);
    for (const auto& [nome, valor] : valores)
        query.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
    query.Open();
    std::vector<std::vector<QVariant>> linhas;
    for (query.First(); !query.Eof(); query.Next()) {
        // Values keep the order of the SELECT, so callers read columns by position.
        std::vector<QVariant> linha;
        for (int i = 0; i < query.FieldCount(); ++i)
            linha.push_back(query.Fields(i).Value());
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

QVariant ParaBanco(const Decimal& valor)
{
    return QVariant::fromValue(valor);
}

} // namespace ne::payables
