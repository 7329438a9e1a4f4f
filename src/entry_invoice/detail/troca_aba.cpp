// The tab change of the invoice window: what the tab that becomes active
// shows is read again, and the rows the server derives from the invoice are
// generated where they are missing, each generation in one unit of work with
// the header's save. A locked invoice (closed, cancelled, refused, awaiting
// analysis) only reads: its tab changes write nothing.
#include "entry_invoice/detail/anexos_nota.h"
#include "entry_invoice/detail/comissao_nota.h"
#include "entry_invoice/detail/conferencia_nota.h"
#include "entry_invoice/detail/custo_nota.h"
#include "entry_invoice/detail/detalhes_nota.h"
#include "entry_invoice/detail/boletim_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/documentos_referenciados_nota.h"
#include "entry_invoice/detail/frete_nota.h"
#include "entry_invoice/detail/guia_transito_nota.h"
#include "entry_invoice/detail/historico_equipamento_nota.h"
#include "entry_invoice/detail/invoices_exportacao_nota.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/titulos_pagar_nota.h"
#include "entry_invoice/detail/tributacao_nota.h"
#include "entry_invoice/detail/workflow_nota.h"
#include "entry_invoice/record/consulta.h"

#include "platform/data/query.h"
#include "platform/ui/db_grid.h"

#include <functional>
#include <utility>

namespace ne::entry_invoice {

namespace {

bool TemLinhas(const QString& sql, double chave)
{
    return !Escalar(sql, {{"SEQUENCIAL_NOTA_ENTRADA", chave}}).isNull();
}

} // namespace

void DetalhesNota::PageControl1Change()
{
    TF_Nota_Entrada_Detalhe_Novo& f = form_;
    if (!f.MainTable || !f.MainTable->Active())
        return;
    const double chave = f.Chave();
    const bool escreve = !NotaBloqueada(f) && f.MainTable->State() != data::dsInsert;
    ui::TabSheet* aba = f.PageControl1->ActivePage();
    Gta->AtualizaAba();
    MostraAbaItens(aba, chave, escreve);
    if (aba == f.TabSheetImpostos)
        MostraAbaImpostos(chave, escreve);
    if (aba == f.tbsFinanceiro)
        MostraAbaFinanceiro(chave, escreve);
    ReabreAbaAtiva(aba);
    DestravaConformeSituacao(aba);
    // A write-off waiting for its approvers keeps the invoice locked.
    f.Workflow->verificaWorkflow();
}

void DetalhesNota::MostraAbaItens(ui::TabSheet* aba, double chave, bool escreve)
{
    TF_Nota_Entrada_Detalhe_Novo& f = form_;
    const bool semItens = !TemLinhas(QStringLiteral("SELECT 1 FROM VORNA_MAT.ITEM_ENTRADA "
                                                    "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
                                     chave);
    // The server creates the items of an invoice that has none, from its
    // orders or, for a return, from the lines of its occurrence bulletins;
    // it never creates an order's items twice.
    const bool geraItens = escreve && f.Estado.GERAR_ITEM_ENTRADA == 1 && semItens &&
                           TemLinhas(QStringLiteral("SELECT 1 FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE "
                                                    "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
                                                    "UNION ALL SELECT 1 FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV "
                                                    "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
                                                    "AND NVL(OPERACAO, ' ') <> 'R'"),
                                     chave) &&
                           (aba == f.TabSheetItens || !f.TabSheetItens->TabVisible());
    if (geraItens) {
        f.MainTable->GetDatabase().InOneTransaction([&f, chave] {
            GravaCabecalho(f);
            Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA(:SEQUENCIAL_NOTA); END;"),
                    {{"SEQUENCIAL_NOTA", chave}});
        });
        // Hook: the item totals follow the generated items where the items
        // tab recomputes them.
        forms::ReabrePorNota(*f.Q_Item_Entrada, chave);
    } else if (aba == f.TabSheetItens) {
        forms::ReabrePorNota(*f.Q_Item_Entrada, chave);
    }
    if (aba == f.TabSheetItens) {
        // A fresh search over the items the tab now lists.
        f.cbCampoPesq->SetItemIndex(0);
        f.edtPesq->SetText(QString());
        if (f.TabSheetItens->Enabled() && f.edtPesq->CanFocus())
            f.edtPesq->SetFocus();
        f.grdItens->Column(QStringLiteral("NOTA_REMESSA"))
            ->SetVisible(f.Estado.vRealizaApontamentoRetornoNotaRemessa == 1);
    }
}

// The tax lines are generated where the invoice has none, then shown.
void DetalhesNota::MostraAbaImpostos(double chave, bool escreve)
{
    TF_Nota_Entrada_Detalhe_Novo& f = form_;
    if (escreve && f.GrIcmsIpi->Visible() &&
        !TemLinhas(QStringLiteral("SELECT 1 FROM VORNA_MAT.TRIBUTACAO_ENTRADA "
                                  "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
                   chave))
        f.MainTable->GetDatabase().InOneTransaction([this] { Tributacao->GeraTributacao(); });
    const QVariant cfop = Escalar(QStringLiteral("SELECT MIN(CODIGO_NATUREZA_OPERACAO) FROM VORNA_MAT.TRIBUTACAO_ENTRADA "
                                                 "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                                  {{"NOTA", chave}});
    f.Edit1->SetText(cfop.toString());
    if (cfop.isNull())
        f.Label32->SetCaption(QString());
    Tributacao->Reabre();
    f.AtualizaGradesTributacao();
    // The ICMS/IPI lines are added and deleted from the grid's menu.
    Tributacao->Panel13->SetVisible(false);
}

// The freight's cost is generated under the cost system, then the
// distribution and the payables shown.
void DetalhesNota::MostraAbaFinanceiro(double chave, bool escreve)
{
    TF_Nota_Entrada_Detalhe_Novo& f = form_;
    const bool custo = Custo->SobSistemaCusto();
    f.GrCusto->SetVisible(custo);
    if (escreve)
        f.MainTable->GetDatabase().InOneTransaction([&f, custo, chave] {
            GravaCabecalho(f);
            if (custo)
                Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_NOTA_FRETE(:SEQUENCIAL_NOTA); END;"),
                        {{"SEQUENCIAL_NOTA", chave}});
        });
    Custo->Reabre();
    forms::ReabrePorNota(*f.Q_Titulo_Pagar, chave);
    // The receivables offset against the payables may have changed meanwhile.
    if (f.tbsTituloReceber->TabVisible() && core::Road<ITitulosPagarNota>::Available())
        ReabreTitulosCompensados(f);
}

// The tabs that only list again what the invoice holds.
void DetalhesNota::ReabreAbaAtiva(ui::TabSheet* aba)
{
    TF_Nota_Entrada_Detalhe_Novo& f = form_;
    f.Conferencia->AjustaBandasRecepcao(f.Estado.solicita_boletim_ocorrencia == 1 && aba == f.TabSheetConferencia,
                                        f.Estado.v_larguracoluna);
    const std::pair<ui::TabSheet*, std::function<void()>> listas[] = {
        {f.TabSheetConferencia, [&f] { f.Conferencia->Reabre(); }},
        {f.tbsRateioFrete, [this] { Frete->Reabre(); }},
        {f.tbsHistoricoBem, [this] { Equipamentos->Reabre(); }},
        {f.tbsInvoices, [this] { Invoices->Reabre(); }},
        {Anexos->tbsAnexos, [this] { Anexos->Reabre(); }},
        {f.tbsDocumentosRelacionados, [this] { Referencias->Reabre(); }},
    };
    for (const auto& [lista, reabre] : listas)
        if (aba == lista)
            reabre();
}

void DetalhesNota::DestravaConformeSituacao(ui::TabSheet* aba)
{
    TF_Nota_Entrada_Detalhe_Novo& f = form_;
    const bool aberta = !NotaBloqueada(f);
    f.ativaDesativaTela(aberta);
    if (aba == f.tbsDocumentosRelacionados)
        Referencias->AoEntrarNaAba();
    if (!aberta)
        return;
    // Unlocking the screen enables every button; those that follow the
    // current row or the distribution get their state back.
    Tributacao->AtualizaBotoes();
    if (aba == f.tbsFinanceiro) {
        Custo->AtualizaBotoesTitulos();
        f.Comissao->controlaBotoesTitulosPagar();
    }
    if (aba == Anexos->tbsAnexos)
        Anexos->AtualizaBotoes();
    f.Boletim->AplicaRegraFinanceira();
}

} // namespace ne::entry_invoice
