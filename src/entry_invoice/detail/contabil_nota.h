#pragma once
// The accounting tab of the detail form: the invoice's accounting
// commitment and cost object. With the unified chart of accounts the
// commitment is an account, whose cost objects decide whether the cost
// object is typed, proposed or left out.
#include <QObject>
#include <QVariant>

namespace ne::ui {
class DBEdit;
class DBText;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class ContabilNota : public QObject {
public:
    explicit ContabilNota(TF_Nota_Entrada_Detalhe_Novo& form);

    ui::DBEdit* DBEdit23;  // commitment
    ui::DBText* DBTextEmpenho;
    ui::DBEdit* DBEdit24;  // cost object
    ui::DBText* DBTextObjetoCusto;

    void DBEdit23Exit();
    void DBEdit24Exit();
    // The account of the commitment: a single cost object is proposed and
    // locked, an account without cost centre takes none.
    void verifica_conta_contabil(const QVariant& codigoEmpenho);

private:
    TF_Nota_Entrada_Detalhe_Novo& f_;
};

} // namespace ne::entry_invoice
