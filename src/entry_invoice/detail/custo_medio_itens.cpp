// The unit cost of an imported invoice's items again after its server
// validation, from the window: the pass runs on the stored invoice by its
// key (closing/custo_medio_itens.h) and the window's lists then show what
// is stored.
#include "entry_invoice/detail/itens_aba.h"

#include "entry_invoice/closing/custo_medio_itens.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/itens_nota.h"

#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/prompts.h"

#include <QPointer>

namespace ne::entry_invoice {

void AbaItensNota::AtualizaCustoMedioUnitario()
{
    // The return bulletin was checked when the items were entered; it stays
    // unasked until the category is read again.
    form_.Estado.solicita_boletim_ocorrencia = 0;
    EntradaCustoMedio entrada;
    entrada.dadosDaNota = DadosItensFechamento::DaNota(*form_.MainTable);
    entrada.descontoPelosItens = !form_.DBEdit8->Enabled();
    entrada.informarQtdeAuxMovEstoque = form_.Estado.vInformarQtdeAuxMovEstoque == 1;
    // A check that refuses an item shows its message over the list standing
    // on that item, and the list stays there afterwards.
    QVariant emVerificacao;
    data::Query& lista = *itens_.Q_Item_Entrada;
    const bool listaDaNota =
        lista.Active() && lista.ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat() == form_.Chave();
    entrada.aoVerificar = [&emVerificacao, &lista, listaDaNota](double item) {
        emVerificacao = item;
        if (listaDaNota)
            lista.Locate(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), item);
    };
    try {
        ne::entry_invoice::AtualizaCustoMedioUnitario(form_.Chave(), ui::InteractivePrompts(), entrada);
    } catch (...) {
        ReleItensGravados(emVerificacao);
        throw;
    }
    ReleItensGravados({});
    TrazTotaisDaNota();
}

void AbaItensNota::ReleItensGravados(const QVariant& item)
{
    itens_.Abre(form_.Chave());
    if (item.isValid())
        itens_.Q_Item_Entrada->Locate(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), item);
    // Inside a unit of work of the caller (the close) the rows just read are
    // not stored yet: once that unit is over, committed or rolled back, the
    // list is read again, so it never shows what was not stored.
    data::Database& banco = form_.MainTable->GetDatabase();
    if (!banco.InTransaction() || releituraPendente_)
        return;
    releituraPendente_ = true;
    banco.AfterTransaction([this, janela = QPointer<QWidget>(&form_)] {
        if (!janela)
            return;
        releituraPendente_ = false;
        data::Query& itens = *itens_.Q_Item_Entrada;
        if (!itens.Active() || itens.State() != data::dsBrowse || itens.UpdatesPending())
            return;
        const QVariant atual = itens.IsEmpty() ? QVariant() : itens.FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").Value();
        itens_.Abre(itens.ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat());
        if (atual.isValid())
            itens.Locate(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), atual);
    });
}

} // namespace ne::entry_invoice
