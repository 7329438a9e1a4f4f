// The ICMS reduction, base and value typed on the item form: each edit keeps
// its value on entry and, on leaving, puts back under computation what a
// changed value invalidates, then recomputes the item's taxes; and the
// PIS/COFINS that follow the ICMS value.
#include "entry_invoice/item/grupo_desoneracao.h"
#include "entry_invoice/item/grupo_difal.h"
#include "entry_invoice/item/grupo_monofasico.h"
#include "entry_invoice/item/grupo_pis_cofins_ipi.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "platform/data/field.h"
#include "platform/data/query.h"

namespace ne::entry_invoice {

void TF_Nota_Entrada_Detalhe_Item_Novo::LigaSaidasIcms()
{
    DBEdit16->OnEnter = [this] { aliq_red_Old = Valor(u"REDUCAO_ICMS"); };
    DBEdit16->OnExit = [this] {
        if (!Editando())
            return;
        const bool mudou = Valor(u"REDUCAO_ICMS") != aliq_red_Old;
        if (mudou)
            LimpaLiberacoes({chkLiberadoICMS});
        impostos_->Recalcula({.base = !chkLiberadaBaseICMS->Checked(), .valorIcms = !chkLiberadoICMS->Checked()});
        if (!mudou)
            return;
        impostos_->Desoneracao().CalculaDesoneracaoIcms();
        if (V_TributacaoMonofasica) {
            impostos_->Monofasico().BuscaAliquotasMonofasico();
            impostos_->Monofasico().CalculaIcmsMonofasico();
        }
    };
    DBEdit43->OnEnter = [this] { base_Old = Valor(u"BASE_CALCULO_ICMS"); };
    DBEdit43->OnExit = [this] {
        if (!Editando())
            return;
        // A base typed by hand is what the ICMS, PIS and COFINS values come from.
        const bool mudou = Valor(u"BASE_CALCULO_ICMS") != base_Old;
        if (mudou)
            LimpaLiberacoes({chkLiberadoICMS, chkLiberadoPIS, chkLiberadoCOFINS});
        impostos_->Recalcula(
            {.valorIcms = !chkLiberadoICMS->Checked(), .basePisCofins = mudou, .valorPis = mudou, .valorCofins = mudou});
        impostos_->Difal().CalculaDifalItem();
    };
    DBEdit44->OnEnter = [this] { valor_icms_old = Valor(u"VALOR_ICMS_NFE"); };
    DBEdit44->OnExit = [this] {
        if (Valor(u"VALOR_ICMS_NFE") != valor_icms_old)
            ReaplicaSituacaoTributaria();
    };
    DBEdit19->OnEnter = [this] { qtde_caixas_Old = Valor(u"QUANTIDADE_CAIXA"); };
    DBEdit19->OnExit = [this] {
        if (DBEdit19->Enabled() && !DBEdit19->ReadOnly())
            qtde_caixas_New = Valor(u"QUANTIDADE_CAIXA");
    };
    // While the user types the value; the form's own writes recalculate by
    // themselves.
    DBEdit44->OnChange = [this] {
        if (DBEdit44->Focused())
            ReaplicaSituacaoTributaria();
    };
}

void TF_Nota_Entrada_Detalhe_Item_Novo::ReaplicaSituacaoTributaria()
{
    if (!Editando())
        return;
    // The ICMS on the document is the item's own while the code taxes it.
    if (V_CodigoTipoTributacao == 1 && !V_TributacaoMonofasica)
        Grava(u"VALOR_ICMS_DESTACADO_NFE", Campo(u"VALOR_ICMS_NFE").Value());
    const bool semIcmsNaBase = LiminarExcluirIcmsBasePis(CampoNota(u"CODIGO_FORNECEDOR").AsFloat()) == 1;
    impostos_->Recalcula({.basePisCofins = semIcmsNaBase,
                          .valorPis = !chkLiberadoPIS->Checked(),
                          .valorCofins = !chkLiberadoCOFINS->Checked()});
}

} // namespace ne::entry_invoice
