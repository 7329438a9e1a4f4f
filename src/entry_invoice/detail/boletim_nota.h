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

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class BoletimNota : public QObject {
public:
    explicit BoletimNota(TF_Nota_Entrada_Detalhe_Novo& form);

    // The invoice's bulletins (operation other than 'R').
    data::Query* Q_BO;

    void FormShow();
    // Add (search) and remove (the current row of Q_BO) buttons.
    void SpeedButton8Click();
    void SpeedButton9Click();
    void AdicionaBoletim(const QVariant& boletim);
    void RemoveBoletim(const QVariant& boletim);

private:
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
