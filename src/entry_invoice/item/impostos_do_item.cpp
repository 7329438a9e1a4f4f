#include "entry_invoice/item/impostos_do_item.h"

#include "entry_invoice/item/grupo_pis_cofins_ipi.h"

namespace ne::entry_invoice {

ImpostosDoItem::ImpostosDoItem(TF_Nota_Entrada_Detalhe_Item_Novo& f)
    : form(f), pisCofinsIpi_(std::make_unique<GrupoPisCofinsIpi>(*this))
{
}

ImpostosDoItem::~ImpostosDoItem() = default;

void ImpostosDoItem::Mostra() {}

void ImpostosDoItem::Recalcula(const AtualizaItem& atualiza)
{
    form.verifica_situacao(Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString(), Campo(u"SITUACAO_TRIBUTARIA_IPI").AsString(),
                           Campo(u"SITUACAO_TRIBUTARIA_PIS").AsString(), atualiza);
}

void LigaPesquisa(ui::DBEdit* edit, ui::SpeedButton* pesquisa, std::function<void()> abre)
{
    pesquisa->OnClick = std::move(abre);
    edit->OnKeyDown = [pesquisa](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3 && pesquisa->Enabled())
            pesquisa->FireClick();
    };
}

} // namespace ne::entry_invoice
