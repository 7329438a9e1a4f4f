#pragma once
// The number of an invoice the company issues itself for goods received
// from a producer: given from the company's invoice series the first time
// the invoice prints, stored on the invoice and on its stock-ledger rows in
// one short transaction under the series table's lock, so that two stations
// never give out the same number and a failure gives out none.
#include "platform/data/database.h"

#include <QString>

#include <chrono>
#include <optional>

namespace ne::printing {

struct NotaProdutor {
    double sequencialNotaEntrada = 0;
    double empresa = 0;
    QString tag;                              // program tag of the series read and update
    std::optional<double> propriedadeRural;   // stored on the invoice with its number
};

// The invoice's number: the series' next (a number ending in six zeros is
// skipped), written with the print mark; or, when another station numbered
// the invoice meanwhile, the number it was given, with nothing written. The
// lock is waited for at most `esperaMaxima`; then the user is told to print
// again. Any error rolls the whole numbering back and passes on.
double NumeraNota(data::Database& banco, const NotaProdutor& nota,
                  std::chrono::milliseconds esperaMaxima = std::chrono::seconds(15));

// The next number after `ultimo` in the series: a number whose last six
// digits are all zero would print as "000000" on the form and is skipped.
double ProximoNumero(double ultimo);

} // namespace ne::printing
