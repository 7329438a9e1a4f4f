#pragma once
// The searches of the IPI and PIS/COFINS codes and of the PIS/COFINS credit
// base and type allowed for the item's CFOP.
namespace ne::entry_invoice {

class ImpostosDoItem;

class GrupoPisCofinsIpi {
public:
    explicit GrupoPisCofinsIpi(ImpostosDoItem& item);

private:
    ImpostosDoItem& item_;
    void PesquisaBaseCredito();
    void PesquisaTipoCredito();
    void PesquisaCstPisCofins();
    void PesquisaCstIpi();
};

} // namespace ne::entry_invoice
