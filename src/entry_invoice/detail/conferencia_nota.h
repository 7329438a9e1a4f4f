#pragma once
// The checking tab's comparison of the invoice with its physical reception
// ("Recepção Física"): per material, what the invoice says against what was
// received, adjusted and complemented, and the difference, a weight that
// went missing drawn in red. The rows come from the server's table function
// of the invoice; the tab reads them again when it is opened and after a
// close or reopen.
#include <QObject>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBGrid;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class ConferenciaNota : public QObject {
public:
    explicit ConferenciaNota(TF_Nota_Entrada_Detalhe_Novo& form);

    data::Query* Q_DivergenciaRecepcaoFisica;
    data::DataSource* ds_DivergenciaRecepcaoFisica;
    ui::DBGrid* grd_RecepcaoFisica;

    void Reabre();
    // The category receives materials counted in their unit, not weighed
    // pieces.
    void MostraEmQuantidade(bool emQuantidade);

private:
    TF_Nota_Entrada_Detalhe_Novo& form_;
};

} // namespace ne::entry_invoice
