#pragma once
// The social-security contribution the company withholds on a service item
// (reported in the EFD-REINF): its tax type and service classification, the
// principal retention and the additional one for special retirement after 15,
// 20 and 25 years, the subcontractors' share and what administrative or
// judicial processes leave not withheld, with the totals.
namespace ne::ui {
class CheckBox;
class DBCheckBox;
class DBEdit;
class DBText;
class PageControl;
class Panel;
class SpeedButton;
class TabSheet;
}

namespace ne::entry_invoice {

class ImpostosDoItem;

class GrupoPrevidencia {
public:
    explicit GrupoPrevidencia(ImpostosDoItem& item);

    ui::TabSheet *tbPrevidencia, *tbPrincipal, *tbAdicional;
    ui::DBCheckBox *chkPossuiContribuicao, *chkLiberaRetencaoPrincipal, *chkLiberaRetencaoAdicional;
    ui::Panel *pnlPrevClient, *pnlTotalPrev;
    ui::PageControl* pgctrlPrevidRetencoes;
    ui::DBEdit *edtTipoImposto, *edtTipoServico, *edtPrevBaseCalculo;
    ui::SpeedButton *btnTipoImposto, *btnTipoServico, *lblPrevProcessoPrincipal, *lblPrevProcessoAdicional;
    ui::DBText *txtTipoImposto, *txtTipoServico;
    ui::DBEdit *edtPrincipalAliq, *edtPrincipalRetApurada, *edtPrincipalSub, *edtPrincipalRetido, *edtPrincipalTotal;
    ui::DBEdit *edt15Anos, *edt20anos, *edt25Anos, *edtAliq15Anos, *edtAliq20Anos, *edtAliq25Anos,
        *edtAdicionalApurada, *edtValorProcessoAdicional, *edtAdicionalTotal, *edtTotalGeralPrevidencia;

    void Mostra();
    // The item's save needs the tax type and the service type of a retention.
    void ValidaGravacao();
    void chkPossuiContribuicaoClick();
    void edtTipoImpostoExit();
    void edtTipoServicoExit();
    void calculaImpostosPrevidencia();
    void totalizaPrevidencia();
    void habilitaCamposPrevidencia(bool habilita);
    // The processes behind the values not withheld of one retention (0
    // principal, 1 additional); the item is stored first.
    void abreProcessosPrevidencia(int tipo);

private:
    ImpostosDoItem& item_;
    void PesquisaTipoImposto();
    void PesquisaTipoServico();
    void LiberaRetencao(ui::DBCheckBox* caixa, ui::DBEdit* edit, bool peloUsuario);
    void AplicaAliquotasDiversas(bool permite);
};

} // namespace ne::entry_invoice
