#pragma once
// The IBS (state and municipality) and CBS of the tax reform on the item:
// computed by the fiscal schema from the item's values whenever one of them
// changed, with the base, the values and the deferrals the user may release
// and type; outside the reform an item keeps none of them.
#include <QDateTime>

#include <utility>
#include <vector>

namespace ne::data {
class Field;
}
namespace ne::ui {
class DBCheckBox;
class DBEdit;
class DBText;
class PageControl;
class SpeedButton;
class TabSheet;
}

namespace ne::entry_invoice {

class ImpostosDoItem;
struct ParametrosImpostoReforma;
struct RetornoImpostoReforma;

class GrupoIbsCbs {
public:
    explicit GrupoIbsCbs(ImpostosDoItem& item);

    ui::TabSheet* tsIBSCBS;
    ui::DBEdit *edtIBSSitTributaria, *edtIBSClassifTributaria, *bdeIBSBaseCalculo, *dbeValorIBS;
    ui::SpeedButton *btnIBSSitTributaria, *btnIBSClassifTributaria;
    ui::DBText *txtIBSSitTributaria, *txtIBSClassifTributaria;
    ui::PageControl* pgcIBS_CBS;
    ui::DBEdit *dbeIBSValorUF, *dbeIBSValorDiferimento, *bdeIBSMunValor, *bdeIBSMunValorDiferimento, *bdeCBSValor,
        *bdeCBSValorDiferimento;
    ui::DBCheckBox *cbkIBSBaseCalculo, *cbkIBSValorUF, *cbkIBSValorDiferimento, *cbkIBSMunValor,
        *cbkIBSMunValorDiferimento, *cbkCBSValor, *cbkCBSValorDiferimento;

    // Whether the reform applies on the invoice's emission date (the show's
    // own recalculation runs before the tab is set up, so it is read here
    // whenever the date is not the one last read).
    bool vTributacaoIBSCBS = false;
    bool ReformaAtiva();

    void Mostra();
    // The item's IBS/CBS; `forcado` computes even when nothing that feeds it
    // changed (a value put back under computation).
    void CalculaIbsCbsItem(bool forcado = false);
    // The released values' edits as their boxes say.
    void AplicaLiberacoes();
    // Puts the released base, IBS values and deferrals and the CBS deferral
    // back under computation (the discount in the bases changed).
    void LimpaLiberacoes();
    // The edit one of the seven release boxes frees; null for another box.
    ui::DBEdit* EditLiberado(const ui::DBCheckBox* caixa) const;

private:
    ImpostosDoItem& item_;
    QDateTime emissaoLida_;
    // Each release box with the edit it releases.
    std::vector<std::pair<ui::DBCheckBox*, ui::DBEdit*>> Liberacoes() const;
    bool ValoresIbsCbsAlterados() const;
    void ZeraIbsCbs();
    QDateTime DataEmissao(bool devolucao) const;
    // The steps of the item's calculation, in the order they run.
    bool Liberado(const char* coluna) const;
    double ValorDoItem(const char* coluna) const;
    bool DevolucaoNaCategoria();
    ParametrosImpostoReforma ParametrosDoItem(bool devolucao) const;
    void GravaRetorno(const RetornoImpostoReforma& r);
};

} // namespace ne::entry_invoice
