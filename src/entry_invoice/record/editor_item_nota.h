#pragma once
// What the detail form asks of the item form TF_Nota_Entrada_Detalhe_Item_Novo
// and what the item form asks back. The detail form includes only this
// header: the item folder registers IFabricaEditorItem on the road registry
// when the library loads, and until it does, adding or changing an item
// answers "Função não disponível: ...".
#include "core/road_registry.h"

#include <QString>
#include <QVariant>

#include <optional>

class QWidget;

namespace ne::data {
class DataSet;
class Query;
}

namespace ne::entry_invoice {

class NotaEntrada;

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

// The item form as the detail form opens it, on the current row of the
// invoice's item dataset (Q_Item_Entrada, see ItensNotaEntrada).
class IEditorItemNota {
public:
    virtual ~IEditorItemNota() = default;
    // A new item; the caller has saved the invoice header first.
    virtual void NovoItem(data::Query& itens) = 0;
    // The current item; its material stays as it is.
    virtual void AlteraItem(data::Query& itens) = 0;
    // The new item took its defaults; a CFOP copied from the invoice's last
    // item is checked as if it had been typed.
    virtual void NovoItemPreenchido(bool cfopCopiado) { (void)cfopCopiado; }
    // The unit cost (VALOR_UNITARIO) of the current item, in edit, as the
    // item form computes it.
    virtual void CalculaCustoUnitario(data::Query& itens) = 0;
};

// Creates the item form, owned by the detail form, for its invoice.
class IFabricaEditorItem {
public:
    virtual ~IFabricaEditorItem() = default;
    virtual IEditorItemNota* Cria(QWidget* owner, NotaEntrada& nota, IDetalheDoItem& detalhe) = 0;

    static QString RoadDescription(const QString&)
    {
        return QStringLiteral("a tela de itens da nota de entrada não faz parte desta versão do módulo.");
    }
};

} // namespace ne::entry_invoice
