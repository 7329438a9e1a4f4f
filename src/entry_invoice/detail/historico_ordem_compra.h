#pragma once
// "Histórico OC" of the items tab: for the current item's material, the
// purchase-order items the invoice's orders hold (ordered, received, the
// balance, values) and the incoming invoices that took in each of them.
#include "platform/ui/form.h"

#include <QObject>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class Button;
class DBGrid;
class DBText;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

// "Notas de Entrada vinculadas ao Item da Ordem de Compra": view only.
class TF_Nota_Entrada_Detalhe_OC_Novo : public ui::Form {
public:
    TF_Nota_Entrada_Detalhe_OC_Novo(QWidget* owner, data::DataSource* itensOrdemCompra);

    // The incoming invoices of one order that carry the material.
    data::Query* Q_Notas;
    ui::DBText* DBText3;
    ui::DBGrid* grdItensOrdemCompra;
    ui::DBGrid* grdNotas;
    ui::Button* B_Sair;

    void AbreNotas(const QVariant& anoOrdemCompra, const QVariant& numeroOrdemCompra, const QVariant& codigoMaterial);
};

// The dialog while it is shown (it is made for each use).
extern TF_Nota_Entrada_Detalhe_OC_Novo* F_Nota_Entrada_Detalhe_OC_Novo;

// Owned by the detail form; answers its "Histórico OC" button.
class HistoricoOrdemCompraNota : public QObject {
public:
    explicit HistoricoOrdemCompraNota(TF_Nota_Entrada_Detalhe_Novo& form);

    // The purchase-order items of the invoice for one material.
    data::Query* Q_ItensOrdemCompra;

    void b_Historico_OCClick();

private:
    TF_Nota_Entrada_Detalhe_Novo& form_;
    data::DataSource* DS_ItensOrdemCompra;
};

} // namespace ne::entry_invoice
