#pragma once
// The DIFAL of a transport document (CT-e): the rate difference between
// the terminus state and the interstate rate, with the poverty fund, split
// between the terminus ("Término") and the origin ("Início") state.
#include "entry_invoice/tax_rules/codigos_imposto.h"
#include "platform/util/decimal.h"

#include <functional>
#include <optional>

namespace ne::entry_invoice {

struct DifalCte {
    QString forma;                 // calculation form, 'U' the single-base one
    Decimal base;                  // BASE_CALCULO_ICMS
    Decimal mercadoria;            // VALOR_MERCADORIA
    Decimal aliquotaDestino;       // DIFAL_ALIQUOTA_ICMS_DESTINO, percent
    Decimal aliquotaInterestadual; // DIFAL_ALIQUOTA_INTERESTADUAL, percent
    std::optional<Decimal> percentualPartilha;  // DIFAL_PERCENTUAL_PARTILHA (empty = 100)
    std::optional<Decimal> percentualPobreza;   // DIFAL_PERCENTUAL_POBREZA
    Decimal reducaoDestino;        // DIFAL_ALIQUOTA_REDUCAO_DESTINO, percent
};

// The database's DIFAL base and value (the form hands the real ones).
struct FuncoesDifal {
    std::function<Decimal(const ValoresDifal&)> base;
    std::function<Decimal(const ValoresDifal&, const Decimal& base)> valor;
};

struct PartilhaDifal {
    Decimal percentualPartilha, percentualPobreza;  // the defaults written back
    // Unset: the goods value is not above 0 and the values stay as they are.
    std::optional<Decimal> baseDestino, valorPobreza, valorDestino, valorInicio;
    // The terminus rate is missing: the values are zeroed and the user told.
    bool faltaAliquotaDestino = false;
};
// A poverty fund and terminus rate that leave no base to gross up (a
// divisor of 0 or less) raise ECalculoItem, and nothing is to be written.
PartilhaDifal CalculaDifalPartilha(const DifalCte& d, const FuncoesDifal& funcoes);
inline const QString kDivisorDifalInvalido = QStringLiteral(
    "A soma do percentual de Combate à Pobreza com a Alíquota UF Término não permite calcular o DIFAL "
    "(divisor igual ou menor que zero). Por favor, verifique!");
inline const QString kFaltaAliquotaDestino =
    QStringLiteral("A Alíquota UF Término não foi informada.\rPor Favor Verifique!");

} // namespace ne::entry_invoice
