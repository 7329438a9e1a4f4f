#pragma once
// The amount of an invoice written out in Portuguese words, as the printed
// invoice forms carry it: "mil duzentos e trinta reais e cinquenta centavos".
#include <QString>

namespace ne::printing {

// Reais and centavos of `value` (rounded to the centavo, its sign ignored);
// "zero real" for zero. Up to the hundreds of trillions.
QString ValorPorExtenso(double value);

} // namespace ne::printing
