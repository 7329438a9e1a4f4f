#pragma once
// The PIS or COFINS rate an item credits, as a fraction of its base: the rate
// the tax notes of the item's CFOP set for the company (or for every company),
// cut to the presumed credit of the material's fiscal classification when the
// classification grants one.
#include "platform/util/decimal.h"

#include <QVariant>

namespace ne::data {
class DataSet;
}

namespace ne::entry_invoice {

// The tax kinds of the tax notes (VORNA_MAT.OBSERVACAO_IMPOSTO).
enum class TributoCreditoPisCofins { Pis = 3, Cofins = 4 };

// `presumido` and `aliquota` in percent; no presumed credit (0) credits the
// whole rate.
Decimal AliquotaCreditoPisCofins(const Decimal& presumido, const Decimal& aliquota);

// For the item row `item` stands on (CODIGO_MATERIAL, CODIGO_NATUREZA_OPERACAO,
// CODIGO_EMPRESA). A presumed credit or a rate that cannot be read counts as
// none: the credit is then taken on what could be read.
Decimal BuscaAliquotaPisCofins(const data::DataSet& item, TributoCreditoPisCofins imposto);

} // namespace ne::entry_invoice
