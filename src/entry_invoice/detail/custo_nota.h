#pragma once
// The invoice's financial distribution (tab "Financeiro"): lines that charge
// parts of the invoice amount to a commitment (or, under the unified chart,
// a ledger account) and a cost object, what is distributed and what remains.
// Lines produced by the items' own distribution ('A') are never changed or
// deleted here; the user's rights and approved payables restrict the rest.
#include "entry_invoice/record/consulta.h"

#include <QObject>
#include <QPointer>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBGrid;
class DBText;
class MenuItem;
class SpeedButton;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;
class TF_Nota_Entrada_Detalhe_Custo_Novo;

class DistribuicaoCustoNota {
public:
    explicit DistribuicaoCustoNota(TF_Nota_Entrada_Detalhe_Novo& form);
    ~DistribuicaoCustoNota();

    data::Query* Q_DistribuicaoCusto;
    data::DataSource* DS_DistribuicaoCusto;
    data::Query* Q_Total_Custo;
    data::DataSource* DS_Total_Custo;
    ui::DBGrid* grd_DistribuicaoCusto;
    ui::SpeedButton* b_AdicionaCusto;
    ui::DBText* DBTextDistribuido;
    ui::DBText* DBTextADistribuir;
    // The grid menu's delete, off where the button is.
    ui::MenuItem* Exclui8 = nullptr;
    TF_Nota_Entrada_Detalhe_Custo_Novo* F_Nota_Entrada_Detalhe_Custo_Novo;

    void b_AdicionaCustoClick();
    void b_ModificaCustoClick();
    void b_ExcluiCustoClick();
    void Reabre();
    void ReabreTotais();
    double ADistribuir() const;
    // The invoice falls under the cost system from its configured start date.
    bool SobSistemaCusto() const;
    // Under the cost system the payables wait for the whole invoice to be
    // distributed: until "A Distribuir" is 0 they cannot be added, changed or
    // deleted; a category that sets its payables only changes them. Within
    // that, the current payable decides (a withheld tax's is never deleted).
    void AtualizaBotoesTitulos();

private:
    // The group shows all the lines up to ten, and at least two.
    void AjustaAltura();
    // The tab's queries, their events, the buttons and grid, the totals.
    void CriaConsultas(TF_Nota_Entrada_Detalhe_Novo& form);
    void LigaEventosConsultas();
    void MontaBotoesEGrade(TF_Nota_Entrada_Detalhe_Novo& form);
    void MontaTotais(TF_Nota_Entrada_Detalhe_Novo& form);
    // A cost line is refused before it is kept: its cost object and
    // commitment allowed to the user, its account of the last level, and
    // under the unified chart the account's apportionment table.
    void ChecaLinha();
    void ChecaObjetoEEmpenho(const Valores& destino, int referenciada);
    void ChecaContaContabil(double empresa);
    void ChecaRateioDaConta(const QVariant& empenho, const Valores& destino, int referenciada);
    bool PodeAlterar(const char* acao) const;
    bool TituloAprovadoBloqueia(bool todosAPartirDoAtual) const;
    TF_Nota_Entrada_Detalhe_Novo& form_;
    // Sizes the groups to the tab; it goes with this object, whichever of it
    // and the tab goes first.
    QPointer<QObject> aoRedimensionar_;
};

} // namespace ne::entry_invoice
