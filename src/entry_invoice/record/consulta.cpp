#include "entry_invoice/record/consulta.h"

#include "core/data_module.h"
#include "platform/data/query.h"

namespace ne::entry_invoice {
namespace {

void Prepara(data::Query& query, const QString& sql, Valores valores)
{
    query.SetDatabaseName(core::AliasBanco());
    query.SQL().SetText(sql);
    for (const auto& [nome, valor] : valores)
        query.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
}

std::vector<QVariant> LinhaDe(const QString& sql, Valores valores, bool poucasLinhas)
{
    data::Query query;
    Prepara(query, sql, valores);
    query.SetFewRows(poucasLinhas);
    query.Open();
    std::vector<QVariant> linha;
    if (!query.IsEmpty())
        for (int i = 0; i < query.FieldCount(); ++i)
            linha.push_back(query.Fields(i).Value());
    return linha;
}

} // namespace

std::vector<QVariant> PrimeiraLinha(const QString& sql, Valores valores)
{
    return LinhaDe(sql, valores, false);
}

std::vector<QVariant> LinhaDaChave(const QString& sql, Valores valores)
{
    return LinhaDe(sql, valores, true);
}

// A single value is a total, a count or a column by a key: the server plans
// it once and it comes back in one round trip.
QVariant Escalar(const QString& sql, Valores valores)
{
    const std::vector<QVariant> linha = LinhaDe(sql, valores, true);
    return linha.empty() ? QVariant() : linha.front();
}

void Executa(const QString& sql, Valores valores)
{
    data::Query query;
    Prepara(query, sql, valores);
    query.ExecSQL();
}

} // namespace ne::entry_invoice
