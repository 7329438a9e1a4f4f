#pragma once
// The load-list search of the dispatch reports: its SQL carries the line
// "AND R.NUMERO_LACRE IS NULL" (sealed load lists are dispatched) and the
// marker "/*FILTRO*/" over the wrapped selection; the two boxes of the form,
// "Não Expedidos" and "Expedidos", rewrite them before each search.
#include <QString>

namespace ne::data {
class Query;
}

namespace ne::printing {

// The filter that keeps, of the unsealed load lists, those whose orders are
// all or none dispatched and which have no batch rows.
extern const QString kFiltroNaoExpedidos;

// Rewrites the search's SQL (restored from its design-time text) for the
// boxes; false when neither is ticked: the search stays closed.
bool FiltraPesquisaRomaneios(data::Query& query, bool naoExpedidos, bool expedidos);

// TELA of the search: 1 restricts it to the IN list with key 12 (the NF-e the
// e-document manager selected). Only the manager's call, which has no sender,
// asks for it: every window action (showing the form, the boxes, the search
// button) lists by the filters, or a stale list 12 would hide the rest.
inline int TelaPesquisaRomaneios(bool chamadaDoGerenciador)
{
    return chamadaDoGerenciador ? 1 : 0;
}

} // namespace ne::printing
