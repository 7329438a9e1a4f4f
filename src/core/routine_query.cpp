/*
 * Builds and runs small one-value reads: ConsultaDataBase hands back an unopened query, the caller
 * sets its parameters, and PrimeiroValor opens it.
 */
#include "core/routine_query.h"

#include "core/data_module.h"

namespace ne::core {

std::unique_ptr<ne::data::Query> ConsultaDataBase(const QString& sql)
{
    auto query = std::make_unique<ne::data::Query>();
    query->SetDatabaseName(AliasBanco());
    query->SQL().SetText(sql);
    return query;
}

QVariant PrimeiroValor(ne::data::Query& query)
{
    query.Open();
    return query.IsEmpty() ? QVariant() : query.Fields(0).Value();
}

} // namespace ne::core
