#pragma once
// "Inutilização CTe": the clerk voids a range of CT-e numbers a carrier of
// the company (the emitter) never used, through the manager server, and
// sees the emitter's ranges voided before. The company's own carrier is
// the emitter at first; a range refused by the checks or the server is not
// recorded and stays typed for correction.
#include "forms/detail_grid.h"

#include <vector>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class Button;
class ComboBox;
class DBGrid;
class Edit;
class Label;
}

namespace ne::edoc::janelas {

class TF_Inutilizacao_CTe : public forms::TF_DetailGrid5 {
public:
    // `codigoEmpresa`: the company chosen at first; `emitente` the carrier
    // entity the manager was opened for (0: the company's own).
    TF_Inutilizacao_CTe(QWidget* owner, double codigoEmpresa, double emitente = 0);

    ui::ComboBox* cbEmpresa;
    ui::Edit *edtEmitente, *edtSerie, *edtFaixaInicial, *edtFaixaFinal, *edtMotivo;
    ui::Button* sbEmitente;
    ui::Label* lblNomeEmitente;
    data::Query* Q_Inutilizacoes;
    data::DataSource* DS_Inutilizacoes;
    ui::DBGrid* grdInutilizacoes;

    // "&Inutilizar": the question, then the range voided and recorded.
    void B_GravaClick() override;

protected:
    void FormShow() override;

private:
    double EmpresaEscolhida() const;
    // The company's own carrier as the emitter, when it has one.
    void setarEmitenteDefault();
    // The emitter of the code typed: its name, its id, its list.
    void edtEmitenteExit();
    void sbEmitenteClick();
    void inutiliza();
    void AbreLista();

    std::vector<double> empresas_;  // the combo's companies, in its order
    double idEmitente_ = 0;
    const double emitentePreset_;
};

} // namespace ne::edoc::janelas
