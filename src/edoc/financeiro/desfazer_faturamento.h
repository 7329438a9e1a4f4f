#pragma once
// Undoing the invoicing of a load list's orders while their exit notes are
// still being typed: the database server takes each order's note back, the
// retained ICMS-ST units the note used return to the incoming invoices, and
// the webhooks API hears of the load list's reclassified products going back.
#include <vector>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc::financeiro {

// One ticked order of the load-list tab.
struct PedidoFaturado {
    double romaneio = 0;
    double pedido = 0;
    double notaSaida = 0;
    bool reentrega = false;
};

// The component path also refuses an order whose load list has its
// remittance on behalf of an acquirer closed.
enum class ChecagemRemessa { Nenhuma, RemessaContaOrdemAberta };

// Each order in its own transaction, in the given order. The webhooks API is
// told once per load list, before the transaction of its first order, so that
// no transaction waits on it and a refusal undoes nothing. A failure rolls
// back that order only and raises; the orders before it stay undone. When
// the API was already told of the failing order's load list, a red line of
// `log` says so, the post not being taken back.
void DesfazerFaturamento(const std::vector<PedidoFaturado>& pedidos, ChecagemRemessa checagem, ui::RoadLog& log);

} // namespace ne::edoc::financeiro
