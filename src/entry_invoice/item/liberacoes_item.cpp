#include "entry_invoice/item/liberacoes_item.h"

#include "entry_invoice/item/grupo_desoneracao.h"
#include "entry_invoice/item/grupo_ibs_cbs.h"
#include "entry_invoice/item/impostos_do_item.h"

namespace ne::entry_invoice {

std::vector<ui::DBCheckBox*> CaixasDaVarredura(TF_Nota_Entrada_Detalhe_Item_Novo& f, VarreduraLiberacoes v)
{
    if (v == VarreduraLiberacoes::C)
        return {f.chkLiberadaBaseICMS, f.chkLiberadoICMS, f.chkLiberadoIPI};
    std::vector<ui::DBCheckBox*> caixas{f.chkLiberadaBaseICMS, f.chkLiberadoICMS, f.chkLiberadoIPI,
                                        f.chkLiberadoCOFINS,   f.chkLiberadoPIS,  f.chkLiberadoISS};
    if (v == VarreduraLiberacoes::AMais)
        caixas.push_back(f.Impostos().Desoneracao().chkLiberadaValorDesoneracao);
    const GrupoIbsCbs& ibs = f.Impostos().IbsCbs();
    caixas.insert(caixas.end(), {ibs.cbkIBSBaseCalculo, ibs.cbkIBSValorDiferimento, ibs.cbkIBSValorUF,
                                 ibs.cbkIBSMunValorDiferimento, ibs.cbkIBSMunValor, ibs.cbkCBSValorDiferimento});
    return caixas;
}

AtualizaItem FlagsDaSaida(RecalculoSaida r, bool mudou, const LiberacoesMarcadas& l)
{
    switch (r) {
    case RecalculoSaida::F:
        return {.base = !l.baseIcms, .valorIcms = !l.icms, .baseIpi = mudou, .valorIpi = !l.ipi,
                .basePisCofins = mudou, .valorPis = !l.pis, .valorCofins = !l.cofins, .baseIss = mudou,
                .valorIss = !l.iss};
    case RecalculoSaida::I:
        return {.base = !l.baseIcms, .valorIcms = !l.icms, .baseIpi = mudou, .valorIpi = !l.ipi};
    case RecalculoSaida::M:
        return {.valorIcms = !l.icms};
    case RecalculoSaida::N:
        return {.valorIpi = !l.ipi};
    }
    return {};
}

void SaiDeValorEditado(TF_Nota_Entrada_Detalhe_Item_Novo& f, bool mudou, VarreduraLiberacoes v, RecalculoSaida r)
{
    if (mudou)
        for (ui::DBCheckBox* caixa : CaixasDaVarredura(f, v))
            f.Impostos().LimpaLiberacao(caixa);
    const LiberacoesMarcadas marcadas{f.chkLiberadaBaseICMS->Checked(), f.chkLiberadoICMS->Checked(),
                                      f.chkLiberadoIPI->Checked(),      f.chkLiberadoPIS->Checked(),
                                      f.chkLiberadoCOFINS->Checked(),   f.chkLiberadoISS->Checked()};
    f.Impostos().Recalcula(FlagsDaSaida(r, mudou, marcadas));
}

} // namespace ne::entry_invoice
