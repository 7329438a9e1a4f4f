#pragma once
// The tab "Distribuição Financeira" of the item form: how the item's amount
// is split over ledger accounts, cost objects and assets. The rows belong to
// the invoice, material and warehouse of the item (two items of one material
// and warehouse share them); they are listed read-only and changed through
// the distribution-row dialog, or created from an apportionment table. Every
// row posted passes the balance and account checks here; whether the rows
// add up to the item is the close's and the item save's question.
//
// Each user action (a row saved, a row deleted with the trip expense it took,
// a table applied, the rows dropped with direct application) is one
// transaction: it is written whole or not at all.
#include "platform/util/decimal.h"

#include <QObject>

#include <QString>

#include <functional>
#include <vector>

namespace ne::data {
class DataSource;
class Query;
class UpdateSql;
}
namespace ne::ui {
class Button;
class DBGrid;
class Edit;
class Label;
class MenuItem;
class PopupMenu;
class SpeedButton;
class TabSheet;
}
namespace ne::forms {
class TF_DetailGrid2;
}

namespace ne::entry_invoice {

class IDetalheDoItem;
class TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo;
class TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem;

// What the tab needs of the item form that holds it.
struct ItemDaDistribuicao {
    forms::TF_DetailGrid2& form;      // its MainTable is the item row
    data::Query& nota;                // the invoice header
    IDetalheDoItem& detalhe;
    // Saves the item row as it is (without the item form's own save checks)
    // and puts it back into edit.
    std::function<void()> gravaItem;
    // The material may be changed only while the item has no distribution.
    std::function<void(bool livre)> liberaMaterial;
};

class DistribuicaoFinanceiraItem : public QObject {
public:
    DistribuicaoFinanceiraItem(ui::TabSheet* aba, ItemDaDistribuicao item);

    data::Query* Q_Objeto_Custo_Empenho;
    data::UpdateSql* UPD_Objeto_Custo_Empenho;
    data::DataSource* DS_Objeto_Custo_Empenho;
    data::Query* Q_Total_Custo;
    data::Query* Q_Viagem_Despesa;
    ui::DBGrid* cxGridDistribuicao;
    ui::Button* b_add_obj_custo_empenho;
    ui::Button* b_modify_obj_custo_empenho;
    ui::Button* b_exc_obj_custo_empenho;
    ui::Button* btnDespesa;
    // The grid's menu: the buttons' actions, by key too.
    ui::PopupMenu* PopupMenu2;
    ui::MenuItem *Adiciona1, *Modifica1, *Exclui1, *Despesa1;
    ui::Edit* Edit2;            // apportionment table
    ui::SpeedButton* SpeedButton1;
    ui::Button* SpeedButton2;
    ui::Label* Label29;
    ui::Label* lblDistribuido;
    ui::Label* lblADistribuir;
    TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo* F_Detalhe;
    TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem* F_Viagem;
    // The category distributes to trips (UTILIZA_DESPESA_VIAGEM): rows go
    // through the trip dialog.
    bool UtilizaDespesaViagem = false;

    // The item's rows and balance, for the item on screen.
    void Abre();
    void Fecha();
    bool Vazia() const;
    // Distributed and still to distribute, as last refreshed.
    Decimal Distribuido() const { return distribuido_; }
    Decimal AADistribuir() const { return aDistribuir_; }
    void Atualiza_Valores();

    void b_add_obj_custo_empenhoClick();
    void b_modify_obj_custo_empenhoClick();
    void b_exc_obj_custo_empenhoClick();
    // The supplier's trip expenses become rows of the item (the picker).
    void btnDespesaClick();
    void Edit2Exit();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // Direct application switched off: the item's rows go, with the trip
    // expenses they took released.
    void ExcluiDistribuicao();

    // The category asks for the asset of each row (INFORMAR_EQUIPAMENTO_ITEM).
    bool InformaEquipamento() const;
    // The service order a direct application of the category must name:
    // 'M' industrial maintenance, 'F' fleet, empty for none.
    QString TipoOrdemServicoExigida() const;
    // The maintenance orders of the purchase requests behind the purchase
    // orders delivered on the invoice, lowest first.
    std::vector<double> OrdensServicoDaNota() const;
    // The item's material is a fuel of the invoice's company.
    bool MaterialFamiliaCombustivel() const;
    data::Query& Item() const;
    data::Query& Nota() const { return item_.nota; }

private:
    ItemDaDistribuicao item_;
    Decimal distribuido_, aDistribuir_;

    void BeforePostLinha();
    // What a row must meet before it is kept, in the order it is checked.
    void VerificaSaldoDaLinha();
    void VerificaContaDaViagem();
    void VerificaBemDaLinha();
    void VerificaBemDoObjetoCusto();
    void VerificaPlanoUnificado();
    void VerificaCombustivel();
    void VerificaOrdemServico();
    // The parts of the tab, built in this order.
    void CriaConsultas();
    void CriaBarra(ui::TabSheet* aba);
    void CriaGrade(ui::TabSheet* aba);
    void CriaMenu();
    void LigaEventos();
    void CriaDialogos();
    void AfterInsertLinha();
};

} // namespace ne::entry_invoice
