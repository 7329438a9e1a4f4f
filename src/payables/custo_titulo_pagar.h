#pragma once
// The tab "Distribuição Financeira" of the payable's window: the payable's
// cost rows over commitments and cost objects, what is distributed and what
// remains, the buttons that add, change and delete a row through the cost
// line dialog, a distribution table applied at once, the rows an invoice's
// payable takes from the invoice, and the check that the rows add up.
#include "platform/util/decimal.h"

#include <QString>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class Button;
class DBGrid;
class Edit;
class Label;
class Panel;
class SpeedButton;
}
class QWidget;

namespace ne::payables {

class TF_Titulo_Pagar_Detalhe;
class TF_Titulo_Pagar_Detalhe_Custo;

class DistribuicaoCustoTitulo {
public:
    // Builds the tab's controls inside `aba`.
    DistribuicaoCustoTitulo(TF_Titulo_Pagar_Detalhe& form, QWidget* aba);

    data::Query* Q_Custo_Titulo_Pagar;
    data::DataSource* DS_Custo_Titulo_Pagar;
    data::Query* Q_Total_Custo;
    data::DataSource* DS_Total_Custo;
    ui::Label* lblValorTitulo;
    ui::Label* lblDistribuido;
    ui::Label* lblADistribuir;
    ui::DBGrid* grdCusto;
    ui::Button* b_adiciona;
    ui::Button* b_modifica;
    ui::Button* b_exclui;
    ui::Panel* Panel12;  // the distribution table, shown with the unified chart
    ui::Edit* Edit2;  // distribution table
    ui::SpeedButton* SpeedButton4;
    ui::SpeedButton* SpeedButton5;
    ui::Label* lblTabela;
    TF_Titulo_Pagar_Detalhe_Custo* F_Titulo_Pagar_Detalhe_Custo;

    // The rows of the payable on screen.
    void Abre();
    void ReabreTotais();
    // What is still to be distributed: the payable's whole amount while it
    // has no row.
    Decimal ADistribuir() const;
    Decimal Distribuido() const;

    // Refuses (message and silent abort) a change the user may not make;
    // `operacao` 0 add, 1 change, 2 delete.
    void VerificaPermissaoDistribuicao(int operacao);
    // An invoice's payable takes its rows again from the invoice when it has
    // none or its amount changed; a failure on the server is told and the
    // work goes on.
    void GeraCustoTituloPagar();
    // Refuses a payable whose species needs its rows to add up and whose
    // stored rows do not.
    void Verifica_Rateio();
    // The rows of this invoice payable come from the invoice only.
    bool BloqueadoPelaNota() const;

    void b_adicionaClick();
    void b_modificaClick();
    void b_excluiClick();
    void SpeedButton4Click();
    void SpeedButton5Click();

private:
    double Chave() const;
    bool ValorMudou() const;
    void Gravar();
    void AvisaFaltaDistribuir();
    TF_Titulo_Pagar_Detalhe& form_;
    // The save inside a regeneration regenerates nothing more.
    bool gerando_ = false;
};

} // namespace ne::payables
