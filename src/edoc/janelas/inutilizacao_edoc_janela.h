#pragma once
// "Inutilização": the clerk voids a range of NF-e or NFS-e numbers of the
// company that were never used and sees the ranges voided before.
// The range goes to the company's manager server when its messenger is the
// manager (always for service notes), else to SEFAZ through the company's
// NF-e engine, which the opening window hands over. A range refused by the
// checks, the server or SEFAZ is not recorded and stays typed for correction.
#include "edoc/nfe/inutilizacao_nfe.h"
#include "forms/detail_grid.h"

#include <functional>
#include <memory>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class ComboBox;
class DBGrid;
class Edit;
}

namespace ne::edoc {
class IComponenteNFe;
}

namespace ne::edoc::janelas {

class TF_Inutilizacao_eDoc : public forms::TF_DetailGrid5 {
public:
    // The company's NF-e engine, made for one voiding.
    using FabricaComponenteNFe = std::function<std::unique_ptr<IComponenteNFe>(double codigoEmpresa)>;

    // The numbers of the company the manager was opened for; `servico`: the
    // service notes' (NFS-e) instead of the NF-e's.
    TF_Inutilizacao_eDoc(QWidget* owner, double codigoEmpresa, bool servico, FabricaComponenteNFe fabricaComponente);

    ui::Edit *edtSerie, *edtFaixaInicial, *edtFaixaFinal, *edtMotivo;
    ui::ComboBox* cbOperacao;
    data::Query* Q_Inutilizacoes;
    data::DataSource* DS_Inutilizacoes;
    ui::DBGrid* grdInutilizacoes;

    // "&Inutilizar": the question, then the range voided on the company's road.
    void B_GravaClick() override;

protected:
    void FormShow() override;

private:
    // The checks, the road and, once voided, the list read again.
    void inutiliza();
    // The company's messenger, "M" for the manager server.
    QString Mensageiro() const;
    // The typed range as the roads take it.
    nfe::FaixaInutilizacaoNFe Faixa() const;
    void AbreLista();
    // The edits emptied for the next range.
    void NovaFaixa();

    const double codigoEmpresa_;
    const bool servico_;
    const FabricaComponenteNFe fabricaComponente_;
    // The operation the range was begun under: the combo's item when the
    // clerk typed its first key (-1 none begun yet).
    int operacaoDaFaixa_ = -1;
};

} // namespace ne::edoc::janelas
