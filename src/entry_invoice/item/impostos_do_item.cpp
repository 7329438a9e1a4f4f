/*
 * Owns the tax groups of the item form and passes the form's events on to them: its show, the end
 * of a recalculation, a release box and the save. The groups reach the item row, the invoice and
 * the recalculation back through this object, so they need no pointers to one another.
 */
#include "entry_invoice/item/impostos_do_item.h"

#include "entry_invoice/item/adicoes_importacao.h"
#include "entry_invoice/item/grupo_desoneracao.h"
#include "entry_invoice/item/grupo_difal.h"
#include "entry_invoice/item/grupo_ibs_cbs.h"
#include "entry_invoice/item/grupo_importacao.h"
#include "entry_invoice/item/grupo_iva_remessa.h"
#include "entry_invoice/item/grupo_monofasico.h"
#include "entry_invoice/item/grupo_pis_cofins_ipi.h"
#include "entry_invoice/item/grupo_previdencia.h"
#include "entry_invoice/item/grupo_st_fcp.h"
#include "entry_invoice/record/nota_entrada.h"

namespace ne::entry_invoice {

// The form reference is declared before the group pointers and so is bound first, which the group
// constructors need as they read it. A group must not call another group's accessor while being
// built, as later pointers are not yet set.
ImpostosDoItem::ImpostosDoItem(TF_Nota_Entrada_Detalhe_Item_Novo& f)
    : form(f), pisCofinsIpi_(std::make_unique<GrupoPisCofinsIpi>(*this)), stFcp_(std::make_unique<GrupoStFcp>(*this)),
      difal_(std::make_unique<GrupoDifal>(*this)), desoneracao_(std::make_unique<GrupoDesoneracao>(*this)),
      monofasico_(std::make_unique<GrupoMonofasico>(*this)), importacao_(std::make_unique<GrupoImportacao>(*this)),
      ibsCbs_(std::make_unique<GrupoIbsCbs>(*this)), previdencia_(std::make_unique<GrupoPrevidencia>(*this)),
      adicoes_(std::make_unique<AdicoesImportacao>(*this)), ivaRemessa_(std::make_unique<GrupoIvaRemessa>(*this))
{
}

// Defined here because unique_ptr needs the complete group types to delete them, and the header
// only declares them.
ImpostosDoItem::~ImpostosDoItem() = default;

void ImpostosDoItem::Mostra()
{
    stFcp_->Mostra();
    difal_->Mostra();
    desoneracao_->Mostra();
    importacao_->MostraIntermediador();
    ibsCbs_->Mostra();
    previdencia_->Mostra();
    adicoes_->Mostra(form.tsImportacao->TabVisible());
    ivaRemessa_->Mostra();
}

int ImpostosDoItem::CodigoPaisEmpresa() const
{
    return form.nota_.CodigoPaisEmpresa;
}

void ImpostosDoItem::AposRecalculo(bool forcado)
{
    ibsCbs_->CalculaIbsCbsItem(forcado);
}

ui::DBEdit* ImpostosDoItem::EditDoValorLiberado(const ui::DBCheckBox* caixa) const
{
    if (caixa == desoneracao_->chkLiberadaValorDesoneracao)
        return desoneracao_->Edt_ValorDesoneracao;
    // Boxes other than the exemption's are left to the IBS/CBS group, including the answer for an
    // unknown box.
    return ibsCbs_->EditLiberado(caixa);
}

void ImpostosDoItem::AntesDeGravar()
{
    previdencia_->ValidaGravacao();
}

void ImpostosDoItem::Recalcula(const AtualizaItem& atualiza)
{
    form.verifica_situacao(Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString(), Campo(u"SITUACAO_TRIBUTARIA_IPI").AsString(),
                           Campo(u"SITUACAO_TRIBUTARIA_PIS").AsString(), atualiza);
}

void LigaPesquisa(ui::DBEdit* edit, ui::SpeedButton* pesquisa, std::function<void()> abre)
{
    pesquisa->OnClick = std::move(abre);
    // The handler replaces any earlier OnKeyDown of the edit and keeps the button's pointer, so
    // the button must live as long as the edit can receive keys.
    edit->OnKeyDown = [pesquisa](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3 && pesquisa->Enabled())
            pesquisa->FireClick();
    };
}

} // namespace ne::entry_invoice
