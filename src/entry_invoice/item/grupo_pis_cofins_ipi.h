#pragma once
// The PIS/COFINS, IPI and ISS fields of the item: the searches of the codes
// and of the credit base and type allowed for the item's CFOP; the PIS and
// COFINS bases and the value edits, each recomputing what depends on it; a
// PIS/COFINS code's defaults (credit boxes, base deductions, the regime's
// rates); the bases without the highlighted ICMS for a supplier whose court
// injunction excludes it.
#include "entry_invoice/tax_rules/retencoes_item.h"

#include <QString>

#include <optional>

namespace ne::ui {
class DBEdit;
}

namespace ne::entry_invoice {

class ImpostosDoItem;

class GrupoPisCofinsIpi {
public:
    explicit GrupoPisCofinsIpi(ImpostosDoItem& item);

    ui::DBEdit* DBEdit52;                // BASE_CALCULO_PIS
    ui::DBEdit* Edt_BaseCalculoCofins;   // BASE_CALCULO_COFINS

    // The code typed or chosen: its credit boxes and deductions, and on a
    // changed code the rates of the company's regime.
    void AplicaCstPisCofins(const QString& cst, bool mudou);
    // The PIS and COFINS bases without ICMS, when the supplier's injunction
    // asks for them; unset otherwise.
    std::optional<BasesPisCofins> BasesSemIcms(const Decimal& mercadoria, const Decimal& despesas,
                                               const Decimal& desconto, const Decimal& frete) const;

private:
    ImpostosDoItem& item_;
    double basePisAntes_ = 0, baseCofinsAntes_ = 0, aliqPisAntes_ = 0, aliqCofinsAntes_ = 0;
    double baseIssAntes_ = 0, aliqIssAntes_ = 0;

    void PesquisaBaseCredito();
    void PesquisaTipoCredito();
    void PesquisaCstPisCofins();
    void PesquisaCstIpi();
    void LigaValores();
};

// The supplier's court injunction that excludes ICMS from its PIS/COFINS
// bases (0 when it has none or does not exist).
int LiminarExcluirIcmsBasePis(double fornecedor);

} // namespace ne::entry_invoice
