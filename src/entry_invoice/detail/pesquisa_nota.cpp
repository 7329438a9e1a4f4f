/*
 * Fills the shared lookup dialog with a query, its values and its options, then opens it and
 * returns its answer.
 */
#include "entry_invoice/detail/pesquisa_nota.h"

#include "forms/pesquisa_global_antiga.h"
#include "platform/data/query.h"

namespace ne::entry_invoice {

QVariant PesquisaGlobal(const QStringList& sql, std::initializer_list<std::pair<const char16_t*, QVariant>> parametros,
                        int resultado, bool palavra)
{
    forms::TF_PesquisaGlobal& pesquisa = *forms::F_PesquisaGlobal;
    pesquisa.Query->SQL().Assign(sql);
    // The SQL text goes in first, since these names are its placeholders.
    for (const auto& [nome, valor] : parametros)
        pesquisa.Query->ParamByName(nome).SetValue(valor);
    pesquisa.ResultField = resultado;
    pesquisa.WordSearch = palavra;
    return pesquisa.Open();
}

} // namespace ne::entry_invoice
