#pragma once
// The documents of other departments an invoice settles, beside the header:
// the physical reception of its goods, the purchase orders of cattle it
// pays and the fuel-supply orders of CT-e trips it charges. A cattle or fuel
// order is tied to the invoice at once, after the header is saved; a
// reception is a column of the invoice and goes with its save.
#include <QObject>
#include <QVariant>

namespace ne::data {
class Query;
}
namespace ne::ui {
class DBEdit;
class DBGrid;
class Label;
class SpeedButton;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class VinculosNota : public QObject {
public:
    explicit VinculosNota(TF_Nota_Entrada_Detalhe_Novo& form);

    ui::Label* lbRecepcao;
    ui::DBEdit* DBEdit16;  // ID_RECEPCAO_PRODUTO
    ui::SpeedButton* SpeedButton7;
    data::Query* qryOrdCompAnimais;
    ui::DBGrid* grd_OrdCompAnimais;
    data::Query* Q_OrdemAbastecimento;
    ui::DBGrid* grd_OrdemAbastecimento;
    ui::SpeedButton* btnAdicionaOrdemAbastecimento;
    ui::SpeedButton* btnExcluiOrdemAbastecimento;

    // The invoice's orders, read again for the invoice shown.
    void FormShow();

    // A reception of the supplier's goods that no other invoice took.
    void SpeedButton7Click();
    void DBEdit16Exit();
    void btnAdicionaOcClick();
    void btnExcluiOcClick();
    void btnAdicionaOrdemAbastecimentoClick();
    void btnExcluiOrdemAbastecimentoClick();

private:
    // The supplier's entity, whose receptions the invoice may take.
    QVariant EntidadeFornecedor() const;
    // Ties or unties a fuel order (`sql` on :NOTA and :ORDEM) at once; the
    // list shows what is stored afterwards, also when it failed.
    void AtualizaOrdemAbastecimento(const QString& sql, const QVariant& ordem);

    TF_Nota_Entrada_Detalhe_Novo& f_;
};

} // namespace ne::entry_invoice
