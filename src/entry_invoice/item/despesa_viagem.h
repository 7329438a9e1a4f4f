#pragma once
// The trip-expense picker "Distribuição Financiera de Despesa": the CT-e trip
// expenses the invoice's supplier charged that no distribution row took yet.
// The user marks them (and may change the amount each row gets); saving
// makes one distribution row of the item per marked expense and links the
// expense to it, all in one transaction.
#include "platform/ui/form.h"

#include <QVariant>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class Button;
class DBGrid;
class Label;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Item_Despesa_Novo : public ui::Form {
public:
    // The item whose distribution receives the rows: invoice, material,
    // warehouse and the item key.
    struct ItemDestino {
        QVariant nota, material, almoxarifado, item;
    };
    TF_Nota_Entrada_Detalhe_Item_Despesa_Novo(QWidget* owner, ItemDestino destino);

    data::Query* Q_ViagemDespesa;
    ui::DBGrid* grdClientes;
    ui::Button* btnGravar;
    ui::Button* btnMarcarTodosImportar;
    ui::Button* btnDesmarcarTodosImportar;
    ui::Button* btnInverterTodosImportar;
    ui::Label* lblTotal;

    // The supplier's open expenses whose ledger account is the company's.
    void Abre(const QVariant& empresa, const QVariant& fornecedor);
    void btnGravarClick();
    // Marks (1), unmarks (0) or flips (-1) every listed expense.
    void Marca(int marca);

private:
    ItemDestino destino_;
    void AtualizaTotal();
};

} // namespace ne::entry_invoice
