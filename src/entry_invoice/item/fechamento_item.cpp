// What the item form asks when it is closed and what each answer does, and
// what opening one of its lower tabs does first.
#include "entry_invoice/item/distribuicao_financeira.h"
#include "entry_invoice/item/exibicao_item.h"
#include "entry_invoice/item/lote_validade.h"
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/record/nota_entrada.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"

#include <utility>

namespace ne::entry_invoice {

bool TF_Nota_Entrada_Detalhe_Item_Novo::PerguntaAoFechar()
{
    // A value still being typed counts as a change.
    if (auto* vinculado = dynamic_cast<ui::DataBound*>(ActiveControl()); vinculado && Editando())
        vinculado->Link().UpdateRecord();
    // Only a changed item is asked about: one opened to look at closes as it is.
    const bool pendente = MainTable->CachedUpdates() && MainTable->UpdatesPending();
    if (!TemAlteracoes())
        return true;
    switch (ui::MessageDlg(PerguntaDadosAlterados(), ui::mtConfirmation, ui::mbYesNoCancel)) {
    case ui::mrYes:
        Grava();
        return true;
    case ui::mrNo:
        break;
    default:
        return false;
    }
    const bool novo = MainTable->State() == data::dsInsert;
    // The distribution rows were stored on their own: an item discarded
    // while they split another amount would leave them wrong.
    const bool distribui =
        (Q_Categoria->Active() && Q_Categoria->FieldByName(u"OBJETO_CUSTO_ITEM_NOTA_ENTRADA").AsInteger() == 1) ||
        Campo(u"APLICACAO_DIRETA").AsInteger() == 1;
    if ((pendente || MainTable->State() == data::dsEdit) && distribui && !detalhe_.VerificaRateioItem()) {
        if (MainTable->State() == data::dsBrowse)
            MainTable->Edit();
        return false;
    }
    if (novo && !pendente)
        Campo(u"CODIGO_MATERIAL").Clear();
    Cancela();
    return true;
}

void TF_Nota_Entrada_Detalhe_Item_Novo::PageControl1Change()
{
    const bool peloUsuario = std::exchange(abaPeloUsuario_, false);
    // Only a page the user opens asks for its behaviour, not one the show
    // hides or shows.
    ui::TabSheet* pagina = PageControl1->ActivePage();
    if (mostrando_ || !pagina || !pagina->TabVisible())
        return;
    // What the tabs hold hangs on the stored item: a new one is saved first.
    if (peloUsuario && MainTable->State() == data::dsInsert) {
        Grava();
        if (MainTable->State() == data::dsBrowse)
            MainTable->Edit();
    }
    if (pagina == tsDistribuicao)
        Distribuicao->Abre();
    if (pagina == tsLoteValidade && LotesAtivos()) {
        // Batches that came with the invoice are only dated; a closed
        // invoice's stay as they are.
        if (!exibicao_->Plano().somenteConsulta) {
            const bool livres = CampoNota(u"ORIGEM").AsString() != u"R";
            Lotes->DBGrid2->SetEnabled(true);
            for (ui::Button* botao : {Lotes->b_AdicionaLote, Lotes->b_ModificaLote, Lotes->b_ExcluiLote})
                botao->SetEnabled(livres || botao == Lotes->b_ModificaLote);
        }
        Lotes->Abre(true);
        if (!Lotes->Q_LoteValidade->IsEmpty() && Lotes->DBGrid2->CanFocus()) {
            Lotes->DBGrid2->SetFocus();
            Lotes->DBGrid2->SetSelectedColumn(Lotes->DBGrid2->Columns(0));
        }
    }
}

} // namespace ne::entry_invoice
