/*
 * Runs a statement on the import's named connection and returns its rows copied into plain
 * vectors, so callers hold no open query. Both LinhasDe forms end in the one that takes Params;
 * the list form converts its name and value pairs first.
 */
#include "xml_import/consultas_importacao.h"

#include "core/data_module.h"
#include "platform/data/database.h"
#include "platform/data/query.h"

namespace ne::xml_import {

data::Database& BancoImportacao()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("Importação XML"));
}

data::Params ParametrosDe(ValoresConsulta valores)
{
    data::Params p;
    for (const auto& [nome, valor] : valores)
        p.CreateParam(data::ftUnknown, QString::fromLatin1(nome)).SetValue(valor);
    return p;
}

std::vector<std::vector<QVariant>> LinhasDe(const QString& sql, const data::Params& parametros)
{
    data::Query q;
    q.SetDatabase(&BancoImportacao());
    q.SQL().SetText(sql);
    for (int i = 0; i < parametros.Count(); ++i)
        q.ParamByName(parametros[i].Name()).SetValue(parametros[i].Value());
    q.Open();
    // No rows gives an empty vector, so callers must test for that before they read front().
    std::vector<std::vector<QVariant>> linhas;
    for (q.First(); !q.Eof(); q.Next()) {
        std::vector<QVariant> linha;
        for (int i = 0; i < q.FieldCount(); ++i)
            linha.push_back(q.Fields(i).AsVariant());
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

std::vector<std::vector<QVariant>> LinhasDe(const QString& sql, ValoresConsulta valores)
{
    return LinhasDe(sql, ParametrosDe(valores));
}

} // namespace ne::xml_import
