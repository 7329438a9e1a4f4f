/*
 * Builds the helpers behind the invoice window's tabs, each bound to the same form, and routes the
 * form's tab change to this object. Two free functions serve those helpers: one tells whether the
 * invoice's state locks the window, the other stores the header so that detail rows can hang on
 * it. The helpers are created before the tab handler is installed, so a tab change can count on
 * all of them.
 */
#include "entry_invoice/detail/detalhes_nota.h"

#include "entry_invoice/detail/anexos_nota.h"
#include "entry_invoice/detail/custo_nota.h"
#include "entry_invoice/detail/documentos_referenciados_nota.h"
#include "entry_invoice/detail/frete_nota.h"
#include "entry_invoice/detail/guia_transito_nota.h"
#include "entry_invoice/detail/historico_equipamento_nota.h"
#include "entry_invoice/detail/invoices_exportacao_nota.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/ordens_compra_nota.h"
#include "entry_invoice/detail/regras_tela.h"
#include "entry_invoice/detail/tributacao_nota.h"

#include "core/data_module.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/menu.h"

namespace ne::entry_invoice {

DetalhesNota::DetalhesNota(TF_Nota_Entrada_Detalhe_Novo& form)
    : Tributacao(std::make_unique<TributacaoNota>(form)),
      Ordens(std::make_unique<OrdensCompraNota>(form)),
      Custo(std::make_unique<DistribuicaoCustoNota>(form)),
      Anexos(std::make_unique<AnexosNota>(form)),
      Frete(std::make_unique<FreteNota>(form)),
      Referencias(std::make_unique<DocumentosReferenciadosNota>(form)),
      Equipamentos(std::make_unique<HistoricoEquipamentoNota>(form)),
      Invoices(std::make_unique<InvoicesExportacaoNota>(form)),
      Gta(std::make_unique<GuiaTransitoNota>(form)),
      form_(form)
{
    form.PageControl1->OnChange = [this] { PageControl1Change(); };
}

// Defined here, where the helpers' headers are included: unique_ptr needs the complete types to
// delete them, and the class header only forward-declares them.
DetalhesNota::~DetalhesNota() = default;

bool NotaBloqueada(const TF_Nota_Entrada_Detalhe_Novo& form)
{
    return SituacaoBloqueada(form.Situacao());
}

void GravaCabecalho(TF_Nota_Entrada_Detalhe_Novo& form)
{
    data::Query& nota = *form.MainTable;
    if (nota.State() != data::dsEdit && nota.State() != data::dsInsert)
        nota.Edit();
    form.Grava();
    nota.Edit();
}

} // namespace ne::entry_invoice
