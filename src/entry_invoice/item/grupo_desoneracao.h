#pragma once
// The exempted ICMS of the item (rate, value with its release box, reason
// and tax-ledger adjustment code), the ICMS highlighted on the supplier's
// document, and the book remarks: the ICMS data the fiscal books print for
// the item.
namespace ne::ui {
class DBCheckBox;
class DBEdit;
class DBText;
class SpeedButton;
class TabSheet;
}

namespace ne::entry_invoice {

class ImpostosDoItem;

class GrupoDesoneracao {
public:
    explicit GrupoDesoneracao(ImpostosDoItem& item);

    ui::DBEdit *Edt_AliquotaDesoneracao, *Edt_ValorDesoneracao, *Edt_ValorIcmsDestacadoNfe, *Edt_CodAjuste;
    ui::DBText* DBTextMotivoDesoneracao;
    ui::DBCheckBox* chkLiberadaValorDesoneracao;
    ui::TabSheet* tsObsLivros;
    ui::DBCheckBox* dbCheckImprimeObsLivros;
    ui::DBEdit *DBEditCSTOBS, *DBEditObsAliq, *DBEditObsAliqRed, *DBEditObsBase, *DBEditObsValor;
    ui::SpeedButton* b_cst_obsicms;
    ui::DBText* DBText20ObsCst;

    void Mostra();
    // The exempted value by the system's calculation method.
    void CalculaDesoneracaoIcms();
    // Which exemption controls may be typed in.
    void HabilitaCamposDesoneracao();
    void HabilitaObsLivros(bool imprime);

private:
    ImpostosDoItem& item_;
    double aliquotaAntes_ = 0, destacadoAntes_ = 0;
    void SaiDaAliquota();
    void SaiDoDestacado();
    void PesquisaCstObs();
    void SaiDoCstObs();
};

} // namespace ne::entry_invoice
