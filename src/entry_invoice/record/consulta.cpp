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

} // namespace

std::vector<QVariant> PrimeiraLinha(const QString& sql, Valores valores)
{
    data::Query query;
    Prepara(query, sql, valores);
    query.Open();
    std::vector<QVariant> linha;
    if (!query.IsEmpty())
        for (int i = 0; i < query.FieldCount(); ++i)
            linha.push_back(query.Fields(i).Value());
    return linha;
}

QVariant Escalar(const QString& sql, Valores valores)
{
    const std::vector<QVariant> linha = PrimeiraLinha(sql, valores);
    return linha.empty() ? QVariant() : linha.front();
}

void Executa(const QString& sql, Valores valores)
{
    data::Query query;
    Prepara(query, sql, valores);
    query.ExecSQL();
}

} // namespace ne::entry_invoice
