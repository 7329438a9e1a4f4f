#pragma once
// What the item form TF_Nota_Entrada_Detalhe_Item_Novo asks of the invoice
// it edits an item of: the detail form answers on screen; without one (an
// importer, a test) DetalheDoItemSemFormulario does.
#include <QString>

#include <optional>

namespace ne::data {
class DataSet;
}

namespace ne::entry_invoice {

// The detail form's state that the item form reads while it edits an item.
class IDetalheDoItem {
public:
    virtual ~IDetalheDoItem() = default;
    // The invoice moves stock (1): its quantities and prices are typed.
    virtual int Estoque() const = 0;
    // The invoice has delivered purchase orders / a return bulletin.
    virtual bool PossuiOrdemCompraEntregue() const = 0;
    virtual bool PossuiBoletimOcorrencia() const = 0;
    // The invoice's category asks for an occurrence bulletin (1).
    virtual int SolicitaBoletimOcorrencia() const = 0;
    // The name of the warehouse when the material may enter it for the
    // company; empty after the check showed its refusal.
    virtual QString ValidaAlmoxarifado(double almoxarifado, double empresa, double material) = 0;
    // The stock quantity of the items is typed by hand (1) rather than converted.
    virtual int InformarQtdeAuxMovEstoque() const { return 0; }
    // The invoice discount field: whether it can be typed and its value.
    virtual bool DescontoNotaHabilitado() const = 0;
    virtual double DescontoNota() const = 0;
    // The invoice discount follows the item discounts: typed on the invoice
    // only while no item carries one (`habilitado`); `soma`, when given, is
    // the items' discount the invoice takes, kept so by the items' writes.
    virtual void AjustaDescontoNota(bool habilitado, std::optional<double> soma)
    {
        (void)habilitado;
        (void)soma;
    }
    // The item amount matches its financial distribution (after its own message).
    virtual bool VerificaRateioItem() = 0;
    // The checks of the item row before the user's save posts it; a refusal
    // shows its message and aborts. Without a detail form nothing is checked
    // here: an importer runs the checks itself.
    virtual void VerificaItem(data::DataSet& item) { (void)item; }
};

// What the detail form answers when none is on screen (an importer, a test):
// stock moves, no orders or bulletins, the warehouse is taken by its name.
class DetalheDoItemSemFormulario : public IDetalheDoItem {
public:
    int Estoque() const override { return 1; }
    bool PossuiOrdemCompraEntregue() const override { return false; }
    bool PossuiBoletimOcorrencia() const override { return false; }
    int SolicitaBoletimOcorrencia() const override { return 0; }
    QString ValidaAlmoxarifado(double almoxarifado, double empresa, double material) override;
    bool DescontoNotaHabilitado() const override { return true; }
    double DescontoNota() const override { return 0; }
    bool VerificaRateioItem() override { return true; }
};

} // namespace ne::entry_invoice
