#pragma once
// Splits a stored payable into instalments: each a copy of the payable with
// its own number, due date and amount, together with a copy of its cost
// rows. The payable itself stays as the first instalment. All instalments
// are written in one transaction: a refused number or a database error
// leaves none of them.
#include "payables/regras_titulo_pagar.h"

#include <QDate>

#include <optional>
#include <vector>

namespace ne::payables {

struct PedidoParcelas {
    int quantidade = 1;
    ModoPrazo modo = ModoPrazo::ProjecaoDias;
    QDate base;                    // the payable's original due date by default
    int dias = 30;                 // ProjecaoDias
    std::optional<int> diaFixo;    // DiaFixo: the day of the month
    // "Previsão": forecast instalments (origin 'P') of a local company and
    // emission date of their own; no remainder rule.
    bool previsao = false;
    std::optional<int> empresaLocal;
    QDate emissao;
};

// The keys of the instalments created, in order. Refusals (ERecusaTitulo):
// a count out of range, a forecast without company or emission date, an
// instalment number the company already has for the supplier and species.
std::vector<double> GeraParcelas(double sequencialTituloPagar, const PedidoParcelas& pedido);

// Copies the cost rows of `origem` to `destino` (which has none yet), the
// last row taking what makes them add up to `valor`.
void CopiaCustoParcela(const Decimal& valor, double destino, double origem);

} // namespace ne::payables
