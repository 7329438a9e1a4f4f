#pragma once
// The trip-expense picker "Distribuição Financiera de Despesa": the CT-e trip
// expenses the invoice's supplier charged that no distribution row took yet.
// The user marks them (and may change the amount each row gets); saving
// makes one distribution row of the item per marked expense and links the
// expense to it, all in one transaction. A search line narrows the list by
// any of its columns.
#include "platform/ui/form.h"

#include <QVariant>

#include <optional>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class Button;
class ComboBox;
class DBGrid;
class Edit;
class Label;
}

namespace ne::entry_invoice {

// The comparison of a search operator ("Contendo", "Iniciado", "Finalizado",
// "=", "<", ...) against the bound parameter :PESQUISA, and the value to bind
// (with its wildcards); none for an unknown operator.
struct PredicadoPesquisa {
    QString sql;
    QString valor;
};
std::optional<PredicadoPesquisa> Predicado(const QString& operador, const QString& valor);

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
    // the search line: column, operator, what to look for
    ui::ComboBox* ComboCampo;
    ui::ComboBox* ComboBox2;
    ui::Edit* edPesquisa;
    ui::Button* btnLocalizar;

    // The supplier's open expenses whose ledger account is the company's.
    void Abre(const QVariant& empresa, const QVariant& fornecedor);
    void btnGravarClick();
    // Marks (1), unmarks (0) or flips (-1) every listed expense.
    void Marca(int marca);
    void btnLocalizarClick();

private:
    ItemDestino destino_;
    QString sqlBase_;
    QVariant empresa_, fornecedor_;
    // The list again, narrowed by `condicao` (empty: the whole list).
    void AplicaFiltro(const QString& condicao, const QVariant& valor);
    void AtualizaTotal();
};

} // namespace ne::entry_invoice
