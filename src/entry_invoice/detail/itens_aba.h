#pragma once
// The items tab of the detail form: the invoice's items added and changed
// through the item form and deleted by their check boxes. Each action is one
// unit of work: the items' writes, the invoice totals that follow from them
// and the regenerated tax lines are committed together or not at all (the
// items' dataset does that, see ItensNotaEntrada), and the invoice record on
// screen then shows the totals the items gave it. It is also what the item
// form asks of the detail form while it edits an item.
#include "entry_invoice/item/detalhe_do_item.h"

#include <QVariant>

#include <functional>
#include <vector>

namespace ne::data {
class Query;
}
namespace ne::ui {
class DBGrid;
}

namespace ne::entry_invoice {

class ItensNotaEntrada;
class EditorItemNota;
class TF_Nota_Entrada_Detalhe_Novo;

class AbaItensNota : public IDetalheDoItem {
public:
    AbaItensNota(TF_Nota_Entrada_Detalhe_Novo& form, ItensNotaEntrada& itens);

    // The items grid shows, under each item, the purchase-order items of
    // its material on the orders linked to the invoice; they are read with
    // the items, and every row closes before the user moves to another item.
    void LigaGrade(ui::DBGrid& grade);
    // The purchase-order items of the invoice's orders, by material.
    data::Query* Q_ItensOrdemCompraNota = nullptr;

    void Adiciona();
    void Altera();
    void Exclui();
    // After the products total, discount or expenses of the header changed:
    // each item's share and ICMS again, the largest item taking the rounding
    // difference, and the tax lines; one unit of work.
    void RecalculaImpostoItens();
    // The totals the stored items gave the invoice, into the record on screen.
    void TrazTotaisDaNota();
    // After the server validation of an invoice imported from XML: every
    // item's unit cost again, when the first item's tax codes say its cost
    // carries taxes; the stored invoice's pass by its key, then the list and
    // totals read again. One unit of work.
    void AtualizaCustoMedioUnitario();
    // Payables wait until every item the category (or its direct
    // application) distributes over cost objects is split to the cent:
    // otherwise the list of the materials and the silent abort.
    void VerificaDivergenciaRateioItens();

    // ---- IDetalheDoItem
    int Estoque() const override;
    bool PossuiOrdemCompraEntregue() const override;
    bool PossuiBoletimOcorrencia() const override;
    int SolicitaBoletimOcorrencia() const override;
    int InformarQtdeAuxMovEstoque() const override;
    QString ValidaAlmoxarifado(double almoxarifado, double empresa, double material) override;
    bool DescontoNotaHabilitado() const override;
    double DescontoNota() const override;
    void AjustaDescontoNota(bool habilitado, std::optional<double> soma) override;
    // The discount field for the stored items, after the list changed.
    void ConfiguraDescontoNota();
    // The item's cost split against its amount: a difference to the cent is
    // shown as a warning and the post goes on; a maintenance-order quantity
    // that differs from the item's refuses it while the invoice requires
    // orders for direct application and is not closed.
    bool VerificaRateioItem() override;
    // The item checks before the item form's save, with the focus sent to
    // the item form's edit of a refused field.
    void VerificaItem(data::DataSet& item) override;

private:
    EditorItemNota& Editor();
    // Opens the invoice's items, the header in edit.
    void PreparaItens();
    // Opens the item form through `edicao`, then refreshes the list and totals.
    void NoEditor(const std::function<void(EditorItemNota&)>& edicao);
    struct ItemMarcado {
        double item, material;
    };
    std::vector<ItemMarcado> ItensSelecionados() const;
    void FocaNoEditor(const QString& coluna);
    void RecalculaItens();
    // The invoice discount the items share: none while an item carries its own.
    double DescontoARatear(double chave);
    // When the items add up to the invoice, the largest one takes what
    // rounding left of the discount and expenses.
    void CorrigeMaiorItem(double descontoNota, double despesasNota, double totalNota);
    void CorrigeCustoUnitario();
    // The items as stored, the list standing on `item` when given; read
    // again once the caller's transaction is over.
    void ReleItensGravados(const QVariant& item);
    bool releituraPendente_ = false;

    TF_Nota_Entrada_Detalhe_Novo& form_;
    ItensNotaEntrada& itens_;
    EditorItemNota* editor_ = nullptr;
};

} // namespace ne::entry_invoice
