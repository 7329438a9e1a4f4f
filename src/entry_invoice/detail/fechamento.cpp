#include "entry_invoice/detail/fechamento.h"

#include "entry_invoice/detail/conferencia_nota.h"
#include "entry_invoice/detail/itens_aba.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/nota_entrada.h"

#include "platform/data/query.h"
#include "platform/ui/prompts.h"

namespace ne::entry_invoice {

ContextoFechamento ContextoDaTela(TF_Nota_Entrada_Detalhe_Novo& f)
{
    ContextoFechamento contexto(ui::InteractivePrompts());
    contexto.importacao = f.Importacao;
    contexto.contextoEdicao = &f;
    EstadoNegocioNota estado = f.Estado;
    estado.boletimOcorrencia = f.grpBoletim->Visible();
    estado.utilizaConsoleDivergencia = f.Nota.UtilizaConsoleDivergencia;
    estado.codigoPaisEmpresa = f.Nota.CodigoPaisEmpresa;
    contexto.estado = estado;
    contexto.custoMedioUnitario = [&f] { f.abaItens_->AtualizaCustoMedioUnitario(); };
    contexto.tempoLimiteWebhook = f.TempoLimiteWebhook;
    return contexto;
}

void FechamentoNota::Executa()
{
    TF_Nota_Entrada_Detalhe_Novo& f = form_;
    data::Query& nota = *f.MainTable;
    f.Estado.Tipo_Operacao = QStringLiteral("N");
    f.Estado.EnviaWebHooks = QStringLiteral("N");
    const bool reabre = FechamentoReabreNaSituacao(f.Situacao());
    // The exit check of the field being typed runs before the save reads it.
    f.ExecutaOnExit();
    // The road finds the invoice by its key: a new one is stored first.
    if (f.Inserindo())
        f.Grava();

    ContextoFechamento contexto = ContextoDaTela(f);
    contexto.edicoesPendentes = [&nota](data::Query& copia) { CopiaValoresDaNota(nota, copia); };
    contexto.gravada = [&nota](const data::Query& copia) { AssumeLinhaGravada(nota, copia); };
    contexto.regraFinanceira = [&f] { f.validaRegraFinanceira(); };
    ResultadoFechamento resultado;
    try {
        resultado = FechaOuReabreNota(f.Chave(), contexto);
    } catch (...) {
        // The row on screen keeps the user's values, still to be saved.
        if (f.Importacao.importacaoXML)
            f.encontrouDivergencia = true;
        throw;
    }
    f.Estado.Tipo_Operacao = resultado.tipoOperacao;
    f.Estado.EnviaWebHooks = resultado.enviaWebHooks;
    if (resultado.encontrouDivergencia)
        f.encontrouDivergencia = true;
    if (!nota.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").IsNull())
        f.BloqueiaCategoria();
    if (!nota.FieldByName(u"CODIGO_EMPRESA").IsNull())
        f.BloqueiaEmpresa();
    nota.Edit();

    // The checking tab reads its lists as it is entered; in front, it reads
    // them now, the invoice's divergences left to their display below.
    if (f.PageControl1->ActivePage() == f.TabSheetConferencia)
        f.Conferencia->Reabre(reabre);
    const QString situacao = f.Situacao();
    f.ativaDesativaTela(!SituacaoBloqueada(situacao));
    if (!reabre)
        f.MostraDivergencias(situacao);
    f.b_baixar->SetEnabled(situacao == u"D" || situacao == u"V");
    f.AjustaCamposTransporte();
}

} // namespace ne::entry_invoice
