#pragma once
// The occurrence bulletins of customer returns that a return invoice takes
// in: their goods come back on it and their value makes up its products
// total. Taking a bulletin in or giving it back is written in the
// transaction that saves the invoice, so the bulletin and the invoice's
// totals never disagree; the invoice's freight, IPI and other parts of its
// total stay as they are.
#include <QObject>
#include <QVariant>

namespace ne::data {
class Query;
}
namespace ne::ui {
class DBGrid;
class DBRadioGroup;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class BoletimNota : public QObject {
public:
    explicit BoletimNota(TF_Nota_Entrada_Detalhe_Novo& form);

    // The invoice's bulletins (operation other than 'R') with the exit
    // invoice each returns.
    data::Query* Q_BO;
    ui::DBGrid* grd_BoletimOcorrencia;
    // Reimbursement ('R') or offset ('C') of what the client paid.
    ui::DBRadioGroup* cxDB_RegraFinanceira;

    void FormShow();
    // Add (search) and remove (the current row of Q_BO) buttons.
    void SpeedButton8Click();
    void SpeedButton9Click();
    void AdicionaBoletim(const QVariant& boletim);
    // A bulletin of a sales order paid by card fixes the financial rule as
    // reimbursement and locks the choice; run again whenever the screen's
    // controls are enabled wholesale.
    void AplicaRegraFinanceira();
    void RemoveBoletim(const QVariant& boletim);

private:
    // A bulletin a live invoice took in already is refused, with that invoice's number.
    bool PesquisaBO(const QVariant& boletim) const;
    // After every bulletin action: the bulletins and items read again and
    // the financial rule, which a card-paid sales order fixes as reimbursement.
    void AtualizaAposBoletim();
    // A bulletin action that saved nothing (cancelled, refused) still
    // brings the invoice's weights up to date.
    void AposAcao();
    double TotalBoletim(const QVariant& boletim) const;
    struct Totais {
        QVariant produtos;
        QVariant total;
    };
    // Saves the invoice, running `vinculo` inside the save's transaction; a
    // failed save puts the totals back as they were `antes` and says `falha`.
    void GravaCom(const QString& vinculo, const QVariant& boletim, const Totais& antes, const QString& falha);
    void ReabreBoletins();

    TF_Nota_Entrada_Detalhe_Novo& f_;
};

} // namespace ne::entry_invoice
