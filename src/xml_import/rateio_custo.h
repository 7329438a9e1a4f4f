#pragma once
// How an expense item's value is split over cost lines by shares (a
// purchase order's commitments and cost objects): each term of the item
// (product, discount, other expenses, freight, IPI, withheld ICMS ST) is
// taken by the share and rounded to the cent, half to even; the last line
// takes what the others left, so the lines add up to the item.
#include "platform/util/decimal.h"

#include <vector>

namespace ne::xml_import {

struct ValoresDoItem {
    Decimal produto;
    Decimal desconto;
    Decimal despesas;
    Decimal frete;
    Decimal ipi;
    Decimal stRetido;
    Decimal Total() const { return produto - desconto + despesas + frete + ipi + stRetido; }
};

// One amount a weight, in the weights' order. Weights that add up to 0 give
// lines of 0.
std::vector<Decimal> RateiaPorPesos(const ValoresDoItem& item, const std::vector<Decimal>& pesos);

// The earlier layouts' forms split only the item's goods: product less
// discount plus other expenses and freight, each term taken by the line's
// share and rounded to the cent, half to even, every line on its own (the
// save compares the lines with the item in whole reais). IPI and withheld
// ICMS ST stay out of the cost lines.
std::vector<Decimal> RateiaMercadoriaPorPesos(const ValoresDoItem& item, const std::vector<Decimal>& pesos);

} // namespace ne::xml_import
