/*
 * Decides what happens to hand-typed taxes when a value they depend on is edited or their release
 * box changes. SaiDeValorEditado clears the boxes of the chosen sweep, turns the boxes' state into
 * recalculation flags and runs the recalculation. LiberaValorCalculado handles a single box,
 * opening or locking its edit and, when the user unticks it, computing the value again.
 */
#include "entry_invoice/item/liberacoes_item.h"

#include "entry_invoice/item/controles_item.h"
#include "entry_invoice/item/grupo_desoneracao.h"
#include "entry_invoice/item/grupo_ibs_cbs.h"
#include "entry_invoice/item/impostos_do_item.h"

#include <vector>

namespace ne::entry_invoice {
namespace {

std::vector<ui::DBCheckBox*> CaixasDaVarredura(TF_Nota_Entrada_Detalhe_Item_Novo& f, VarreduraLiberacoes v)
{
    if (v == VarreduraLiberacoes::C)
        return {f.chkLiberadaBaseICMS, f.chkLiberadoICMS, f.chkLiberadoIPI};
    std::vector<ui::DBCheckBox*> caixas{f.chkLiberadaBaseICMS, f.chkLiberadoICMS, f.chkLiberadoIPI,
                                        f.chkLiberadoCOFINS,   f.chkLiberadoPIS,  f.chkLiberadoISS};
    if (v == VarreduraLiberacoes::AMais)
        caixas.push_back(f.Impostos().Desoneracao().chkLiberadaValorDesoneracao);
    const GrupoIbsCbs& ibs = f.Impostos().IbsCbs();
    // These boxes come last, after the exemption's when that one is swept, and SaiDeValorEditado
    // clears them in this order.
    caixas.insert(caixas.end(), {ibs.cbkIBSBaseCalculo, ibs.cbkIBSValorDiferimento, ibs.cbkIBSValorUF,
                                 ibs.cbkIBSMunValorDiferimento, ibs.cbkIBSMunValor, ibs.cbkCBSValorDiferimento});
    return caixas;
}

AtualizaItem FlagsDaSaida(TF_Nota_Entrada_Detalhe_Item_Novo& f, RecalculoSaida r, bool mudou)
{
    // A ticked box means a typed value, so its flag is the negation. With the ICMS box ticked and
    // nothing changed, valorIcms and baseIpi are both false and the typed ICMS stays.
    const bool base = !f.chkLiberadaBaseICMS->Checked(), icms = !f.chkLiberadoICMS->Checked(),
               ipi = !f.chkLiberadoIPI->Checked();
    if (r == RecalculoSaida::I)
        return {.base = base, .valorIcms = icms, .baseIpi = mudou, .valorIpi = ipi};
    return {.base = base, .valorIcms = icms, .baseIpi = mudou, .valorIpi = ipi, .basePisCofins = mudou,
            .valorPis = !f.chkLiberadoPIS->Checked(), .valorCofins = !f.chkLiberadoCOFINS->Checked(),
            .baseIss = mudou, .valorIss = !f.chkLiberadoISS->Checked()};
}

} // namespace

void SaiDeValorEditado(TF_Nota_Entrada_Detalhe_Item_Novo& f, bool mudou, VarreduraLiberacoes v, RecalculoSaida r)
{
    if (mudou)
        for (ui::DBCheckBox* caixa : CaixasDaVarredura(f, v))
            f.Impostos().LimpaLiberacao(caixa);
    // The flags are read only after the sweep: a box it has just unticked now lets its value be
    // recomputed, while before the sweep it would still have protected it.
    f.Impostos().Recalcula(FlagsDaSaida(f, r, mudou));
}

bool LiberaValorCalculado(TF_Nota_Entrada_Detalhe_Item_Novo& f, ui::DBCheckBox* caixa, ui::DBEdit* edit,
                          bool peloUsuario)
{
    ImpostosDoItem& impostos = f.Impostos();
    // The edit must be bound to a field, as the field is dereferenced before any check.
    CampoEdit valor(*edit, *edit->Field());
    if (impostos.Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString().trimmed().isEmpty()) {
        CaixaDe(*caixa).Desmarca();
        valor.Trava();
        edit->SetEnabled(false);
        return false;
    }
    edit->SetEnabled(caixa->Checked());
    if (caixa->Checked()) {
        valor.Libera();
        if (peloUsuario && edit->CanFocus())
            edit->SetFocus();
        return true;
    }
    valor.Trava();
    // With peloUsuario false the value is only locked: nothing is recalculated and the focus does
    // not move.
    if (peloUsuario) {
        impostos.Recalcula({.valorDesoneracao = true});
        // Outside the special regime the exemption comes from the system's
        // calculation method, which the recalculation does not run.
        if (caixa == impostos.Desoneracao().chkLiberadaValorDesoneracao)
            impostos.Desoneracao().CalculaDesoneracaoIcms();
    }
    return true;
}

} // namespace ne::entry_invoice
