// The save road: the header is saved, the server validates the invoice, its
// open divergences give its state, and the state is saved; after the commit
// the reclassification webhook of a closed or reopened invoice is posted.
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "entry_invoice/detail/divergencias_nota.h"
#include "entry_invoice/detail/documentos_referenciados_nota.h"
#include "entry_invoice/detail/documentos_relacionados_aba.h"
#include "entry_invoice/detail/fechamento.h"
#include "entry_invoice/detail/itens_aba.h"
#include "entry_invoice/closing/fechamento_nota.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/nota_entrada.h"

#include "core/u_vorna_db.h"
#include "core/u_vorna_log.h"
#include "forms/form_building.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/prompts.h"
#include "platform/util/format.h"

namespace ne::entry_invoice {

void TF_Nota_Entrada_Detalhe_Novo::b_conferir_notaClick()
{
    FechamentoNota(*this).Executa();
}

void TF_Nota_Entrada_Detalhe_Novo::B_GravaClick()
{
    DefineSituacaoPelaValidacao();
    data::Query& nota = *MainTable;
    const QString situacao = Situacao();
    // The close road shows the divergences itself when it runs.
    bool fechou = false;
    if (situacao != u"F" && situacao != u"C" && situacao != u"R") {
        ExigeSolicitanteDaCompra();
        if (DBEdit1->Enabled() && DBEdit1->CanFocus())
            DBEdit1->SetFocus();
        if (nota.FieldByName(u"DATA_BAIXA_DIVERGENCIA").IsNull() && b_conferir_nota->Enabled()) {
            b_conferir_notaClick();
            fechou = true;
        }
        if (Estado.auxT == 1 && nota.FieldByName(u"NOTA_ENTRADA").AsFloat() != Estado.numero_antigo)
            AuditaNumeroAlterado();
    }
    if (!fechou)
        MostraDivergencias(situacao);
    Grava();
    // The save may have closed the invoice: the buttons and the lock show
    // the state the row now holds.
    ativaDesativaTela(!SituacaoBloqueada(Situacao()));
    Close();
}

void TF_Nota_Entrada_Detalhe_Novo::ExigeSolicitanteDaCompra()
{
    if (GroupBox1->Visible() && panel_Solicitante->Visible() && Q_Ordem_Compra_Entregue->IsEmpty() &&
        MainTable->FieldByName(u"CODIGO_FUNCIONARIO").IsNull()) {
        PageControl1->SetActivePage(PageControl1->Page(0));
        Recusa(QStringLiteral("Informe o solicitante da ordem de compra!"), DBEdit11);
    }
}

void TF_Nota_Entrada_Detalhe_Novo::AuditaNumeroAlterado()
{
    const QString usuario = Escalar(QStringLiteral("SELECT USER FROM DUAL")).toString();
    const QString texto = QStringLiteral("(Alteração) Numero Antigo da Nota: ") +
                          QString::number(Estado.numero_antigo, 'g', 15) + QStringLiteral(" - ") +
                          QStringLiteral("Numero Novo da Nota: ") +
                          QString::number(MainTable->FieldByName(u"NOTA_ENTRADA").AsFloat(), 'g', 15) +
                          QStringLiteral(" - Usuário: ") + usuario + QStringLiteral(" - Data: ") +
                          core::DataHoraServidor().date().toString(QStringLiteral("dd/MM/yyyy"));
    // The audit row waits for the save's commit, so it never commits the form's work.
    core::GravaLogAuditoria(texto, QStringLiteral("update"), QStringLiteral("F_Nota_Entrada_Detalhe"));
}

void TF_Nota_Entrada_Detalhe_Novo::Verifica_Divergencia()
{
    MostraDivergencias(DefineSituacaoPelaValidacao());
}

QString TF_Nota_Entrada_Detalhe_Novo::DefineSituacaoPelaValidacao()
{
    data::Query& nota = *MainTable;
    if (Editando()) {
        Grava();
        nota.Edit();
    }
    const Validacao v = ValidaNota(Chave(), nota.FieldByName(u"IMPORTADA").AsInteger() == 1, ContextoDaTela(*this));
    if (v.encontrouDivergencia)
        encontrouDivergencia = true;
    GaranteEdicao();
    nota.FieldByName(u"SITUACAO").SetValue(v.estado.situacao);
    nota.FieldByName(u"DESCRICAO_SITUACAO").SetValue(v.estado.descricao);
    if (v.estado.situacao == u"F")
        Estado.EnviaWebHooks = QStringLiteral("S");
    CalculaRessarcimentoAutomatico();
    return v.estado.situacao;
}

void TF_Nota_Entrada_Detalhe_Novo::CalculaRessarcimentoAutomatico()
{
    const QString modo = Estado.V_Ressarcimento_Automatico;
    if (modo == u"N")
        return;
    data::Query& nota = *MainTable;
    AbaDocumentosRelacionados& aba = *Detalhes->Referencias->Aba;
    aba.AbreRessarcimento();
    data::Query& saldo = *aba.Qr_Ressarcimento;
    double valor = 0;
    if (saldo.Active() && !saldo.IsEmpty()) {
        valor = saldo.FieldByName(u"TOTAL_SALDO_COMPENSAR").AsFloat();
        // Asked once: a reimbursement already accepted follows the balance.
        if (modo == u"P" && nota.FieldByName(u"VALOR_RESSARCIMENTO").AsFloat() == 0) {
            const auto reais = [](double v) { return ne::FormatFloat(u"#,###,##0.00", v); };
            if (ui::MessageDlg(QStringLiteral("O(s) adiantamentos(s) selecionados(s) de (R$ ") +
                                   reais(saldo.FieldByName(u"SALDO_ADIANTAMENTO").AsFloat()) +
                                   QStringLiteral(") ultrapassam o Valor do Acerto (R$ ") +
                                   reais(nota.FieldByName(u"VALOR_TOTAL").AsFloat()) +
                                   QStringLiteral("), restando um Saldo a Compensar de (R$ ") + reais(valor) +
                                   QStringLiteral(").  Deseja gerar um ressarcimento neste valor?"),
                               ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
                valor = 0;
        }
    }
    GaranteEdicao();
    nota.FieldByName(u"VALOR_RESSARCIMENTO").SetValue(valor);
}

void TF_Nota_Entrada_Detalhe_Novo::MostraDivergencias(const QString& situacao)
{
    const double chave = Chave();
    // A closed invoice shows no divergence box; its list is read as the
    // checking tab is entered.
    const bool caixa = situacao != u"F" && !Importacao.importacaoXML;
    if (caixa || PageControl1->ActivePage() == TabSheetConferencia)
        forms::ReabrePorNota(*Q_Compra, chave);
    if (caixa && !Q_Compra->IsEmpty())
        F_Consulta_Divergencia_Detalhe_Novo->Mostra(chave);
    b_baixar->SetEnabled(situacao == u"V" && !b_reabrir->Enabled());
    BaixarDivergncias1->SetEnabled(situacao == u"V");
    ReabrirDivergncias1->SetEnabled(false);
}

void TF_Nota_Entrada_Detalhe_Novo::Grava()
{
    TF_DetailGrid2::Grava();
    // A webhook still to be posted waits for the commit, never inside it.
    if (!MainTable->GetDatabase().InTransaction())
        EnviaWebhookReclassificacao(Chave(), Estado.Tipo_Operacao, Estado.EnviaWebHooks, TempoLimiteWebhook,
                                    ui::InteractivePrompts());
}

} // namespace ne::entry_invoice
