#pragma once
// The transport tab of the detail form: the transport modality, the carrier
// with its vehicle plate, and the freight's origin and destination cities,
// each with its search. A CT-e takes the carrier of its partner's entity
// and the modality its category proposes.
#include <QEvent>
#include <QObject>
#include <QVariant>

namespace ne::data {
class Query;
}
namespace ne::ui {
class DBEdit;
class DBLookupComboBox;
class Label;
class Panel;
class DBText;
class SpeedButton;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TransporteNota : public QObject {
public:
    explicit TransporteNota(TF_Nota_Entrada_Detalhe_Novo& form);

    ui::DBEdit* DBEdit17;  // modality code
    ui::SpeedButton* b_modalidade;
    ui::DBText* DBTextModalidade;
    ui::DBEdit* DBEdit13;  // carrier
    ui::SpeedButton* b_transportadora;
    ui::DBText* DBTextTransportadora;
    ui::DBEdit* DBEdit19;  // origin city
    ui::SpeedButton* btnCidadeOrigem;
    ui::DBText* DBTextCidadeOrigem;
    ui::DBEdit* DBEdit22;  // destination city
    ui::SpeedButton* btnCidadeDestino;
    ui::DBText* DBTextCidadeDestino;

    // The freight mode (who pays the freight) of the NF-e layout in use.
    ui::Panel* pnModalidadeFrete;
    ui::Label* lbModalidadeFrete;
    ui::DBLookupComboBox* DBLookupModalidadeFrete;
    data::Query* Q_ModalidadeFrete;
    ui::DBEdit* DBEditQuantidadeVolumes;
    ui::DBEdit* DBEditEspecieVolumes;

    // The transport tab as the category shows it (`abaTransporte`); a
    // freight invoice whose tab the category hides still states its freight
    // mode, on the tab with nothing else.
    void MostraAba(bool abaTransporte, bool frete);
    bool SomenteModoFrete() const { return somenteModoFrete_; }
    // What a CT-e's category fixes of its transport is not typed.
    void AjustaCampos();

    void DBEdit13Exit();
    void b_transportadoraClick();
    void DBEdit17Exit();
    void b_modalidadeClick();
    void btnCidadeClick(bool origem);
    // The exits of the origin (DBEdit19) and destination (DBEdit22) cities.
    void CidadeExit(bool origem);
    // A CT-e whose partner changed takes the carrier of the partner's entity.
    void atualizaTransportadoraCTe();
    // The category's transport modality, with what the modality's exit brings.
    void ModalidadeDaCategoria(const QVariant& idModalidade);

    // The freight mode and the volumes beside the carrier, or below it where
    // the window is too narrow for one row; again whenever the tab shows or
    // hides.
    void ArrumaPaineis();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void ReabreModalidadesFrete();
    void HabilitaCampos(bool habilitados);
    void HabilitaModalidade(bool habilitada);
    void HabilitaModoFrete(bool habilitado);

    TF_Nota_Entrada_Detalhe_Novo& f_;
    bool somenteModoFrete_ = false;
};

} // namespace ne::entry_invoice
