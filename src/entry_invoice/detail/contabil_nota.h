#pragma once
// The accounting tab of the detail form: the invoice's accounting
// commitment and cost object. With the unified chart of accounts the
// commitment is an account, whose cost objects decide whether the cost
// object is typed, proposed or left out.
#include <QObject>
#include <QVariant>

#include "entry_invoice/record/contexto_edicao.h"

namespace ne::ui {
class DBEdit;
class DBText;
class SpeedButton;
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
    ui::SpeedButton* b_empenho;
    ui::SpeedButton* b_objeto_custo;

    void DBEdit23Exit();
    void DBEdit24Exit();
    // The active financial commitments (under the unified chart, the
    // company's last-level accounts); F3 on the field.
    void b_empenhoClick();
    // The active cost objects; an account with several offers only its own.
    void b_objeto_custoClick();
    // The account of the commitment: a single cost object is proposed and
    // locked, an account without cost centre takes none.
    ContaContabilEmpenho verifica_conta_contabil(const QVariant& codigoEmpenho);

private:
    TF_Nota_Entrada_Detalhe_Novo& f_;
};

} // namespace ne::entry_invoice
